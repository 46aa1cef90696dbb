// The analysis of a study with everything it shows, shared by oa analyse, oa report and the demo.
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"

namespace oa {

// The experiment file's and the results file's texts, when the caller has them in hand (the
// demo); empty: read from the command's paths (the results piece by piece).
struct SourceTexts {
    std::string experiment, results;
};

struct AnalysisOutput {
    std::string printed;               // the text or JSON to print (empty for oa report)
    std::vector<std::string> written;  // the plots written, in order
};

// Prepares the study, analyses it, writes the plots and the report the command asks for (all
// checked before any is written) and renders what the command prints.
AnalysisOutput analyseAndWrite(const Libraries& libs, const AnalyseCommand& command, const SourceTexts& texts = {});

}  // namespace oa
