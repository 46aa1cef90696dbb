// oa confirm: confirmation runs against the prediction model at their settings.

#include "analysis/study_analysis.h"
#include "commands/commands.h"
#include "commands/support.h"
#include "io/output_files.h"
#include "output/confirmation_report.h"

namespace oa {

int run(const ConfirmCommand& command, const Libraries& libs) {
    const Study study = prepareStudy(libs, readFile(command.experiment), command.experiment, command.study);
    const Experiment& e = study.experiment;
    if (e.signal)
        fail(command.confirmation, 0,
             "confirmation runs of a dynamic characteristic ([signal]) are not compared yet; analyse them as a "
             "study of their own and set their eta and S beside the prediction oa analyse gives");
    Results results = readResults(command.results, e, study.plan);
    Confirmation c = parseConfirmation(readFile(command.confirmation), command.confirmation, e);
    const StudyAnalysis a = analyseStudy(libs, study, std::move(results), command.options, std::move(c));
    if (command.format == Format::Json)
        writeStandardOutput(confirmationJsonText(e, a.results, a.main, *a.confirmation, *a.confirmationCheck));
    else
        writeStandardOutput(confirmationText(e, a.results, *a.confirmation, *a.confirmationCheck));
    return 0;
}

}  // namespace oa
