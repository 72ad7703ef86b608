/*
 * Turns a command line of "--key value" pairs into an answer file, an output file and
 * FigureOptions, then writes either the print figure or a chi-square profile without opening a
 * window. isFigureCommand looks at the raw argv before any Qt application exists. runFigureCommand
 * then selects the offscreen platform, creates the QApplication that the plotting code draws with,
 * and hands the arguments minus the program name to figureCommand. Every failure returns 2 with
 * the text in `message`, and success returns 0. With a positive --profile, the model-curve data is
 * never read and --experiments is not checked.
 */
#include "figure/figure_command.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "figure/figure_data.h"
#include "figure/figure_plot.h"

namespace talvorgui {

namespace {

// Appended to every message about a malformed command line.
const char* const kUsage =
    "Usage: talvorgui --figure PROJECT.ans --out FILE.pdf|svg|png|csv [--size single|double] "
    "[--panel residuals|fractions] [--experiments 1,3] [--profile L]";

}  // namespace

// Only an exact "--figure" word counts; "--figure=x" does not.
bool isFigureCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--figure") == 0) return true;
  return false;
}

int figureCommand(const QStringList& arguments, QString& message) {
  QString answer;
  QString out;
  FigureOptions options;
  int profileLogic = 0;
  // Arguments are consumed strictly in pairs, so a key with no following value ends the command.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& key = arguments[i];
    if (i + 1 >= arguments.size()) {
      message = key + QStringLiteral(" needs a value.\n") + QString::fromLatin1(kUsage);
      return 2;
    }
    const QString value = arguments[++i];
    if (key == QLatin1String("--figure")) {
      answer = value;
    } else if (key == QLatin1String("--out")) {
      out = value;
    } else if (key == QLatin1String("--size") && (value == QLatin1String("single") || value == QLatin1String("double"))) {
      options.size = value == QLatin1String("double") ? FigureSize::kDouble : FigureSize::kSingle;
    } else if (key == QLatin1String("--panel") &&
               (value == QLatin1String("residuals") || value == QLatin1String("fractions"))) {
      options.panel = value == QLatin1String("fractions") ? FigurePanel::kFractions : FigurePanel::kResiduals;
    } else if (key == QLatin1String("--profile") && value.toInt() > 0) {
      profileLogic = value.toInt();
    } else if (key == QLatin1String("--experiments")) {
      // Empty items are dropped, so "1,,3" gives 1 and 3; a repeated --experiments appends to the
      // list, and duplicates are kept.
      for (const QString& item : value.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = item.trimmed().toInt(&ok);
        if (!ok || number < 1) {
          message = QStringLiteral("--experiments: \"") + item + QStringLiteral("\" is not an experiment number.");
          return 2;
        }
        options.experiments.push_back(number);
      }
    } else {
      message = QStringLiteral("Unknown option or value: ") + key + u' ' + value + u'\n' + QString::fromLatin1(kUsage);
      return 2;
    }
  }
  if (answer.isEmpty() || out.isEmpty()) {
    message = QString::fromLatin1(kUsage);
    return 2;
  }
  if (!QFileInfo::exists(answer)) {
    message = QStringLiteral("The answer file ") + answer + QStringLiteral(" is missing.");
    return 2;
  }
  std::string error;
  // The profile branch ignores --size, --panel and --experiments.
  if (profileLogic > 0) {
    std::vector<ProfileFigure> profiles;
    if (!readProfiles(answer.toStdString(), profiles, error)) {
      message = QString::fromStdString(error);
      return 2;
    }
    // The first profile whose logic number matches is exported and the loop ends there.
    for (const ProfileFigure& profile : profiles) {
      if (profile.logic != profileLogic) continue;
      QString failure;
      if (exportProfileFigure(profile, out, failure)) return 0;
      message = failure;
      return 2;
    }
    // Reached only when no profile carries the requested logic number.
    message = QStringLiteral("--profile: the last scan did not scan logic # ") + QString::number(profileLogic) + u'.';
    return 2;
  }
  FigureData data;
  if (!readFigureData(answer.toStdString(), data, error)) {
    message = QString::fromStdString(error);
    return 2;
  }
  // Each requested number must be one of the experiments read, so a mistyped number fails instead
  // of silently giving an emptier figure.
  for (int number : options.experiments) {
    bool found = false;
    for (const FigureExperiment& e : data.experiments) found = found || e.number == number;
    if (!found) {
      message = QStringLiteral("--experiments: the model-curve file has no experiment ") + QString::number(number) + u'.';
      return 2;
    }
  }
  QString failure;
  if (!exportFigure(data, options, out, failure)) {
    message = failure;
    return 2;
  }
  return 0;
}

int runFigureCommand(int argc, char** argv) {
  // No screen is needed; a user's platform setting is not asked for either.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The environment variable must be set before this constructor, which picks the platform plugin.
  QApplication application(argc, argv);
  QString message;
  // mid(1) drops the program name, which figureCommand does not expect.
  const int status = figureCommand(QCoreApplication::arguments().mid(1), message);
  if (!message.isEmpty()) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  return status;
}

}  // namespace talvorgui
