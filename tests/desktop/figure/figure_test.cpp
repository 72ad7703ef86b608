// The print figure of every bundled example and of a noise-free simulation fitted back, made by
// `talvorgui --figure` after a real run of the console kernel, read back with independent
// readers: the SVG's text and polyline elements, the PDF's page box, the PNG's resolution.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <qcustomplot.h>

#include "figure/figure_data.h"
#include "figure/figure_window.h"
#include "support/recording_dialogs.h"

using namespace talvorgui;

namespace {

// One text element, with its position mapped through the matrix of the group it follows, in the
// viewBox's units.
struct SvgText {
  QString text;
  double x = 0.0;  // page position of the baseline's start
  double y = 0.0;
  // The font-size attribute as written, in the same units as the page box.
  double size = 0.0;
  // Set when the group's matrix has a nonzero second entry, as a vertical axis title has.
  bool rotated = false;
};

// The page box from the viewBox, plus the texts in document order. checkTickLabels relies on that
// order to split labels into runs.
struct SvgPage {
  double width = 0.0;
  double height = 0.0;
  std::vector<SvgText> texts;
  // Number of points in the polyline with the most points. checkFormats uses it to tell a drawn
  // curve from a short line.
  int longestPolyline = 0;
};

// Every text element with the translation of the group it stands in (the generator writes one
// group per state, never nested around a text), and the point count of the longest polyline.
SvgPage readSvg(const QString& path) {
  QFile file(path);
  // If the file cannot be opened, the text stays empty and the page comes back with zero size,
  // which checkFormats rejects.
  file.open(QIODevice::ReadOnly);
  const QString svg = QString::fromUtf8(file.readAll());
  SvgPage page;
  // The viewBox must start at 0 0. Without a match, both captures read as 0.
  const QRegularExpression viewBox(QStringLiteral("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\""));
  const auto box = viewBox.match(svg);
  page.width = box.captured(1).toDouble();
  page.height = box.captured(2).toDouble();
  // One alternation finds group matrices (capture 1), text elements (captures 2–5) and polylines
  // (capture 6). The non-empty capture shows which one matched. A text only matches when x, y and
  // font-size appear in that order.
  const QRegularExpression item(QStringLiteral(
      "<g [^>]*transform=\"matrix\\(([^)]*)\\)\"|<text [^>]*x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"[^>]*font-size=\"([0-9.]+)\"[^>]*>([^<]*)</text>|"
      "<polyline [^>]*points=\"([^\"]*)\""));
  // Starts as the identity. Closing tags are not matched, so each group's matrix stays in force
  // for the texts after it until the next group.
  std::array<double, 6> m{1, 0, 0, 1, 0, 0};
  for (auto it = item.globalMatch(svg); it.hasNext();) {
    const auto match = it.next();
    if (!match.captured(1).isEmpty()) {
      const QStringList values = match.captured(1).split(u',');
      // SVG's matrix(a,b,c,d,e,f) maps (x, y) to (a·x + c·y + e, b·x + d·y + f). A missing value
      // keeps the previous group's entry.
      for (int i = 0; i < 6 && i < values.size(); ++i) m[i] = values[i].toDouble();
    } else if (!match.captured(6).isEmpty()) {
      // Each blank-separated "x,y" token is one point.
      page.longestPolyline =
          std::max(page.longestPolyline, static_cast<int>(match.captured(6).split(u' ', Qt::SkipEmptyParts).size()));
    } else {
      SvgText t;
      const double x = match.captured(2).toDouble();
      const double y = match.captured(3).toDouble();
      // For example, matrix(0,-1,1,0,10,200) with a text at (0, 0) gives the page point (10, 200),
      // marked rotated because b = −1.
      t.x = m[0] * x + m[2] * y + m[4];
      t.y = m[1] * x + m[3] * y + m[5];
      t.size = match.captured(4).toDouble();
      t.rotated = m[1] != 0.0;
      t.text = match.captured(5);
      page.texts.push_back(t);
    }
  }
  return page;
}

// Advance widths of DejaVu Sans in em; letters are taken at their widest common width.
double textWidth(const QString& text, double size) {
  // Only an estimate: the em widths are summed and scaled by the font size. For example, "10.5" at
  // size 8 is (3·0.637 + 0.318)·8 ≈ 17.8.
  double em = 0.0;
  for (QChar c : text) {
    // Limited to ASCII so that other digit characters fall through to the letter widths.
    if (c.isDigit() && c.unicode() < 128) em += 0.637;
    else if (c == u'.' || c == u' ' || c == u',') em += 0.318;
    else if (c == u'-') em += 0.361;
    else if (c.isUpper() || c == u'm' || c == u'w' || c == u'µ') em += 1.0;
    else em += 0.65;
  }
  return em * size;
}

// The value of a tick label: a plain number or a power of ten written with superscripts.
bool tickValue(const QString& text, double& value) {
  // A plain number is tried first, so "10" or "0.5" returns here.
  bool ok = false;
  value = text.toDouble(&ok);
  if (ok) return true;
  static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
  // The power form needs at least one character after "10".
  if (!text.startsWith(QStringLiteral("10")) || text.size() < 3) return false;
  int exponent = 0;
  int sign = 1;
  for (QChar c : text.mid(2)) {
    // The superscript minus may stand anywhere after "10" and turns the sign negative. For
    // example, "10⁻³" gives 10^−3 = 0.001.
    if (c == QChar(0x207B)) {
      sign = -1;
      continue;
    }
    // A character's position in the superscript string is its digit value. Any other character
    // rejects the label.
    const qsizetype digit = superscripts.indexOf(c);
    if (digit < 0) return false;
    exponent = 10 * exponent + static_cast<int>(digit);
  }
  value = std::pow(10.0, sign * exponent);
  return true;
}

bool roundStep(double step) {
  // Scaling by the step's power of ten leaves a mantissa of about 1 to 10; for example, 0.2 gives
  // 2 (round) and 0.25 gives 2.5 (not round). The 1e-9 and the 10 in the list catch powers of ten
  // whose log10 lands just below an integer.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (std::fabs(mantissa - m) < 1e-6) return true;
  return false;
}

// Tick labels come in runs, one per axis, between the axis titles: each run must hold round
// values (multiples of a step of 1, 2 or 5 times a power of ten, or successive decades) at
// evenly spaced positions.
void checkTickLabels(const SvgPage& page, const QString& name, int expectedAxes = 3) {
  // Starts with one empty run. Any text that is not an unrotated tick value closes the current run
  // if it holds labels, so titles separate the axes.
  std::vector<std::vector<SvgText>> runs(1);
  for (const SvgText& t : page.texts) {
    double v = 0.0;
    if (!t.rotated && tickValue(t.text, v)) {
      runs.back().push_back(t);
    } else if (!runs.back().empty()) {
      runs.emplace_back();
    }
  }
  int axes = 0;
  for (const std::vector<SvgText>& run : runs) {
    // Runs with fewer than two labels, including the empty last one, give no step to check.
    if (run.size() < 2) continue;
    ++axes;
    // Labels on one baseline belong to a horizontal axis. Their positions are centres (start plus
    // half the estimated width); vertical labels use their baselines.
    const bool horizontal = std::fabs(run[0].y - run[1].y) < 0.01;
    std::vector<double> values, positions;
    for (const SvgText& t : run) {
      double v = 0.0;
      tickValue(t.text, v);
      values.push_back(v);
      positions.push_back(horizontal ? t.x + textWidth(t.text, t.size) / 2 : t.y);
    }
    bool decades = true;
    // A run counts as decades only if every value is a positive exact power of ten. Its steps are
    // then compared as log ratios.
    for (double v : values) decades = decades && v > 0 && std::fabs(std::log10(v) - std::round(std::log10(v))) < 1e-9;
    for (size_t i = 1; i < run.size(); ++i) {
      const QString where = name + QStringLiteral(": ") + run[i - 1].text + QStringLiteral(" to ") + run[i].text;
      const double step = decades ? std::log10(values[i] / values[i - 1]) : values[i] - values[i - 1];
      const double first = decades ? std::log10(values[1] / values[0]) : values[1] - values[0];
      // Each step must equal the first within a relative 1e-9; for example, 0, 0.5, 1 steps by 0.5
      // throughout.
      QVERIFY2(std::fabs(step - first) < 1e-9 * std::fabs(first), qPrintable(where));
      if (!decades) {
        QVERIFY2(roundStep(std::fabs(step)), qPrintable(where));
        // Each value must be a multiple of the step: 0.25, 0.75 steps by a round 0.5 but fails,
        // since 0.25/0.5 = 0.5.
        QVERIFY2(std::fabs(values[i] / step - std::round(values[i] / step)) < 1e-6, qPrintable(where));
      }
      // Spacing on the page must match the first gap within one unit, for decades as well.
      QVERIFY2(std::fabs((positions[i] - positions[i - 1]) - (positions[1] - positions[0])) < 1.0, qPrintable(where));
    }
  }
  // Both panels' vertical axes and the shared horizontal axis (one panel: two axes).
  QVERIFY2(axes >= expectedAxes, qPrintable(name));
}

void checkInsidePage(const SvgPage& page, const QString& name) {
  for (const SvgText& t : page.texts) {
    const double width = textWidth(t.text, t.size);
    // DejaVu Sans reaches 0.93 em above the baseline and 0.24 em below it. Rotated titles run
    // upwards from their baseline start.
    const double left = t.rotated ? t.x - 0.93 * t.size : t.x;
    const double right = t.rotated ? t.x + 0.24 * t.size : t.x + width;
    const double top = t.rotated ? t.y - width : t.y - 0.93 * t.size;
    const double bottom = t.rotated ? t.y : t.y + 0.24 * t.size;
    const QString what = name + QStringLiteral(": \"") + t.text + u'"';
    // The estimated box of each text must lie within the viewBox on all four sides.
    QVERIFY2(left >= 0 && top >= 0 && right <= page.width && bottom <= page.height, qPrintable(what));
  }
}

}  // namespace

