// oa arrays: the catalogue's arrays with their runs, levels and columns.

#include <stdexcept>

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/plan_report.h"

namespace oa {

// Asks the design library for its titles and then for each title's columns, levels and runs, and
// prints them as one report. The single write comes after the loop, so a failed lookup throws
// before anything is printed.
int run(const ArraysCommand& command, const Libraries& libs) {
    const auto titles = libs.titles();
    std::vector<ArrayShape> shapes;
    for (const auto& t : titles) {
        ArrayShape s;
        if (!libs.getProperty(const_cast<char*>(t.c_str()), s.columns, s.levels, s.runs))
            throw std::runtime_error("the design library does not know its own array " + t);
        shapes.push_back(s);
    }
    writeStandardOutput(arraysReport(titles, shapes, command.format));
    return 0;
}

}  // namespace oa
