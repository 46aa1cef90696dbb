/* A Windows host in C: loads Orvane.dll and Halvex.dll from its own folder, resolves every
 * export by its exported name (and one by ordinal), and evaluates a small experiment: the
 * L4_2_3 array, three two-level factors, one result per run.
 *
 * Build (MinGW-w64; the DLLs lie beside host.exe at run time):
 *   i686-w64-mingw32-gcc -std=c11 -O2 -msse2 -mfpmath=sse host.c -o host.exe
 *   x86_64-w64-mingw32-gcc -std=c11 -O2 host.c -o host.exe
 * or, with Microsoft's compiler in a Developer Command Prompt:
 *   cl /nologo /W3 host.c
 *
 * include/orvane.h and include/halvex.h declare the functions for C++; C calls them through
 * the pointer types below, which follow the same conventions: cdecl, every reference a
 * pointer, bool one byte. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef int(__cdecl* ListTableTitleFn)(char** titles);
typedef unsigned char(__cdecl* GetPropertyFn)(char* title, int* columns, int* levels, int* runs);
typedef int*(__cdecl* GetTableFn)(char* title);
typedef unsigned char(__cdecl* GetPlanTableFn)(char* title, int n, char** factorGrid, char** planTable);
typedef unsigned char(__cdecl* GetAverageFn)(char* title, double* results, double* output);
typedef unsigned char(__cdecl* GetSValueFn)(char* title, double* results, double* output);
typedef int(__cdecl* GetInteractValueFn)(char* title, int c1, int c2, double* results, double* output);
typedef double(__cdecl* FindFn)(char* key, int df1, int df2);
typedef int(__cdecl* EvidenceFn)(int df1, int df2, double ratio);
typedef void(__cdecl* HookFn)(void);

static FARPROC resolve(HMODULE dll, const char* dllName, const char* name) {
    FARPROC f = GetProcAddress(dll, name);
    if (f == NULL) {
        fprintf(stderr, "host: %s has no export %s\n", dllName, name);
        ExitProcess(2);
    }
    return f;
}

int main(void) {
    HMODULE orvane = LoadLibraryA("Orvane.dll");
    HMODULE halvex = LoadLibraryA("Halvex.dll");
    if (orvane == NULL || halvex == NULL) {
        fprintf(stderr, "host: cannot load Orvane.dll or Halvex.dll (error %lu); put them beside host.exe\n",
                (unsigned long)GetLastError());
        return 2;
    }

    ListTableTitleFn listTableTitle = (ListTableTitleFn)resolve(orvane, "Orvane.dll", "@listTableTitle$qppc");
    GetPropertyFn getProperty = (GetPropertyFn)resolve(orvane, "Orvane.dll", "@getProperty$qpcrit2t2");
    GetTableFn getTable = (GetTableFn)resolve(orvane, "Orvane.dll", "@getTable$qpc");
    GetPlanTableFn getPlanTable = (GetPlanTableFn)resolve(orvane, "Orvane.dll", "@getPlanTable$qpcippct3");
    GetAverageFn getAverage = (GetAverageFn)resolve(orvane, "Orvane.dll", "@getAverage$qpcpdt2");
    GetSValueFn getSValue = (GetSValueFn)resolve(orvane, "Orvane.dll", "@getSValue$qpcpdt2");
    GetInteractValueFn getInteractValue =
        (GetInteractValueFn)resolve(orvane, "Orvane.dll", "@getInteractValue$qpciipdt4");
    HookFn designInitialize = (HookFn)resolve(orvane, "Orvane.dll", "@@Design@Initialize");
    HookFn designFinalize = (HookFn)resolve(orvane, "Orvane.dll", "@@Design@Finalize");
    FindFn find = (FindFn)resolve(halvex, "Halvex.dll", "@find$qpcii");
    EvidenceFn evidence = (EvidenceFn)resolve(halvex, "Halvex.dll", "@evidence$qiid");
    HookFn analyseInitialize = (HookFn)resolve(halvex, "Halvex.dll", "@@Analyse@Initialize");
    HookFn analyseFinalize = (HookFn)resolve(halvex, "Halvex.dll", "@@Analyse@Finalize");
    /* A host may bind by ordinal instead: ordinal 1 of Orvane.dll is listTableTitle. */
    ListTableTitleFn byOrdinal = (ListTableTitleFn)resolve(orvane, "Orvane.dll", MAKEINTRESOURCEA(1));

    designInitialize();
    analyseInitialize();

    char* titles[11] = {0};
    const int count = listTableTitle(titles);
    printf("%d arrays (by ordinal: %d), the first %s, the last %s\n", count, byOrdinal(titles), titles[0],
           titles[count - 1]);

    char title[] = "L4_2_3";
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, &columns, &levels, &runs)) return 1;
    const int* matrix = getTable(title);
    printf("%s: %d runs, %d levels, %d columns; run 4 at levels %d %d %d\n", title, runs, levels, columns,
           matrix[9], matrix[10], matrix[11]);

    /* The factor grid: column numbers, captions, then each level's label, factor by factor. */
    char* grid[3 * 4] = {"1", "2", "3", "Temperature", "Time", "Coating",
                         "120 C", "60 min", "none", "150 C", "90 min", "primer"};
    char* plan[3 * (4 + 2)] = {0};
    if (!getPlanTable(title, 3, grid, plan)) return 1;
    /* Row 0 holds the column numbers, row 1 the captions, then one row per run. */
    printf("plan, run 1: %s, %s, %s\n", plan[2 * 3 + 0], plan[2 * 3 + 1], plan[2 * 3 + 2]);

    double results[4] = {12.0, 14.5, 17.0, 21.5};
    double average[2 * 3] = {0};
    double s[3] = {0};
    double pair[2 * 2] = {0};
    getAverage(title, results, average);
    getSValue(title, results, s);
    getInteractValue(title, 0, 1, results, pair);
    for (int c = 0; c < columns; ++c)
        printf("column %d: level means %.4f %.4f, S = %.4f\n", c + 1, average[c], average[columns + c], s[c]);
    printf("columns 1 x 2: %.4f %.4f %.4f %.4f\n", pair[0], pair[1], pair[2], pair[3]);

    char key[] = "F005";
    const double critical = find(key, 1, 1);
    printf("F(1, 1) at 5 %%: %g; F = %.1f on (1, 1) is grade %d\n", critical, s[0] / s[2], evidence(1, 1, s[0] / s[2]));

    analyseFinalize();
    designFinalize();
    FreeLibrary(halvex);
    FreeLibrary(orvane);
    return 0;
}
