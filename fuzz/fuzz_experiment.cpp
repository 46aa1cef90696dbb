// oa's experiment parser on arbitrary text: it accepts the text or throws oa::InputError,
// nothing else. An accepted experiment on a catalogue array also goes through the checks
// against the array's shape and Level matrix, which again may only throw InputError.

#include <vector>

#include "experiment.h"
#include "fuzz_support.h"
#include "orvane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    oa::Experiment experiment;
    try {
        experiment = oa::parseExperiment(text, "fuzz.toml");
    } catch (const oa::InputError&) {
        return 0;
    }
    std::vector<char> title(experiment.array.c_str(), experiment.array.c_str() + experiment.array.size() + 1);
    oa::ArrayShape shape;
    if (!getProperty(title.data(), shape.columns, shape.levels, shape.runs)) return 0;
    const int* cells = getTable(title.data());
    FUZZ_CHECK(cells != nullptr);
    try {
        oa::checkExperiment(experiment, shape);
        oa::checkInteractionColumns(experiment, shape, std::vector<int>(cells, cells + shape.runs * shape.columns));
    } catch (const oa::InputError&) {
    }
    return 0;
}
