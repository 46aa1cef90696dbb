// The design and significance modules' own functions, for a program that links the modules
// in (unit tests, fuzz targets) instead of loading the libraries: Libraries(linkedFunctions()).
#pragma once

#include "halvex.h"
#include "libraries.h"
#include "orvane.h"

namespace oa {

inline LibraryFunctions linkedFunctions() {
    LibraryFunctions f;
    f.listTableTitle = &::listTableTitle;
    f.getProperty = &::getProperty;
    f.getTable = &::getTable;
    f.getPlanTable = &::getPlanTable;
    f.getAverage = &::getAverage;
    f.getSValue = &::getSValue;
    f.getInteractValue = &::getInteractValue;
    f.find = &::find;
    f.evidence = &::evidence;
    return f;
}

}  // namespace oa
