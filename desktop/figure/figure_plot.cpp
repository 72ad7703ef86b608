/*
 * Builds QCustomPlot figures from FigureData and ProfileFigure and writes them as PDF, SVG, PNG
 * or, for .csv, as text rows. buildFigure lays out a legend row above a main panel and a lower
 * panel. The main panel shows data, error bars and model curves. The lower panel shows residuals
 * or species fractions and shares one x ticker and range with the main panel. buildProfileFigure
 * draws a single panel with the chi-square scan, the fitted point and one line per confidence
 * level. The export functions size the plot in points, build it at scale 1.0 and pass it to
 * writePlot. Style multiplies every length, pen and font given in points by its scale.
 */
#include "figure/figure_plot.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "core/text_file.h"

namespace talvorgui {

namespace {

// 72 points to the inch and 25.4 mm to the inch.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kPngDotsPerInch = 600.0;

// Okabe and Ito's palette, which stays distinct under the common colour-vision deficiencies;
// yellow last, as it is faint on white.
const char* const kPalette[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7", "#E69F00", "#56B4E9", "#000000", "#F0E442"};

// Ticks at 1, 2 or 5 times a power of ten, labelled with the decimals the step needs.
class RoundTicker : public QCPAxisTicker {
 public:
  explicit RoundTicker(int minimumTicks = 4) : minimumTicks_(minimumTicks) {}

 protected:
  // Kept in step_ so getTickLabel formats each label with the decimals of this step.
  double getTickStep(const QCPRange& range) override {
    step_ = roundTickStep(range.lower, range.upper, minimumTicks_);
    return step_;
  }
  int getSubTickCount(double tickStep) override {
    // A step of 2 times a power of ten gets 3 subticks (quarters); steps of 1 and 5 get 4
    // (fifths): 20 gives marks every 5, and 50 every 10.
    const double mantissa = tickStep / std::pow(10.0, std::floor(std::log10(tickStep) + 1e-9));
    return std::lround(mantissa) == 2 ? 3 : 4;
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(tickText(tick, step_));
  }

 private:
  int minimumTicks_ = 4;
  double step_ = 1.0;
};

// Decades with minor ticks at 2..9; labels plain from 0.001 to 10000, powers of ten beyond.
class DecadeTicker : public QCPAxisTickerLog {
 public:
  DecadeTicker() {
    setLogBase(10.0);
    // Eight subticks between decades fall at 2 to 9 times the decade.
    setSubTickCount(8);
  }

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    const int exponent = static_cast<int>(std::lround(std::log10(tick)));
    // From 10^-3 to 10^4 the label is plain, with the decade's own decimals: 0.01 gives "0.01" and
    // 1000 gives "1000".
    if (exponent >= -3 && exponent <= 4) return QString::fromStdString(tickText(tick, tick));
    static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString power;
    // Digits map to superscripts: exponent -5 gives "10⁻⁵".
    for (QChar c : QString::number(std::abs(exponent))) power += superscripts[c.digitValue()];
    return QStringLiteral("10") + (exponent < 0 ? QStringLiteral("⁻") : QString()) + power;
  }
};

struct Style {
  double scale = 1.0;
  // Rounded and at least 1, so no length or font size scales to nothing.
  int px(double points) const { return std::max(1, static_cast<int>(std::lround(points * scale))); }
  QFont font(double points) const {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px(points));
    return f;
  }
  QPen pen(const QColor& colour, double points, Qt::PenStyle style = Qt::SolidLine) const {
    // Pen widths stay fractional, so thin lines are not rounded up.
    QPen p(colour, points * scale, style);
    p.setCapStyle(Qt::FlatCap);
    return p;
  }
};

void styleAxis(QCPAxis* axis, const Style& s, bool labels) {
  axis->setBasePen(s.pen(Qt::black, 0.6));
  axis->setTickPen(s.pen(Qt::black, 0.6));
  axis->setSubTickPen(s.pen(Qt::black, 0.4));
  axis->setTickLengthIn(s.px(3.0));
  // Ticks point only into the frame.
  axis->setTickLengthOut(0);
  axis->setSubTickLengthIn(s.px(1.6));
  axis->setSubTickLengthOut(0);
  axis->setTickLabelFont(s.font(8.0));
  axis->setLabelFont(s.font(9.0));
  axis->setTickLabelPadding(s.px(3.0));
  axis->setLabelPadding(s.px(3.0));
  axis->setTickLabels(labels);
  axis->grid()->setVisible(false);
}

// Left and bottom axes with labels, top and right closing the frame with the same ticks.
// The legend in a row of its own above the panels, outside the data, `wrap` entries a line.
void placeLegendAbove(QCustomPlot& plot, const Style& s, int wrap) {
  plot.legend->setVisible(true);
  plot.legend->setFont(s.font(7.5));
  plot.legend->setBorderPen(Qt::NoPen);
  plot.legend->setBrush(Qt::NoBrush);
  plot.legend->setIconSize(s.px(12), s.px(6));
  plot.legend->setRowSpacing(0);
  plot.legend->setColumnSpacing(s.px(6));
  plot.legend->setMargins(QMargins(s.px(2), s.px(3), s.px(2), 0));
  // Entries fill `wrap` columns across before starting the next line.
  plot.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot.legend->setWrap(wrap);
  // The new row 0 pushes every panel already in the layout down one row.
  plot.plotLayout()->insertRow(0);
  plot.plotLayout()->addElement(0, 0, plot.legend);
}

void styleRect(QCPAxisRect* rect, const Style& s, const QSharedPointer<QCPAxisTicker>& xTicker, bool logX,
               bool xLabels, const QCPRange& xRange, const QCPRange& yRange, int minimumYTicks = 4) {
  // Shows all four axes without linking their ranges; the ranges below are set on each axis.
  rect->setupFullAxesBox(false);
  // Top and bottom share ticker and range so the frame's ticks line up; the same holds for left
  // and right below.
  for (QCPAxis* axis : {rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atTop)}) {
    axis->setScaleType(logX ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    axis->setTicker(xTicker);
    axis->setRange(xRange);
  }
  const QSharedPointer<QCPAxisTicker> yTicker(new RoundTicker(minimumYTicks));
  for (QCPAxis* axis : {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)}) {
    axis->setTicker(yTicker);
    axis->setRange(yRange);
  }
  styleAxis(rect->axis(QCPAxis::atBottom), s, xLabels);
  styleAxis(rect->axis(QCPAxis::atLeft), s, true);
  styleAxis(rect->axis(QCPAxis::atTop), s, false);
  styleAxis(rect->axis(QCPAxis::atRight), s, false);
  rect->setMinimumMargins(QMargins(s.px(4), s.px(4), s.px(6), s.px(4)));
}

