#include "shell/project_files_controller.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <algorithm>

#include "core/fixed_column.h"
#include "core/kernel_runner.h"
#include "project/answer_file_loader.h"
#include "project/answer_file_writer.h"
#include "project/experiments_tab.h"
#include "project/master_table_window.h"
#include "project/project_files.h"
#include "project/run_progress.h"
#include "project/simulation_panel.h"
#include "results/results_tab.h"
#include "shell/main_window.h"
#include "shell/system_opener.h"
#include "shell/user_dialogs.h"

namespace talvorgui {

namespace {

const QString kAnsFilter = QStringLiteral("ANS files (*.ans)");
const QString kSaveFailed = QStringLiteral("Save was canceled or problem writing file(s)");
const QString kViewerTip =
    QStringLiteral("If you make changes, you need to reload the files for changes to take effect.");

std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

QPushButton* button(const char* name, const char* caption, const QString& tip = QString()) {
  auto* b = new QPushButton(QString::fromLatin1(caption));
  b->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

}  // namespace

ProjectFilesController::ProjectFilesController(MainWindow& window, UserDialogs& dialogs, SystemOpener& opener)
    : QObject(&window), window_(window), dialogs_(dialogs), opener_(opener) {
  setObjectName(QStringLiteral("projectFiles"));
  lblcalculate_ = window.findChild<QLabel*>(QStringLiteral("lblcalculate"));
  rtbprogress_ = window.findChild<QTextEdit*>(QStringLiteral("rtbprogress"));
  txterrors_ = window.findChild<QTextEdit*>(QStringLiteral("txterrors"));

  // The buttons join the parameters tab, below the buttons already there.
  auto* row = new QHBoxLayout;
  auto* save = button("CmdSave", "Save Files As:", QStringLiteral("Save ANSWER file and MODEL file"));
  cmdresave_ = button("cmdresave", "Re-save Files");
  cmdresave_->setEnabled(false);
  cmdresave_->hide();
  auto* calculate = button("CmdTalvor", "Calculate", QStringLiteral("Launches TALVOR interface."));
  auto* location = button("cmdexeclocation", "Use different location of TALVOR.EXE");
  auto* viewAnswer = button("cmdnotepad1", "View Loaded ANSWER file", kViewerTip);
  auto* viewModel = button("cmdnotepad2", "View Loaded MODEL file", kViewerTip);
  for (QWidget* w : std::initializer_list<QWidget*>{save, cmdresave_, calculate, location, viewAnswer, viewModel})
    row->addWidget(w);
  row->addStretch();
  if (auto* anchor = window.findChild<QPushButton*>(QStringLiteral("cmdmastert"))) {
    if (auto* grid = qobject_cast<QGridLayout*>(anchor->parentWidget()->layout()))
      grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
  }

  // Simulation experiments are laid out on the experiments tab, below its rows.
  ExperimentsTab& experiments = *window.experimentsTab();
  simulation_ = new SimulationPanel(window.project(), experiments, dialogs, &experiments);
  experiments.layout()->addWidget(simulation_);
  if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("SSTab1")))
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
      if (index == 1) simulation_->setUpMode();
    });
  if (auto* chsim = window.findChild<QCheckBox*>(QStringLiteral("chsim")))
    connect(chsim, &QCheckBox::toggled, simulation_, &SimulationPanel::setUpMode);
  auto* makeExperiments = button("cmdmakexp", "Create simulation experiments");
  makeExperiments->hide();
  row->insertWidget(0, makeExperiments);
  connect(makeExperiments, &QPushButton::clicked, simulation_, &SimulationPanel::setUpMode);

  connect(save, &QPushButton::clicked, this, &ProjectFilesController::saveFilesAs);
  connect(cmdresave_, &QPushButton::clicked, this, [this] {
    if (session().hasSavedAnswerFile()) filesToSave(session().savedAnswerFile(), false);
  });
  connect(calculate, &QPushButton::clicked, this, &ProjectFilesController::calculate);
  connect(location, &QPushButton::clicked, this, [this] {
    const QString path = dialogs_.openFile(&window_, QString());
    if (path.isEmpty()) {
      dialogs_.message(&window_, QStringLiteral("location of TALVORg.EXE needed for execution!"));
      window_.setKernelLibraryText(QString());
      return;
    }
    window_.setKernelLibraryText(path);
  });
  connect(viewAnswer, &QPushButton::clicked, this, [this] {
    QString path = session().loadedFile();
    if (!QFileInfo(path).isFile()) {
      // Without a loaded file the editor opens on an empty scratch file.
      path = window_.applicationFolder() + QStringLiteral("/temp/preview.txt");
      QFile scratch(path);
      if (scratch.open(QIODevice::WriteOnly | QIODevice::Truncate)) scratch.close();
    }
    opener_.open(QUrl::fromLocalFile(path));
  });
  connect(viewModel, &QPushButton::clicked, this, [this] {
    // The model file named by the project, in the folder of the file last loaded.
    QString folder = session().lookupFolder();
    if (folder.isEmpty()) folder = QFileInfo(session().loadedFile()).absolutePath();
    opener_.open(QUrl::fromLocalFile(folder + u'/' + QString::fromStdString(window_.project().modelFileName)));
  });
  connect(&window, &MainWindow::answerFileRequested, this, &ProjectFilesController::loadFile);
  connect(&window, &MainWindow::loadAnswerFileClicked, this, &ProjectFilesController::chooseAndLoad);
  connect(&window, &MainWindow::reloadClicked, this, &ProjectFilesController::reload);
}

