// The array's shape, its Level matrix and the plan, all from the design library.

#include "plan/layout.h"

#include <fmt/format.h>

#include "library_calls.h"
#include "plan/levels.h"

namespace oa {

namespace {

std::string noSuchArray(const Libraries& libs, const std::string& title) {
    std::string valid;
    for (const auto& t : libs.titles()) valid += (valid.empty() ? "" : ", ") + t;
    return fmt::format("there is no array \"{}\"; choose one of {}", title, valid);
}

}  // namespace

ArrayShape arrayShape(const Libraries& libs, const Experiment& e) {
    if (e.array.empty())
        fail(e.fileName, 0, "no array given; add a line such as  array = \"L8_2_7\"  (oa arrays lists them; "
                            "oa suggest FILE chooses one)");
    ArrayShape shape;
    if (!libs.getProperty(mutableText(e.array), shape.columns, shape.levels, shape.runs))
        fail(e.fileName, e.arrayLine, noSuchArray(libs, e.array));
    return shape;
}

ArrayShape arrayShapeNamed(const Libraries& libs, const std::string& title) {
    ArrayShape shape;
    if (!libs.getProperty(mutableText(title), shape.columns, shape.levels, shape.runs))
        throw InputError(noSuchArray(libs, title));
    return shape;
}

std::vector<int> levelMatrix(const Libraries& libs, const std::string& array, const ArrayShape& shape) {
    const int* cells = libs.getTable(mutableText(array));
    if (cells == nullptr) libraryFailed("getTable", array);
    return std::vector<int>(cells, cells + static_cast<std::ptrdiff_t>(shape.runs) * shape.columns);
}

PlanTable layOutPlan(const Libraries& libs, const Experiment& e, const ArrayShape& shape) {
    const int n = static_cast<int>(e.factors.size());
    const int rows = shape.levels + 2;
    // The factor grid's text: column numbers, captions, level labels, n to a row.
    std::vector<std::string> text(static_cast<std::size_t>(n * rows));
    for (int i = 0; i < n; ++i) {
        const Factor& f = e.factors[static_cast<std::size_t>(i)];
        text[static_cast<std::size_t>(i)] = std::to_string(f.column);
        text[static_cast<std::size_t>(n + i)] = f.name;
        for (int l = 0; l < shape.levels; ++l)
            text[static_cast<std::size_t>((l + 2) * n + i)] = f.labels.at(static_cast<std::size_t>(l));
    }
    std::vector<char*> grid(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) grid[k] = text[k].data();
    std::vector<char*> plan(static_cast<std::size_t>(n * (shape.runs + 2)), nullptr);
    if (!libs.getPlanTable(mutableText(e.array), n, grid.data(), plan.data()))
        libraryFailed("getPlanTable", e.array);

    PlanTable out;
    out.runs = shape.runs;
    out.levels.assign(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(shape.runs), 0));
    for (int j = 0; j < shape.runs; ++j) {
        std::vector<std::string> row;
        for (int i = 0; i < n; ++i) {
            const char* cell = plan[static_cast<std::size_t>((j + 2) * n + i)];
            // The plan points into the grid: the row it points into is the level.
            int level = -1;
            for (int l = 0; l < shape.levels; ++l)
                if (cell == grid[static_cast<std::size_t>((l + 2) * n + i)]) level = l;
            if (level < 0) libraryFailed("a plan cell outside the level labels", e.array);
            out.levels[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = level;
            row.emplace_back(cell);
        }
        out.rows.push_back(std::move(row));
    }
    // A merged factor's level comes from its column pair; the library laid out its first column.
    std::vector<int> matrix;
    for (int i = 0; i < n; ++i) {
        const Factor& f = e.factors[static_cast<std::size_t>(i)];
        if (f.merged.empty()) continue;
        if (matrix.empty()) matrix = levelMatrix(libs, e.array, shape);
        Factor whole = f;
        whole.levelOf.clear();
        const std::vector<int> levels = ownLevelPerRun(whole, shape, matrix);
        for (int j = 0; j < shape.runs; ++j) {
            const int level = levels[static_cast<std::size_t>(j)];
            out.levels[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = level;
            out.rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = f.labels.at(static_cast<std::size_t>(level));
        }
    }
    return out;
}

}  // namespace oa
