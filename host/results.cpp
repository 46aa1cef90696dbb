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

double runResponse(Response response, const std::vector<double>& y, const std::string& file,
                   long line, const std::string& where) {
    const double n = static_cast<double>(y.size());
    double value = 0.0;
    switch (response) {
        case Response::Mean: {
            double sum = 0.0;
            for (double v : y) sum += v;
            value = sum / n;
            break;
        }
        case Response::LargerTheBetter: {
            double sum = 0.0;
            for (double v : y) {
                if (!(v > 0.0))
                    fail({file, line}, fmt::format("{}: larger-the-better needs results above zero, found {}; "
                                                 "correct the value or use response = \"mean\"", where, v));
                sum += 1.0 / (v * v);
            }
            value = -10.0 * std::log10(sum / n);
            break;
        }
        case Response::SmallerTheBetter: {
            double sum = 0.0;
            for (double v : y) sum += v * v;
            if (sum == 0.0)
                fail({file, line}, fmt::format("{}: every result is 0, so the smaller-the-better ratio is infinite; "
                                             "check the values", where));
            value = -10.0 * std::log10(sum / n);
            break;
        }
        case Response::NominalTheBest: {
            double sum = 0.0;
            for (double v : y) {
                if (!(v > 0.0))
                    fail({file, line}, fmt::format("{}: nominal-the-best needs results above zero, found {}; "
                                                 "correct the value or use response = \"mean\"", where, v));
                sum += v;
            }
            if (y.size() < 2)
                fail({file, line}, fmt::format("{}: nominal-the-best needs at least two values per run, and this run "
                                             "has {}; fill in another", where, y.size()));
            const double mean = sum / n;
            double ss = 0.0;
            for (double v : y) ss += (v - mean) * (v - mean);
            const double variance = ss / (n - 1.0);
            if (!(variance > 0.0))
                fail({file, line}, fmt::format("{}: the replicates are all equal, so s^2 = 0 and the "
                                             "nominal-the-best ratio is infinite; check the values", where));
            value = 10.0 * std::log10(mean * mean / variance);
            break;
        }
        case Response::DynamicSn:
        case Response::Sensitivity:
            fail({file, line}, fmt::format("{}: the {} is formed from a run's values at every signal level, by the "
                                         "analysis of a [signal] study, not from one row of values here",
                                         where, responseName(response)));
    }
    if (!std::isfinite(value))
        fail({file, line}, fmt::format("{}: the {} of these results overflows; rescale the results", where,
                                     response == Response::Mean ? "mean" : "signal-to-noise ratio"));
    return value;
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
