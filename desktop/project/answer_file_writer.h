#pragma once

#include <string>
#include <vector>

#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// The two files the kernel reads, built from the project and its master table: the answer
// file (experiment blocks with one parameter line per master-table cell that applies, then
// the ground-state conditions) and the model file (counts, stoichiometry, sites, yields).
// Lines come without line ends; the caller writes them with CR LF.

// What differs between the user's answer file and the kernel's copy t.ans: the model-file name
// on every parameter line and where the data files are read from.
struct AnswerFileNames {
  std::string modelFile;   // "tm.ans" for the kernel's copy
  // The data-file copies' folder for the kernel's copy ("temp", relative to the application
  // folder the kernel runs in), empty otherwise.
  std::string tempFolder;
  // The name written on experiment k's Filename line (k = 1..): for the kernel's copy the name
  // of its copy in `tempFolder`, for the user's file the name as the user wrote it. Experiments
  // beyond the list take the experiment's file box (or its file name in `tempFolder`).
  std::vector<std::string> dataFiles = {};
};

// The answer file's lines. Link patterns become shared logic numbers: experiment k takes the
// number of the smallest listed experiment h < k that has a line of the same row when the row's
// pattern lists k, otherwise a new one. `logicNumbers` receives the number of every line written.
std::vector<std::string> answerFileLines(const ProjectModel& project, const MasterTable& table,
                                         const AnswerFileNames& names, LogicNumberTable& logicNumbers);

std::vector<std::string> modelFileLines(const ProjectModel& project);

// The model-file name that goes with an answer file: the first six characters of its base name
// (up to the first ".", trimmed) and "m.ans"; empty when the name has no ".".
std::string modelFileNameFor(const std::string& answerFileName);

// Sets every condition box that the experiment's type hides to "0", so that the ground-state
// lines carry 0 for conditions that do not apply.
void zeroHiddenConditions(ProjectModel& project);

}  // namespace talvorgui
