#pragma once

#include <QString>

#include "core/kernel_runner.h"

class QWidget;

namespace talvorgui {

// Runs a kernel call on a worker thread while a small window modal to the program shows where
// the fit or the scan has got to and offers Cancel. The program keeps drawing and answering
// meanwhile; the modality keeps every control that would change the project or start another
// run out of reach until the call has returned. Returns when it has.
struct ProgressRun {
  KernelRunOutcome outcome;
  bool cancelled = false;  // Cancel was pressed (or the program was asked to end)
};

ProgressRun runWithProgress(QWidget* parent, KernelRunner& runner, const KernelFolders& folders, KernelCall& call,
                            const QString& title);

// The progress line: "Iteration 3, chi-square 1.234E-02", after "Scan parameter 1: point 4 of
// 21, " during a confidence scan.
QString progressText(const KernelProgress& progress);

}  // namespace talvorgui
