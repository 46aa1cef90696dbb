// Text decoding: the code points as UTF-8, the Windows-1252 table and UTF-16.

#include "io/text_decoding.h"

#include <cstring>

#include <fmt/format.h>

#include "input_error.h"

namespace oa {

namespace {

// Windows-1252 from 0x80 to 0x9F (0xA0 to 0xFF are U+00A0 to U+00FF); 0: a byte it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::uint16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    if (b < 0x80) return 1;
    const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    const unsigned char c = at(i + 1);
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c > 0x9F) || (b == 0xF0 && c < 0x90) || (b == 0xF4 && c > 0x8F))
        return 0;
    return n;
}

std::size_t firstNonUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0) return i;
        i += n;
    }
    return std::string_view::npos;
}

std::string shownBytes(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(s[i++]));
        else out += s.substr(i, n), i += n;
    }
    return out;
}

// The text's encoding from its first bytes: a byte-order mark, or (for UTF-16 saved without
// one) a zero byte beside the first character.
Encoding encodingOf(std::string_view start) {
    if (start.size() >= 3 && start.substr(0, 3) == "\xEF\xBB\xBF") return Encoding::Utf8Bom;
    if (start.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(start[0]), b1 = static_cast<unsigned char>(start[1]);
        if (b0 == 0xFF && b1 == 0xFE) return Encoding::Utf16Le;
        if (b0 == 0xFE && b1 == 0xFF) return Encoding::Utf16Be;
        if (b0 != 0 && b1 == 0) return Encoding::Utf16Le;
        if (b0 == 0 && b1 != 0) return Encoding::Utf16Be;
    }
    return Encoding::Utf8;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, const std::string& fileName) {
    const char* badText = "is UTF-16 text but not valid UTF-16; save it again as \"CSV UTF-8\" or \"Unicode text\"";
    if (bytes.size() % 2 != 0) fail({fileName, 0}, badText);
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) fail({fileName, 0}, badText);
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) fail({fileName, 0}, badText);
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            fail({fileName, 0}, badText);
        }
        appendUtf8(out, u);
    }
    return out;
}

void SheetEncoding::notUtf8(long line, long from) {
    if (marked_)
        fail({fileName_, line},
             "the file starts with the UTF-8 byte-order mark, but this line is not UTF-8 text; save the sheet "
             "again as \"CSV UTF-8\"");
    if (utf8Line_ != 0)
        fail({fileName_, line},
             fmt::format("this line is not UTF-8 text, though line {} is: the file mixes two encodings; save "
                         "the sheet again as \"CSV UTF-8\"", utf8Line_));
    badLine_ = line;
    line_ = from;
    need_ = 0;
    cr_ = false;
}

void SheetEncoding::windows1252(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 8);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            need_ = 0;
            if (b == '\n') {
                if (!cr_) ++line_;
                cr_ = false;
            } else {
                if (b == '\r') ++line_;
                cr_ = b == '\r';
            }
            out += ch;
            continue;
        }
        cr_ = false;
        utf8Among(b);
        const std::uint32_t cp = b >= 0xA0 ? b : windows1252High[b - 0x80];
        if (cp == 0)
            fail({fileName_, line_},
                 fmt::format("the byte 0x{:02X} is neither UTF-8 nor Windows-1252 (Western European) text; save "
                             "the sheet again as \"CSV UTF-8\"", b));
        appendUtf8(out, cp);
    }
}

void SheetEncoding::utf8Among(unsigned char b) {
    if (need_ > 0 && b >= lo_ && b <= hi_) {
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0)
            fail({fileName_, line_},
                 fmt::format("this line holds UTF-8 text, though line {} is Windows-1252 (Western European): the "
                             "file mixes two encodings; save the sheet again as \"CSV UTF-8\"", badLine_));
        return;
    }
    begin(b);
}

}  // namespace oa
