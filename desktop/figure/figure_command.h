#pragma once
// The figure without a screen: `talvorgui --figure PROJECT.ans --out FILE.{pdf,svg,png,csv}
// [--size single|double] [--panel residuals|fractions] [--experiments 1,3] [--profile L]` draws
// the print figure (or, with --profile, the chi-square profile of logic number L of the last
// confidence scan) from the result files beside the answer file and writes it. It starts no
// splash, checks no library, reads or writes no config.txt and shows no message box.

#include <QString>
#include <QStringList>

namespace talvorgui {

// True when the command line asks for a figure.
bool isFigureCommand(int argc, char** argv);

// Runs the figure command in its own offscreen application. Returns the exit status: 0 when the
// file is written, 2 after a message on standard error.
int runFigureCommand(int argc, char** argv);

// The same with an application already running: `arguments` without the program name; the
// message for standard error in `message`.
int figureCommand(const QStringList& arguments, QString& message);

}  // namespace talvorgui
