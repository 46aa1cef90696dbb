// Halvex, the significance library: public declarations.
//
// The library exports four functions under decorated names. A host resolves them by name at
// run time (GetProcAddress on Windows, dlsym on Linux: the names contain characters that no
// ELF linker accepts, so link-time binding is not possible there).
//
//   ordinal  exported name            function
//   1        @find$qpcii              find
//   2        @evidence$qiid           evidence
//   3        @@Analyse@Initialize     analyseInitialize
//   4        @@Analyse@Finalize       analyseFinalize
//
// All are cdecl; find returns its double the way cdecl returns doubles.
#pragma once

#ifdef __cplusplus

extern "C" {

// Critical value of F(df1, df2) in the table named by key ("F001" 1 %, "F005" 5 %,
// "F010" 10 %), moving off-grid degrees of freedom to the nearest stored ones; -1.0 when the
// key names no table or the table has no value there. 999 stands for infinity.
double find(char* key, int df1, int df2);

// Significance grade of `ratio`: 0 not significant, 1, 2, 3 reaching the 10 %, 5 % and 1 %
// critical values. A level whose critical value cannot be looked up is passed over.
int evidence(int df1, int df2, double ratio);

void analyseInitialize();
void analyseFinalize();

}  // extern "C"

namespace halvex {

using FindFn = double (*)(char*, int, int);
using EvidenceFn = int (*)(int, int, double);
using HookFn = void (*)();

inline constexpr const char findName[] = "@find$qpcii";
inline constexpr const char evidenceName[] = "@evidence$qiid";
inline constexpr const char initializeName[] = "@@Analyse@Initialize";
inline constexpr const char finalizeName[] = "@@Analyse@Finalize";

}  // namespace halvex

#endif  // __cplusplus
