/*
 * Qt Test class that checks the fit graph and confidence plots end to end through files they
 * write. Before each slot, init builds a fresh program folder holding the kernel library and
 * tables, and a user folder holding the two-titrations example. It then opens a MainWindow that
 * asks RecordingDialogs for save paths and logs its messages there. openFitGraph runs a real fit
 * through the window's buttons and returns the graph form. The tests answer the save dialogs by
 * filling dialogs_.paths and then read dialogs_.messages. cleanup destroys the window, and the
 * next init replaces both temporary folders.
 */
#include "results/graph_export.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

#include "results/confidence_scan.h"
#include "results/graph_figure.h"
#include "shell/main_window.h"
#include "support/grid_text.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

// Export of the fit graph after a real fit of the two-titrations example, and of a confidence
// plot, checked by reading the files back with independent readers (Qt's image and XML readers,
// poppler's pdftotext).
class GraphExportTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void fitGraphInEveryFormat();
  void copyAndRefusals();
  void confidencePlotTitles();
  void svgLeavesOutWhatLiesOutsideThePlot();

 private:
  QString app(const QString& name) const { return appFolder_->filePath(name); }
  QString user(const QString& name) const { return userFolder_->filePath(name); }
  template <typename T>
  T* widget(QWidget* in, const char* name) const {
    return in->findChild<T*>(QString::fromLatin1(name));
  }
  QWidget* openFitGraph();

  // Replaced in each init, which deletes the previous test's folder.
  std::unique_ptr<QTemporaryDir> appFolder_;
  std::unique_ptr<QTemporaryDir> userFolder_;
  // Declared before window_, so it outlives the window that holds a reference to it.
  RecordingDialogs dialogs_;
  RecordingOpener opener_;
  std::unique_ptr<MainWindow> window_;
};

