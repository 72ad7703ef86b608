/*
 * Builds the main window: four tabs, each with its own EXIT button, plus the master table window,
 * the Model Making Tool, the shortcuts, the shared grid keys and the controller for saving,
 * loading and Calculate. Session signals drive the displays: model or experiment changes refresh
 * the tabs, and path changes refresh the path boxes and the dialogs' start folder. Ending the
 * program is a small state machine. If a kernel run is going, EXIT or closing only records an
 * EndRequest and cancels the run. The queued RunProgress::finished then calls endIfAsked, which
 * replays the request once the run has really stopped.
 */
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
#include "figure/figure_window.h"
#include "importer/import_launcher.h"
#include "modeltool/model_tool_window.h"
#include "project/experiments_tab.h"
#include "project/master_table_window.h"
#include "project/model_tab.h"
#include "project/named_button.h"
#include "project/run_progress.h"
#include "project/simulation_panel.h"
#include "results/results_tab.h"
#include "shell/grid_keys.h"
#include "shell/project_files_controller.h"
#include "shell/shortcuts.h"
#include "shell/system_opener.h"
#include "shell/user_dialogs.h"

namespace talvorgui {

namespace {

// The question settleUnsavedChanges puts before any action that would drop the current project.
const QString kSaveChangesQuestion =
    QStringLiteral("The project has changed since it was last saved. Save the changes?");

// The tooltip repeats the text so a long path stays readable when the box is narrow; the box has
// no parent until a layout adopts it.
QLineEdit* readOnlyBox(const char* name, const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setToolTip(text);
  return edit;
}

}  // namespace

// Delegates to the main constructor, making the session and the library runner here so the window
// owns both.
MainWindow::MainWindow(const QString& applicationFolder, UserDialogs& dialogs, SystemOpener& opener, QWidget* parent)
    : MainWindow(std::make_unique<Session>(applicationFolder), dialogs, opener, std::make_unique<LibraryKernelRunner>(),
                 parent) {}

// The owning pointers are declared before the raw ones, so session_ and runner_ are set from live
// objects; the user's separators are captured now, before anything changes the default locale, and
// exitProgram puts them back.
MainWindow::MainWindow(std::unique_ptr<Session> session, UserDialogs& dialogs, SystemOpener& opener,
                       std::unique_ptr<KernelRunner> runner, QWidget* parent)
    : QMainWindow(parent),
      ownedSession_(std::move(session)),
      ownedRunner_(std::move(runner)),
      session_(ownedSession_.get()),
      runner_(ownedRunner_.get()),
      dialogs_(dialogs),
      opener_(opener),
      savedSeparators_(saveUserSeparators()) {
  // build needs session_ and runner_ already set, because every tab and window it makes holds a
  // reference into them.
  build();
}

// A run still going is stopped and waited for (it calls the runner), and the child windows,
// which hold references into the session, go before it does.
MainWindow::~MainWindow() {
  delete runs_;
  // The children are copied first: deleting a child removes it from children(), which would break
  // a loop over the live list.
  const QObjectList kids = children();
  for (QObject* child : kids)
    if (child->isWidgetType()) delete child;
}

// The order of steps matters. runs_ comes before the results tab and the file controller, which
// take it by reference. The parameters tab comes before files_, whose RunDisplays use its label,
// text boxes and grid. The connections to ralAction_ come only after createMenus.
void MainWindow::build() {
  setObjectName(QStringLiteral("form1"));
  setWindowTitle(QStringLiteral("GUI for TALVOR "));
  runs_ = new RunProgress(*runner_, this, this);
  modelTab_ = new ModelTab(*session_, dialogs_);
  experimentsTab_ = new ExperimentsTab(*session_, opener_);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("SSTab1"));
  // The index passed with each page numbers that page's EXIT button.
  tabs_->addTab(withExitButton(modelTab_, 0), QStringLiteral("Model-1"));
  tabs_->addTab(withExitButton(experimentsTab_, 1), QStringLiteral("Experiment-2"));
  tabs_->addTab(withExitButton(createParametersTab(), 2), QStringLiteral("Experimental Parameters -3"));
  tabs_->addTab(withExitButton(createResultsTab(), 3), QStringLiteral("Results/Analysis-4"));
  setCentralWidget(tabs_);

