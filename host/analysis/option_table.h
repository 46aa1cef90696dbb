// The one table of analysis options: for each, its name (the command line's --name, the key in
// the experiment file's [analysis] table, the workbench control's id), how it is typed, its help,
// the workbench's control and the one function that reads it from typed text and checks it. The
// command line registers its analysis options from it, the [analysis] reader knows its keys and
// their types from it, the workbench reads its controls through it and sends the page its
// controls from it (GET /api/options). A new analysis option is a new entry.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/options.h"

namespace oa {

// How an option is typed: a word (pool-rule), a whole number (confidence), a decimal number
// (pool-threshold), a flag (per-run) or a list of terms (pool).
enum class OptionValue { Word, Whole, Decimal, Flag, Terms };

// One choice of a control that offers a few: its value as typed, its label on the page and,
// where the label needs it, what it means.
struct OptionChoice {
    const char* value;
    const char* label;
    const char* title = "";
};

struct AnalysisOptionEntry {
    const char* name;       // --pool-rule, [analysis] pool-rule, the page's #pool-rule
    const char* field;      // the page's field in a request's options and in the controls ("poolRule")
    OptionValue value;
    const char* valueName;  // the help's placeholder: RULE, F, PERCENT
    const char* help;       // the line of oa analyse --help
    // What a right value looks like, for the command line's complaint (none: its --help).
    const char* expected = nullptr;
    // The page's control: its label (with a subscript after it, and a unit after the control,
    // where these are not empty) and its choices (none: a box, or a checkbox for a flag).
    const char* label = "";
    const char* subscript = "";
    const char* unit = "";
    std::vector<OptionChoice> choices = {};
    bool confirmationOnly = false;  // only where the command shows a confirmation interval
    // Reads the option as typed into the options, checked; throws InputError naming the option
    // (--confidence 97) and what it takes, or, for text that is no number, what the page calls
    // the box ("the confidence"). None for pool, which is the study's (StudyRequest).
    void (*read)(AnalysisOptions& options, const std::string& typed) = nullptr;
    // The option's value in the options, as typed ("pool-up", "2", "true"; "" for none).
    std::string (*shown)(const AnalysisOptions& options) = nullptr;
};

// Every analysis option, in the order [analysis] lists its keys (the command line's help
// lists its flags after the options that take a value).
std::span<const AnalysisOptionEntry> analysisOptionTable();

// The entry of the option of this name, or null.
const AnalysisOptionEntry* analysisOptionNamed(std::string_view name);

}  // namespace oa
