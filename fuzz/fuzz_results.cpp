// oa's results parser on arbitrary CSV text against the bundled example's prepared study: it
// accepts the text or throws oa::InputError, and an accepted file has one response per run and
// the replicate values it was given.

#include <fstream>
#include <optional>
#include <sstream>

#include "fuzz_support.h"
#include "linked_libraries.h"
#include "plan/study.h"
#include "results.h"

namespace {

std::optional<oa::Study> study;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const oa::Libraries libs(oa::linkedFunctions());
    std::ifstream file(OA_EXAMPLE_EXPERIMENT);
    std::stringstream text;
    text << file.rdbuf();
    study.emplace(oa::prepareStudy(libs, text.str(), "bonding.toml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const oa::Plan& plan = study->plan;
    try {
        const oa::Results results = oa::parseResults(text, "fuzz.csv", study->experiment, plan);
        FUZZ_CHECK(static_cast<int>(results.response.size()) == plan.runs);
        FUZZ_CHECK(static_cast<int>(results.cells.size()) == plan.runs);
        for (const auto& run : results.cells) FUZZ_CHECK(run.size() == results.headings.size());
    } catch (const oa::InputError&) {
    }
    return 0;
}
