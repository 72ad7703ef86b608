#pragma once

#include <filesystem>
#include <string>

namespace talvorgui {

// What the desktop program expects in its application folder (the folder of its program file)
// and the checks it makes there at start-up.

// The kernel library's file name on this platform.
std::string kernelLibraryFileName();

struct KernelLibraryCheck {
  bool found = false;
  std::string execText;  // text and tooltip of txtexec
  std::string message;   // shown when the library is missing
};

KernelLibraryCheck checkKernelLibrary(const std::filesystem::path& applicationFolder);

// Deletes the crash traces that the kernel library leaves when it stops abnormally (fort.102,
// fort.101) and the previous run's log output.txt. Returns the message to show when fort.102
// was there (with its first line), else an empty text.
std::string clearCrashTraces(const std::filesystem::path& applicationFolder);

// Start-up tolerates a fresh or damaged application folder: config.txt (default content),
// data and temp are created when missing. False when something could not be created.
bool completeApplicationFolder(const std::filesystem::path& applicationFolder);

}  // namespace talvorgui
