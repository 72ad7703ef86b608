// Takes PNG screenshots of the results tab with the standard errors and the correlation matrix of
// a global fit, and of the covariance window with the confidence limits of a scan, from the files the
// kernel wrote for the two-titrations example (the test fixtures) and a runner that hands them
// over instead of calling the library.
//
//   desktop_uncertainty_screenshots <output folder>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "core/kernel_runner.h"
#include "project/session.h"
#include "results/covariance_window.h"
#include "results/results_tab.h"
#include "shell/desktop_locale.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"
#include "two_titrations_project.h"

using namespace talvorgui;

namespace {

const QString kFixtures = QStringLiteral(TALVOR_RESULT_FIXTURES);

// A scan "run" leaves the kernel's scan files and the levels it computed for the example.
class FixtureRunner : public KernelRunner {
 public:
  bool prepare(const KernelFolders&, bool, const std::vector<std::string>&) override { return true; }
  KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) override {
    for (const char* extension : {"con", "cov", "lim"}) {
      const QString target =
          QString::fromStdString(folders.application.string()) + QStringLiteral("/t.") + QString::fromLatin1(extension);
      QFile::remove(target);
      QFile::copy(kFixtures + QStringLiteral("/two-titrations-scan.") + QString::fromLatin1(extension), target);
    }
    for (int e = 0; e < 2; ++e) {
      call.levels[e] = 0.9607976;
      call.levels[TALVORG_LEVEL_EXPERIMENTS + e] = 1.7954203;
    }
    return {};
  }
};

bool save(QWidget* widget, const QString& path) {
  QCoreApplication::processEvents();
  const bool saved = widget->grab().save(path, "PNG");
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: desktop_uncertainty_screenshots <output folder>\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);
  forceProgramSeparators();

  QTemporaryDir applicationFolder;
  QTemporaryDir project;
  Session session(applicationFolder.path());
  session.edit(Session::Model, [](ProjectModel& project, MasterTableState& table) {
    project = twoTitrationsProject();
    project.modelFileName = "bindm.ans";
    buildMasterTable(table, project);
  });
  QFile::copy(kFixtures + QStringLiteral("/two-titrations.res"), project.filePath(QStringLiteral("binding.res")));
  QFile::copy(kFixtures + QStringLiteral("/two-titrations-scan.json"),
              project.filePath(QStringLiteral("binding.json")));
  QFile answer(project.filePath(QStringLiteral("binding.ans")));
  if (!answer.open(QIODevice::WriteOnly)) return 1;
  answer.close();
  session.setSavedAnswerFile(project.filePath(QStringLiteral("binding.ans")));
  // The answer-file writer numbers the deltaG line 1 and the bound signal 2 in both experiments.
  for (int e = 1; e <= 2; ++e)
    session.edit(Session::Model, [e](ProjectModel& project, MasterTableState&) {
      for (int logic : {1, 2, 3, 4}) project.logicNumbers.add(e, logic);
    });

  RecordingDialogs dialogs;
  FixtureRunner runner;
  RunProgress runs(runner, nullptr);
  ResultsTab tab(session, dialogs, runs);
  tab.resize(1500, 640);
  tab.show();
  tab.displayLastResults();
  bool ok = save(&tab, output + QStringLiteral("/results-uncertainties.png"));
  auto* pages = named<QTabWidget>(&tab, QStringLiteral("tabSummaryTables"));
  pages->setCurrentIndex(pages->count() - 1);
  ok = save(&tab, output + QStringLiteral("/results-correlation.png")) && ok;

  tab.openCovariance();
  CovarianceWindow* form8 = tab.covarianceWindow();
  auto* setup = named<QTableWidget>(form8, QStringLiteral("mshflexgrid3"));
  emit setup->cellClicked(1, 1);
  emit named<QComboBox>(form8, QStringLiteral("ComboFitP"))->activated(0);
  const char* range[] = {"6.9", "7.1", "0.01"};
  auto* editor = named<QLineEdit>(form8, QStringLiteral("mskinput"));
  for (int r = 0; r < 3; ++r) typeIntoCell(setup, editor, 2 + r, 1, QString::fromLatin1(range[r]));
  named<QPushButton>(form8, QStringLiteral("cmdcov"))->click();
  if (!runEnded(runs)) return 1;
  ok = save(form8, output + QStringLiteral("/covariance-limits.png")) && ok;
  return ok && dialogs.messages.isEmpty() ? 0 : 1;
}
