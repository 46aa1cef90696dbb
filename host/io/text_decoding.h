// Text decoding: a sheet's bytes as UTF-8. UTF-8 (with or without a byte-order mark) is
// checked as it is read, UTF-16 converted, and a sheet that is not UTF-8 read as Windows-1252,
// as spreadsheets save "CSV" on Windows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <string_view>


namespace oa {

// Appends the code point `cp` to `out` as UTF-8.
void appendUtf8(std::string& out, std::uint32_t cp);

// The length of the well-formed UTF-8 sequence that starts at s[i] (1 to 4 bytes), or 0 when
// none does there: a stray continuation byte, a cut-off sequence, an overlong form, a
// surrogate or a code point beyond U+10FFFF (as a Windows-1252 "°" or "µ" is).
std::size_t utf8Length(std::string_view s, std::size_t i);
// Where the first byte that is not UTF-8 stands, or npos.
std::size_t firstNonUtf8(std::string_view s);
// Bytes as a person can be shown them: every byte that is not UTF-8 written as \xB0.
std::string shownBytes(std::string_view s);

// UTF-16 text (little- or big-endian, as the byte-order mark says) as UTF-8; throws
// InputError naming the file when the text is not valid UTF-16.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, const std::string& fileName);

// Whether a sheet's bytes are UTF-8 or Windows-1252 ("CSV" as a spreadsheet on Windows saves
// it: 120 °C, y2 µm), decided as they are read. The sheet is UTF-8 until a byte is not; when
// every byte before that one was ASCII, on which the two agree, the sheet is Windows-1252 from
// there on. A sheet holding both UTF-8 characters (or the UTF-8 byte-order mark) and bytes that
// are not UTF-8 mixes two encodings and is refused, as is a byte Windows-1252 leaves undefined:
// Windows would read it as an invisible control character, which no spreadsheet writes. UTF-8
// is checked strictly (no overlong forms, no surrogates), so the text handed on is UTF-8 that
// any encoder takes.
class SheetEncoding {
public:
    SheetEncoding() = default;
    SheetEncoding(std::string fileName, bool marked) : fileName_(std::move(fileName)), marked_(marked) {
        if (marked) utf8Line_ = 1;
    }

    // What a scan of UTF-8 stopped at.
    enum class Scan { Done, FirstCharacter, NotUtf8 };

    // Checks the next bytes as UTF-8, up to the sheet's first character above ASCII (once: the
    // caller gives its line to firstCharacterOn) or the first byte that is not UTF-8, whose
    // offset `at` is set to; Done when every byte is.
    Scan utf8(std::string_view bytes, std::size_t& at) {
        const char* const start = bytes.data();
        const char* p = start;
        const char* const end = p + bytes.size();
        while (p != end) {
            if (need_ == 0) {
                // ASCII, eight bytes at a time.
                for (std::uint64_t word = 0; end - p >= 8; p += 8) {
                    std::memcpy(&word, p, 8);
                    if ((word & 0x8080808080808080ull) != 0) break;
                }
                while (p != end && static_cast<unsigned char>(*p) < 0x80) ++p;
                if (p == end) break;
                if (!begin(static_cast<unsigned char>(*p))) {
                    at = static_cast<std::size_t>(p - start);
                    return Scan::NotUtf8;
                }
                ++p;
                continue;
            }
            const auto b = static_cast<unsigned char>(*p);
            if (b < lo_ || b > hi_) {
                at = static_cast<std::size_t>(p - start);
                return Scan::NotUtf8;
            }
            lo_ = 0x80;
            hi_ = 0xBF;
            ++p;
            if (--need_ == 0 && utf8Line_ == 0) {
                at = static_cast<std::size_t>(p - 1 - start);
                return Scan::FirstCharacter;
            }
        }
        return Scan::Done;
    }

    void firstCharacterOn(long line) { utf8Line_ = line; }

    // At the end of the file: whether it ends inside a character (not UTF-8 after all).
    bool unfinished() const { return need_ > 0; }

    // The byte on `line` is not UTF-8: refused when the sheet holds UTF-8 characters before it,
    // else the sheet is Windows-1252 from `from` (its reader's unread part) on, through
    // windows1252().
    void notUtf8(long line, long from);

    // Appends the bytes, read as Windows-1252, to `out` as UTF-8.
    void windows1252(std::string_view bytes, std::string& out);

private:
    // A UTF-8 character among Windows-1252 text (whose letters and signs above 0x7F seldom
    // follow one another as UTF-8's do) means the file mixes two encodings.
    void utf8Among(unsigned char b);

    // A character's first byte: how many follow it and the range of the next (no overlong
    // forms, no surrogates, nothing past U+10FFFF); false for a byte that starts none.
    bool begin(unsigned char b) {
        need_ = 0;
        lo_ = 0x80;
        hi_ = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            if (b == 0xE0) lo_ = 0xA0;
            if (b == 0xED) hi_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            if (b == 0xF0) lo_ = 0x90;
            if (b == 0xF4) hi_ = 0x8F;
        }
        return need_ > 0;
    }

    std::string fileName_;
    bool marked_ = false;
    long utf8Line_ = 0;  // the first line with a UTF-8 character (the mark: 1); 0: none yet
    long badLine_ = 0;   // the line of the first byte that is not UTF-8
    int need_ = 0;       // continuation bytes still to come in the character at hand
    unsigned lo_ = 0x80, hi_ = 0xBF;  // the range of the next one
    long line_ = 1;      // Windows-1252: the line of the byte at hand ...
    bool cr_ = false;    // ... and whether the last byte was a carriage return (CR LF ends one line)
};

// The text's encoding from its first bytes: a byte-order mark, or (for UTF-16 saved without
// one) a zero byte beside the first character.
enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

Encoding encodingOf(std::string_view start);

}  // namespace oa