// Qt Test object in which each private slot is one test. The helpers run the console kernel on an
// example and then the GUI's figure mode on the results.
class FigureTest : public QObject {
  Q_OBJECT

 private slots:
  // Supplies the example and option rows that everyExampleInEveryFormat fetches.
  void everyExampleInEveryFormat_data();
  void everyExampleInEveryFormat();
  void noiseFreeSimulationFittedBack();
  void missingResultFileIsNamed();
  void windowChoicesAndCsv();
  void confidenceProfile();
  void screenshots();

 private:
  // A folder with a blank in its path holding the example, analysed by the console kernel.
  bool analyse(const QString& example, QTemporaryDir& dir, bool simulateFirst = false,
               const QByteArray& answers = "f\n");
  // Runs talvorgui with --figure t.ans plus the given arguments in the folder. Returns the exit
  // code, or −1 if it does not finish within 60 s. When errors is given, it receives the process's
  // standard error.
  int figure(const QString& folder, const QStringList& arguments, QString* errors = nullptr);
  // Writes the figure as SVG, PDF and PNG, one run each, then checks the ticks, text placement,
  // curve length, page width and resolution.
  void checkFormats(const QString& folder, const QStringList& options, const QString& name);
};

bool FigureTest::analyse(const QString& example, QTemporaryDir& dir, bool simulateFirst, const QByteArray& answers) {
  const QDir source(QStringLiteral(TALVOR_SOURCE_DIR "/examples/") + example);
  // QFile::copy does not overwrite, so when analyse is called a second time on the same folder,
  // the example files from the first call stay.
  for (const QString& file : source.entryList(QDir::Files)) QFile::copy(source.filePath(file), dir.filePath(file));
  const auto run = [&](const char* settings, const QByteArray& answers) {
    // Removed first because the copy below would not replace an existing global.tbl.
    QFile::remove(dir.filePath(QStringLiteral("global.tbl")));
    QFile::copy(QStringLiteral(TALVOR_SOURCE_DIR "/examples/settings/") + QLatin1String(settings),
                dir.filePath(QStringLiteral("global.tbl")));
    QProcess kernel;
    kernel.setWorkingDirectory(dir.path());
    kernel.start(QStringLiteral(TALVOR_PATH), {});
    kernel.write(answers);
    // Closing stdin ends the kernel's input after the piped answers.
    kernel.closeWriteChannel();
    return kernel.waitForFinished(60000) && kernel.exitCode() == 0;
  };
  // With simulateFirst, a simulating run comes before the fit, and a failure stops there.
  if (simulateFirst && !run("sim.tbl", "f\nf\nf\n")) return false;
  // Success also needs t.crv, which the figure mode reads.
  return run("nosim.tbl", answers) && QFile::exists(dir.filePath(QStringLiteral("t.crv")));
}

