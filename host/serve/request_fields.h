// The fields of a request the page sends: text, a flag, a list of text, each refused naming the
// field when it holds something else.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace oa::serve {

// Text (a whole number sent as one is taken as its digits); the fallback when absent or null.
std::string stringField(const nlohmann::ordered_json& j, const char* key, const std::string& fallback = "");
// True or false; false when absent or null.
bool boolField(const nlohmann::ordered_json& j, const char* key);
// A list of text; empty when absent or null.
std::vector<std::string> stringList(const nlohmann::ordered_json& j, const char* key);

}  // namespace oa::serve
