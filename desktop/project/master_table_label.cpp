/*
 * Writes the master table's headers, column widths and N/A marks from the project's species, sites
 * and experiment types. It recomputes the layout itself and first removes every earlier mark and
 * shade, so only marks that apply to the current project remain.
 */
#include <algorithm>

#include "project/master_table.h"

namespace talvorgui {

namespace {

constexpr int kHeaderColumnTwips = 2700;
constexpr int kFixColumnTwips = 500;
constexpr int kValueColumnTwips = 1900;
constexpr int kNarrowLinkColumnTwips = 1400;
constexpr int kWideLinkColumnTwips = 3000;

// Types split at kFolding: the types below it are titrations, and those from it up are scans.
bool isScan(int type) { return type >= kFolding; }
bool isTitration(int type) { return type < kFolding; }

// A later scan overrides an earlier one, so folding followed by pressure gives "DeltaV:". With no
// scan, the prefix is empty.
std::string secondVariablePrefix(const ProjectModel& project) {
  std::string prefix;
  for (int k = 1; k <= project.nexp; ++k) {
    switch (project.experiments[k - 1].type) {
      case kFolding:
        prefix = "mslope:";
        break;
      case kPressure:
        prefix = "DeltaV:";
        break;
      case kTemperature:
        prefix = "DeltaH:";
        break;
      default:
        break;
    }
  }
  return prefix;
}

// Every type below kFolding, kNoType included, is captioned "Titr".
std::string typeCaption(int type) {
  switch (type) {
    case kFolding:
      return "Fold";
    case kPressure:
      return "Press";
    case kTemperature:
      return "Temp";
    default:
      return "Titr";
  }
}

void markNotApplicable(MasterTable& table, int row, int col) {
  table.text(row, col) = kNotApplicable;
  table.shaded[static_cast<size_t>(row) * table.cols + col] = true;
}

}  // namespace

void labelMasterTable(MasterTable& table, const ProjectModel& project) {
  const MasterLayout layout = masterLayout(project);
  const std::string prefix = secondVariablePrefix(project);
  resizeMasterTable(table, layout.rows, layout.cols);
  // Headers from row 2 down are written again below; a row that gets no new header shows none.
  for (int r = 2; r < table.rows; ++r) table.text(r, 0).clear();
  std::fill(table.shaded.begin(), table.shaded.end(), false);
  // A mark of an earlier labelling goes; the marks that still apply come back below, so a cell
  // that opens (a second scan added) is empty and editable.
  for (std::string& text : table.texts)
    if (text == kNotApplicable) text.clear();

  const auto formula = [&](int s) { return project.species[s - 1].formula; };
  bool anyScan = false;
  for (int k = 1; k <= layout.nexp; ++k) anyScan = anyScan || isScan(project.experiments[k - 1].type);

  // before counts the sites of earlier free-energy species, so site j has rows 2 * (before + j) -
  // 1 and 2 * (before + j). Example: species with 1 and 2 sites use rows 1 and 2, then rows 3 to
  // 6.
  int before = 0;
  for (int s = 1; s <= layout.nfe; ++s) {
    for (int j = 1; j <= layout.sites[s]; ++j) {
      const int secondRow = 2 * (before + j);
      if (secondRow >= table.rows) continue;
      if (anyScan) table.text(secondRow, 0) = prefix + formula(s) + "  Site: " + std::to_string(j);
      bool titrationShown = false;
      for (int k = 1; k <= layout.nexp; ++k) {
        // Only open titrations get the mark, and only in their value column; their fix column
        // stays unmarked.
        if (!isTitration(project.experiments[k - 1].type) || !project.experiments[k - 1].open) continue;
        markNotApplicable(table, secondRow, 2 * k - 1);
        titrationShown = true;
      }
      // The link stays open while two scans share the row, whichever experiments are titrations.
      if (titrationShown && experimentsWithLine(project, layout, secondRow) < 2)
        markNotApplicable(table, secondRow, layout.linkColumn());
      table.text(secondRow - 1, 0) = formula(s) + "  Site: " + std::to_string(j);
    }
    before += layout.sites[s];
  }

  const int m = layout.freeEnergyRows;
  if (layout.observableRows) {
    // t counts the sites of earlier species; the observable rows start right after the m
    // free-energy rows.
    int t = 0;
    for (int s = 1; s <= layout.nsp; ++s) {
      for (int j = 1; j <= layout.sites[s]; ++j)
        if (m + t + j < table.rows) table.text(m + t + j, 0) = "OBS: " + formula(s) + " Site: " + std::to_string(j);
      t += layout.sites[s];
    }
  }
  table.columnTwips[0] = kHeaderColumnTwips;

  // A fraction observable relabels rows m + 1 and m + 2 and fills its own value column below them
  // with "Leave Blank". Those cells are not shaded.
  for (int k = 1; k <= layout.nexp; ++k) {
    if (project.experiments[k - 1].observable < kFirstFractionObservable) continue;
    if (m + 2 >= table.rows || layout.nsp < 1) continue;
    table.text(m + 1, 0) = "SValue or " + formula(1);
    table.text(m + 2, 0) = "EValue or " + (table.rows > 3 ? table.text(3, 0) : std::string());
    for (int r = m + 3; r < table.rows; ++r) table.text(r, 2 * k - 1) = kLeaveBlank;
  }

  for (int k = 1; k <= layout.nexp; ++k) {
    table.text(0, 2 * k) = "Fix";
    table.columnTwips[2 * k] = kFixColumnTwips;
    table.text(0, 2 * k - 1) = "Exp. # " + std::to_string(k) + " Type: " + typeCaption(project.experiments[k - 1].type);
    table.columnTwips[2 * k - 1] = kValueColumnTwips;
  }
  table.text(0, layout.linkColumn()) = "Link Pattern:";
  // From nine experiments on, the link column is wider.
  table.columnTwips[layout.linkColumn()] = layout.nexp >= 9 ? kWideLinkColumnTwips : kNarrowLinkColumnTwips;
}

}  // namespace talvorgui
