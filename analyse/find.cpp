// find: the critical value of F(df1, df2) in the table named by key.
//
// Three plain scans of the table e[0] .. e[n - 1] from its first entry:
//   exact pass   the entry with both df1 and df2 equal to the requested ones;
//   column pass  the first neighbouring pair with both df2 equal to the requested df2 and
//                e[i].df1 < df1 < e[i + 1].df1; the nearer df1 wins, a tie the larger;
//   row pass     the first neighbouring pair with e[i].df2 < df2 < e[i + 1].df2: df2 is
//                replaced by the nearer of the two (a tie the later row) and the lookup
//                starts again from the exact pass.
// Without a pair in the row pass the answer is -1.0. The storage order makes the row pass
// replace df2 at most twice (999 moves to 1000, which lies between no pair), so every
// lookup ends.

#include <cstdint>
#include <cstring>

#include "ftable.h"
#include "halvex.h"

namespace {

// The (df1, df2) pair of an entry as one 64-bit word, so the exact pass makes one
// comparison per entry.
std::uint64_t pairWord(std::int32_t df1, std::int32_t df2) {
    return static_cast<std::uint32_t>(df1) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(df2)) << 32);
}

std::uint64_t pairWord(const FTableEntry& entry) { return pairWord(entry.df1, entry.df2); }

double lookup(const FTableEntry* e, int n, int df1, int df2) {
    for (;;) {
        const std::uint64_t wanted = pairWord(df1, df2);
        for (int i = 0; i < n; ++i)
            if (pairWord(e[i]) == wanted) return e[i].value;

        for (int i = 0; i + 1 < n; ++i)
            if (e[i].df2 == df2 && e[i + 1].df2 == df2 && e[i].df1 < df1 && df1 < e[i + 1].df1)
                return df1 - e[i].df1 < e[i + 1].df1 - df1 ? e[i].value : e[i + 1].value;

        int i = 0;
        while (i + 1 < n && !(e[i].df2 < df2 && df2 < e[i + 1].df2)) ++i;
        if (i + 1 >= n) return -1.0;
        df2 = df2 - e[i].df2 < e[i + 1].df2 - df2 ? e[i].df2 : e[i + 1].df2;
    }
}

}  // namespace

double find(char* key, int df1, int df2) {
    const FTable* table = selectTable(key);
    if (table == nullptr) return -1.0;
    return lookup(table->entries, table->count, df1, df2);
}
