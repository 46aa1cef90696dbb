// The Analysis step's controls through the analysis options' table.

#include "serve/analysis_controls.h"

#include "analysis/option_table.h"
#include "serve/request_fields.h"

namespace oa::serve {

using json = nlohmann::ordered_json;

// The Analysis step's controls, as the page sends them (a control it leaves out, or an empty
// box, is the file's or the default). The page starts its controls from the file's [analysis]
// values (analysisControls), so a control set otherwise wins over the file, as an option typed
// on the command line does; one still at the file's value stays the file's, and is named so.
AnalysisOptions optionsOf(const json& body, const Experiment& e) {
    const AnalysisOptions file = withFileOptions(e, {});
    AnalysisOptions o;
    const auto it = body.find("options");
    if (it == body.end() || !it->is_object()) return o;
    const json& j = *it;
    for (const AnalysisOptionEntry& entry : analysisOptionTable()) {
        if (entry.read == nullptr) continue;  // pool: the study's (studyRequestOf)
        const auto v = j.find(entry.field);
        if (v == j.end() || v->is_null() || (v->is_string() && v->get<std::string>().empty())) continue;
        const bool flag = entry.value == OptionValue::Flag;
        entry.read(o, flag ? (boolField(j, entry.field) ? "true" : "false") : stringField(j, entry.field));
        if (entry.shown(o) != entry.shown(file)) o.typed.push_back(entry.name);
    }
    return o;
}

// The values the Analysis step's controls start from: the file's [analysis] table over the
// defaults, in the form optionsOf reads them back (a flag as true or false, the rest as typed).
json analysisControls(const Experiment& e) {
    const AnalysisOptions o = withFileOptions(e, {});
    json controls = json::object();
    for (const AnalysisOptionEntry& entry : analysisOptionTable()) {
        if (entry.read == nullptr) continue;
        if (entry.value == OptionValue::Flag) controls[entry.field] = entry.shown(o) == "true";
        else controls[entry.field] = entry.shown(o);
    }
    return controls;
}

// The Analysis step's controls, one per analysis option, in the table's order: its id (the
// option's name), the field the page sends it in, its kind (a menu of its choices, a box, a
// checkbox, or the pool's list of terms, which the page fills with the factors), its label, its
// default and its help as oa analyse --help gives it.
json optionControls() {
    json controls = json::array();
    for (const AnalysisOptionEntry& entry : analysisOptionTable()) {
        const char* kind = entry.value == OptionValue::Terms ? "terms"
                           : entry.value == OptionValue::Flag ? "checkbox"
                           : entry.choices.empty()            ? "box"
                                                              : "menu";
        json choices = json::array();
        for (const OptionChoice& c : entry.choices)
            choices.push_back({{"value", c.value}, {"label", c.label}, {"title", c.title}});
        json control = {{"id", entry.name},         {"field", entry.field},       {"kind", kind},
                        {"label", entry.label},     {"subscript", entry.subscript}, {"unit", entry.unit},
                        {"choices", choices},       {"help", entry.help}};
        if (entry.shown != nullptr) control["value"] = entry.shown(AnalysisOptions{});
        controls.push_back(control);
    }
    return {{"options", controls}};
}

}  // namespace oa::serve