int FigureTest::figure(const QString& folder, const QStringList& arguments, QString* errors) {
  QProcess gui;
  gui.setWorkingDirectory(folder);
  gui.start(QStringLiteral(TALVORGUI_PATH), QStringList{QStringLiteral("--figure"), QStringLiteral("t.ans")} + arguments);
  // Returning −1 keeps a timeout apart from any exit code.
  if (!gui.waitForFinished(60000)) return -1;
  if (errors) *errors = QString::fromLocal8Bit(gui.readAllStandardError());
  return gui.exitCode();
}

void FigureTest::checkFormats(const QString& folder, const QStringList& options, const QString& name) {
  const QDir dir(folder);
  for (const char* format : {"svg", "pdf", "png"}) {
    // The blank in the output name checks that paths with spaces survive the command line.
    const QString out = dir.filePath(QStringLiteral("figure out.") + QLatin1String(format));
    QCOMPARE(figure(folder, QStringList{QStringLiteral("--out"), out} + options), 0);
    QVERIFY(QFile::exists(out));
  }
  const SvgPage page = readSvg(dir.filePath(QStringLiteral("figure out.svg")));
  QVERIFY(page.width > 0 && page.height > 0);
  checkTickLabels(page, name);
  checkInsidePage(page, name);
  // At least 200 points, so a real curve was drawn rather than a few data points.
  QVERIFY2(page.longestPolyline >= 200, qPrintable(name));

  QFile pdf(dir.filePath(QStringLiteral("figure out.pdf")));
  QVERIFY(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  QVERIFY(bytes.startsWith("%PDF"));
  const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                       .match(QString::fromLatin1(bytes));
  QVERIFY(box.hasMatch());
  // The MediaBox is in points, at 72 per inch and 25.4 mm per inch; for example, 85 mm is about
  // 240.9 pt.
  const double widthMm = box.captured(1).toDouble() * 25.4 / 72.0;
  const double expected = options.contains(QStringLiteral("double")) ? 170.0 : 85.0;
  QVERIFY2(std::fabs(widthMm - expected) < 0.5, qPrintable(QString::number(widthMm)));

  const QImage png(dir.filePath(QStringLiteral("figure out.png")));
  QVERIFY(!png.isNull());
  // Dots per metre times 0.0254 gives dots per inch. A width of 85 mm at 600 dpi is about 2008
  // pixels.
  QCOMPARE(std::lround(png.dotsPerMeterX() * 0.0254), 600L);
  QVERIFY(std::fabs(png.width() / 600.0 * 25.4 - expected) < 0.5);
}

void FigureTest::everyExampleInEveryFormat_data() {
  QTest::addColumn<QString>("example");
  QTest::addColumn<QStringList>("options");
  // Each example gives two rows: default options, and double width with the fractions panel.
  for (const char* example : {"dimer-titration", "two-titrations", "denaturation"}) {
    QTest::newRow(example) << QString::fromLatin1(example) << QStringList{};
    QTest::newRow(qPrintable(QStringLiteral("%1, two columns, fractions").arg(QLatin1String(example))))
        << QString::fromLatin1(example)
        << QStringList{QStringLiteral("--size"), QStringLiteral("double"), QStringLiteral("--panel"),
                       QStringLiteral("fractions")};
  }
}

void FigureTest::everyExampleInEveryFormat() {
  QFETCH(QString, example);
  QFETCH(QStringList, options);
  // The XXXXXX is replaced by a unique suffix, and the blank in the name puts a space in every
  // path the tools see.
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  QVERIFY(analyse(example, dir));
  checkFormats(dir.path(), options, example);
}

void FigureTest::noiseFreeSimulationFittedBack() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  // The folder is simulated first and then fitted, so the fit should reproduce the data exactly.
  QVERIFY(analyse(QStringLiteral("two-titrations"), dir, true));
  FigureData data;
  std::string error;
  QVERIFY2(readFigureData(dir.filePath(QStringLiteral("t.ans")).toStdString(), data, error), error.c_str());
  // Every residual must be exactly 0.0, with no tolerance.
  for (const FigureExperiment& e : data.experiments)
    for (double r : e.residual) QCOMPARE(r, 0.0);
  checkFormats(dir.path(), {}, QStringLiteral("perfect fit"));
  // A second figure restricted to experiment 2 must pass the same format checks.
  checkFormats(dir.path(), {QStringLiteral("--experiments"), QStringLiteral("2")}, QStringLiteral("experiment 2"));
}

