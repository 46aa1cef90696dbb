// oa critical: a critical F value as the significance library's tables hold it.

#include <fmt/format.h>

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "critical_lookup.h"
#include "input_error.h"
#include "output/text_util.h"

namespace oa {

int run(const CriticalCommand& command, const Libraries& libs) {
    std::string key = command.key;
    const double value = libs.find(key.data(), command.df1, command.df2);
    if (value < 0.0)
        throw InputError(Location::input(fmt::format("critical {} {} {}", command.key, command.df1, command.df2)),
                         missingCriticalValue(libs, key, command.df1, command.df2));
    writeStandardOutput(tableValue(value) + "\n");
    return 0;
}

}  // namespace oa
