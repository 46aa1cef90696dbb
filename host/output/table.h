// A table of text cells, rendered as aligned text, CSV or Markdown.
#pragma once

#include <string>
#include <vector>

namespace oa {

enum class Format { Text, Csv, Markdown, Json };

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> right;  // per column: right-aligned (numbers)
};

std::string render(const Table& table, Format format, const std::string& indent = "");

}  // namespace oa