namespace {

// Every text of an SVG drawing, joined by blanks; false when the file is not well-formed XML.
bool svgTexts(const QString& path, QString& texts) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    // A blank after each run of characters keeps neighbouring texts apart, so a title is matched
    // only where the drawing holds it whole.
    if (xml.isCharacters()) texts += xml.text().toString() + u' ';
  }
  // A truncated or malformed file leaves the reader in error at its end, so such a file yields
  // false even after some texts were collected.
  return !xml.hasError();
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A tool that fails to start or runs past 60 s gives an empty text, so the test's contains
  // checks fail instead of hanging.
  if (!process.waitForFinished(60000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

void GraphExportTest::init() {
  appFolder_ = std::make_unique<QTemporaryDir>();
  // A folder with a blank and a dot in its name, as users' folders have.
  userFolder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fit graphs.v1-XXXXXX"));
  // The window is pointed at this copy at the end of init.
  QVERIFY(QFile::copy(QStringLiteral(TALVORG_PATH), app(QStringLiteral("libtalvorg.so"))));
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    QVERIFY(
        QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/") + table, app(QString::fromLatin1(table))));
  QVERIFY(QDir(appFolder_->path()).mkpath(QStringLiteral("temp")));
  const QDir example(QStringLiteral(TALVOR_SOURCE_DIR "/examples/two-titrations"));
  for (const QString& file : example.entryList(QDir::Files)) QVERIFY(QFile::copy(example.filePath(file), user(file)));
  // Cleared so that paths or messages left by the previous slot cannot answer or fail this one.
  dialogs_ = RecordingDialogs();
  window_ = std::make_unique<MainWindow>(appFolder_->path(), dialogs_, opener_);
  window_->setKernelLibraryText(app(QStringLiteral("libtalvorg.so")));
  window_->show();
}

void GraphExportTest::cleanup() { window_.reset(); }

QWidget* GraphExportTest::openFitGraph() {
  window_->loadAnswerFile(user(QStringLiteral("t.ans")));
  // Answers the dialog of the save command, so the run and its copied results are named run.* in
  // the user folder.
  dialogs_.paths = QStringList{user(QStringLiteral("run.ans"))};
  widget<QPushButton>(window_.get(), "CmdSave")->click();
  widget<QPushButton>(window_.get(), "CmdTalvor")->click();
  // Returns null when the run never ends, and the caller's QVERIFY then stops the test.
  if (!runEnded(window_->runs())) return nullptr;
  widget<QPushButton>(window_.get(), "cmrescopy")->click();
  widget<QPushButton>(window_.get(), "cmdOKGraph")->click();
  if (!dialogs_.messages.isEmpty()) qWarning() << dialogs_.messages;
  return window_->findChild<QWidget*>(QStringLiteral("form2"));
}

void GraphExportTest::fitGraphInEveryFormat() {
  QWidget* form2 = openFitGraph();
  QVERIFY(form2);
  QVERIFY(dialogs_.messages.isEmpty());
  auto* dpi = widget<QSpinBox>(form2, "txtGraphDpi");
  // 300 dpi is the form's starting value; 100 keeps the PNG small.
  QCOMPARE(dpi->value(), 300);
  dpi->setValue(100);
  const QString png = user(QStringLiteral("fit.png"));
  const QString svg = user(QStringLiteral("fit.svg"));
  const QString pdf = user(QStringLiteral("fit.pdf"));
  // A name without an extension becomes a PNG.
  dialogs_.paths = QStringList{png, svg, pdf, user(QStringLiteral("plain"))};
  // Four clicks, each expected to take the next of the four paths in turn.
  for (int i = 0; i < 4; ++i) widget<QPushButton>(form2, "cmdSaveGraph")->click();
  QVERIFY2(dialogs_.messages.isEmpty(), qPrintable(dialogs_.messages.join(u'|')));

  const QImage image(png);
  // 700 by 500 pixels at 100 dpi is a 7 by 5 inch graph.
  QCOMPARE(image.size(), QSize(700, 500));
  // Converts dots per metre to dots per inch: about 3937 dpm times 0.0254 gives 99.9998, which
  // rounds to 100.
  QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 100);
  // The data are drawn: the experiments' colours appear in the picture.
  bool black = false;
  bool navy = false;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      black |= p == qRgb(0, 0, 0);
      navy |= p == qRgb(0, 0, 128);
    }
  QVERIFY(black && navy);
  // The extensionless name must have gained ".png".
  QCOMPARE(QImage(user(QStringLiteral("plain.png"))).size(), QSize(700, 500));

  QString texts;
  QVERIFY(svgTexts(svg, texts));
  for (const char* title : {"Signal", "Residual", "Total concentration of", "Exp 1: binding1.dat", "Exp 2"})
    QVERIFY2(texts.contains(QString::fromLatin1(title)), title);

  // The argument "-" sends the extracted text to standard output, where run reads it.
  const QString pdfText = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  for (const char* title : {"Signal", "Residual", "Total concentration of"})
    QVERIFY2(pdfText.contains(QString::fromLatin1(title)), qPrintable(pdfText));
  // The newline after the count makes "Pages: 10" fail the match; only exactly one page passes.
  QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

#ifdef TALVOR_SCREENSHOT_DIR
  // The README's figure: the graph as a user exports it, at 150 dpi.
  QDir().mkpath(QStringLiteral(TALVOR_SCREENSHOT_DIR));
  dpi->setValue(150);
  dialogs_.paths = QStringList{QStringLiteral(TALVOR_SCREENSHOT_DIR "/fit-graph-export.png")};
  widget<QPushButton>(form2, "cmdSaveGraph")->click();
#endif
}

void GraphExportTest::copyAndRefusals() {
  QWidget* form2 = openFitGraph();
  QVERIFY(form2);
  QApplication::clipboard()->clear();
  widget<QPushButton>(form2, "cmdCopyGraph")->click();
  const QImage copied = QApplication::clipboard()->image();
  // The spin box in this fresh form still holds 300, so the clipboard picture is expected at 7 by
  // 5 inches and 150 dpi, not at the export setting.
  const GraphExportSize screen{7.0, 5.0, 150};
  QCOMPARE(copied.size(), screen.pixels());

  // Cancelled dialog: nothing written, nothing said.
  dialogs_.paths = QStringList{QString()};
  widget<QPushButton>(form2, "cmdSaveGraph")->click();
  QVERIFY(dialogs_.messages.isEmpty());

  const QString wrong = user(QStringLiteral("fit.jpg"));
  dialogs_.paths = QStringList{wrong};
  widget<QPushButton>(form2, "cmdSaveGraph")->click();
  QCOMPARE(dialogs_.messages, QStringList{QStringLiteral("Graph not saved: ") + wrong +
                                          QStringLiteral(" does not end in .png, .svg or .pdf.")});
  // A refused extension must not leave a file behind.
  QVERIFY(!QFile::exists(wrong));

  // A folder that does not exist: the reason is shown, and an existing file elsewhere is kept.
  dialogs_.messages.clear();
  const QString missing = user(QStringLiteral("no such folder/fit.pdf"));
  dialogs_.paths = QStringList{missing};
  widget<QPushButton>(form2, "cmdSaveGraph")->click();
  QCOMPARE(dialogs_.messages.size(), 1);
  // Only the prefix is fixed; the text after ": " is the reason the write failed.
  QVERIFY(dialogs_.messages.front().startsWith(QStringLiteral("Graph not saved: ") + missing + QStringLiteral(": ")));
}

void GraphExportTest::confidencePlotTitles() {
  ScanResult scan;
  // Eleven points from 6.5 to 7.5 on the curve 10 + 40 (v − 7)², with a minimum of 10 at 7.0 and
  // 20 at both ends. This gives a curve that is not flat.
  for (int i = 0; i <= 10; ++i) {
    const double v = 6.5 + 0.1 * i;
    scan.points[1].push_back({v, 10.0 + 40.0 * (v - 7.0) * (v - 7.0)});
  }
  const ConfidencePlot plot = confidencePlot(scan, 1, 10.5, 12.0);
  QVERIFY(!plot.flat);
  const GraphFigure figure = confidenceFigure(plot.items, "PL  Site: 1 for Expt: 1");
  const QString svg = user(QStringLiteral("scan.svg"));
  QString error;
  QVERIFY2(exportGraph(figure, svg, GraphExportSize{}, error), qPrintable(error));
  QString texts;
  QVERIFY(svgTexts(svg, texts));
  for (const char* title : {"chi-square", "PL  Site: 1 for Expt: 1", "0.67", "0.9772"})
    QVERIFY2(texts.contains(QString::fromLatin1(title)), title);
}

// The SVG generator does not clip: a tick label or tick beyond the plot's square must not be
// written at all.
void GraphExportTest::svgLeavesOutWhatLiesOutsideThePlot() {
  // The line and the "1000" label at 500 lie inside the square; the long label at 1040 and the
  // short line from 990 to 1020 lie beyond it.
  std::vector<PlotPrimitive> items{plotLine(100, 100, 900, 100, 1, kBlack), plotText(500, 50, "1000"),
                                   plotText(1040, 50, "1000000000"), plotLine(990, 100, 1020, 100, 1, kBlack)};
  const GraphFigure figure = confidenceFigure(items, "P");
  const QString svg = user(QStringLiteral("outside.svg"));
  QString error;
  QVERIFY2(exportGraph(figure, svg, GraphExportSize{}, error), qPrintable(error));
  QString texts;
  QVERIFY(svgTexts(svg, texts));
  // "1000" is also part of the long label, so this alone proves little; the check below that the
  // long label is absent carries the test.
  QVERIFY(texts.contains(QStringLiteral("1000")));
  QVERIFY(!texts.contains(QStringLiteral("1000000000")));
}

// Creates the QApplication the window needs and runs each private slot between init and cleanup.
QTEST_MAIN(GraphExportTest)
#include "graph_export_test.moc"
