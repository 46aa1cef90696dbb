// oa interactions: which columns of an array carry the interaction of each pair of columns.

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/plan_help.h"
#include "plan/interactions.h"
#include "plan/layout.h"

namespace oa {

int run(const InteractionsCommand& command, const Libraries& libs) {
    const ArrayShape shape = arrayShapeNamed(libs, command.array, Location::input("interactions " + command.array));
    writeStandardOutput(interactionsReport(command.array, columnInteractions(shape, levelMatrix(libs, command.array, shape)),
                                command.format));
    return 0;
}

}  // namespace oa
