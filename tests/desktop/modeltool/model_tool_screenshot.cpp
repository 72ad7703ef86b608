// Takes a PNG screenshot of the Model Making Tool with a small drawn model: a protein M that
// binds a ligand D at one site (M1D1) and at two sites (M1D2, two isomers) and dimerises (M2).
//
//   desktop_model_tool_screenshot <output folder>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "core/widget_names.h"
#include "modeltool/model_tool_window.h"
#include "shell/desktop_locale.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"
#include "tool_driver.h"

using namespace talvorgui;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: desktop_model_tool_screenshot <output folder>\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);
  forceProgramSeparators();

  QTemporaryDir folder;
  RecordingDialogs dialogs;
  RecordingOpener opener;
  MainWindow window(folder.path(), dialogs, opener);
  window.show();
  ModelToolWindow* tool = window.modelToolWindow();
  tool->openTool();

  typeInto(named<QLineEdit>(tool, QStringLiteral("txtdeltaGmax")), QStringLiteral("16"));
  typeInto(named<QLineEdit>(tool, QStringLiteral("txtexptN")), QStringLiteral("3"));
  // On a 0..16 scale of 7680 twips a box's top edge sits 480 twips (32 pixels) lower per
  // kcal/mol, so the energies land on whole pixels.
  struct Drawn {
    double x;
    double energy;
    int ligands;
    int proteins;
  };
  const Drawn species[] = {{3000, 4.0, 1, 1}, {5400, 8.5, 2, 1}, {7800, 12.0, 0, 2}};
  for (int s = 1; s <= 3; ++s) clickCommand(tool, "cmdspecies");
  int used[2] = {0, 0};
  for (int s = 1; s <= 3; ++s) {
    const Drawn& d = species[s - 1];
    const double top = 2520 + 480 * d.energy;
    placeSpecies(tool, s, d.x, top);
    double markX = d.x - 600;
    for (int kind = 1; kind <= 2; ++kind) {
      const int count = kind == 1 ? d.proteins : d.ligands;
      for (int n = 0; n < count; ++n) {
        clickCommand(tool, kind == 1 ? "cmdele1" : "cmdele2");
        placeMark(tool, kind, ++used[kind - 1], markX, top + 345);
        markX += 360;
      }
    }
  }
  QTest::keyClick(named<QWidget>(tool, QStringLiteral("species_2")), Qt::Key_2);
  // One spare mark of each kind still waits under its command.
  clickCommand(tool, "cmdele1");
  clickCommand(tool, "cmdele2");

  QCoreApplication::processEvents();
  const QString path = output + QStringLiteral("/model-tool.png");
  const bool saved = tool->grab().save(path, "PNG");
  std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
  return saved ? 0 : 1;
}
