#pragma once

#include <filesystem>
#include <string>

namespace talvorgui {

// Where a run's result files are found. The kernel names them after the answer file; the desktop
// program writes ".res" and later opens ".RES", so names are matched without regard to case.

// The answer-file path before the first "." of its file name, blanks trimmed ("/runs/lyso.ans"
// and "/my.runs/lyso.ans" give "/runs/lyso" and "/my.runs/lyso"). A name without a "." is its
// own base.
std::string answerFileBase(const std::string& answerFilePath);

// The existing file whose name equals `path`'s name in any letter case, in `path`'s folder; the
// path itself when it exists or when no such file is there.
std::filesystem::path existingIgnoringCase(const std::filesystem::path& path);

// The part after the last "/" or "\" (answer files may carry either separator).
std::string fileNamePart(const std::string& path);

}  // namespace talvorgui
