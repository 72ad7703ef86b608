#pragma once
// A file the kernel writes is replaced only by a complete new one: the new text goes to a
// temporary file in the target's own folder (so the rename cannot cross file systems) and is
// renamed over the target once complete. A run cut short, a full disk or a file-size limit
// therefore leave the old file whole.

#include <string>
#include <vector>

namespace talvor {

// Why a target may not be replaced; empty when it may. A missing file may be created in a
// writable folder; an existing one must be a regular file that the process may write. A folder
// or a read-only file is the user's, and is left alone.
std::string replacementRefusal(const std::string& path);
// The same, with the system's error number of the refusal in `error` (0 when none).
std::string replacementRefusal(const std::string& path, int& error);

// What a replacement must outlive. Every replacement survives a killed process (the rename
// never exposes a half file); only the user's own texts wait for the disk before the rename,
// so that a power cut leaves them whole too. A result file that a rerun makes again is not
// worth a flush per file: after a power cut it may be empty or missing, and the rerun repairs it.
enum class Durability {
  kUserFile,     // the answer file and measured or simulated data files
  kRegenerable,  // results a rerun writes again
};

// Writes `contents` to `path` through a temporary file in the same folder and renames it over
// `path`, kept as `durability` says. A symbolic link is followed and its target replaced (the
// link stays). An existing target keeps its permission bits; a new one gets those a plain create
// would give. Returns false with `error` set to a sentence naming the file and the cause when
// the target is refused or the write fails; the target is then untouched and no temporary file
// remains.
bool replaceFile(const std::string& path, const std::string& contents, Durability durability, std::string& error);

// One file of a set that belongs together.
struct FileText {
  std::string path;
  std::string contents;
};

// Why a set could not be written: a sentence naming the file and the cause, that file, and the
// system's error number.
struct FileSetError {
  std::string message;
  std::string path;
  int number = 0;
};

// Replaces every file of `files` or none: each new text goes to its own temporary file first,
// and the temporaries are renamed over their targets only when all of them are complete. On
// failure every target is untouched and no temporary remains.
bool replaceFiles(const std::vector<FileText>& files, Durability durability, FileSetError& error);

// Removes, in `folder`, the temporary files that replacements cut short by a killed process
// left behind (only names of the form the replacement itself makes).
void removeStaleTemporaries(const std::string& folder);

}  // namespace talvor
