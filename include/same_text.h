// Exact text match, as both libraries compare a caller's text with a stored one (an array
// title, an F table key): byte by byte as unsigned 8-bit values, without case folding or
// trimming, and only in full, so that neither a prefix nor a longer string matches. The
// caller's string is read only up to the first byte that differs or its terminating zero.
// An internal helper of the libraries, not part of either library's interface.
#pragma once

inline bool sameText(const char* wanted, const char* stored) {
    const auto* a = reinterpret_cast<const unsigned char*>(wanted);
    const auto* b = reinterpret_cast<const unsigned char*>(stored);
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (*a == 0) return true;
    }
}
