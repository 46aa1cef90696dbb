// The analysis options with the experiment file's [analysis] values, each read by its entry of
// the option table.

#include "analysis/options.h"

#include <algorithm>

#include "analysis/option_table.h"
#include "experiment.h"

namespace oa {

AnalysisOptions withFileOptions(const Experiment& e, AnalysisOptions o) {
    for (const Experiment::Option& option : e.analysisOptions) {
        if (std::find(o.typed.begin(), o.typed.end(), option.name) != o.typed.end()) continue;
        const AnalysisOptionEntry* entry = analysisOptionNamed(option.name);
        if (entry == nullptr || entry->read == nullptr) continue;
        try {
            entry->read(o, option.value);
        } catch (const InputError& error) {
            // The option's own complaint, as the file spells the option: "[analysis] pool-rule magic: ...".
            std::string message = error.what();
            if (message.rfind("--", 0) == 0) message = message.substr(2);
            fail({e.fileName, option.line}, "[analysis] " + message);
        }
        o.fromFile.push_back(option.name);
    }
    return o;
}

}  // namespace oa
