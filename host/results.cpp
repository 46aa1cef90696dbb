// Reading the results file back: CSV with quoting, checked row by row against the plan.

#include "results.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "text.h"

namespace oa {

namespace {

struct Record {
    long line = 0;
    std::vector<std::string> cells;
};



// Splits the text into records. Quoted cells may hold separators, doubled quotes and line
// breaks; a record's line is the line it starts on.
std::vector<Record> splitCsv(const std::string& text, const std::string& fileName) {
    std::size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // spreadsheet byte-order mark

    // The separator: commas, or semicolons when the first line has no comma but a semicolon.
    char sep = ',';
    const std::size_t eol = text.find('\n', start);
    const std::string first = text.substr(start, eol == std::string::npos ? std::string::npos : eol - start);
    if (first.find(',') == std::string::npos && first.find(';') != std::string::npos) sep = ';';

    std::vector<Record> records;
    Record record;
    std::string cell;
    long line = 1;
    record.line = 1;
    bool quoted = false, wasQuoted = false;
    long quoteLine = 0;
    auto endCell = [&] {
        record.cells.push_back(wasQuoted ? cell : trim(cell));
        cell.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endCell();
        records.push_back(std::move(record));
        record = Record{};
        record.line = line;
    };
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                    // Only blanks may follow the closing quote before the separator.
                    std::size_t k = i + 1;
                    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
                    if (k < text.size() && text[k] != sep && text[k] != '\n' && text[k] != '\r')
                        fail(fileName, line, "text follows a closing quote; put the whole cell in quotes");
                    i = k - 1;
                }
            } else {
                if (c == '\n') ++line;
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            if (!trim(cell).empty())
                fail(fileName, line, "a quote in the middle of a cell; quote the whole cell and double inner quotes");
            cell.clear();
            quoted = wasQuoted = true;
            quoteLine = line;
        } else if (c == sep) {
            endCell();
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            ++line;
            endRecord();
        } else if (c == '\n') {
            ++line;
            endRecord();
        } else {
            cell += c;
        }
    }
    if (quoted) fail(fileName, quoteLine, "a quoted cell is never closed; add the closing quote");
    if (!cell.empty() || !record.cells.empty() || wasQuoted) endRecord();

    // Rows of empty cells (blank lines, spreadsheet leftovers) are not rows.
    std::erase_if(records, [](const Record& r) {
        return std::all_of(r.cells.begin(), r.cells.end(), [](const std::string& s) { return s.empty(); });
    });
    return records;
}

bool parseNumber(const std::string& text, double& value) {
    std::string_view v = text;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    return ec == std::errc() && end == v.data() + v.size();
}

}  // namespace

std::string csvCell(const std::string& text) {
    if (text.find_first_of(",\";\r\n") == std::string::npos && trim(text) == text) return text;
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
                    fail(file, line, fmt::format("{}: larger-the-better needs results above zero, found {}; "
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
                fail(file, line, fmt::format("{}: every result is 0, so the smaller-the-better ratio is infinite; "
                                             "check the values", where));
            value = -10.0 * std::log10(sum / n);
            break;
        }
        case Response::NominalTheBest: {
            double sum = 0.0;
            for (double v : y) {
                if (!(v > 0.0))
                    fail(file, line, fmt::format("{}: nominal-the-best needs results above zero, found {}; "
                                                 "correct the value or use response = \"mean\"", where, v));
                sum += v;
            }
            const double mean = sum / n;
            double ss = 0.0;
            for (double v : y) ss += (v - mean) * (v - mean);
            const double variance = ss / (n - 1.0);
            if (!(variance > 0.0))
                fail(file, line, fmt::format("{}: the replicates are all equal, so s^2 = 0 and the "
                                             "nominal-the-best ratio is infinite; check the values", where));
            value = 10.0 * std::log10(mean * mean / variance);
            break;
        }
    }
    if (!std::isfinite(value))
        fail(file, line, fmt::format("{}: the {} of these results overflows; rescale the results", where,
                                     response == Response::Mean ? "mean" : "signal-to-noise ratio"));
    return value;
}

