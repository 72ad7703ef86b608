#pragma once
// The condition an experiment varies, named by its type keyword in the grstate section of the
// answer file. The desktop program keeps its own list of the same six types (ExperimentType in
// desktop/project/project_model.h), since it never includes kernel headers.

#include <string_view>

namespace talvor {

enum class ExperimentType { kProt, kLig1, kLig2, kFold, kPres, kTemp };

// The varied condition named by an experiment type keyword (prot, lig1, lig2, fold, pres, temp;
// blanks around it allowed). False for any other text.
bool parseExperimentType(std::string_view keyword, ExperimentType& type);

}  // namespace talvor
