// oa's results parser on arbitrary CSV text against the bundled example's experiment and
// plan: it accepts the text or throws oa::InputError, and an accepted file has one
// response per run and the replicate values it was given.

#include <fstream>
#include <sstream>

#include "fuzz_support.h"
#include "orvane.h"
#include "results.h"

namespace {

oa::Experiment experiment;
oa::Plan plan;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::ifstream file(OA_EXAMPLE_EXPERIMENT);
    std::stringstream text;
    text << file.rdbuf();
    experiment = oa::parseExperiment(text.str(), "bonding.toml");
    std::vector<char> title(experiment.array.c_str(), experiment.array.c_str() + experiment.array.size() + 1);
    int columns = 0, levels = 0, runs = 0;
    FUZZ_CHECK(getProperty(title.data(), columns, levels, runs));
    const int* cells = getTable(title.data());
    plan.runs = runs;
    for (const oa::Factor& factor : experiment.factors) {
        std::vector<int> levelsOfFactor;
        for (int j = 0; j < runs; ++j) levelsOfFactor.push_back(cells[j * columns + factor.column - 1] - 1);
        plan.levels.push_back(levelsOfFactor);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const oa::Results results = oa::parseResults(text, "fuzz.csv", experiment, plan);
        FUZZ_CHECK(static_cast<int>(results.response.size()) == plan.runs);
        FUZZ_CHECK(static_cast<int>(results.values.size()) == plan.runs);
        for (const auto& run : results.values) FUZZ_CHECK(run.size() == results.replicates.size());
    } catch (const oa::InputError&) {
    }
    return 0;
}