Session& ProjectFilesController::session() { return window_.session(); }

KernelFolders ProjectFilesController::kernelFolders() {
  const QString folder = session().applicationFolder();
  return {toPath(folder), toPath(session().kernelFolder()),
          toPath(folder + u'/' + QString::fromLatin1(KernelLibrary::fileName()))};
}

void ProjectFilesController::clearRunDisplays() {
  lblcalculate_->clear();
  rtbprogress_->clear();
  txterrors_->clear();
}

void ProjectFilesController::saveFilesAs() { saveAs(); }

bool ProjectFilesController::saveAs() {
  const std::string missing = missingSettingsTable(toPath(window_.applicationFolder()));
  if (!missing.empty()) {
    dialogs_.message(&window_, QStringLiteral("File:  ") + QString::fromStdString(missing) +
                                   QStringLiteral(" does not exist! Reinstall program."));
    return false;
  }
  if (trimmed(window_.project().modelFileName).empty()) {
    dialogs_.message(&window_, QStringLiteral("Please type a name for the model file in the model box"));
    return false;
  }
  QString path = dialogs_.saveFile(&window_, kAnsFilter);
  if (path.isEmpty()) {
    dialogs_.message(&window_, kSaveFailed);
    return false;
  }
  // A name typed without an extension gets the one the filter shows.
  if (!QFileInfo(path).fileName().contains(u'.')) path += QStringLiteral(".ans");
  const std::string modelFile = modelFileNameFor(path.toStdString());
  if (modelFile.empty()) {
    dialogs_.message(&window_, kSaveFailed);
    return false;
  }
  // The project takes the new names only once its files are written, so that a failed save
  // leaves the boxes as they were.
  const std::string previousModelFile = window_.project().modelFileName;
  window_.project().modelFileName = modelFile;
  if (filesToSave(path, false) != SaveOutcome::kSaved) {
    window_.project().modelFileName = previousModelFile;
    window_.refreshProject();
    return false;
  }
  session().setSavedAnswerFile(path);
  // Data files named relative to a loaded file's folder are now found from the saved one.
  session().setLookupFolder(QFileInfo(path).absolutePath());
  window_.refreshProject();
  cmdresave_->setEnabled(true);
  return true;
}

SaveOutcome ProjectFilesController::filesToSave(const QString& answerPath, bool calc, bool keepBackup) {
  SaveRequest request{toPath(answerPath),
                      toPath(window_.applicationFolder()),
                      toPath(session().kernelFolder()),
                      toPath(window_.experimentsTab()->folder()),
                      calc,
                      toPath(session().lookupFolder())};
  request.keepBackup = keepBackup;
  bool told = false;
  const SavePrompts prompts{
      [this, &told](const std::string& text) {
        told = true;
        dialogs_.message(&window_, QString::fromStdString(text));
      },
      [this](const std::string& text) { return dialogs_.askYesNo(&window_, QString::fromStdString(text)); }};
  const SaveOutcome outcome = saveProjectFiles(window_.project(), window_.masterTable().table, request, prompts);
  window_.refreshProject();
  if (outcome == SaveOutcome::kFailed && !calc && !told) dialogs_.message(&window_, kSaveFailed);
  // A run stopped by a check already said why; the kernel's generic message is left for
  // failures nobody has explained.
  saidWhy_ = told;
  return outcome;
}

void ProjectFilesController::criticalKernelError() {
  dialogs_.message(&window_, QStringLiteral("A critical error occured in the DLL!"));
}

