// oa critical: a critical F value as the significance library's tables hold it.

#include <fmt/format.h>

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "analysis/critical_lookup.h"
#include "input_error.h"
#include "output/text_util.h"

namespace oa {

int run(const CriticalCommand& command, const Libraries& libs) {
    const SignificanceLevel* level = levelOfKey(command.key);
    const TableReading r = level ? readTable(libs, *level, command.df1, command.df2) : TableReading{};
    if (!r.value)
        throw InputError(Location::input(fmt::format("critical {} {} {}", command.key, command.df1, command.df2)),
                         missingCriticalValue(libs, command.key, command.df1, command.df2));
    // The value, and below it where a degree of freedom beyond the table was read.
    std::string out = tableValue(*r.value) + "\n";
    for (const std::string& part : beyondTables({&r, 1}, command.df1, command.df2, fmt::format("df1 = {}", command.df1),
                                                fmt::format("df2 = {}", command.df2)))
        out += part + "\n";
    writeStandardOutput(out);
    return 0;
}

}  // namespace oa
