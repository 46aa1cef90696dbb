// Small text helpers shared by the renderings: display width, number formatting, lists of
// names and XML escaping.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oa {

// Display width: UTF-8 code points, not bytes.
std::size_t width(const std::string& s);
// Left- or right-aligned to the display width w.
std::string pad(const std::string& s, std::size_t w, bool right);
// Fixed decimals, never "-0.0000".
std::string num(double v, int decimals = 4);
// The decimals a column of figures is printed with: four, or more when four would leave its
// largest figure (by size) fewer than five significant digits (0.0083125 rather than 0.0083).
int decimalsFor(const std::vector<double>& values);
inline int decimalsFor(double v) { return decimalsFor(std::vector<double>{v}); }
// A critical value as the tables hold it: three significant digits, trailing zeros kept
// (3.10, 18.5, 161); every tabled value is at least 1.
std::string tableValue(double v);
// "a, b and c".
std::string joinNames(const std::vector<std::string>& names, const std::string& last = "and");
// Text made safe for XML and HTML content and attribute values (the plots).
std::string xml(const std::string& s);
// The same for the report's HTML, single quotes too; control characters other than a line
// break become spaces.
std::string escapeHtml(const std::string& s);

}  // namespace oa
