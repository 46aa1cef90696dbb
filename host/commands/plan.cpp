// oa plan: the run-by-run plan of an experiment file, and the results sheet to fill in.

#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "commands/commands.h"
#include "commands/support.h"
#include "output/files.h"
#include "output/plan_help.h"
#include "output/plan_report.h"

namespace oa {

int run(const PlanCommand& command, const Libraries& libs) {
    const Study study = prepareStudy(libs, readFile(command.experiment), command.experiment, command.study);
    // A results sheet may already hold typed-in results: it is replaced only when asked.
    std::error_code error;
    if (!command.sheet.empty() && !command.force && std::filesystem::exists(command.sheet, error))
        throw InputError(fmt::format("{}: the file exists and may hold results typed into it; give another name for "
                                     "the new sheet, or add --force to replace it", command.sheet));
    if (!command.sheet.empty())
        writeFile(command.sheet, resultsTemplate(study.experiment, study.plan, command.replicates));
    if (command.format == Format::Json) printOut(planJson(study.experiment, study.shape, study.plan));
    else
        printOut(planReport(study.experiment, study.shape, study.plan, command.format) +
                 chosenColumnsNote(study.experiment, command.format));
    if (!command.sheet.empty()) std::cerr << "results sheet written to " << command.sheet << "\n";
    return 0;
}

}  // namespace oa