// Points that a log axis cannot show (x <= 0) are left out.
bool drawable(double x, bool logX) { return !logX || x > 0.0; }

// Starts empty (low above high) until a finite value arrives.
struct Range {
  double low = HUGE_VAL;
  double high = -HUGE_VAL;
  void add(double v) {
    // Non-finite values, such as a residual divided by a zero sigma, do not stretch the axes.
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool empty() const { return low > high; }
};

}  // namespace

// Colours repeat after eight: index 8 gives the first again.
QString figureColour(int k) { return QString::fromLatin1(kPalette[k % 8]); }

// Single is 85 by 80 mm (about 241 by 227 points); double is 170 by 110 mm (about 482 by 312).
QSizeF figureSizeInPoints(FigureSize size) {
  if (size == FigureSize::kDouble) return {170.0 * kPointsPerMillimetre, 110.0 * kPointsPerMillimetre};
  return {85.0 * kPointsPerMillimetre, 80.0 * kPointsPerMillimetre};
}

// Keeps the data's order, not the order of options.experiments; an empty list selects all.
std::vector<const FigureExperiment*> selectedExperiments(const FigureData& data, const FigureOptions& options) {
  std::vector<const FigureExperiment*> out;
  for (const FigureExperiment& e : data.experiments)
    if (options.experiments.empty() ||
        std::find(options.experiments.begin(), options.experiments.end(), e.number) != options.experiments.end())
      out.push_back(&e);
  return out;
}

