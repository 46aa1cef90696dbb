// oa plan: the run-by-run plan of an experiment file, and the results sheet to fill in.

#include <iostream>

#include <fmt/format.h>

#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/plan_help.h"
#include "output/plan_report.h"

namespace oa {

int run(const PlanCommand& command, const Libraries& libs) {
    const Study study = prepareStudy(libs, readFile(command.experiment), command.experiment, command.study);
    // A results sheet may already hold typed-in results: it is replaced only when asked, and the
    // experiment file never.
    OutputSet files({command.experiment});
    if (!command.sheet.empty())
        files.add({command.sheet, "the results sheet", Existing::Refuse, command.force, {}, "--template", "results.csv",
                   "the file exists and may hold results typed into it; give another name for the new sheet, or "
                   "add --force to replace it"});
    const std::string printed = command.format == Format::Json
                                    ? planJson(study.experiment, study.shape, study.plan)
                                    : planReport(study.experiment, study.shape, study.plan, command.format) +
                                          chosenColumnsNote(study.experiment, command.format);
    if (!command.sheet.empty()) files.write({resultsTemplate(study.experiment, study.plan, command.replicates)});
    writeStandardOutput(printed);
    if (!command.sheet.empty()) std::cerr << "results sheet written to " << command.sheet << "\n";
    return 0;
}

}  // namespace oa