  form5_ = new MasterTableWindow(*session_, this);
  connect(form5_, &MasterTableWindow::inputRefused, this,
          [this](const QString& message) { dialogs_.message(form5_, message); });
  // Model Making Tool: the drawing replaces the model and the master table's starting values.
  form7_ = new ModelToolWindow(*session_, dialogs_, this);
  connect(modelTab_, &ModelTab::modelToolRequested, form7_, &ModelToolWindow::openTool);
  createMenus();
  installShortcuts(*this, opener_, applicationFolder());
  // Parented to the window, the filter is deleted with it, and its destructor removes itself from
  // the application.
  new GridKeys(this);
  // The file side: save, load, recent files and Calculate.
  files_ = new ProjectFilesController(*this, *session_, dialogs_, opener_, *runs_,
                                      RunDisplays{lblcalculate_, rtbprogress_, txterrors_, parametersGrid_});
  // Page 1 is the experiments tab; each visit to it puts the simulation panel back into its set-up
  // mode.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 1) files_->simulationPanel()->setUpMode();
  });
  // The end of a run asked for by EXIT or by closing, once every window has shown the run's end.
  connect(runs_, &RunProgress::finished, this, &MainWindow::endIfAsked, Qt::QueuedConnection);

  // `what` is a set of flags, so one change can both refresh the tabs and update the paths.
  connect(session_, &Session::changed, this, [this](Session::Changes what) {
    if (what & (Session::Model | Session::Experiments)) refreshProject();
    if (what & Session::Paths) {
      showPaths();
      followProjectFolder();
    }
  });
  connect(experimentsTab_, &ExperimentsTab::importRequested, this,
          [this] { startDataImport(experimentsTab_, *session_, dialogs_, QString()); });
  installPasteImport(experimentsTab_, *session_, dialogs_);
  connect(session_, &Session::recentFilesChanged, this, &MainWindow::showRecentFiles);
  connect(session_, &Session::runAfterLoadChanged, ralAction_, &QAction::setChecked);
  connect(ralAction_, &QAction::toggled, session_, &Session::setRunAfterLoad);
  showPaths();
  showRecentFiles();
  refreshProject();
  // The state just built counts as saved, so a fresh window asks nothing when it closes.
  session_->markSaved();
}

void MainWindow::showPaths() {
  // The library, saved-answer and loaded-file boxes each show their session text, with the same
  // text as their tooltip.
  const std::pair<QLineEdit*, QString> boxes[] = {{txtexec_, session_->kernelLibraryText()},
                                                  {txtansfile_, session_->savedAnswerFileText()},
                                                  {txtloadedfile_, session_->loadedFileText()}};
  for (const auto& [box, text] : boxes) {
    box->setText(text);
    box->setToolTip(text);
  }
  // Nothing loaded yet: the box's tooltip stays empty.
  if (session_->loadedFile().isEmpty()) txtloadedfile_->setToolTip(QString());
}

void MainWindow::showRecentFiles() {
  // A recent-file entry always takes its caption, but it is shown only while its slot holds a
  // path.
  for (int i = 0; i < kRecentFileSlots; ++i) {
    recentActions_[i]->setText(QString::fromStdString(session_->recentFiles().captions[i]));
    recentActions_[i]->setVisible(!session_->recentFile(i).isEmpty());
  }
}

void MainWindow::followProjectFolder() {
  // The saved answer file wins over the loaded one; if the chosen path is not an existing file,
  // nothing changes.
  const QString file = session_->hasSavedAnswerFile() ? session_->savedAnswerFile() : session_->loadedFile();
  if (!QFileInfo(file).isFile()) return;
  const QString folder = QFileInfo(file).absolutePath();
  // Only a new project folder moves the dialogs; otherwise they stay where the user last went.
  if (folder == projectFolder_) return;
  projectFolder_ = folder;
  dialogs_.setStartFolder(folder);
}

void MainWindow::showTab(int index) {
  if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
}