void buildFigure(QCustomPlot& plot, const FigureData& data, const FigureOptions& options, double scale) {
  const Style s{scale};
  const std::vector<const FigureExperiment*> experiments = selectedExperiments(data, options);
  plot.setBackground(Qt::white);
  // With nothing selected, only the white background is drawn.
  if (experiments.empty()) return;
  // Axis titles come from the first selected experiment.
  const FigureExperiment& first = *experiments.front();
  const bool logX = wantsLogAxis(experiments);
  const bool fractions = options.panel == FigurePanel::kFractions;
  bool sigmaUnits = options.residualsInSigma;
  // Residuals are in sigma units only when asked for and every selected experiment has real
  // sigmas.
  for (const FigureExperiment* e : experiments) sigmaUnits = sigmaUnits && e->hasSigma;

  // Ranges that hold everything drawn: SVG output is not clipped, so nothing may lie outside.
  Range x, y, r;
  for (const FigureExperiment* e : experiments) {
    for (size_t i = 0; i < e->x.size(); ++i) {
      if (!drawable(e->x[i], logX)) continue;
      x.add(e->x[i]);
      // The error-bar ends count; without sigmas these are zero and add only y.
      y.add(e->y[i] - e->sigma[i]);
      y.add(e->y[i] + e->sigma[i]);
      const double residual = sigmaUnits ? e->residual[i] / e->sigma[i] : e->residual[i];
      r.add(residual);
      // The residual range is symmetric: residuals from -0.3 to 0.8 give -0.8 to 0.8 before
      // padding.
      r.add(-residual);
    }
    for (size_t i = 0; i < e->curveX.size(); ++i) {
      if (!drawable(e->curveX[i], logX)) continue;
      x.add(e->curveX[i]);
      y.add(e->curveSignal[i]);
    }
  }
  if (x.empty() || y.empty()) return;
  QCPRange xRange;
  if (logX) {
    // A log axis is widened by a factor of 1.25 each way: 0.1 to 50 becomes 0.08 to 62.5.
    xRange = QCPRange(x.low / 1.25, x.high * 1.25);
  } else {
    paddedRange(x.low, x.high);
    xRange = QCPRange(x.low, x.high);
  }
  paddedRange(y.low, y.high);
  // Without residuals the zero range pads to plus or minus 0.001.
  if (r.empty()) r.low = r.high = 0.0;
  paddedRange(r.low, r.high);

  // One ticker serves both panels' x axes, so their ticks coincide.
  QSharedPointer<QCPAxisTicker> xTicker(logX ? static_cast<QCPAxisTicker*>(new DecadeTicker)
                                             : static_cast<QCPAxisTicker*>(new RoundTicker));
  QCPAxisRect* main = plot.axisRect();
  // The main panel hides its x tick labels; the lower panel shows them.
  styleRect(main, s, xTicker, logX, false, xRange, QCPRange(y.low, y.high));
  main->axis(QCPAxis::atLeft)->setLabel(QString::fromStdString(yAxisTitle(first)));

  // Created without default axes; all four are added next.
  auto* lower = new QCPAxisRect(&plot, false);
  lower->addAxes(QCPAxis::atBottom | QCPAxis::atLeft | QCPAxis::atTop | QCPAxis::atRight);
  // Row 1 sits under the main panel; placeLegendAbove later shifts both panels down a row.
  plot.plotLayout()->addElement(1, 0, lower);
  // Fractions get a fixed -0.05 to 1.05 range with at least 3 ticks.
  const QCPRange lowerRange = fractions ? QCPRange(-0.05, 1.05) : QCPRange(r.low, r.high);
  styleRect(lower, s, xTicker, logX, true, xRange, lowerRange, fractions ? 3 : 4);
  lower->axis(QCPAxis::atBottom)->setLabel(QString::fromStdString(xAxisTitle(first, fractionElements(first))));
  const std::string element = observedElement(first);
  lower->axis(QCPAxis::atLeft)
      ->setLabel(fractions ? QString::fromStdString(element == "state" ? "Fraction" : "Fraction of " + element)
                           : sigmaUnits ? QStringLiteral("Residual / σ") : QStringLiteral("Residual"));

  // Aligns the left and right margins so both plotting areas line up despite different label
  // widths.
  auto* margins = new QCPMarginGroup(&plot);
  main->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  lower->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
  plot.plotLayout()->setRowSpacing(s.px(2));

  // The legend above the panels, outside the data.
  placeLegendAbove(plot, s, options.size == FigureSize::kDouble ? 4 : 2);
  plot.legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Stretch factors for the legend, main and lower rows; fractions get a taller lower panel.
  plot.plotLayout()->setRowStretchFactors({0.01, 3.0, fractions ? 2.0 : 1.2});

  QCPAxis* mx = main->axis(QCPAxis::atBottom);
  QCPAxis* my = main->axis(QCPAxis::atLeft);
  QCPAxis* lx = lower->axis(QCPAxis::atBottom);
  QCPAxis* ly = lower->axis(QCPAxis::atLeft);
  if (!fractions) {
    // A dashed zero line across the whole x range of the residual panel, kept out of the legend.
    QCPGraph* zero = plot.addGraph(lx, ly);
    zero->setPen(s.pen(QColor(0x80, 0x80, 0x80), 0.5, Qt::DashLine));
    zero->setData({xRange.lower, xRange.upper}, {0.0, 0.0});
    zero->removeFromLegend();
  }

  for (size_t k = 0; k < experiments.size(); ++k) {
    const FigureExperiment& e = *experiments[k];
    const QColor colour(figureColour(static_cast<int>(k)));
    // A label given in the options replaces the data file's name in the legend.
    const auto label = options.labels.find(e.number);
    const QString name = QString::fromStdString(label != options.labels.end() ? label->second : e.label);

    QVector<double> cx, cy;
    for (size_t i = 0; i < e.curveX.size(); ++i)
      if (drawable(e.curveX[i], logX)) cx.push_back(e.curveX[i]), cy.push_back(e.curveSignal[i]);
    QCPGraph* curve = plot.addGraph(mx, my);
    // Every computed point is drawn: the curve is smooth because of them.
    curve->setAdaptiveSampling(false);
    curve->setPen(s.pen(colour, 1.0));
    curve->setData(cx, cy, true);
    // Only the data points carry the experiment's legend entry.
    curve->removeFromLegend();

    QVector<double> dx, dy, ds, rx, ry;
    for (size_t i = 0; i < e.x.size(); ++i) {
      if (!drawable(e.x[i], logX)) continue;
      dx.push_back(e.x[i]);
      dy.push_back(e.y[i]);
      ds.push_back(e.sigma[i]);
      rx.push_back(e.x[i]);
      ry.push_back(sigmaUnits ? e.residual[i] / e.sigma[i] : e.residual[i]);
    }
    QCPGraph* points = plot.addGraph(mx, my);
    points->setLineStyle(QCPGraph::lsNone);
    points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, s.pen(colour, 0.6), QBrush(colour), 3.2 * scale));
    points->setData(dx, dy);
    points->setName(name);
    // Error bars appear only when real sigmas were read.
    if (e.hasSigma) {
      auto* bars = new QCPErrorBars(mx, my);
      bars->setDataPlottable(points);
      bars->setData(ds);
      bars->setPen(s.pen(colour, 0.5));
      bars->setWhiskerWidth(2.5 * scale);
      bars->setSymbolGap(0);
      bars->removeFromLegend();
    }

    // The fractions panel gets no residual points.
    if (fractions) continue;
    QCPGraph* residuals = plot.addGraph(lx, ly);
    residuals->setLineStyle(QCPGraph::lsNone);
    residuals->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, s.pen(colour, 0.6), QBrush(colour), 2.6 * scale));
    residuals->setData(rx, ry);
    residuals->removeFromLegend();
  }
  if (!fractions) return;

  // Fractions of the observed element, after the experiments in the legend: colour by species,
  // dash by experiment.
  const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  std::vector<std::string> speciesShown;
  for (size_t k = 0; k < experiments.size(); ++k) {
    const FigureExperiment& e = *experiments[k];
    int shown = 0;
    for (const FigureColumn& column : e.fractions) {
      const std::string prefix = column.name.substr(0, column.name.find(':'));
      if (prefix != element) continue;
      const std::string species = column.name.substr(column.name.find(':') + 1);
      const std::string formula = prefix == "state" ? "State " + species : species;
      QVector<double> fx, fy;
      for (size_t i = 0; i < e.curveX.size() && i < column.values.size(); ++i)
        if (drawable(e.curveX[i], logX)) fx.push_back(e.curveX[i]), fy.push_back(column.values[i]);
      QCPGraph* line = plot.addGraph(lx, ly);
      line->setAdaptiveSampling(false);
      // Species colours start after the experiment colours (two experiments start at index 2), and
      // the dash style follows the experiment, repeating after four.
      line->setPen(s.pen(QColor(figureColour(shown + static_cast<int>(experiments.size()))), 1.0,
                         dashes[k % 4]));
      line->setData(fx, fy, true);
      line->setName(QString::fromStdString(formula));
      // A species drawn for several experiments appears in the legend only once.
      if (std::find(speciesShown.begin(), speciesShown.end(), formula) == speciesShown.end())
        speciesShown.push_back(formula);
      else
        line->removeFromLegend();
      ++shown;
    }
  }
}

