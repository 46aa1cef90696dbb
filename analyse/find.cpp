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
//
// Each scan walks the table in blocks of eight entries. A block is first tested as a whole
// with a cheap condition that every hit inside it must meet (for a pass over pairs: the
// pairs that start in the block); only a block that passes is searched entry by entry, so
// the first hit in scan order still decides. The block test runs on AVX2 where the
// processor has it and as plain branch-free integer code otherwise; the entry-by-entry
// search and the tail after the last whole block are the same plain code everywhere.

#include <cstdint>
#include <cstring>

#include "ftable.h"
#include "halvex.h"

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define HALVEX_AVX2_SCANS 1
#include <immintrin.h>
#endif

namespace {

constexpr int block = 8;

// The (df1, df2) pair of an entry as one 64-bit word, so the exact pass makes one
// comparison per entry.
std::uint64_t pairWord(std::int32_t df1, std::int32_t df2) {
    return static_cast<std::uint32_t>(df1) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(df2)) << 32);
}

std::uint64_t pairWord(const FTableEntry& entry) { return pairWord(entry.df1, entry.df2); }

// The hit conditions themselves, entry by entry.
bool exactHit(const FTableEntry* e, int i, std::uint64_t wanted) { return pairWord(e[i]) == wanted; }

bool columnHit(const FTableEntry* e, int i, int df1, int df2) {
    return e[i].df2 == df2 && e[i + 1].df2 == df2 && e[i].df1 < df1 && df1 < e[i + 1].df1;
}

bool rowHit(const FTableEntry* e, int i, int df2) { return e[i].df2 < df2 && df2 < e[i + 1].df2; }

// Block tests, portable: true when the block e[i] .. e[i + 7] may hold a hit.
struct PlainBlocks {
    // Some entry of the block is the wanted one.
    static bool mayHoldEntry(const FTableEntry* p, std::uint64_t wanted) {
        bool any = false;
        for (int j = 0; j < block; ++j) any |= pairWord(p[j]) == wanted;
        return any;
    }
    // Some entry of the block lies in row df2 (a column-pass pair starts in that row).
    static bool touchesRow(const FTableEntry* p, int df2) {
        bool any = false;
        for (int j = 0; j < block; ++j) any |= p[j].df2 == df2;
        return any;
    }
    // Some entry of the block has a smaller df2 and some a larger one.
    static void straddles(const FTableEntry* p, int df2, bool& below, bool& above) {
        bool lo = false, hi = false;
        for (int j = 0; j < block; ++j) {
            lo |= p[j].df2 < df2;
            hi |= p[j].df2 > df2;
        }
        below = lo, above = hi;
    }
};

#ifdef HALVEX_AVX2_SCANS
// Block tests on AVX2: a 256-bit load holds two entries, as 32-bit lanes
// df1, df2, value (low), value (high), df1, df2, value, value.
struct Avx2Blocks {
    __attribute__((target("avx2"))) static __m256i load(const FTableEntry* p, int k) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * k));
    }
    __attribute__((target("avx2"))) static bool mayHoldEntry(const FTableEntry* p, std::uint64_t wanted) {
        const __m256i w = _mm256_set1_epi64x(static_cast<long long>(wanted));
        const __m256i a = _mm256_or_si256(_mm256_cmpeq_epi64(load(p, 0), w), _mm256_cmpeq_epi64(load(p, 1), w));
        const __m256i b = _mm256_or_si256(_mm256_cmpeq_epi64(load(p, 2), w), _mm256_cmpeq_epi64(load(p, 3), w));
        // 64-bit lanes 0 and 2 are the (df1, df2) words; 1 and 3 are values.
        return (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_or_si256(a, b))) & 0b0101) != 0;
    }
    __attribute__((target("avx2"))) static bool touchesRow(const FTableEntry* p, int df2) {
        const __m256i d = _mm256_set1_epi32(df2);
        const __m256i a = _mm256_or_si256(_mm256_cmpeq_epi32(load(p, 0), d), _mm256_cmpeq_epi32(load(p, 1), d));
        const __m256i b = _mm256_or_si256(_mm256_cmpeq_epi32(load(p, 2), d), _mm256_cmpeq_epi32(load(p, 3), d));
        // 32-bit lanes 1 and 5 are df2.
        return (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(a, b))) & 0b00100010) != 0;
    }
    __attribute__((target("avx2"))) static void straddles(const FTableEntry* p, int df2, bool& below, bool& above) {
        const __m256i v0 = load(p, 0), v1 = load(p, 1), v2 = load(p, 2), v3 = load(p, 3);
        const __m256i lo = _mm256_min_epi32(_mm256_min_epi32(v0, v1), _mm256_min_epi32(v2, v3));
        const __m256i hi = _mm256_max_epi32(_mm256_max_epi32(v0, v1), _mm256_max_epi32(v2, v3));
        const __m256i d = _mm256_set1_epi32(df2);
        below = (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(d, lo))) & 0b00100010) != 0;
        above = (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(hi, d))) & 0b00100010) != 0;
    }
};
#endif