// The page takes all the spare height (stretch 1) and the EXIT button sits below it on the right.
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
  // The layout is kept in parametersGrid_ so the file controller can place run displays in it.
  auto* grid = parametersGrid_ = new QGridLayout(page);
  cmdmastert_ = namedButton("cmdmastert", "Master Table for All Variables");
  auto* load = namedButton("CmdLoad", "Load Answer file",
                      "loads  file containing location of experimental data and model (usually *.ans)");
  cmdreload_ = namedButton("cmdreload", "Reload File");
  // Reload stays off until loadAnswerFile has handed over a first path.
  cmdreload_->setEnabled(false);
  lbladvoptions_ = new QLabel(QStringLiteral("Advanced options:"));
  lbladvoptions_->setObjectName(QStringLiteral("lbladvoptions"));
  cmdEditAns_ = namedButton("cmdEditAns", "View Answerfile");
  cmdeditmodel_ = namedButton("cmdeditmodel", "View Model file");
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

  // Each row++ marks the last widget of a grid line; column 3 takes the spare width, so the three
  // path boxes, which span columns 1 to 3, grow with the window.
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
  // The advanced-option buttons and their label start hidden.
  setAdvancedOptionsShown(false);

  connect(cmdmastert_, &QPushButton::clicked, this, &MainWindow::buildAndShowMasterTable);
  connect(load, &QPushButton::clicked, this, [this] {
    // After the unsaved changes are settled, the project is marked as not loaded before the loader
    // is asked to choose a file.
    if (!settleUnsavedChanges()) return;
    session_->edit(Session::Model, [](ProjectModel& project, MasterTableState&) { project.loaded = false; });
    emit loadAnswerFileClicked();
  });
  connect(cmdreload_, &QPushButton::clicked, this, [this] {
    if (settleUnsavedChanges()) emit reloadClicked();
  });
  // The answer copy is looked for beside the library, the model copy only once an answer file
  // has been saved.
  connect(cmdEditAns_, &QPushButton::clicked, this, [this] { openKernelCopy("t.ans", session_->kernelLibraryText()); });
  connect(cmdeditmodel_, &QPushButton::clicked, this,
          [this] { openKernelCopy("tm.ans", session_->savedAnswerFileText()); });
  return page;
}

// Results side: chi-squares, the results table, copying and transfer of results, fit graph and
// covariance window.
QWidget* MainWindow::createResultsTab() {
  resultsTab_ = new ResultsTab(*session_, dialogs_, *runs_);
  connect(resultsTab_, &ResultsTab::tabRequested, this, &MainWindow::showTab);
  connect(resultsTab_, &ResultsTab::loadRequested, this, &MainWindow::loadAnswerFile);
  connect(resultsTab_, &ResultsTab::figureRequested, this, [this](const QString& path) {
    FigureData data;
    std::string error;
    // Figure data that cannot be read stops here with the reader's message; profiles are optional,
    // and a failed read only leaves the list empty.
    if (!readFigureData(path.toStdString(), data, error)) {
      dialogs_.message(this, QString::fromStdString(error));
      return;
    }
    // The profiles of a confidence scan, when the results hold one.
    std::vector<ProfileFigure> profiles;
    if (!readProfiles(path.toStdString(), profiles, error)) profiles.clear();
    (new FigureWindow(std::move(data), std::move(profiles), dialogs_, this))->show();
  });
  return resultsTab_;
}

void MainWindow::setAdvancedOptionsShown(bool shown) {
  cmdEditAns_->setVisible(shown);
  cmdeditmodel_->setVisible(shown);
  lbladvoptions_->setVisible(shown);
}

// The copy is opened with the system's default handler from the kernel folder, and only if
// `requiredFile` exists.
void MainWindow::openKernelCopy(const char* fileName, const QString& requiredFile) {
  const QString kernelFolder = session_->kernelFolder();
  if (!QFileInfo::exists(requiredFile)) {
    dialogs_.message(this,
                     QStringLiteral("File: ") + session_->savedAnswerFileText() + QStringLiteral(" does not exist!"));
    return;
  }
  opener_.open(QUrl::fromLocalFile(kernelFolder + u'/' + QString::fromLatin1(fileName)));
}

void MainWindow::refreshProject() {
  modelTab_->refresh();
  experimentsTab_->refresh();
  // The master table button follows the project's own flag each time the tabs are refreshed.
  cmdmastert_->setEnabled(project().masterTableEnabled);
}

