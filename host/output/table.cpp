// Tables as aligned text, CSV or Markdown.

#include "output/table.h"

#include <algorithm>

#include "output/text_util.h"
#include "results.h"

namespace oa {

namespace {

// A bare bar would end the cell in a Markdown table, so each one gets a backslash: a|b becomes
// a\|b.
std::string markdownCell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string render(const Table& t, Format format, const std::string& indent) {
    std::string out;
    const std::size_t n = t.header.size();
    // The right flags may be fewer than the columns; a column without one is left-aligned.
    auto isRight = [&](std::size_t k) { return k < t.right.size() && t.right[k]; };
    if (format == Format::Csv) {
        auto line = [&](const std::vector<std::string>& cells) {
            // Each CSV row is written with exactly the cells it has, neither padded nor cut to the
            // header's length, and the indent is not used.
            for (std::size_t k = 0; k < cells.size(); ++k) out += (k ? "," : "") + csvCell(cells[k]);
            out += "\n";
        };
        line(t.header);
        for (const auto& row : t.rows) line(row);
        return out;
    }
    if (format == Format::Markdown) {
        auto line = [&](const std::vector<std::string>& cells) {
            out += "|";
            for (const auto& c : cells) out += " " + markdownCell(c) + " |";
            out += "\n";
        };
        line(t.header);
        out += "|";
        for (std::size_t k = 0; k < n; ++k) out += isRight(k) ? "---:|" : "---|";
        out += "\n";
        for (const auto& row : t.rows) line(row);
        return out;
    }
    // The header fixes the number of text columns. Each is as wide as its widest cell, header
    // included, in code points rather than bytes, so accented text still lines up.
    std::vector<std::size_t> w(n, 0);
    for (std::size_t k = 0; k < n; ++k) w[k] = width(t.header[k]);
    for (const auto& row : t.rows)
        for (std::size_t k = 0; k < n && k < row.size(); ++k) w[k] = std::max(w[k], width(row[k]));
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s = indent;
        for (std::size_t k = 0; k < n; ++k) {
            if (k) s += "  ";
            // A short row is filled with blank cells, and cells beyond the header are dropped.
            // Trailing blanks are then stripped, which removes the last column's padding.
            s += pad(k < cells.size() ? cells[k] : "", w[k], isRight(k));
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out += s + "\n";
    };
    line(t.header);
    for (const auto& row : t.rows) line(row);
    return out;
}

}  // namespace oa
