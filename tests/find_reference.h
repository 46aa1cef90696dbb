// find as it is defined: three plain scans of a table in storage order, from its first entry.
//   exact pass   the entry with both df1 and df2 equal to the requested ones;
//   column pass  the first neighbouring pair with both df2 equal to the requested df2 and
//                e[i].df1 < df1 < e[i + 1].df1; the nearer df1 wins, a tie the larger;
//   row pass     the first neighbouring pair with e[i].df2 < df2 < e[i + 1].df2: df2 is
//                replaced by the nearer of the two (a tie the later row) and the lookup
//                starts again from the exact pass.
// Without a pair in the row pass the answer is -1.0. The library answers from an index
// instead; the suites hold it to these scans.
#pragma once

#include "../analyse/ftable_entry.h"

inline double referenceFind(const FTableEntry* e, int n, int df1, int df2) {
    for (;;) {
        for (int i = 0; i < n; ++i)
            if (e[i].df1 == df1 && e[i].df2 == df2) return e[i].value;

        for (int i = 0; i + 1 < n; ++i)
            if (e[i].df2 == df2 && e[i + 1].df2 == df2 && e[i].df1 < df1 && df1 < e[i + 1].df1)
                return df1 - e[i].df1 < e[i + 1].df1 - df1 ? e[i].value : e[i + 1].value;

        int row = -1;
        for (int i = 0; i + 1 < n && row < 0; ++i)
            if (e[i].df2 < df2 && df2 < e[i + 1].df2) row = i;
        if (row < 0) return -1.0;
        df2 = df2 - e[row].df2 < e[row + 1].df2 - df2 ? e[row].df2 : e[row + 1].df2;
    }
}