// The index of the first entry equal to (df1, df2), or -1.
template <class Blocks>
int exactPass(const FTableEntry* e, int n, int df1, int df2) {
    const std::uint64_t wanted = pairWord(df1, df2);
    int i = 0;
    for (; i + block <= n; i += block)
        if (Blocks::mayHoldEntry(e + i, wanted))
            for (int j = i; j < i + block; ++j)
                if (exactHit(e, j, wanted)) return j;
    for (; i < n; ++i)
        if (exactHit(e, i, wanted)) return i;
    return -1;
}

// The index i of the first column-pass pair (e[i], e[i + 1]), or -1. A pair starting in a
// block needs its first entry in row df2.
template <class Blocks>
int columnPass(const FTableEntry* e, int n, int df1, int df2) {
    int i = 0;
    for (; i + block < n; i += block)
        if (Blocks::touchesRow(e + i, df2))
            for (int j = i; j < i + block; ++j)
                if (columnHit(e, j, df1, df2)) return j;
    for (; i + 1 < n; ++i)
        if (columnHit(e, i, df1, df2)) return i;
    return -1;
}

// The index i of the first row-pass pair (e[i], e[i + 1]), or -1. A pair starting in a
// block needs an entry of the block below df2 and one above it in the block or just after.
template <class Blocks>
int rowPass(const FTableEntry* e, int n, int df2) {
    int i = 0;
    for (; i + block < n; i += block) {
        bool below = false, above = false;
        Blocks::straddles(e + i, df2, below, above);
        if (below && (above || e[i + block].df2 > df2))
            for (int j = i; j < i + block; ++j)
                if (rowHit(e, j, df2)) return j;
    }
    for (; i + 1 < n; ++i)
        if (rowHit(e, i, df2)) return i;
    return -1;
}

template <class Blocks>
double lookup(const FTableEntry* e, int n, int df1, int df2) {
    for (;;) {
        const int exact = exactPass<Blocks>(e, n, df1, df2);
        if (exact >= 0) return e[exact].value;

        const int i = columnPass<Blocks>(e, n, df1, df2);
        if (i >= 0) return df1 - e[i].df1 < e[i + 1].df1 - df1 ? e[i].value : e[i + 1].value;

        const int r = rowPass<Blocks>(e, n, df2);
        if (r < 0) return -1.0;
        df2 = df2 - e[r].df2 < e[r + 1].df2 - df2 ? e[r].df2 : e[r + 1].df2;
    }
}

#ifdef HALVEX_AVX2_SCANS
// The whole lookup compiled for AVX2, so that the block tests are inlined into the scans.
__attribute__((target("avx2"), flatten)) double lookupAvx2(const FTableEntry* e, int n, int df1, int df2) {
    return lookup<Avx2Blocks>(e, n, df1, df2);
}
#endif

}  // namespace

double find(char* key, int df1, int df2) {
    const FTable* table = selectTable(key);
    if (table == nullptr) return -1.0;
#ifdef HALVEX_AVX2_SCANS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return lookupAvx2(table->entries, table->count, df1, df2);
#endif
    return lookup<PlainBlocks>(table->entries, table->count, df1, df2);
}
