#include "shell/project_files_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <algorithm>

#include "core/fixed_column.h"
#include "core/kernel_runner.h"
#include "project/answer_file_loader.h"
#include "project/answer_file_writer.h"
#include "project/experiments_tab.h"
#include "project/named_button.h"
#include "project/project_files.h"
#include "project/session.h"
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

}  // namespace

ProjectFilesController::ProjectFilesController(MainWindow& window, Session& session, UserDialogs& dialogs,
                                               SystemOpener& opener, RunProgress& runs, const RunDisplays& displays)
    : QObject(&window),
      window_(window),
      session_(session),
      dialogs_(dialogs),
      opener_(opener),
      runs_(runs),
      lblcalculate_(displays.lblcalculate),
      rtbprogress_(displays.rtbprogress),
      txterrors_(displays.txterrors) {
  setObjectName(QStringLiteral("projectFiles"));

  // The buttons join the parameters tab, below the buttons already there.
  auto* row = new QHBoxLayout;
  auto* save = namedButton("CmdSave", "Save Files As:", QStringLiteral("Save ANSWER file and MODEL file"));
  cmdresave_ = namedButton("cmdresave", "Re-save Files");
  cmdresave_->setEnabled(false);
  cmdresave_->hide();
  auto* calculate = namedButton("CmdTalvor", "Calculate", QStringLiteral("Launches TALVOR interface."));
  auto* location = namedButton("cmdexeclocation", "Use different location of TALVOR.EXE");
  auto* viewAnswer = namedButton("cmdnotepad1", "View Loaded ANSWER file", kViewerTip);
  auto* viewModel = namedButton("cmdnotepad2", "View Loaded MODEL file", kViewerTip);
  for (QWidget* w : std::initializer_list<QWidget*>{save, cmdresave_, calculate, location, viewAnswer, viewModel})
    row->addWidget(w);
  row->addStretch();
  QGridLayout* grid = displays.buttons;
  grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());

  // Simulation experiments are laid out on the experiments tab, below its rows.
  ExperimentsTab& experiments = *window.experimentsTab();
  simulation_ = new SimulationPanel(session_, experiments, dialogs, &experiments);
  experiments.layout()->addWidget(simulation_);
  auto* makeExperiments = namedButton("cmdmakexp", "Create simulation experiments");
  makeExperiments->hide();
  row->insertWidget(0, makeExperiments);
  connect(makeExperiments, &QPushButton::clicked, simulation_, &SimulationPanel::setUpMode);

  connect(save, &QPushButton::clicked, this, &ProjectFilesController::saveFilesAs);
  connect(cmdresave_, &QPushButton::clicked, this, [this] {
    if (session_.hasSavedAnswerFile()) filesToSave(session_.savedAnswerFile(), false);
  });
  connect(calculate, &QPushButton::clicked, this, [this] { this->calculate(); });
  connect(location, &QPushButton::clicked, this, [this] {
    const QString path = dialogs_.openFile(&window_, QString());
    if (path.isEmpty()) {
      dialogs_.message(&window_, QStringLiteral("location of TALVORg.EXE needed for execution!"));
      session_.setKernelLibrary(QString());
      return;
    }
    session_.setKernelLibrary(path);
  });
  connect(viewAnswer, &QPushButton::clicked, this, [this] {
    QString path = session_.loadedFile();
    if (!QFileInfo(path).isFile()) {
      // Without a loaded file the editor opens on an empty scratch file.
      path = session_.applicationFolder() + QStringLiteral("/temp/preview.txt");
      QFile scratch(path);
      if (scratch.open(QIODevice::WriteOnly | QIODevice::Truncate)) scratch.close();
    }
    opener_.open(QUrl::fromLocalFile(path));
  });
  connect(viewModel, &QPushButton::clicked, this, [this] {
    // The model file named by the project, in the folder of the file last loaded.
    QString folder = session_.lookupFolder();
    if (folder.isEmpty()) folder = QFileInfo(session_.loadedFile()).absolutePath();
    opener_.open(QUrl::fromLocalFile(folder + u'/' + QString::fromStdString(session_.project().modelFileName)));
  });
  connect(&runs_, &RunProgress::finished, this, &ProjectFilesController::calculationEnded);
  // The kernel reads the project's copies while it runs: they are not rewritten meanwhile.
  connect(&runs_, &RunProgress::runningChanged, this, [save, calculate](bool running) {
    save->setEnabled(!running);
    calculate->setEnabled(!running);
  });
  connect(&window, &MainWindow::answerFileRequested, this, &ProjectFilesController::loadFile);
  connect(&window, &MainWindow::loadAnswerFileClicked, this, &ProjectFilesController::chooseAndLoad);
  connect(&window, &MainWindow::reloadClicked, this, &ProjectFilesController::reload);
}

KernelFolders ProjectFilesController::kernelFolders() {
  const QString folder = session_.applicationFolder();
  return {toPath(folder), toPath(session_.kernelFolder()),
          toPath(folder + u'/' + QString::fromLatin1(KernelLibrary::fileName()))};
}

