// Numbers as a sheet's cells hold them: results (12.5, -3, 1.2e3, a decimal comma where the
// cells are not comma-separated) and whole numbers (run and replicate numbers).
#pragma once

#include <optional>
#include <string_view>

namespace oa {

// A result as typed: 12.5, -3, 1.2e3, +4; with a decimal comma (15,1) when decimalComma.
// False for anything else (the value is then unspecified).
bool parseNumber(std::string_view v, bool decimalComma, double& value);

// A whole number written as digits alone, with an optional minus sign (a run's number, 7);
// none for anything else or one out of int's range.
std::optional<int> wholeNumber(std::string_view v);

// Digits alone (0 to 9), at least one.
bool digitsOnly(std::string_view v);

// A whole number as a decimal comma leaves the part before it: digits, with a sign.
bool wholePart(std::string_view v);

}  // namespace oa
