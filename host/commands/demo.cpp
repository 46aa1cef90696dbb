// oa demo: the bundled example planned and analysed in a fresh temporary folder.

#include <filesystem>
#include <iostream>

#include "commands/analyse.h"
#include "commands/commands.h"
#include "commands/support.h"
#include "demo_data.h"
#include "io/output_files.h"
#include "output/plan_help.h"
#include "output/plan_report.h"
#include "platform_io.h"

namespace oa {

int run(const DemoCommand&, const Libraries& libs) {
    namespace fs = std::filesystem;
    // The folder is made before anything else because every output path below is built from it.
    // Nothing here removes it, so the files stay for the reader to open.
    const fs::path dir = platform::makeTemporaryFolder("oa-demo-");
    const std::string experiment = (dir / "bonding.toml").string();
    const std::string results = (dir / "bonding-results.csv").string();
    const std::string blank = (dir / "bonding-template.csv").string();
    OutputSet copies;
    copies.add({experiment, "the example's experiment file"});
    copies.add({results, "the example's results"});
    copies.add({blank, "the results sheet"});
    // The study is prepared from the bundled text in memory, not from the copy on disk;
    // "bonding.toml" is just the name passed along with it.
    const Study study = prepareStudy(libs, demo::experiment, "bonding.toml");
    // The texts match the add calls above by position: experiment, results, blank sheet. A file
    // added there needs its text at the same place here.
    copies.write({demo::experiment, demo::results, resultsTemplate(study.experiment, study.plan, 2)});

    // The whole output is gathered in one string and printed at the end, so a step that throws
    // leaves no half-finished demo on the screen.
    std::string out = "The bundled example (examples/bonding.toml and examples/bonding-results.csv),\ncopied to " +
                      dir.string() + "\n\n";
    out += "$ oa plan bonding.toml --template bonding-template.csv\n\n";
    out += planReport(study.experiment, study.shape, study.plan, Format::Text) +
           chosenColumnsNote(study.experiment, Format::Text);
    const std::string report = (dir / "bonding-report.html").string();
    out += "\n$ oa analyse bonding.toml bonding-results.csv --plots " + dir.string() + " --report " + report + "\n\n";
    AnalyseCommand analyse;
    // The input names are bare, as in the command shown above, because their contents are passed
    // to analyseAndWrite directly. The output paths are full, since those files are really
    // written.
    analyse.experiment = "bonding.toml";
    analyse.results = "bonding-results.csv";
    analyse.plotDir = dir.string();
    analyse.reportPath = report;
    const AnalysisOutput analysis = analyseAndWrite(libs, analyse, {demo::experiment, demo::results});
    out += analysis.printed;
    out += "\nWritten to " + dir.string() + ":\n  bonding-template.csv (the blank results sheet)\n";
    // Only the file names are listed, as the heading line has already given the folder.
    for (const auto& p : analysis.written) out += "  " + fs::path(p).filename().string() + "\n";
    out += "\nThe report, the thing to look at first (open it in a browser, or print it):\n  " + report + "\n";
    writeStandardOutput(out);
    return 0;
}

}  // namespace oa