namespace {

// Renders `plot` at `width` x `height` points into `path` by its suffix.
bool writePlot(QCustomPlot& plot, int width, int height, const QString& path, QString& error) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool ok = false;
  if (suffix == QLatin1String("pdf")) {
    // The PDF gets a creator string and the output's base name as its title.
    ok = plot.savePdf(path, width, height, QCP::epNoCosmetic, QStringLiteral("talvorgui"),
                      QFileInfo(path).completeBaseName());
  } else if (suffix == QLatin1String("png")) {
    // Scales by 600/72, so a 241-point-wide figure becomes about 2008 pixels, tagged as 600 dots
    // per inch.
    ok = plot.savePng(path, width, height, kPngDotsPerInch / 72.0, -1, static_cast<int>(kPngDotsPerInch),
                      QCP::ruDotsPerInch);
  } else if (suffix == QLatin1String("svg")) {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    // At 72 units per inch, one SVG unit is one point.
    generator.setResolution(72);
    generator.setTitle(QFileInfo(path).completeBaseName());
    QCPPainter painter;
    ok = painter.begin(&generator);
    if (ok) {
      plot.toPainter(&painter, width, height);
      ok = painter.end();
    }
    // A written SVG must also exist with a nonzero size.
    ok = ok && QFileInfo(path).size() > 0;
  } else {
    // An unknown suffix sets its own message and skips the generic one below.
    error = path + QStringLiteral(": a figure is written as .pdf, .svg, .png or .csv.");
    return false;
  }
  if (!ok) error = QStringLiteral("The file ") + path + QStringLiteral(" cannot be written.");
  return ok;
}

