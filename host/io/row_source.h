// A source of a sheet's rows: what the sheet readers (results_sheet.h) read, whatever the file's
// format. The CSV reader (csv_rows.h) is one; another format plugs in as another.
#pragma once

#include <string_view>
#include <vector>

namespace oa {

// One row of a sheet: the line it starts on and its cells, as text without surrounding blanks.
struct Row {
    long line = 0;
    std::vector<std::string_view> cells;
};

class RowSource {
public:
    virtual ~RowSource() = default;

    // The next row that holds something (its cells valid until the next call); false at the end.
    virtual bool next(Row& row) = 0;

    // Whether a number may be written with a decimal comma (15,1): the cells are not
    // separated by commas.
    virtual bool decimalCommas() const = 0;

    // Whether the cells are separated by commas, so that a decimal comma splits a number into
    // two cells.
    virtual bool commaSeparated() const = 0;
};

}  // namespace oa
