// Reading numbers from cells, straight from the text (from_chars; no copy but for a decimal
// comma).

#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace oa {

namespace {

// The common form of a result, digits with an optional sign and decimal point (-40.123456),
// quickly: when the digits make an integer of at most 2^53 and there are at most 22 after the
// point, the integer and the power of ten are exact doubles and their one correctly rounded
// quotient is the double nearest the decimal, the value from_chars gives. False for any other
// form, which from_chars then reads.
bool plainDecimal(std::string_view v, double& value) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = v.data();
    const char* const end = p + v.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    const char* point = nullptr;
    std::uint64_t digits = 0;  // wraps past 19 digits, which are refused below
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d < 10) digits = digits * 10 + d;
        else if (*p == '.' && point == nullptr) point = p;
        else return false;
    }
    const std::ptrdiff_t count = (end - first) - (point != nullptr);
    const std::ptrdiff_t afterPoint = point != nullptr ? end - point - 1 : 0;
    if (count > 19 || point == first || (point != nullptr && afterPoint == 0) || first == end) return false;
    if (digits > (std::uint64_t{1} << 53) || afterPoint > 22) return false;
    value = static_cast<double>(digits) / powersOfTen[afterPoint];
    if (negative) value = -value;
    return true;
}

}  // namespace

bool parseNumber(std::string_view v, bool decimalComma, double& value) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    if (plainDecimal(v, value)) return true;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec == std::errc() && end == v.data() + v.size()) return true;
    if (!decimalComma || v.size() > 64 || std::count(v.begin(), v.end(), ',') != 1 ||
        v.find('.') != std::string_view::npos)
        return false;
    char copy[64];
    std::copy(v.begin(), v.end(), copy);
    *std::find(copy, copy + v.size(), ',') = '.';
    const auto converted = std::from_chars(copy, copy + v.size(), value);
    return converted.ec == std::errc() && converted.ptr == copy + v.size();
}

std::optional<int> wholeNumber(std::string_view v) {
    int number = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return number;
}

bool digitsOnly(std::string_view v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number as a decimal comma leaves the part before it: digits, with a sign.
bool wholePart(std::string_view v) {
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
    return digitsOnly(v);
}

}  // namespace oa