void ProjectFilesController::clearRunDisplays() {
  lblcalculate_->clear();
  rtbprogress_->clear();
  txterrors_->clear();
}

void ProjectFilesController::saveFilesAs() { saveAs(); }

bool ProjectFilesController::saveAs() {
  const std::string missing = missingSettingsTable(toPath(session_.applicationFolder()));
  if (!missing.empty()) {
    dialogs_.message(&window_, QStringLiteral("File:  ") + QString::fromStdString(missing) +
                                   QStringLiteral(" does not exist! Reinstall program."));
    return false;
  }
  if (trimmed(session_.project().modelFileName).empty()) {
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
  const std::string previousModelFile = session_.project().modelFileName;
  session_.edit(Session::Model, [&](ProjectModel& project, MasterTableState&) { project.modelFileName = modelFile; });
  if (filesToSave(path, false).outcome != SaveOutcome::kSaved) {
    session_.edit(Session::Model,
                  [&](ProjectModel& project, MasterTableState&) { project.modelFileName = previousModelFile; });
    return false;
  }
  session_.setSavedAnswerFile(path);
  session_.rememberRecentFile(path);
  // Data files named relative to a loaded file's folder are now found from the saved one.
  session_.setLookupFolder(QFileInfo(path).absolutePath());
  cmdresave_->setEnabled(true);
  return true;
}

SaveResult ProjectFilesController::filesToSave(const QString& answerPath, bool calc, bool keepBackup) {
  SaveRequest request{toPath(answerPath),
                      toPath(session_.applicationFolder()),
                      toPath(session_.kernelFolder()),
                      toPath(window_.experimentsTab()->folder()),
                      calc,
                      toPath(session_.lookupFolder())};
  request.keepBackup = keepBackup;
  SaveResult result;
  const SavePrompts prompts{
      [this, &result](const std::string& text) {
        result.explained = true;
        dialogs_.message(&window_, QString::fromStdString(text));
      },
      [this](const std::string& text) { return dialogs_.askYesNo(&window_, QString::fromStdString(text)); }};
  // The save sets hidden conditions to 0 and rebuilds the logic numbers: a change of the project.
  session_.edit(Session::Model | Session::Experiments, [&](ProjectModel& project, MasterTableState& table) {
    result.outcome = saveProjectFiles(project, table.table, request, prompts);
  });
  if (result.outcome == SaveOutcome::kSaved) session_.markSaved();
  if (result.outcome == SaveOutcome::kFailed && !calc && !result.explained) dialogs_.message(&window_, kSaveFailed);
  return result;
}

bool ProjectFilesController::saveProject() {
  if (!session_.hasSavedAnswerFile()) return saveAs();
  return filesToSave(session_.savedAnswerFile(), false).outcome == SaveOutcome::kSaved;
}

void ProjectFilesController::criticalKernelError() {
  dialogs_.message(&window_, QStringLiteral("A critical error occured in the DLL!"));
}

void ProjectFilesController::calculate(bool rewritesLoadedFile) {
  // One run at a time: the kernel works in the program's one current folder.
  if (runs_.running()) return;
  window_.showTab(2);
  lblcalculate_->clear();
  const KernelFolders folders = kernelFolders();
  const std::string missing = missingSettingsTable(folders.kernel);
  if (!missing.empty()) {
    dialogs_.message(&window_, QStringLiteral("File:  ") + QString::fromStdString(missing) +
                                   QStringLiteral(" does not exist! Reinstall program."));
    return;
  }
  const bool simulation = session_.project().simulation;
  if (!runs_.runner().prepare(folders, simulation, staleRunFiles())) {
    dialogs_.message(&window_, QStringLiteral("The file ") +
                                   QString::fromStdString((folders.kernel / "global.tbl").string()) +
                                   QStringLiteral(" cannot be written. The kernel's folder must be writable."));
    return;
  }
  // Nothing of the results before this run may stay on show; the loaded project's own result
  // files may still be displayed.
  const bool loadedFiles = session_.results().loadedFiles;
  session_.resetResults();
  if (loadedFiles) session_.setLoadedResultsAvailable();
  // A loaded project has no answer file of its own yet: it gets one the user chooses, never
  // the file of the project saved before the load.
  if (!session_.hasSavedAnswerFile() && session_.project().loaded && !saveAs()) return;
  if (!session_.hasSavedAnswerFile()) return;
  const SaveResult saved = filesToSave(session_.savedAnswerFile(), true, rewritesLoadedFile);
  if (saved.outcome != SaveOutcome::kSaved) {
    // A run stopped by a check already said why; the kernel's generic message is left for
    // failures nobody has explained.
    if (!saved.explained) criticalKernelError();
    return;
  }

  clearRunDisplays();
  const ProjectModel& project = session_.project();
  const KernelCall call = simulation
                              ? ordinaryRunCall(leadingInteger(project.seed.text), leadingNumber(project.noise.text))
                              : ordinaryRunCall(0, 0.0);
  const QString title = simulation ? QStringLiteral("Performing simulation") : QStringLiteral("Performing analysis");
  lblcalculate_->setText(title);
  if (runs_.start(folders, call, title))
    calculation_ = Calculation{simulation, rewritesLoadedFile, session_.results().generation};
}

void ProjectFilesController::calculationEnded(const ProgressRun& run) {
  if (!calculation_) return;
  const Calculation calculation = *calculation_;
  calculation_.reset();
  const KernelRunOutcome& outcome = run.outcome;
  if (outcome.status == KernelRunStatus::kNotLoaded) {
    // The loader's own reason stays on screen beside the program's message.
    txterrors_->setPlainText(QString::fromStdString(outcome.message));
    criticalKernelError();
    emit calculationFinished();
    return;
  }
  // Stopped as the operator's S does: the values reached were saved as results. The kernel
  // says how its run ended; a Cancel that came after the end changes nothing.
  lblcalculate_->setText(calculation.simulation ? QStringLiteral("Simulation done.")
                         : outcome.stopped()
                             ? QStringLiteral("Analysis stopped by Cancel; the results reached so far were saved.")
                             : QStringLiteral("Analysis done."));
  if (!outcome.done()) {
    // The library's own account of a call that left no log stays on screen.
    txterrors_->setPlainText(QString::fromStdString(outcome.message));
    criticalKernelError();
    emit calculationFinished();
    return;
  }
  txterrors_->setPlainText(QString::fromStdString(outcome.errors));
  rtbprogress_->setPlainText(QString::fromStdString(outcome.output));
  // Another project was loaded while the kernel worked: its results are not this project's.
  const bool sameProject = session_.results().generation == calculation.generation;
  QTextCursor caret = rtbprogress_->textCursor();
  caret.setPosition(std::max(0, static_cast<int>(rtbprogress_->document()->characterCount()) - 1 - 5));
  rtbprogress_->setTextCursor(caret);
  rtbprogress_->ensureCursorVisible();
  if (outcome.errors.empty()) txterrors_->setPlainText(QStringLiteral("No errors in calculation"));
  if (sameProject) session_.setRunResultsAvailable(true);
  // The results tab shows the run at once; Run after load also copies its files beside the answer.
  if (sameProject && calculation.copyResults)
    window_.resultsTab()->copyResults();
  else if (sameProject)
    window_.resultsTab()->showRunResults();
  emit calculationFinished();
}

void ProjectFilesController::chooseAndLoad() {
  session_.setLoadedFile(QString());
  const QString path = dialogs_.openFile(&window_, kAnsFilter);
  if (path.isEmpty()) return;
  clearRunDisplays();
  session_.edit(Session::Model, [](ProjectModel& project, MasterTableState&) { project.loaded = false; });
  window_.loadAnswerFile(path);
}

// Reload starts from a clean run: no old log on screen and no simulation left ticked.
void ProjectFilesController::reload() {
  clearRunDisplays();
  session_.edit(Session::Experiments, [](ProjectModel& project, MasterTableState&) { setSimulation(project, false); });
  window_.loadAnswerFile(session_.loadedFileText());
}

void ProjectFilesController::loadFile(const QString& path) {
  const QFileInfo info(path);
  const QString folder = info.absolutePath();
  session_.setLookupFolder(folder);
  LoadedAnswerFile loaded;
  const LoadStatus status = readAnswerProject(toPath(path), toPath(folder), loaded);
  if (status.kind != LoadStatus::kLoaded) {
    dialogs_.message(&window_, QString::fromStdString(status.message));
    if (!status.loadedText.empty()) session_.setLoadedFile(QString::fromStdString(status.loadedText));
    return;
  }
  // Nothing shown of the project before may stay beside this one.
  session_.resetResults();
  std::vector<std::string> messages;
  session_.edit(
      Session::Model | Session::Experiments | Session::MasterTable,
      [&](ProjectModel& project, MasterTableState& table) { messages = applyLoadedProject(project, table, loaded); });
  session_.undoStack()->clear();
  for (const std::string& message : messages) dialogs_.message(&window_, QString::fromStdString(message));
  session_.setLoadedResultsAvailable();

  // The file browser shows the first experiment's folder and its kind of files.
  if (!loaded.experiments.empty()) {
    const QString suffix = QFileInfo(QString::fromStdString(loaded.experiments.front().dataFile)).suffix();
    window_.experimentsTab()->showFilesOfKind(folder, suffix);
  }
  session_.setLoadedFile(path);
  // A project loaded from another file is not the project saved before: nothing of it may be
  // written to that project's files. Reloading the saved file itself (Transfer does) keeps it.
  const QString saved = session_.savedAnswerFile();
  if (saved.isEmpty() || QFileInfo(saved).canonicalFilePath() != info.canonicalFilePath()) {
    session_.setSavedAnswerFile(QString());
    cmdresave_->setEnabled(false);
  }

  session_.rememberRecentFile(path);
  session_.markSaved();
  if (session_.runAfterLoad() && !loaded.linkPatternsLost) {
    session_.setSavedAnswerFile(path);
    calculate(true);
  }
}

}  // namespace talvorgui
