#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include "core/text_file.h"
#include "core/widget_names.h"
#include "modeltool/model_tool_window.h"
#include "project/experiments_tab.h"
#include "project/master_table_window.h"
#include "project/model_tab.h"
#include "results/results_tab.h"
#include "shell/project_files_controller.h"
#include "shell/system_opener.h"
#include "shell/user_dialogs.h"

namespace talvorgui {

namespace {

QPushButton* button(const char* name, const char* caption, const char* tip = nullptr) {
  auto* b = new QPushButton(QString::fromLatin1(caption));
  b->setObjectName(QString::fromLatin1(name));
  if (tip) b->setToolTip(QString::fromLatin1(tip));
  return b;
}

QLineEdit* readOnlyBox(const char* name, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setToolTip(text);
  return edit;
}

}  // namespace

MainWindow::MainWindow(const QString& applicationFolder, UserDialogs& dialogs, SystemOpener& opener, QWidget* parent)
    : QMainWindow(parent),
      applicationFolder_(applicationFolder),
      dialogs_(dialogs),
      opener_(opener),
      project_(defaultProjectModel()),
      savedSeparators_(saveUserSeparators()) {
  setObjectName(QStringLiteral("form1"));
  setWindowTitle(QStringLiteral("GUI for TALVOR "));
  resizeMasterStore(masterTable_.store, 2, 2);
  project_.loaded = false;
  project_.solver = 0;

  modelTab_ = new ModelTab(project_, dialogs_);
  experimentsTab_ = new ExperimentsTab(project_, opener_, applicationFolder_);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("SSTab1"));
  tabs_->addTab(withExitButton(modelTab_, 0), QStringLiteral("Model-1"));
  tabs_->addTab(withExitButton(experimentsTab_, 1), QStringLiteral("Experiment-2"));
  tabs_->addTab(withExitButton(createParametersTab(), 2), QStringLiteral("Experimental Parameters -3"));
  tabs_->addTab(withExitButton(createResultsTab(), 3), QStringLiteral("Results/Analysis-4"));
  setCentralWidget(tabs_);

  form5_ = new MasterTableWindow(project_, masterTable_, this);
  // Model Making Tool: the drawing replaces the model and the master table's starting values.
  form7_ = new ModelToolWindow(project_, masterTable_.store, dialogs_, this);
  connect(modelTab_, &ModelTab::modelToolRequested, form7_, &ModelToolWindow::openTool);
  connect(form7_, &ModelToolWindow::modelAccepted, this, &MainWindow::refreshProject);
  createMenus();
  // The file side: save, load, recent files and Calculate.
  files_ = new ProjectFilesController(*this, dialogs_, opener_);

  connect(modelTab_, &ModelTab::projectChanged, this, &MainWindow::refreshProject);
  connect(experimentsTab_, &ExperimentsTab::projectChanged, this, &MainWindow::refreshProject);
  connect(experimentsTab_, &ExperimentsTab::experimentTypeChanged, this, &MainWindow::emptyMasterTable);
  refreshProject();
}

QWidget* MainWindow::withExitButton(QWidget* page, int index) {
  auto* container = new QWidget;
  auto* layout = new QVBoxLayout(container);
  layout->addWidget(page, 1);
  auto* exit = new QPushButton(QStringLiteral("EXIT"));
  exit->setObjectName(arrayName("CmdExit", index));
  connect(exit, &QPushButton::clicked, this, &MainWindow::exitProgram);
  layout->addWidget(exit, 0, Qt::AlignRight);
  return container;
}