void ProjectFilesController::calculate() {
  window_.showTab(2);
  lblcalculate_->clear();
  ProjectModel& project = window_.project();
  const KernelFolders folders = kernelFolders();
  KernelRunner& runner = window_.runner();
  const std::string missing = missingSettingsTable(folders.kernel);
  if (!missing.empty()) {
    dialogs_.message(&window_, QStringLiteral("File:  ") + QString::fromStdString(missing) +
                                   QStringLiteral(" does not exist! Reinstall program."));
    return;
  }
  if (!runner.prepare(folders, project.simulation, staleRunFiles())) {
    dialogs_.message(&window_, QStringLiteral("The file ") +
                                   QString::fromStdString((folders.kernel / "global.tbl").string()) +
                                   QStringLiteral(" cannot be written. The kernel's folder must be writable."));
    return;
  }
  window_.resultsTab()->setRunResultsAvailable(false);
  // A loaded project has no answer file of its own yet: it gets one the user chooses, never
  // the file of the project saved before the load.
  if (!session().hasSavedAnswerFile() && project.loaded && !saveAs()) return;
  if (!session().hasSavedAnswerFile()) return;
  if (filesToSave(session().savedAnswerFile(), true, keepBackupOnce_) != SaveOutcome::kSaved) {
    if (!saidWhy_) criticalKernelError();
    return;
  }

  clearRunDisplays();
  lblcalculate_->setText(QStringLiteral(" "));
  KernelCall call = project.simulation
                        ? ordinaryRunCall(leadingInteger(project.seed.text), leadingNumber(project.noise.text))
                        : ordinaryRunCall(0, 0.0);
  lblcalculate_->setText(project.simulation ? QStringLiteral("Performing simulation")
                                            : QStringLiteral("Performing analysis"));
  QCoreApplication::processEvents();
  const ProgressRun run = runWithProgress(
      &window_, runner, folders, call,
      project.simulation ? QStringLiteral("Performing simulation") : QStringLiteral("Performing analysis"));
  const KernelRunOutcome& outcome = run.outcome;
  if (outcome.status == KernelRunStatus::kNotLoaded) {
    // The loader's own reason stays on screen beside the program's message.
    txterrors_->setPlainText(QString::fromStdString(outcome.message));
    criticalKernelError();
    return;
  }
  lblcalculate_->setText(project.simulation ? QStringLiteral("Simulation done.") : QStringLiteral("Analysis done."));
  // Stopped as the operator's S does: the values reached were saved as results. A simulation
  // has no fit to stop and always runs to its end.
  if (run.cancelled && !project.simulation)
    lblcalculate_->setText(QStringLiteral("Analysis stopped by Cancel; the results reached so far were saved."));
  if (!outcome.done()) {
    // The library's own account of a call that left no log stays on screen.
    txterrors_->setPlainText(QString::fromStdString(outcome.message));
    criticalKernelError();
    return;
  }
  txterrors_->setPlainText(QString::fromStdString(outcome.errors));
  rtbprogress_->setPlainText(QString::fromStdString(outcome.output));
  QTextCursor caret = rtbprogress_->textCursor();
  caret.setPosition(std::max(0, static_cast<int>(rtbprogress_->document()->characterCount()) - 1 - 5));
  rtbprogress_->setTextCursor(caret);
  rtbprogress_->ensureCursorVisible();
  if (outcome.errors.empty()) txterrors_->setPlainText(QStringLiteral("No errors in calculation"));
  window_.resultsTab()->setRunResultsAvailable(true);
}

void ProjectFilesController::chooseAndLoad() {
  session().setLoadedFile(QString());
  const QString path = dialogs_.openFile(&window_, kAnsFilter);
  if (path.isEmpty()) return;
  clearRunDisplays();
  window_.project().loaded = false;
  window_.loadAnswerFile(path);
}

// Reload starts from a clean run: no old log on screen and no simulation left ticked.
void ProjectFilesController::reload() {
  clearRunDisplays();
  if (auto* chsim = window_.findChild<QCheckBox*>(QStringLiteral("chsim"))) chsim->setChecked(false);
  window_.loadAnswerFile(session().loadedFileText());
}

void ProjectFilesController::loadFile(const QString& path) {
  const QFileInfo info(path);
  const QString folder = info.absolutePath();
  session().setLookupFolder(folder);
  LoadedAnswerFile loaded;
  const LoadStatus status = readAnswerProject(toPath(path), toPath(folder), loaded);
  if (status.kind != LoadStatus::kLoaded) {
    dialogs_.message(&window_, QString::fromStdString(status.message));
    if (!status.loadedText.empty()) session().setLoadedFile(QString::fromStdString(status.loadedText));
    return;
  }
  for (const std::string& message : applyLoadedProject(window_.project(), window_.masterTable(), loaded))
    dialogs_.message(&window_, QString::fromStdString(message));
  window_.refreshProject();
  window_.masterTableWindow()->refresh();
  window_.resultsTab()->setLoadedResultsAvailable();

  // The file browser shows the first experiment's folder and its kind of files.
  if (!loaded.experiments.empty()) {
    const QString suffix = QFileInfo(QString::fromStdString(loaded.experiments.front().dataFile)).suffix();
    if (auto* filter = window_.findChild<QLineEdit*>(QStringLiteral("filterFile")))
      filter->setText(QStringLiteral("*.") + suffix);
    window_.experimentsTab()->setFolder(folder);
    if (auto* refresh = window_.findChild<QPushButton*>(QStringLiteral("CmdRefresh"))) refresh->click();
  }
  session().setLoadedFile(path);
  // A project loaded from another file is not the project saved before: nothing of it may be
  // written to that project's files. Reloading the saved file itself (Transfer does) keeps it.
  const QString saved = session().savedAnswerFile();
  if (saved.isEmpty() || QFileInfo(saved).canonicalFilePath() != info.canonicalFilePath()) {
    session().setSavedAnswerFile(QString());
    cmdresave_->setEnabled(false);
  }

  if (session().runAfterLoad() && !loaded.linkPatternsLost) {
    session().setSavedAnswerFile(path);
    keepBackupOnce_ = true;
    calculate();
    keepBackupOnce_ = false;
    if (window_.resultsTab()->runResultsAvailable()) window_.resultsTab()->copyResults();
  }
  session().rememberRecentFile(path);
}

}  // namespace talvorgui