void FigureTest::missingResultFileIsNamed() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  QVERIFY(analyse(QStringLiteral("dimer-titration"), dir));
  QString errors;
  // An unknown --size value must exit with code 2 and name the option on standard error.
  QCOMPARE(figure(dir.path(), {QStringLiteral("--out"), dir.filePath(QStringLiteral("f.pdf")), QStringLiteral("--size"),
                               QStringLiteral("triple")},
                  &errors),
           2);
  QVERIFY(errors.contains(QStringLiteral("--size")));
  QVERIFY(QFile::remove(dir.filePath(QStringLiteral("t.crv"))));
  // Without t.crv, the run must also exit with 2, name the file, and leave no PDF behind.
  QCOMPARE(figure(dir.path(), {QStringLiteral("--out"), dir.filePath(QStringLiteral("f.pdf"))}, &errors), 2);
  QVERIFY2(errors.contains(QStringLiteral("t.crv")), qPrintable(errors));
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("f.pdf"))));
}

void FigureTest::windowChoicesAndCsv() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  QVERIFY(analyse(QStringLiteral("two-titrations"), dir));
  FigureData data;
  std::string error;
  QVERIFY(readFigureData(dir.filePath(QStringLiteral("t.ans")).toStdString(), data, error));
  RecordingDialogs dialogs;
  FigureWindow window(data, {}, dialogs);
  window.findChild<QLineEdit*>(QStringLiteral("txtfigurelabel_1"))->setText(QStringLiteral("2 µM protein"));
  // setText does not emit editingFinished, so it is emitted by hand for the window to take the
  // label.
  emit window.findChild<QLineEdit*>(QStringLiteral("txtfigurelabel_1"))->editingFinished();
  window.findChild<QCheckBox*>(QStringLiteral("chkfigureexp_2"))->setChecked(false);
  // Index 1 of the panel box is the fractions panel, as the options check below confirms.
  window.findChild<QComboBox*>(QStringLiteral("cmbfigurepanel"))->setCurrentIndex(1);
  // Unchecking experiment 2 leaves only experiment 1 in the options.
  QCOMPARE(window.options().experiments, std::vector<int>{1});
  QCOMPARE(window.options().panel, FigurePanel::kFractions);
  auto* plot = window.findChild<QCustomPlot*>(QStringLiteral("figureplot"));
  QVERIFY(plot);
  bool labelled = false;
  // The typed label must reach the name of at least one graph in the plot.
  for (int g = 0; g < plot->graphCount(); ++g) labelled = labelled || plot->graph(g)->name() == QStringLiteral("2 µM protein");
  QVERIFY(labelled);
  const QString csv = dir.filePath(QStringLiteral("numbers.csv"));
  QVERIFY(window.exportTo(csv));
  QFile file(csv);
  QVERIFY(file.open(QIODevice::ReadOnly));
  // The CSV is split on CRLF line ends.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QVERIFY(lines.contains(QStringLiteral("x,y,sigma,fit,residual")));
  QVERIFY(lines.contains(QStringLiteral("x,signal,P:P1L1,P:P1,L:P1L1,L:L1")));
  QVERIFY(lines.contains(QStringLiteral("experiment,1,data,binding1.dat")));
  // Experiment 2 was unchecked, so its data line must be absent.
  QVERIFY(!lines.contains(QStringLiteral("experiment,2,data,binding2.dat")));
  // An unsupported extension makes the export fail and show exactly one message through the
  // recording dialogs.
  QVERIFY(!window.exportTo(dir.filePath(QStringLiteral("figure.doc"))));
  QCOMPARE(dialogs.messages.size(), 1);
}