bool writeCsv(const QString& path, const std::vector<std::string>& lines, QString& error) {
  if (writeTextLines(path.toStdString(), lines)) return true;
  error = QStringLiteral("The file ") + path + QStringLiteral(" cannot be written.");
  return false;
}

// The suffix is matched without regard to case, so "OUT.CSV" counts.
bool isCsv(const QString& path) { return QFileInfo(path).suffix().toLower() == QLatin1String("csv"); }

}  // namespace

bool exportFigure(const FigureData& data, const FigureOptions& options, const QString& path, QString& error) {
  // CSV skips plotting but honours the experiment selection.
  if (isCsv(path)) return writeCsv(path, figureCsvLines(data, options.experiments), error);
  const QSizeF size = figureSizeInPoints(options.size);
  const int width = static_cast<int>(std::lround(size.width()));
  const int height = static_cast<int>(std::lround(size.height()));
  QCustomPlot plot;
  // The widget is sized in points before layout, so the layout fits the exported size.
  plot.resize(width, height);
  buildFigure(plot, data, options, 1.0);
  return writePlot(plot, width, height, path, error);
}

void buildProfileFigure(QCustomPlot& plot, const ProfileFigure& profile, double scale) {
  const Style s{scale};
  plot.setBackground(Qt::white);
  Range x, y;
  for (size_t i = 0; i < profile.value.size(); ++i) {
    x.add(profile.value[i]);
    y.add(profile.chi[i]);
  }
  // The fitted point widens the ranges only when both its value and its chi-square are known.
  if (profile.fittedValue && profile.fittedChi) {
    x.add(*profile.fittedValue);
    y.add(*profile.fittedChi);
  }
  // The level values count in the y range so every level line stays visible.
  for (const ConfidenceLimitRow& level : profile.levels) y.add(level.level);
  if (x.empty() || y.empty()) return;
  paddedRange(x.low, x.high);
  paddedRange(y.low, y.high);
  QCPAxisRect* rect = plot.axisRect();
  const QSharedPointer<QCPAxisTicker> xTicker(new RoundTicker);
  styleRect(rect, s, xTicker, false, true, QCPRange(x.low, x.high), QCPRange(y.low, y.high));
  QCPAxis* ax = rect->axis(QCPAxis::atBottom);
  QCPAxis* ay = rect->axis(QCPAxis::atLeft);
  ax->setLabel(QString::fromStdString(profileAxisTitle(profile)));
  ay->setLabel(QStringLiteral("χ²"));

  placeLegendAbove(plot, s, 2);
  plot.plotLayout()->setRowStretchFactors({0.01, 1.0});

  const QColor colour(figureColour(0));
  QCPGraph* scan = plot.addGraph(ax, ay);
  scan->setAdaptiveSampling(false);
  scan->setPen(s.pen(colour, 0.8));
  scan->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, s.pen(colour, 0.6), QBrush(colour), 2.6 * scale));
  scan->setData(QVector<double>(profile.value.begin(), profile.value.end()),
                QVector<double>(profile.chi.begin(), profile.chi.end()), true);
  scan->setName(QStringLiteral("Scan"));
  if (profile.fittedValue && profile.fittedChi) {
    QCPGraph* fitted = plot.addGraph(ax, ay);
    fitted->setLineStyle(QCPGraph::lsNone);
    fitted->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssDiamond, s.pen(Qt::black, 0.6), QBrush(Qt::black), 4.5 * scale));
    fitted->setData({*profile.fittedValue}, {*profile.fittedChi});
    fitted->setName(QStringLiteral("Fit"));
  }
  // Level colours start at index 1; index 0 is the scan's colour.
  for (size_t k = 0; k < profile.levels.size(); ++k) {
    const ConfidenceLimitRow& level = profile.levels[k];
    const QColor c(figureColour(static_cast<int>(k) + 1));
    QCPGraph* line = plot.addGraph(ax, ay);
    line->setPen(s.pen(c, 0.8, Qt::DashLine));
    // Each level line spans the padded x range.
    line->setData({x.low, x.high}, {level.level, level.level});
    line->setName(QStringLiteral("p = ") + QString::number(level.p));
    // Dotted verticals rise from the bottom of the axis to the level at each limit that holds a
    // value; other bound kinds draw nothing.
    for (const LimitBound& bound : {level.lower, level.upper}) {
      if (bound.kind != LimitBound::Kind::kValue) continue;
      QCPGraph* mark = plot.addGraph(ax, ay);
      mark->setPen(s.pen(c, 0.6, Qt::DotLine));
      mark->setData({bound.value, bound.value}, {y.low, level.level});
      mark->removeFromLegend();
    }
  }
}

bool exportProfileFigure(const ProfileFigure& profile, const QString& path, QString& error) {
  if (isCsv(path)) {
    // QString::number writes "." regardless of locale, here with ten significant digits.
    const auto number = [](double v) { return QString::number(v, 'g', 10).toStdString(); };
    std::vector<std::string> lines{"value,chisquare"};
    for (size_t i = 0; i < profile.value.size(); ++i)
      lines.push_back(number(profile.value[i]) + "," + number(profile.chi[i]));
    return writeCsv(path, lines, error);
  }
  const QSizeF size = figureSizeInPoints(FigureSize::kSingle);
  const int width = static_cast<int>(std::lround(size.width()));
  // Profiles are 80 % of the single height: 227 points gives about 181.
  const int height = static_cast<int>(std::lround(size.height() * 0.8));
  QCustomPlot plot;
  plot.resize(width, height);
  buildProfileFigure(plot, profile, 1.0);
  return writePlot(plot, width, height, path, error);
}

}  // namespace talvorgui
