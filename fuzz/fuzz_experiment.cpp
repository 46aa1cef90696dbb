// oa's experiment parser on arbitrary text: it accepts the text or throws oa::InputError,
// nothing else. An accepted experiment then goes through the whole preparation of a study
// (array, columns, dummy and merged levels, outer array, plan), which again may only throw
// InputError, and a prepared study has a plan row for every run.

#include "experiment.h"
#include "fuzz_support.h"
#include "linked_libraries.h"
#include "plan/study.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const oa::Libraries libs(oa::linkedFunctions());
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const oa::Study study = oa::prepareStudy(libs, text, "fuzz.toml");
        FUZZ_CHECK(static_cast<int>(study.plan.rows.size()) == study.shape.runs);
        for (const auto& row : study.plan.rows) FUZZ_CHECK(row.size() == study.experiment.factors.size());
    } catch (const oa::InputError&) {
    }
    return 0;
}
