// The libraries as a host sees them: each loaded once per program and its exports resolved
// by their exported names through the loader that the oa program uses too
// (platform/library_loader.h). A program names the library files it uses with
// ORVANE_LIBRARY and HALVEX_LIBRARY.
#pragma once

#include <string>
#include <vector>

#include "halvex.h"
#include "../platform/library_loader.h"
#include "orvane.h"

#ifdef ORVANE_LIBRARY
struct Orvane {
    Library library{ORVANE_LIBRARY};
    orvane::ListTableTitleFn listTableTitle = library.get<orvane::ListTableTitleFn>(orvane::listTableTitleName);
    orvane::GetPropertyFn getProperty = library.get<orvane::GetPropertyFn>(orvane::getPropertyName);
    orvane::GetTableFn getTable = library.get<orvane::GetTableFn>(orvane::getTableName);
    orvane::GetPlanTableFn getPlanTable = library.get<orvane::GetPlanTableFn>(orvane::getPlanTableName);
    orvane::GetAverageFn getAverage = library.get<orvane::GetAverageFn>(orvane::getAverageName);
    orvane::GetSValueFn getSValue = library.get<orvane::GetSValueFn>(orvane::getSValueName);
    orvane::GetInteractValueFn getInteractValue =
        library.get<orvane::GetInteractValueFn>(orvane::getInteractValueName);
    orvane::HookFn initialize = library.get<orvane::HookFn>(orvane::initializeName);
    orvane::HookFn finalize = library.get<orvane::HookFn>(orvane::finalizeName);

    static Orvane& instance() {
        static Orvane loaded;
        return loaded;
    }
};
#endif

#ifdef HALVEX_LIBRARY
struct Halvex {
    Library library{HALVEX_LIBRARY};
    halvex::FindFn findFn = library.get<halvex::FindFn>(halvex::findName);
    halvex::EvidenceFn evidence = library.get<halvex::EvidenceFn>(halvex::evidenceName);
    halvex::HookFn initialize = library.get<halvex::HookFn>(halvex::initializeName);
    halvex::HookFn finalize = library.get<halvex::HookFn>(halvex::finalizeName);

    double find(const std::string& key, int df1, int df2) const {
        std::vector<char> buffer(key.begin(), key.end());
        buffer.push_back('\0');
        return findFn(buffer.data(), df1, df2);
    }

    static Halvex& instance() {
        static Halvex loaded;
        return loaded;
    }
};
#endif
