// Choosing the array and the columns for an experiment file that gives none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiment.h"
#include "libraries.h"
#include "plan/assign.h"

namespace oa {

// Each factor's levels as written and the interactions listed in the file.
AssignmentRequest requestOf(const Experiment& e);

struct Suggestion {
    std::string array;
    ArrayShape shape;
    Assignment assignment;
    int errorDf = 0;  // runs - 1 less the factors' and interactions' df; 0: the array is saturated
};

// The degrees of freedom the factors (own levels - 1) and the interactions (the product of their
// factors' levels - 1) take, in whichever array holds them.
int termDf(const AssignmentRequest& request);

// The arrays with the fewest runs among those that fit the request and leave at least `errorDf`
// degrees of freedom for the error (several when arrays of different levels share that run
// count); empty when none fits.
std::vector<Suggestion> suggestArrays(const Libraries& libs, const AssignmentRequest& request, int errorDf = 0);

// Why the request does not fit this array (the file's), as the end of a sentence naming the fix.
std::string whyNotFitting(const Experiment& e, const AssignmentRequest& request, const ColumnInteractions& t);

// Why no array fits the request (suggestArrays found none), as the end of a sentence naming the
// limit that is hit and the fix: a factor's number of levels that no array takes (naming the
// level counts the arrays have), factors no one array takes together, interactions of factors
// whose levels do not fill their columns, or more columns (and degrees of freedom) than the
// largest arrays have.
std::string whyNoArrayFits(const Libraries& libs, const Experiment& e, const AssignmentRequest& request);

// Gives the factors and interactions of `e` the columns of the assignment.
void applyAssignment(Experiment& e, const Assignment& a);

// For a file whose factors have no columns: assigns them in the file's array, or refuses
// (naming oa suggest) when they do not fit. Does nothing when the file gives the columns.
void chooseColumns(Experiment& e, const ColumnInteractions& t);

}  // namespace oa
