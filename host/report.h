// Everything the program prints or writes: tables as text, CSV or Markdown, the analysis as
// text or JSON, the results template and the SVG plots.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis.h"

namespace oa {

enum class Format { Text, Csv, Markdown, Json };

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> right;  // per column: right-aligned (numbers)
};

std::string render(const Table& table, Format format, const std::string& indent = "");

std::string arraysReport(const std::vector<std::string>& titles, const std::vector<ArrayShape>& shapes,
                         Format format);
std::string planReport(const Experiment& e, const ArrayShape& shape, const PlanTable& plan, Format format);
std::string resultsTemplate(const Experiment& e, const PlanTable& plan, int replicates);

std::string analysisText(const Experiment& e, const Results& r, const Analysis& a);
nlohmann::ordered_json analysisJson(const Experiment& e, const Results& r, const Analysis& a);

// (file name, SVG text): the main-effects plot and one plot per interaction.
std::vector<std::pair<std::string, std::string>> plots(const Experiment& e, const Analysis& a);

// Writes the whole text to a temporary file beside `path`, then renames it into place, so a
// failure never leaves a half-written file. Throws InputError naming the path.
void writeFile(const std::string& path, const std::string& text);

}  // namespace oa
