// What the unit suites share: a file's bytes, and the libraries' modules linked in.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "libraries.h"
#include "linked_libraries.h"

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const oa::Libraries& linkedLibraries() {
    static const oa::Libraries linked(oa::linkedFunctions());
    return linked;
}
