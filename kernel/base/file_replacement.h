#pragma once
// A file the kernel writes is replaced only by a complete new one: the new text goes to a
// temporary file in the target's own folder (so the rename cannot cross file systems) and is
// renamed over the target once every byte is on disk. A run cut short, a full disk or a
// file-size limit therefore leave the old file whole.

#include <string>

namespace talvor {

// Why a target may not be replaced; empty when it may. A missing file may be created in a
// writable folder; an existing one must be a regular file that the process may write. A folder
// or a read-only file is the user's, and is left alone.
std::string replacementRefusal(const std::string& path);
// The same, with the system's error number of the refusal in `error` (0 when none).
std::string replacementRefusal(const std::string& path, int& error);

// Writes `contents` to `path` through a temporary file in the same folder and renames it over
// `path`. A symbolic link is followed and its target replaced (the link stays). An existing
// target keeps its permission bits; a new one gets those a plain create
// would give. Returns false with `error` set to a sentence naming the file and the cause when
// the target is refused or the write fails; the target is then untouched and no temporary file
// remains.
bool replaceFile(const std::string& path, const std::string& contents, std::string& error);

}  // namespace talvor