QWidget* MainWindow::createParametersTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  cmdmastert_ = button("cmdmastert", "Master Table for All Variables");
  auto* load = button("CmdLoad", "Load Answer file",
                      "loads  file containing location of experimental data and model (usually *.ans)");
  cmdreload_ = button("cmdreload", "Reload File");
  cmdreload_->setEnabled(false);
  lbladvoptions_ = new QLabel(QStringLiteral("Advanced options:"));
  lbladvoptions_->setObjectName(QStringLiteral("lbladvoptions"));
  cmdEditAns_ = button("cmdEditAns", "View Answerfile");
  cmdeditmodel_ = button("cmdeditmodel", "View Model file");
  txtansfile_ = readOnlyBox("txtansfile", QStringLiteral("Saved answer file"));
  txtloadedfile_ = readOnlyBox("txtloadedfile", QStringLiteral("Path of loaded file"));
  txtexec_ = readOnlyBox("txtexec", QString());
  lblcalculate_ = new QLabel;
  lblcalculate_->setObjectName(QStringLiteral("lblcalculate"));
  rtbprogress_ = new QTextEdit;
  rtbprogress_->setObjectName(QStringLiteral("rtbprogress"));
  rtbprogress_->setReadOnly(true);
  rtbprogress_->setAcceptRichText(false);
  txterrors_ = new QTextEdit(QStringLiteral("Errors:"));
  txterrors_->setObjectName(QStringLiteral("txterrors"));
  txterrors_->setReadOnly(true);
  txterrors_->setMaximumHeight(80);

  int row = 0;
  grid->addWidget(cmdmastert_, row, 0);
  grid->addWidget(load, row, 1);
  grid->addWidget(cmdreload_, row++, 2);
  grid->addWidget(new QLabel(QStringLiteral("Answer file:")), row, 0);
  grid->addWidget(txtansfile_, row++, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Loaded file:")), row, 0);
  grid->addWidget(txtloadedfile_, row++, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Location of TALVOR.exe (if needed):")), row, 0);
  grid->addWidget(txtexec_, row++, 1, 1, 3);
  grid->addWidget(lbladvoptions_, row, 0);
  grid->addWidget(cmdEditAns_, row, 1);
  grid->addWidget(cmdeditmodel_, row++, 2);
  grid->addWidget(lblcalculate_, row++, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Output of TALVOR DLL:")), row++, 0, 1, 4);
  grid->addWidget(rtbprogress_, row++, 0, 1, 4);
  grid->addWidget(txterrors_, row++, 0, 1, 4);
  grid->setColumnStretch(3, 1);
  setAdvancedOptionsShown(false);

  connect(cmdmastert_, &QPushButton::clicked, this, &MainWindow::buildAndShowMasterTable);
  connect(load, &QPushButton::clicked, this, [this] {
    project_.loaded = false;
    emit loadAnswerFileClicked();
  });
  connect(cmdreload_, &QPushButton::clicked, this, &MainWindow::reloadClicked);
  // The answer copy is looked for beside the library, the model copy only once an answer file
  // has been saved.
  connect(cmdEditAns_, &QPushButton::clicked, this, [this] { openKernelCopy("t.ans", txtexec_->text()); });
  connect(cmdeditmodel_, &QPushButton::clicked, this, [this] { openKernelCopy("tm.ans", txtansfile_->text()); });
  return page;
}

// Results side: chi-squares, the results table, copying and transfer of results, fit graph and
// covariance window.
QWidget* MainWindow::createResultsTab() { return new ResultsTab(*this, dialogs_); }

void MainWindow::setAdvancedOptionsShown(bool shown) {
  cmdEditAns_->setVisible(shown);
  cmdeditmodel_->setVisible(shown);
  lbladvoptions_->setVisible(shown);
}

void MainWindow::openKernelCopy(const char* fileName, const QString& requiredFile) {
  const QString kernelFolder = QFileInfo(txtexec_->text()).absolutePath();
  if (!QFileInfo::exists(requiredFile)) {
    dialogs_.message(this, QStringLiteral("File: ") + txtansfile_->text() + QStringLiteral(" does not exist!"));
    return;
  }
  opener_.open(QUrl::fromLocalFile(kernelFolder + u'/' + QString::fromLatin1(fileName)));
}

void MainWindow::refreshProject() {
  modelTab_->refresh();
  experimentsTab_->refresh();
  cmdmastert_->setEnabled(project_.masterTableEnabled);
}

void MainWindow::setKernelLibraryText(const QString& text) {
  txtexec_->setText(text);
  txtexec_->setToolTip(text);
}

void MainWindow::buildAndShowMasterTable() {
  const std::string problem = checkMasterTableInputs(project_);
  if (!problem.empty()) {
    dialogs_.message(this, QString::fromStdString(problem));
    return;
  }
  buildMasterTable(masterTable_, project_);
  form5_->refresh();
  form5_->show();
  form5_->raise();
}

void MainWindow::emptyMasterTable() {
  talvorgui::emptyMasterTable(masterTable_.table);
  form5_->refresh();
}

void MainWindow::loadAnswerFile(const QString& path) {
  emit answerFileRequested(path);
  cmdreload_->setEnabled(true);
}

void MainWindow::rememberLoadedFile(const QString& path) {
  DesktopConfig config = currentConfig();
  addRecentFile(config.recent, path.toStdString());
  for (int i = 0; i < kRecentFileSlots; ++i)
    recentActions_[i]->setText(QString::fromStdString(config.recent.captions[i]));
}

void MainWindow::openRecentFile(int index) {
  project_.loaded = false;
  const std::string path = recentFilePath(recentActions_[index]->text().toStdString());
  if (path.empty()) return;
  lblcalculate_->clear();
  rtbprogress_->clear();
  txterrors_->clear();
  loadAnswerFile(QString::fromStdString(path));
}

void MainWindow::applyConfig(const DesktopConfig& config) {
  announcedRecentFiles_ = config.recent.announced;
  for (int i = 0; i < kRecentFileSlots; ++i)
    recentActions_[i]->setText(QString::fromStdString(config.recent.captions[i]));
  ralAction_->setChecked(config.runAfterLoad);
}

DesktopConfig MainWindow::currentConfig() const {
  DesktopConfig config;
  config.recent.announced = announcedRecentFiles_;
  for (int i = 0; i < kRecentFileSlots; ++i) config.recent.captions[i] = recentActions_[i]->text().toStdString();
  config.runAfterLoad = ralAction_->isChecked();
  return config;
}

void MainWindow::exitProgram() {
  const QString configPath = applicationFolder_ + QStringLiteral("/config.txt");
  writeTextLines(configPath.toStdString(), desktopConfigLines(currentConfig()));
  restoreSeparators(savedSeparators_);
  form5_->close();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  form5_->close();
  event->accept();
  emit programEnded();
}

}  // namespace talvorgui
