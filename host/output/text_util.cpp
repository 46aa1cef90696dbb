// Small text helpers shared by the renderings.

#include "output/text_util.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace oa {

std::size_t width(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string pad(const std::string& s, std::size_t w, bool right) {
    const std::size_t n = width(s);
    const std::string fill(n < w ? w - n : 0, ' ');
    return right ? fill + s : s + fill;
}

std::string num(double v, int decimals) {
    if (v == 0.0) v = 0.0;  // no "-0.0000"
    std::string s = fmt::format("{:.{}f}", v, decimals);
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
    return s;
}

int decimalsFor(const std::vector<double>& values) {
    constexpr int kDecimals = 4, kDigits = 5;
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v)) largest = std::max(largest, std::abs(v));
    if (largest == 0.0) return kDecimals;
    // The figure's leading digit is at 10^floor(log10): kDigits digits reach down to
    // 10^(floor(log10) - kDigits + 1). The cap keeps even a subnormal's digits printable.
    const int lead = static_cast<int>(std::floor(std::log10(largest)));
    return std::clamp(kDigits - 1 - lead, kDecimals, 330);
}

std::string tableValue(double v) {
    return v >= 100.0 ? fmt::format("{:.0f}", v) : v >= 10.0 ? fmt::format("{:.1f}", v) : fmt::format("{:.2f}", v);
}

std::string joinNames(const std::vector<std::string>& names, const std::string& last) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " " + last + " " : ", ";
        out += names[i];
    }
    return out;
}

std::string xml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string escapeHtml(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                out += (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F ? ' ' : c;
        }
    }
    return out;
}

}  // namespace oa