// A confidence scan of the dimer's free energy: its profile figure holds the scan's points,
// with round ticks and every text inside the page, in the window and from the command line.
void FigureTest::confidenceProfile() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  QVERIFY(analyse(QStringLiteral("dimer-titration"), dir));
  QString errors;
  const QString svg = dir.filePath(QStringLiteral("profile.svg"));
  // Before any scan there is no t.con file, so the profile figure fails with exit code 2 and names
  // that file.
  QCOMPARE(figure(dir.path(), {QStringLiteral("--out"), svg, QStringLiteral("--profile"), QStringLiteral("1")}, &errors), 2);
  QVERIFY2(errors.contains(QStringLiteral("t.con")), qPrintable(errors));

  // Reruns the kernel in the same folder, with answers that ask for a scan over the grid checked
  // below.
  QVERIFY(analyse(QStringLiteral("dimer-titration"), dir, false, "t\n1\n1 0\nt\n6.2 6.8 0.05\n"));
  QCOMPARE(figure(dir.path(), {QStringLiteral("--out"), svg, QStringLiteral("--profile"), QStringLiteral("1")}), 0);
  const SvgPage page = readSvg(svg);
  // A single-panel profile has two axes.
  checkTickLabels(page, QStringLiteral("profile"), 2);
  checkInsidePage(page, QStringLiteral("profile"));
  // Asking for a second profile that does not exist fails, and the error names it.
  QCOMPARE(figure(dir.path(), {QStringLiteral("--out"), svg, QStringLiteral("--profile"), QStringLiteral("2")}, &errors), 2);
  QVERIFY2(errors.contains(QStringLiteral("logic # 2")), qPrintable(errors));

  std::vector<ProfileFigure> profiles;
  std::string error;
  QVERIFY2(readProfiles(dir.filePath(QStringLiteral("t.ans")).toStdString(), profiles, error), error.c_str());
  QCOMPARE(profiles.size(), size_t{1});
  // The grid from 6.2 by 0.05, up to 6.8.
  QVERIFY(profiles[0].value.size() >= 12);
  QCOMPARE(profiles[0].value.front(), 6.2);
  QVERIFY(profiles[0].value.back() <= 6.8 && profiles[0].value.back() > 6.7);
  QCOMPARE(profiles[0].levels.size(), size_t{2});
  // The scan's lowest chi-square lies next to the fitted value, above the fit's own.
  const auto lowest = std::min_element(profiles[0].chi.begin(), profiles[0].chi.end()) - profiles[0].chi.begin();
  // The lowest point must lie within one grid step (0.05) of the fitted value.
  QVERIFY(std::fabs(profiles[0].value[static_cast<size_t>(lowest)] - *profiles[0].fittedValue) <= 0.05);
  // The 1e-4 allows for the rounding of the printed chi-square values.
  QVERIFY(profiles[0].chi[static_cast<size_t>(lowest)] >= *profiles[0].fittedChi - 1e-4);

  FigureData data;
  QVERIFY(readFigureData(dir.filePath(QStringLiteral("t.ans")).toStdString(), data, error));
  RecordingDialogs dialogs;
  FigureWindow window(data, profiles, dialogs);
  // The CSV is exported after index 1 of the profile box is chosen, and then holds a header plus
  // one line per scanned value.
  window.findChild<QComboBox*>(QStringLiteral("cmbfigureprofile"))->setCurrentIndex(1);
  const QString csv = dir.filePath(QStringLiteral("profile.csv"));
  QVERIFY(window.exportTo(csv));
  QFile file(csv);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(lines.size(), static_cast<qsizetype>(profiles[0].value.size() + 1));
  QCOMPARE(lines[0], QStringLiteral("value,chisquare"));
  QVERIFY(lines[1].startsWith(QStringLiteral("6.2,")));
}

