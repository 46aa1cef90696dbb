// find: the critical value of F(df1, df2) in the table named by key.
//
// The lookup is defined by three plain scans of the table e[0] .. e[n - 1] from its first
// entry:
//   exact pass   the entry with both df1 and df2 equal to the requested ones;
//   column pass  the first neighbouring pair with both df2 equal to the requested df2 and
//                e[i].df1 < df1 < e[i + 1].df1; the nearer df1 wins, a tie the larger;
//   row pass     the first neighbouring pair with e[i].df2 < df2 < e[i + 1].df2: df2 is
//                replaced by the nearer of the two (a tie the later row) and the lookup
//                starts again from the exact pass.
// Without a pair in the row pass the answer is -1.0. The storage order makes the row pass
// replace df2 at most twice (999 moves to 1000, which lies between no pair), so every
// lookup ends.
//
// Their outcome depends only on the table, df1 and df2, and each axis resolves on its own,
// so the table's index (ftable_index.h) holds it, and a lookup reads two small maps and one
// grid cell. The scans themselves are kept as the reference in tests/find_reference.h.

#include "ftable.h"
#include "halvex.h"

double find(char* key, int df1, int df2) {
    const FTable* table = selectTable(key);
    if (table == nullptr) return -1.0;
    return lookup(*table->index, df1, df2);
}