void MainWindow::setKernelLibraryText(const QString& text) { session_->setKernelLibrary(text); }

void MainWindow::buildAndShowMasterTable() {
  // A non-empty problem text means the inputs are not ready: it is shown and the table is neither
  // built nor opened.
  const std::string problem = checkMasterTableInputs(project());
  if (!problem.empty()) {
    dialogs_.message(this, QString::fromStdString(problem));
    return;
  }
  // The table is built inside a session edit, so listeners see a MasterTable change before the
  // window is shown.
  session_->edit(Session::MasterTable,
                 [](ProjectModel& project, MasterTableState& table) { buildMasterTable(table, project); });
  form5_->show();
  form5_->raise();
}

void MainWindow::emptyMasterTable() {
  session_->edit(Session::MasterTable,
                 [](ProjectModel&, MasterTableState& table) { talvorgui::emptyMasterTable(table.table); });
}

void MainWindow::loadAnswerFile(const QString& path) {
  emit answerFileRequested(path);
  cmdreload_->setEnabled(true);
}

void MainWindow::rememberLoadedFile(const QString& path) { session_->rememberRecentFile(path); }

void MainWindow::openRecentFile(int index) {
  // An empty slot or a cancelled settle stops here, before the project is touched.
  if (session_->recentFile(index).isEmpty() || !settleUnsavedChanges()) return;
  session_->edit(Session::Model, [](ProjectModel& project, MasterTableState&) { project.loaded = false; });
  // The path is read again after the settle and the edit, and an empty one stops here.
  const QString path = session_->recentFile(index);
  if (path.isEmpty()) return;
  // The run displays of the previous project are cleared before the new file loads.
  lblcalculate_->clear();
  rtbprogress_->clear();
  txterrors_->clear();
  loadAnswerFile(path);
}

void MainWindow::applyConfig(const DesktopConfig& config) { session_->applyConfig(config); }

DesktopConfig MainWindow::currentConfig() const { return session_->config(); }

void MainWindow::exitProgram() {
  // The kernel works in the program's folder: a run is stopped and its end waited for first.
  if (runs_->running()) {
    // The request is stored so that endIfAsked calls exitProgram again once the cancelled run has
    // finished.
    endRequest_ = EndRequest::kExit;
    runs_->cancel();
    return;
  }
  if (!settleUnsavedChanges()) return;
  // closeEvent sees this flag and does not ask about unsaved changes a second time.
  ending_ = true;
  const QString configPath = applicationFolder() + QStringLiteral("/config.txt");
  // The configuration is written beside the program before the window closes.
  writeTextLines(configPath.toStdString(), desktopConfigLines(currentConfig()));
  restoreSeparators(savedSeparators_);
  form5_->close();
  close();
}

bool MainWindow::settleUnsavedChanges() {
  // With nothing unsaved, the action goes on without asking.
  if (!session_->hasUnsavedChanges()) return true;
  switch (dialogs_.askSaveChanges(this, kSaveChangesQuestion)) {
    case UserDialogs::SaveChoice::kSave:
      // Save goes on only if the controller reports that the project really was saved.
      return files_->saveProject();
    case UserDialogs::SaveChoice::kDiscard:
      return true;
    case UserDialogs::SaveChoice::kCancel:
      break;
  }
  return false;
}

void MainWindow::endIfAsked() {
  // The request is cleared before it is acted on, so a replayed exit or close starts with no
  // request pending.
  const EndRequest request = endRequest_;
  endRequest_ = EndRequest::kNone;
  if (request == EndRequest::kExit) exitProgram();
  if (request == EndRequest::kClose) close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (runs_->running()) {
    // A pending kExit is kept rather than turned into a plain close, so the configuration is still
    // written and the separators still put back.
    if (endRequest_ == EndRequest::kNone) endRequest_ = EndRequest::kClose;
    runs_->cancel();
    event->ignore();
    return;
  }
  if (!ending_ && !settleUnsavedChanges()) {
    event->ignore();
    return;
  }
  form5_->close();
  event->accept();
  // main connects this signal, queued, to the application's quit.
  emit programEnded();
}

}  // namespace talvorgui
