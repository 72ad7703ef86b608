/*
 * Maps a type keyword to its ExperimentType: the blanks around it are trimmed, and it is compared
 * exactly, letter case included, with each of the six names in turn. When nothing matches, `type`
 * is left as it was.
 */
#include "kernel/base/experiment_type.h"

#include "kernel/base/fixed_format.h"

namespace talvor {

bool parseExperimentType(std::string_view keyword, ExperimentType& type) {
  struct Name {
    std::string_view text;
    ExperimentType type;
  };
  static constexpr Name kNames[] = {{"prot", ExperimentType::kProt}, {"lig1", ExperimentType::kLig1},
                                    {"lig2", ExperimentType::kLig2}, {"fold", ExperimentType::kFold},
                                    {"pres", ExperimentType::kPres}, {"temp", ExperimentType::kTemp}};
  const std::string_view word = trimmed(keyword);
  for (const Name& n : kNames) {
    if (n.text == word) {
      type = n.type;
      return true;
    }
  }
  return false;
}

}  // namespace talvor
