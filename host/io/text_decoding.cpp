// Text decoding: the code points as UTF-8, the Windows-1252 table and UTF-16.

#include "io/text_decoding.h"

#include <cstring>

#include <fmt/format.h>

#include "input_error.h"

namespace oa {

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

}  // namespace oa
