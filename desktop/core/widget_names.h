#pragma once

#include <QString>

namespace talvorgui {

// Controls that come in arrays (one per species or experiment) are named base_k, k from 1 (or
// from 0 where the array starts there), so that every control can be found by its name.
QString arrayName(const char* base, int index);

}  // namespace talvorgui
