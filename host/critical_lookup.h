// Why a critical value cannot be looked up, found by asking the tables themselves.
#pragma once

#include <string>

#include "libraries.h"

namespace oa {

// The complaint (without "oa: ") for a lookup of `key` at (df1, df2) that found no value:
// an unknown key, or the degrees of freedom that no table column or row takes, with the
// nearest ones that do. Which degrees of freedom a table takes is learnt by probing find.
std::string missingCriticalValue(const Libraries& libs, const std::string& key, int df1, int df2);

}  // namespace oa
