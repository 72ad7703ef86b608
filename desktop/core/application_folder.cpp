/*
 * Start-up work on the application folder: checking that the platform's kernel library file is
 * there, removing the traces a previous run left, and creating the data and temp folders and a
 * default config.txt. Each function takes the folder as a parameter and reports only through its
 * return value. Filesystem calls use error codes, so a missing or unreadable entry is handled like
 * an ordinary result and nothing throws.
 */
#include "core/application_folder.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/desktop_config.h"
#include "core/text_file.h"

namespace talvorgui {

namespace fs = std::filesystem;

std::string kernelLibraryFileName() {
#if defined(_WIN32)
  return "talvorg.dll";
#elif defined(__APPLE__)
  return "libtalvorg.dylib";
#else
  return "libtalvorg.so";
#endif
}

KernelLibraryCheck checkKernelLibrary(const fs::path& applicationFolder) {
  KernelLibraryCheck check;
  const std::string name = kernelLibraryFileName();
  const fs::path library = applicationFolder / name;
  std::error_code error;
  // The check does not throw, so an unreadable folder counts as "not found", the same as a missing
  // file.
  if (fs::is_regular_file(library, error)) {
    check.found = true;
    check.execText = library.string();
    return check;
  }
  // The library is named in upper case in the exec text, e.g. libtalvorg.so becomes LIBTALVORG.SO.
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  check.execText = upper + " does not exist in Application directory!";
  check.message = "No " + name + " found in: " + applicationFolder.string() + " Please copy " + name + " to path.";
  return check;
}

std::string clearCrashTraces(const fs::path& applicationFolder) {
  std::string message;
  std::error_code error;
  const fs::path trace = applicationFolder / "fort.102";
  if (fs::exists(trace, error)) {
    std::vector<std::string> lines;
    readTextLines(trace, lines);
    // Only the first line goes into the message; when no lines are read, the message ends at the
    // colon.
    message = "There appears to have been a crash of the DLL.  First line of error file:" +
              (lines.empty() ? std::string() : lines.front());
    fs::remove(trace, error);
  }
  // These two files are removed whether or not fort.102 was there; removing a missing file is not
  // an error.
  fs::remove(applicationFolder / "fort.101", error);
  fs::remove(applicationFolder / "output.txt", error);
  return message;
}

bool completeApplicationFolder(const fs::path& applicationFolder) {
  std::error_code error;
  bool complete = true;
  for (const char* folder : {"data", "temp"}) {
    fs::create_directories(applicationFolder / folder, error);
    // One failed folder makes the result false, but the loop still tries the other folder.
    complete = complete && !error;
  }
  const fs::path config = applicationFolder / "config.txt";
  // An existing config.txt is never replaced. The write comes before `&& complete` so that it is
  // still tried after a folder failed.
  if (!fs::exists(config, error)) complete = writeTextLines(config, desktopConfigLines(DesktopConfig{})) && complete;
  return complete;
}

}  // namespace talvorgui