// The Figure window with residuals and with fractions, and a PDF page as printed (rendered with
// poppler's pdftoppm when it is there), for the manual; docs/screenshots holds committed copies.
void FigureTest::screenshots() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/figure test XXXXXX"));
  QVERIFY(analyse(QStringLiteral("two-titrations"), dir));
  FigureData data;
  std::string error;
  QVERIFY(readFigureData(dir.filePath(QStringLiteral("t.ans")).toStdString(), data, error));
  const QDir out(QStringLiteral(TALVOR_SCREENSHOT_DIR));
  QVERIFY(out.mkpath(QStringLiteral(".")));
  RecordingDialogs dialogs;
  FigureWindow window(data, {}, dialogs);
  window.show();
  // The window must be shown on screen before grab captures a rendered image.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(window.grab().save(out.filePath(QStringLiteral("figure-residuals.png"))));
  window.findChild<QComboBox*>(QStringLiteral("cmbfigurepanel"))->setCurrentIndex(1);
  QVERIFY(window.grab().save(out.filePath(QStringLiteral("figure-fractions.png"))));
  const QString pdf = out.filePath(QStringLiteral("figure-page.pdf"));
  // Switches back to the first panel so the PDF page shows the residual view.
  window.findChild<QComboBox*>(QStringLiteral("cmbfigurepanel"))->setCurrentIndex(0);
  QVERIFY(window.exportTo(pdf));
  QProcess render;
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"),
                                            QStringLiteral("-singlefile"), pdf,
                                            out.filePath(QStringLiteral("figure-page"))});
  // When pdftoppm cannot start or does not finish, the PNG is not checked. With -singlefile, it
  // writes figure-page.png without a page number.
  if (render.waitForFinished(60000)) QVERIFY(QFile::exists(out.filePath(QStringLiteral("figure-page.png"))));
}

// Supplies main, which creates the application and runs every private slot as a test.
QTEST_MAIN(FigureTest)
#include "figure_test.moc"