Results parseResults(const std::string& text, const std::string& fileName,
                     const Experiment& experiment, const Plan& plan) {
    // The plan must fit the experiment; a mismatch is the caller's error, reported as such.
    const auto factorCount = experiment.factors.size();
    if (plan.runs < 1 || plan.levels.size() != factorCount)
        throw InputError(fileName + ": the plan does not match the experiment");
    for (std::size_t i = 0; i < factorCount; ++i) {
        if (static_cast<int>(plan.levels[i].size()) != plan.runs)
            throw InputError(fileName + ": the plan does not match the experiment");
        for (int level : plan.levels[i])
            if (level < 0 || level >= static_cast<int>(experiment.factors[i].labels.size()))
                throw InputError(fileName + ": the plan does not match the experiment");
    }

    Results results;
    results.fileName = fileName;
    const std::vector<Record> records = splitCsv(text, fileName);
    if (records.empty())
        fail(fileName, 0, "the file is empty; it needs a header row (run, factors, y1, ...) and one row per run");

    // The header: run, factor columns, replicates.
    const Record& header = records.front();
    int runColumn = -1;
    std::vector<int> factorColumn(factorCount, -1);
    std::vector<int> replicateColumn;
    std::vector<std::string> seen;
    for (std::size_t k = 0; k < header.cells.size(); ++k) {
        const std::string& name = header.cells[k];
        const int column = static_cast<int>(k);
        if (name.empty()) {
            for (std::size_t r = 1; r < records.size(); ++r)
                if (k < records[r].cells.size() && !records[r].cells[k].empty())
                    fail(fileName, header.line,
                         fmt::format("header cell {} is empty but the column holds values; name it (for example y{}) "
                                     "or delete the column", k + 1, replicateColumn.size() + 1));
            continue;
        }
        const std::string key = lower(name);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            fail(fileName, header.line, fmt::format("column \"{}\" appears twice in the header; rename one", name));
        seen.push_back(key);
        if (key == "run") {
            runColumn = column;
            continue;
        }
        bool isFactor = false;
        for (std::size_t i = 0; i < factorCount; ++i)
            if (lower(experiment.factors[i].name) == key) {
                factorColumn[i] = column;
                isFactor = true;
            }
        if (isFactor) continue;
        if (name.size() > 200) fail(fileName, header.line, "a header cell is over 200 characters; shorten it");
        replicateColumn.push_back(column);
        results.replicates.push_back(name);
    }
    if (replicateColumn.empty())
        fail(fileName, header.line,
             "no result columns: every header is run or a factor; add a column such as y1 with the results");
    if (experiment.response == Response::NominalTheBest && replicateColumn.size() < 2)
        fail(fileName, header.line,
             "nominal-the-best needs at least two replicates per run; add a second result column (y2)");

    const int rows = static_cast<int>(records.size()) - 1;
    if (rows != plan.runs)
        fail(fileName, rows > plan.runs ? records[static_cast<std::size_t>(plan.runs) + 1].line : 0,
             fmt::format("{} result rows, but {} has {} runs; give exactly one row per run, in run order",
                         rows, experiment.array, plan.runs));

    for (int j = 0; j < plan.runs; ++j) {
        const Record& row = records[static_cast<std::size_t>(j) + 1];
        auto cell = [&](int column) -> const std::string& {
            static const std::string empty;
            return column < static_cast<int>(row.cells.size()) ? row.cells[static_cast<std::size_t>(column)] : empty;
        };
        for (std::size_t k = header.cells.size(); k < row.cells.size(); ++k)
            if (!row.cells[k].empty())
                fail(fileName, row.line, fmt::format("this row has more cells than the header ({}); "
                                                     "remove the extra cells or name the column",
                                                     header.cells.size()));
        if (runColumn >= 0) {
            const std::string& run = cell(runColumn);
            if (run != std::to_string(j + 1))
                fail(fileName, row.line,
                     fmt::format("this is row {} of the results, but its run is \"{}\"; rows must be in run "
                                 "order 1 to {}", j + 1, run, plan.runs));
        }
        for (std::size_t i = 0; i < factorCount; ++i) {
            if (factorColumn[i] < 0) continue;
            const Factor& f = experiment.factors[i];
            const std::string& want = f.labels[static_cast<std::size_t>(plan.levels[i][static_cast<std::size_t>(j)])];
            const std::string& got = cell(factorColumn[i]);
            if (got != want)
                fail(fileName, row.line,
                     fmt::format("run {} has {} at \"{}\" in the plan, but this row says \"{}\"; "
                                 "the row's results may belong to another run",
                                 j + 1, f.name, want, got));
        }
        std::vector<double> values;
        for (std::size_t r = 0; r < replicateColumn.size(); ++r) {
            const std::string& text = cell(replicateColumn[r]);
            const std::string& name = results.replicates[r];
            if (text.empty())
                fail(fileName, row.line,
                     fmt::format("run {} has no value under {}; fill it in or delete the {} column", j + 1, name, name));
            double v = 0.0;
            if (!parseNumber(text, v))
                fail(fileName, row.line,
                     fmt::format("run {}, {}: \"{}\" is not a number; write it like 12.5 or 1.2e3", j + 1, name,
                                 text.size() > 40 ? text.substr(0, 40) + "..." : text));
            if (!std::isfinite(v))
                fail(fileName, row.line,
                     fmt::format("run {}, {}: \"{}\" is not a finite number; give the measured value", j + 1, name, text));
            values.push_back(v);
        }
        results.response.push_back(
            runResponse(experiment.response, values, fileName, row.line, fmt::format("run {}", j + 1)));
        results.values.push_back(std::move(values));
    }
    return results;
}

}  // namespace oa
