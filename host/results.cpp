// The results and confirmation sheets' entry points: a sheet's text or file handed to the CSV
// row source (io/csv_rows.h) and read by the sheet readers (results_sheet.h); the per-run
// response of a run's values.

#include "results.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "input_error.h"
#include "io/csv_rows.h"
#include "results_sheet.h"
#include "text.h"

namespace oa {

std::vector<double> presentValues(const std::vector<ResultCell>& run) {
    std::vector<double> values;
    values.reserve(run.size());
    for (const ResultCell& cell : run)
        if (cell) values.push_back(*cell);
    return values;
}

bool anyMissing(const Results& results) {
    for (const auto& run : results.cells)
        for (const ResultCell& cell : run)
            if (!cell) return true;
    return false;
}

std::string sheetText(std::string_view bytes, const std::string& fileName) { return csvText(bytes, fileName); }

std::string csvCell(const std::string& text) {
    if (text.find_first_of(",\";\t\r\n") == std::string::npos && trim(text) == text) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

Confirmation parseConfirmation(const std::string& text, const std::string& fileName, const Experiment& experiment,
                               const std::vector<std::string>& resultColumns) {
    const std::unique_ptr<RowSource> rows = csvRows(text, fileName);
    return readConfirmationSheet(*rows, fileName, experiment, resultColumns);
}

Results parseResults(const std::string& text, const std::string& fileName,
                     const Experiment& experiment, const Plan& plan) {
    const std::unique_ptr<RowSource> rows = csvRows(text, fileName);
    return readResultsSheet(*rows, fileName, experiment, plan);
}

Results readResults(const std::string& path, const Experiment& experiment, const Plan& plan) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw InputError(Location::file(path), "is a folder; give the file's path");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw InputError(Location::file(path), "cannot open the file; check the path");
    const std::unique_ptr<RowSource> rows = csvRows(file.get(), path);
    return readResultsSheet(*rows, path, experiment, plan);
}

}  // namespace oa
