#pragma once
// Reader of the settings table global.tbl.

#include "kernel/base/kernel_settings.h"

namespace talvor {

class Console;

// Reads `path` (global.tbl in the current directory) into `settings`, echoing under debug echo.
// Returns false after printing the terminating message when the file cannot be opened or read;
// the run must then end without a pause.
bool readSettings(const char* path, KernelSettings& settings, Console& console);

}  // namespace talvor
