// Orvane, the array design library: public declarations.
//
// The library exports nine functions under decorated names (the first column below). A host
// resolves them by those names at run time: GetProcAddress on Windows, dlsym on Linux. On
// Linux the names contain characters that no linker accepts, so a program cannot link to
// them directly; resolve them with dlsym(handle, orvane::getAverageName) and call through
// the matching pointer type.
//
//   ordinal  exported name                  function
//   1        @listTableTitle$qppc           listTableTitle
//   2        @getProperty$qpcrit2t2         getProperty
//   3        @getTable$qpc                  getTable
//   4        @getPlanTable$qpcippct3        getPlanTable
//   5        @getAverage$qpcpdt2            getAverage
//   6        @getSValue$qpcpdt2             getSValue
//   7        @getInteractValue$qpciipdt4    getInteractValue
//   8        @@Design@Initialize            designInitialize
//   9        @@Design@Finalize              designFinalize
//
// All are cdecl. Output arrays belong to the caller; see each function for its size.
#pragma once

#ifdef __cplusplus

extern "C" {

// Stores the eleven table titles, in catalogue order, into titles[0..10]; returns 11.
int listTableTitle(char** titles);

// Columns, levels and runs of the array titled `title`; false (references untouched) when
// no catalogue array has that title.
bool getProperty(char* title, int& columns, int& levels, int& runs);

// The first cell of the array's Level matrix (runs x columns, run by run), or null.
int* getTable(char* title);

// Lays out the plan: factorGrid has n x (levels + 2) text pointers (column numbers, captions,
// level labels), planTable receives n x (runs + 2) pointers into factorGrid's strings.
bool getPlanTable(char* title, int n, char** factorGrid, char** planTable);

// Adds the results of the runs into the levels x columns output (level-major) and divides
// every cell by runs / levels. The output must be zeroed by the caller.
bool getAverage(char* title, double* results, double* output);

// S value (sum of squares between levels) of every column into output[0..columns-1].
bool getSValue(char* title, double* results, double* output);

// Level-pair means of columns c1 and c2 (from 0) into the levels x levels output; returns
// levels x levels, or -1.
int getInteractValue(char* title, int c1, int c2, double* results, double* output);

// Module hooks: no work of their own.
void designInitialize();
void designFinalize();

}  // extern "C"

namespace orvane {

using ListTableTitleFn = int (*)(char**);
using GetPropertyFn = bool (*)(char*, int&, int&, int&);
using GetTableFn = int* (*)(char*);
using GetPlanTableFn = bool (*)(char*, int, char**, char**);
using GetAverageFn = bool (*)(char*, double*, double*);
using GetSValueFn = bool (*)(char*, double*, double*);
using GetInteractValueFn = int (*)(char*, int, int, double*, double*);
using HookFn = void (*)();

inline constexpr const char listTableTitleName[] = "@listTableTitle$qppc";
inline constexpr const char getPropertyName[] = "@getProperty$qpcrit2t2";
inline constexpr const char getTableName[] = "@getTable$qpc";
inline constexpr const char getPlanTableName[] = "@getPlanTable$qpcippct3";
inline constexpr const char getAverageName[] = "@getAverage$qpcpdt2";
inline constexpr const char getSValueName[] = "@getSValue$qpcpdt2";
inline constexpr const char getInteractValueName[] = "@getInteractValue$qpciipdt4";
inline constexpr const char initializeName[] = "@@Design@Initialize";
inline constexpr const char finalizeName[] = "@@Design@Finalize";

inline constexpr int tableCount = 11;

}  // namespace orvane

#endif  // __cplusplus
