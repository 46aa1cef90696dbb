// Reading the results file back: CSV with quoting, checked row by row against the plan.
//
// The reader keeps no text per cell: a record's cells are views into the input (only a quoted
// cell with doubled quotes is copied), numbers are read with from_chars straight from there,
// and a file is read in pieces, so the memory is the values plus one piece of the file.

#include "results.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

#include "text.h"

namespace oa {

namespace {

constexpr std::size_t pieceSize = 1 << 20;

struct Record {
    long line = 0;
    std::vector<std::string_view> cells;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
    return v;
}

// A cell as a message quotes it: at most 40 characters, and on one line (a quoted cell may hold
// line breaks, typed with Alt+Enter in a spreadsheet), which are shown as \r and \n.
// The cut falls between two characters, never inside one, so that the message is UTF-8 text.
std::string shown(std::string_view v) {
    std::size_t cut = std::min<std::size_t>(v.size(), 40);
    while (cut > 0 && cut < v.size() && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    for (char c : v.substr(0, cut)) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return cut < v.size() ? out + "..." : out;
}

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

// Windows-1252 from 0x80 to 0x9F (0xA0 to 0xFF are U+00A0 to U+00FF); 0: a byte it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::uint16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
    void notUtf8(long line, long from) {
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

    // Appends the bytes, read as Windows-1252, to `out` as UTF-8.
    void windows1252(std::string_view bytes, std::string& out) {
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

private:
    // A UTF-8 character among Windows-1252 text (whose letters and signs above 0x7F seldom
    // follow one another as UTF-8's do) means the file mixes two encodings.
    void utf8Among(unsigned char b) {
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

// Splits CSV input into records. Quoted cells may hold separators, doubled quotes and line
// breaks; a record's line is the line it starts on. The input is either all in memory or a
// file read a piece at a time: a record cut off at the end of a piece is read again once the
// next piece is in.
class CsvReader {
public:
    CsvReader(std::string_view text, std::string fileName) : fileName_(std::move(fileName)), data_(text) {
        start();
    }
    CsvReader(std::FILE* file, std::string fileName) : fileName_(std::move(fileName)), file_(file), eof_(false) {
        buffer_.resize(pieceSize);
        refill();
        start();
    }

    char separator() const { return sep_; }

    // The text not yet read, as UTF-8.
    std::string_view rest() const { return data_.substr(pos_); }

    // The next record that holds something; false at the end of the input.
    bool next(Record& record) {
        for (;;) {
            const Step step = parse(record);
            if (step == Step::NeedMore) {
                refill();
                continue;
            }
            if (step == Step::End) return false;
            if (std::any_of(record.cells.begin(), record.cells.end(), [](std::string_view c) { return !c.empty(); }))
                return true;
        }
    }

private:
    enum class Step { Done, NeedMore, End };

    void start() {
        // UTF-16 is turned into UTF-8 first, all at once (such files are small).
        while (!eof_ && data_.size() < 4) refill();
        const Encoding encoding = encodingOf(data_);
        if (encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be) {
            std::string bytes(data_);
            if (file_ != nullptr) {
                while (!eof_) {
                    pos_ = data_.size();
                    refill();
                    bytes.append(data_);
                }
                file_ = nullptr;
                buffer_ = {};
            }
            std::string_view raw = bytes;
            const auto b0 = static_cast<unsigned char>(raw[0]);
            if (b0 == 0xFF || b0 == 0xFE) raw.remove_prefix(2);
            converted_ = utf16ToUtf8(raw, encoding == Encoding::Utf16Be, fileName_);
            data_ = converted_;
            pos_ = 0;
            eof_ = true;
        } else {
            if (encoding == Encoding::Utf8Bom) pos_ = 3;
            encoding_ = SheetEncoding(fileName_, encoding == Encoding::Utf8Bom);
            checking_ = true;
            check(pos_);
        }
        detectSeparator();
    }

    // Checks what is in hand from `from` on as UTF-8, and turns to Windows-1252 at the first
    // byte that is not.
    void check(std::size_t from) {
        std::size_t bad = 0;
        for (;;) {
            std::size_t at = 0;
            const SheetEncoding::Scan scan = encoding_.utf8(data_.substr(from), at);
            if (scan == SheetEncoding::Scan::Done) {
                if (!(eof_ && encoding_.unfinished())) return;
                bad = data_.size();
                break;
            }
            if (scan == SheetEncoding::Scan::NotUtf8) {
                bad = from + at;
                break;
            }
            encoding_.firstCharacterOn(lineAt(from + at));
            from += at + 1;
        }
        // Every byte before pos_ was ASCII, read alike in both.
        encoding_.notUtf8(lineAt(bad), line_);
        std::string converted;
        encoding_.windows1252(data_.substr(pos_), converted);
        converted_ = std::move(converted);
        data_ = converted_;
        pos_ = 0;
        windows1252_ = true;
    }

    // Commas, semicolons or tabs: a tab outside quotes in the first line makes the file
    // tab-separated; otherwise the more frequent of semicolon and comma (comma on a tie).
    void detectSeparator() {
        for (;;) {
            std::size_t tabs = 0, commas = 0, semicolons = 0;
            bool quoted = false, complete = false;
            for (std::size_t i = pos_; i < data_.size(); ++i) {
                const char c = data_[i];
                if (c == '"') quoted = !quoted;
                else if (quoted) continue;
                else if (c == '\n' || c == '\r') {
                    complete = true;
                    break;
                } else if (c == '\t') ++tabs;
                else if (c == ',') ++commas;
                else if (c == ';') ++semicolons;
            }
            if (complete || eof_) {
                sep_ = tabs > 0 ? '\t' : semicolons > commas ? ';' : ',';
                for (char c : {sep_, '\n', '\r', '"'}) ends_[static_cast<unsigned char>(c)] = true;
                return;
            }
            refill();
        }
    }

    // The line of the byte at `offset` of what is in hand (at or after pos_).
    long lineAt(std::size_t offset) const {
        long line = line_;
        for (std::size_t i = pos_; i < offset && i < data_.size(); ++i)
            if (data_[i] == '\n' ? i == pos_ || data_[i - 1] != '\r' : data_[i] == '\r') ++line;
        return line;
    }

    // Moves the unread rest to the front of the buffer and reads the next piece after it.
    void refill() {
        if (file_ == nullptr) {
            eof_ = true;
            return;
        }
        if (windows1252_) {
            // The unread rest of the converted text stays; the next piece is converted after it.
            converted_.erase(0, pos_);
            pos_ = 0;
            buffer_.resize(pieceSize);
            const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            if (got == 0) {
                if (std::ferror(file_)) fail({fileName_, line_}, "reading the file failed; check the disk and try again");
                eof_ = true;
            }
            encoding_.windows1252(std::string_view(buffer_.data(), got), converted_);
            data_ = converted_;
            return;
        }
        const std::size_t keep = data_.size() - pos_;
        if (pos_ > 0 && keep > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
        pos_ = 0;
        if (keep == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // one record longer than a piece
        const std::size_t got = std::fread(buffer_.data() + keep, 1, buffer_.size() - keep, file_);
        if (got == 0) {
            if (std::ferror(file_)) fail({fileName_, line_}, "reading the file failed; check the disk and try again");
            eof_ = true;
        }
        data_ = std::string_view(buffer_.data(), keep + got);
        if (checking_) check(keep);
    }

    bool blank(char c) const { return c == ' ' || (c == '\t' && sep_ != '\t'); }

    // One record from pos_; NeedMore (nothing consumed) when the input ends inside it and
    // more may follow.
    Step parse(Record& r) {
        r.cells.clear();
        owned_.clear();
        const std::size_t n = data_.size();
        std::size_t i = pos_;
        long line = line_;
        r.line = line;
        if (i >= n) return eof_ ? Step::End : Step::NeedMore;
        for (;;) {
            std::size_t k = i;
            while (k < n && blank(data_[k])) ++k;
            if (k < n && data_[k] == '"') {
                const long quoteLine = line;
                std::string* unescaped = nullptr;
                std::size_t q = k + 1, piece = q;
                for (;;) {
                    if (q >= n) {
                        if (!eof_) return Step::NeedMore;
                        fail({fileName_, quoteLine}, "a quoted cell is never closed; add the closing quote");
                    }
                    const char c = data_[q];
                    if (c == '"') {
                        if (q + 1 >= n && !eof_) return Step::NeedMore;
                        if (q + 1 < n && data_[q + 1] == '"') {
                            if (unescaped == nullptr) unescaped = &owned_.emplace_back();
                            unescaped->append(data_.substr(piece, q + 1 - piece));
                            q += 2;
                            piece = q;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    ++q;
                }
                std::string_view cell = data_.substr(k + 1, q - k - 1);
                if (unescaped != nullptr) {
                    unescaped->append(data_.substr(piece, q - piece));
                    cell = *unescaped;
                }
                // Only blanks may follow the closing quote before the separator.
                std::size_t t = q + 1;
                while (t < n && blank(data_[t])) ++t;
                if (t >= n && !eof_) return Step::NeedMore;
                if (t < n && data_[t] != sep_ && data_[t] != '\n' && data_[t] != '\r')
                    fail({fileName_, line}, "text follows a closing quote; put the whole cell in quotes");
                r.cells.push_back(cell);
                i = t;
            } else {
                std::size_t t = k;
                const char* text = data_.data();
                while (t < n && !ends_[static_cast<unsigned char>(text[t])]) ++t;
                if (t < n && text[t] == '"')
                    fail({fileName_, line}, "a quote in the middle of a cell; quote the whole cell and double inner quotes");
                if (t >= n && !eof_) return Step::NeedMore;
                r.cells.push_back(trimmed(data_.substr(i, t - i)));
                i = t;
            }
            if (i >= n) break;  // the last record, without a line break
            const char c = data_[i];
            if (c == sep_) {
                ++i;
                continue;
            }
            if (c == '\r') {
                if (i + 1 >= n && !eof_) return Step::NeedMore;
                if (i + 1 < n && data_[i + 1] == '\n') ++i;
            }
            ++i;
            ++line;
            break;
        }
        pos_ = i;
        line_ = line;
        return Step::Done;
    }

    std::string fileName_;
    std::FILE* file_ = nullptr;
    bool eof_ = true;
    std::string buffer_;     // the piece of the file in hand
    std::string converted_;  // UTF-16 or Windows-1252 input as UTF-8
    SheetEncoding encoding_;  // UTF-8 or Windows-1252 (not UTF-16)
    bool checking_ = false;     // the input is checked as UTF-8 as it is read ...
    bool windows1252_ = false;  // ... or converted from Windows-1252, once a byte was not UTF-8
    std::string_view data_;  // what is in hand: the whole text, or the buffer's filled part
    std::size_t pos_ = 0;    // where the next record starts
    long line_ = 1;
    char sep_ = ',';
    std::array<bool, 256> ends_{};  // what ends an unquoted cell's text: the separator, a line break, a quote
    std::deque<std::string> owned_;  // cells that held doubled quotes, unescaped
};

// The common form of a result, digits with an optional sign and decimal point (-40.123456),
// quickly: when the digits make an integer of at most 2^53 and there are at most 22 after the
// point, the integer and the power of ten are exact doubles and their one correctly rounded
// quotient is the double nearest the decimal, the value from_chars gives. False for any other
// form, which from_chars then reads.
bool plainDecimal(std::string_view v, double& value) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = v.data();
    const char* const end = p + v.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    const char* point = nullptr;
    std::uint64_t digits = 0;  // wraps past 19 digits, which are refused below
    for (; p != end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (d < 10) digits = digits * 10 + d;
        else if (*p == '.' && point == nullptr) point = p;
        else return false;
    }
    const std::ptrdiff_t count = (end - first) - (point != nullptr);
    const std::ptrdiff_t afterPoint = point != nullptr ? end - point - 1 : 0;
    if (count > 19 || point == first || (point != nullptr && afterPoint == 0) || first == end) return false;
    if (digits > (std::uint64_t{1} << 53) || afterPoint > 22) return false;
    value = static_cast<double>(digits) / powersOfTen[afterPoint];
    if (negative) value = -value;
    return true;
}

// A result as typed: 12.5, -3, 1.2e3, +4; with a decimal comma (15,1) when the file's cells are
// not comma-separated.
bool parseNumber(std::string_view v, bool decimalComma, double& value) {
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    if (plainDecimal(v, value)) return true;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec == std::errc() && end == v.data() + v.size()) return true;
    if (!decimalComma || v.size() > 64 || std::count(v.begin(), v.end(), ',') != 1 ||
        v.find('.') != std::string_view::npos)
        return false;
    char copy[64];
    std::copy(v.begin(), v.end(), copy);
    *std::find(copy, copy + v.size(), ',') = '.';
    const auto converted = std::from_chars(copy, copy + v.size(), value);
    return converted.ec == std::errc() && converted.ptr == copy + v.size();
}

// y1, y2, ...: the result columns of the sheet `oa plan --template` writes.
bool isSheetResultHeading(const std::string& name) {
    return name.size() >= 2 && (name[0] == 'y' || name[0] == 'Y') &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkPlan(const std::string& fileName, const Experiment& experiment, const Plan& plan) {
    // The plan must fit the experiment; a mismatch is the caller's error, reported as such.
    const auto factorCount = experiment.factors.size();
    if (plan.runs < 1 || plan.levels.size() != factorCount)
        throw InputError(Location::file(fileName), "the plan does not match the experiment");
    for (std::size_t i = 0; i < factorCount; ++i) {
        if (static_cast<int>(plan.levels[i].size()) != plan.runs)
            throw InputError(Location::file(fileName), "the plan does not match the experiment");
        for (int level : plan.levels[i])
            if (level < 0 || level >= static_cast<int>(experiment.factors[i].labels.size()))
                throw InputError(Location::file(fileName), "the plan does not match the experiment");
    }
}

// Header names are told apart as `lower` tells them: ASCII letters without case.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct NoCaseHash {
    std::size_t operator()(std::string_view v) const {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (char c : v) h = (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
    }
};

// What each header column holds.
struct Columns {
    long line = 0;
    std::size_t count = 0;                // header cells
    int run = -1;
    std::vector<int> factor;              // per factor, or -1
    std::vector<int> replicate;           // per result column
    std::vector<std::size_t> unnamed;     // empty header cells
    // A sheet in long form: one measured value per row, in a `value` column, with its run (and
    // optionally its `replicate`, y1, y2, ... or 1, 2, ...).
    int value = -1, replicateOf = -1;
};

Columns readHeader(const Record& header, const std::string& fileName, const Experiment& experiment,
                   Results& results) {
    Columns c;
    c.line = header.line;
    c.count = header.cells.size();
    c.factor.assign(experiment.factors.size(), -1);
    const bool listed = !experiment.resultColumns.empty();
    // The names to match, in lower case once (a simulation study's header has thousands of cells).
    std::vector<std::string> factorKeys;
    for (const Factor& f : experiment.factors) factorKeys.push_back(lower(f.name));
    std::unordered_set<std::string> resultKeys;
    for (const std::string& r : experiment.resultColumns) resultKeys.insert(lower(r));
    std::unordered_set<std::string_view, NoCaseHash, NoCaseEqual> seen;  // views of the header's cells
    seen.reserve(header.cells.size());
    results.replicates.reserve(header.cells.size());
    c.replicate.reserve(header.cells.size());
    for (std::size_t k = 0; k < header.cells.size(); ++k) {
        const std::string name(header.cells[k]);
        const int column = static_cast<int>(k);
        if (name.empty()) {
            c.unnamed.push_back(k);
            continue;
        }
        const std::string key = lower(name);
        if (!seen.insert(header.cells[k]).second)
            fail({fileName, header.line}, fmt::format("column \"{}\" appears twice in the header; rename one", shown(name)));
        if (key == "run") {
            c.run = column;
            continue;
        }
        bool isFactor = false;
        for (std::size_t i = 0; i < factorKeys.size(); ++i)
            if (factorKeys[i] == key) {
                c.factor[i] = column;
                isFactor = true;
            }
        if (isFactor) continue;
        // A randomised sheet's order column: the order the runs were carried out in, which the
        // analysis does not need (each row names its run).
        if (key == "order" && !(listed && resultKeys.count(key) != 0)) continue;
        if (!listed && key == "value") {
            c.value = column;
            continue;
        }
        if (!listed && key == "replicate") {
            c.replicateOf = column;
            continue;
        }
        const bool isResult = listed ? resultKeys.count(key) != 0 : isSheetResultHeading(name);
        if (!isResult) {
            std::vector<std::string> names{"run"};
            for (const Factor& f : experiment.factors) names.push_back(f.name);
            std::string expected;
            for (const auto& n : names) expected += n + ", ";
            expected += experiment.outer ? std::string("and one column per outer run, headed as oa plan --template "
                                                       "heads them: ") + experiment.resultColumns.front() + ", ..."
                        : experiment.signal ? std::string("and one column per signal level and noise condition, headed "
                                                          "as oa plan --template heads them: ") +
                                                  experiment.resultColumns.front() + ", ..."
                        : listed ? fmt::format("and the result columns {} lists in results = [...]", experiment.fileName)
                                 : "and the result columns y1, y2, ...";
            std::vector<std::string> candidates = names;
            candidates.insert(candidates.end(), experiment.resultColumns.begin(), experiment.resultColumns.end());
            const std::string near = nearest(name, candidates);
            fail({fileName, header.line},
                 fmt::format("column \"{}\" is neither run, a factor nor a result column{}; the headings expected "
                             "are {}{}",
                             shown(name), near.empty() ? "" : fmt::format(" (did you mean \"{}\"?)", near), expected,
                             listed ? "" : " (or list the result columns' headings in the experiment file: "
                                           "results = [\"...\"])"));
        }
        c.replicate.push_back(column);
        results.replicates.push_back(name);
    }
    if (listed)
        for (const std::string& r : experiment.resultColumns)
            if (seen.count(r) == 0)
                fail({fileName, header.line},
                     experiment.outer
                         ? fmt::format("the header has no column \"{}\" for this outer run; every outer run needs its "
                                       "column, headed as oa plan --template heads it", r)
                     : experiment.signal
                         ? fmt::format("the header has no column \"{}\"; every signal level needs its column under "
                                       "each noise condition, headed as oa plan --template heads it", r)
                         : fmt::format("{} lists the result column \"{}\" (results = [...]), but the header has no such "
                                       "column; add it or remove it from the list", experiment.fileName, r));
    // The outer runs' columns in the outer runs' order, whatever their order in the sheet: the
    // noise analysis takes result column k as outer run k (and a dynamic characteristic's
    // figures column k as its k-th signal x noise combination).
    if (experiment.outer || experiment.signal) {
        std::vector<int> byRun;
        std::vector<std::string> names;
        for (const std::string& r : experiment.resultColumns)
            for (std::size_t k = 0; k < results.replicates.size(); ++k)
                if (NoCaseEqual{}(results.replicates[k], r)) {
                    byRun.push_back(c.replicate[k]);
                    names.push_back(results.replicates[k]);
                }
        c.replicate = std::move(byRun);
        results.replicates = std::move(names);
    }
    if (c.value >= 0 || c.replicateOf >= 0) {
        if (c.value < 0)
            fail({fileName, header.line}, "a replicate column without a value column: a sheet in long form has one "
                                        "measured value per row, under value; add the value column");
        if (!c.replicate.empty())
            fail({fileName, header.line},
                 fmt::format("the header has both a value column (one value per row) and result columns ({}); keep "
                             "one layout: the values under value, or one column per replicate",
                             results.replicates.front()));
        if (c.run < 0)
            fail({fileName, header.line}, "a sheet in long form (one value per row) needs a run column naming each "
                                        "value's run; add it");
        return c;
    }
    if (c.replicate.empty())
        fail({fileName, header.line},
             "no result columns: every header is run or a factor; add a column such as y1 with the results");
    if (experiment.response == Response::NominalTheBest && c.replicate.size() < 2)
        fail({fileName, header.line},
             "nominal-the-best needs at least two replicates per run; add a second result column (y2)");
    return c;
}

bool digitsOnly(std::string_view v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number as a decimal comma leaves the part before it: digits, with a sign.
bool wholePart(std::string_view v) {
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) v.remove_prefix(1);
    return digitsOnly(v);
}

// Refuses a row with more cells than the header. In a comma-separated sheet a decimal comma
// splits a number in two (15,1 is the cells 15 and 1): when the header's last columns hold the
// results and the row's cells from there on read as numbers, split so (at most once each, after
// a whole number, before digits alone), the complaint says so and how to write them.
void checkRowWidth(const Record& record, const Columns& columns, const std::string& fileName, char separator) {
    std::size_t end = record.cells.size();
    while (end > columns.count && record.cells[end - 1].empty()) --end;
    if (end <= columns.count) return;
    std::vector<int> results = columns.replicate;
    if (columns.value >= 0) results.push_back(columns.value);
    std::sort(results.begin(), results.end());
    const std::size_t extra = end - columns.count;
    std::string hint;
    const bool resultsLast = !results.empty() &&
                             static_cast<std::size_t>(results.back()) + 1 == columns.count &&
                             static_cast<std::size_t>(results.back() - results.front()) + 1 == results.size();
    if (separator == ',' && resultsLast && extra <= results.size()) {
        const std::size_t first = static_cast<std::size_t>(results.front());
        std::size_t splits = 0;  // the cells that may be a number's decimals, each after a whole number
        bool numbers = true;
        std::string example;
        for (std::size_t k = first; k < end && numbers; ++k) {
            const std::string_view c = record.cells[k];
            double v = 0.0;
            numbers = parseNumber(c, false, v);
            if (numbers && k > first && digitsOnly(c) && wholePart(record.cells[k - 1])) {
                ++splits;
                if (example.empty()) example = fmt::format("{},{}", record.cells[k - 1], c);
            }
        }
        if (numbers && splits >= extra) {
            std::string pointed = example;
            pointed[pointed.find(',')] = '.';
            hint = fmt::format(", likely from decimal commas: with commas between the cells, {} is read as two "
                               "cells; write decimal points ({}), or save the sheet with semicolons or tabs between "
                               "the cells, which leaves decimal commas readable",
                               example, pointed);
        }
    }
    fail({fileName, record.line},
         hint.empty() ? fmt::format("this row has more cells than the header ({}); remove the extra cells or name "
                                    "the column", columns.count)
                      : fmt::format("this row has more cells than the header ({}){}", columns.count, hint));
}

// The results in long form: each row one value of a run, read into the wide sheet's shape (the
// replicates y1, y2, ... by the replicate column, else in the order of the run's rows); a run
// with fewer values than another has the rest missing.
Results readLong(CsvReader& in, const std::string& fileName, const Experiment& experiment, const Plan& plan,
                 Results results, const Columns& columns) {
    const bool decimalComma = in.separator() != ',';
    const auto runs = static_cast<std::size_t>(plan.runs);
    std::vector<std::vector<std::pair<std::size_t, double>>> byRun(runs);
    std::vector<std::vector<long>> linesOf(runs);
    results.lines.assign(runs, 0);
    Record record;
    while (in.next(record)) {
        auto cell = [&](int column) -> std::string_view {
            return column < static_cast<int>(record.cells.size()) ? record.cells[static_cast<std::size_t>(column)]
                                                                  : std::string_view();
        };
        checkRowWidth(record, columns, fileName, in.separator());
        const std::string_view runText = cell(columns.run);
        int number = 0;
        const auto [end, ec] = std::from_chars(runText.data(), runText.data() + runText.size(), number);
        if (ec != std::errc() || end != runText.data() + runText.size() || number < 1 || number > plan.runs)
            fail({fileName, record.line},
                 fmt::format("the run of this row is \"{}\"; give its run number, 1 to {}", shown(runText), plan.runs));
        const auto j = static_cast<std::size_t>(number - 1);
        for (std::size_t i = 0; i < experiment.factors.size(); ++i) {
            if (columns.factor[i] < 0) continue;
            const Factor& f = experiment.factors[i];
            const std::string& want = f.labels[static_cast<std::size_t>(plan.levels[i][j])];
            const std::string_view got = cell(columns.factor[i]);
            if (got != want)
                fail({fileName, record.line},
                     fmt::format("run {} has {} at \"{}\" in the plan, but this row says \"{}\"; the row's value "
                                 "may belong to another run", number, f.name, want, shown(got)));
        }
        std::size_t position = byRun[j].size();
        if (columns.replicateOf >= 0) {
            std::string_view r = cell(columns.replicateOf);
            if (!r.empty() && (r[0] == 'y' || r[0] == 'Y')) r.remove_prefix(1);
            int k = 0;
            const auto [e2, ec2] = std::from_chars(r.data(), r.data() + r.size(), k);
            if (ec2 != std::errc() || e2 != r.data() + r.size() || k < 1 || k > 100000)
                fail({fileName, record.line},
                     fmt::format("the replicate of this row is \"{}\"; give its number (1, 2, ...) or heading (y1, "
                                 "y2, ...)", shown(cell(columns.replicateOf))));
            position = static_cast<std::size_t>(k - 1);
            for (std::size_t m = 0; m < byRun[j].size(); ++m)
                if (byRun[j][m].first == position)
                    fail({fileName, record.line},
                         fmt::format("run {}, replicate {} appears twice (also on line {}); give each value one row",
                                     number, position + 1, linesOf[j][m]));
        }
        const std::string_view text = cell(columns.value);
        if (text.empty()) continue;  // a missing value: the run's other values stand
        double v = 0.0;
        if (!parseNumber(text, decimalComma, v))
            fail({fileName, record.line},
                 fmt::format("run {}: \"{}\" is not a number; write it like {}", number, shown(text),
                             decimalComma ? "12,5 or 12.5 (no thousands separator)" : "12.5 or 1.2e3"));
        if (!std::isfinite(v))
            fail({fileName, record.line},
                 fmt::format("run {}: \"{}\" is not a finite number; give the measured value", number, shown(text)));
        byRun[j].emplace_back(position, v);
        linesOf[j].push_back(record.line);
        if (results.lines[j] == 0) results.lines[j] = record.line;
    }
    std::size_t width = 0;
    for (const auto& run : byRun)
        for (const auto& [position, v] : run) width = std::max(width, position + 1);
    for (std::size_t k = 1; k <= width; ++k) results.replicates.push_back(fmt::format("y{}", k));
    if (experiment.response == Response::NominalTheBest && width < 2)
        fail({fileName, columns.line}, "nominal-the-best needs at least two values per run; give each run a second "
                                     "value row");
    results.values.assign(runs, {});
    results.response.assign(runs, 0.0);
    for (std::size_t j = 0; j < runs; ++j) {
        if (byRun[j].empty())
            fail({fileName, 0},
                 fmt::format("run {} has no value; every run of the array is needed, so make the run again and add "
                             "its values", j + 1));
        std::stable_sort(byRun[j].begin(), byRun[j].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<bool> have(width, false);
        for (const auto& [position, v] : byRun[j]) {
            have[position] = true;
            results.values[j].push_back(v);
        }
        if (byRun[j].size() < width) {
            if (results.present.empty()) results.present.assign(runs, std::vector<bool>(width, true));
            results.present[j] = have;
        }
        results.response[j] =
            runResponse(experiment.response, results.values[j], fileName, results.lines[j], fmt::format("run {}", j + 1));
    }
    return results;
}

// Run numbers (ascending) as a sentence names them: "run 5", "runs 3, 7 and 20 to 27"; at most
// eight pieces, then how many more.
std::string runList(const std::vector<int>& runs) {
    std::vector<std::string> pieces;
    std::size_t named = 0;
    for (std::size_t k = 0; k < runs.size() && pieces.size() < 8;) {
        std::size_t last = k;
        while (last + 1 < runs.size() && runs[last + 1] == runs[last] + 1) ++last;
        if (last >= k + 2) {
            pieces.push_back(fmt::format("{} to {}", runs[k], runs[last]));
        } else {
            last = k;
            pieces.push_back(std::to_string(runs[k]));
        }
        named += last - k + 1;
        k = last + 1;
    }
    std::string out = runs.size() == 1 ? "run " : "runs ";
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += (i == 0 ? "" : i + 1 == pieces.size() && named == runs.size() ? " and " : ", ") + pieces[i];
    if (named < runs.size()) out += fmt::format(" and {} more", runs.size() - named);
    return out;
}

Results readAll(CsvReader& in, const std::string& fileName, const Experiment& experiment, const Plan& plan) {
    checkPlan(fileName, experiment, plan);
    Results results;
    results.fileName = fileName;
    Record record;
    if (!in.next(record))
        fail({fileName, 0}, "the file is empty; it needs a header row (run, factors, y1, ...) and one row per run");
    const Columns columns = readHeader(record, fileName, experiment, results);
    results.headerLine = columns.line;
    if (columns.value >= 0) return readLong(in, fileName, experiment, plan, std::move(results), columns);
    const bool decimalComma = in.separator() != ',';

    // The complaints come in this order: the file's layout, the header, the number of rows,
    // then the first row at fault. A row's complaint is therefore kept until the rows are
    // counted.
    std::optional<InputError> rowError;
    int rows = 0;
    // With a run column each row names its run, so the rows may come in any order (a
    // randomised plan lists them shuffled); without one they are in run order.
    std::vector<long> lineOfRun(static_cast<std::size_t>(plan.runs), 0);
    results.response.assign(static_cast<std::size_t>(plan.runs), 0.0);
    results.values.assign(static_cast<std::size_t>(plan.runs), {});
    results.lines.assign(static_cast<std::size_t>(plan.runs), 0);
    results.headerLine = columns.line;
    long firstExtraLine = 0;
    while (in.next(record)) {
        ++rows;
        for (std::size_t k : columns.unnamed)
            if (k < record.cells.size() && !record.cells[k].empty())
                fail({fileName, columns.line},
                     fmt::format("header cell {} is empty but the column holds values; name it (for example y{}) "
                                 "or delete the column", k + 1, columns.replicate.size() + 1));
        if (rows > plan.runs) {
            if (firstExtraLine == 0) firstExtraLine = record.line;
            continue;
        }
        auto cell = [&](int column) -> std::string_view {
            return column < static_cast<int>(record.cells.size()) ? record.cells[static_cast<std::size_t>(column)]
                                                                  : std::string_view();
        };
        // After a row at fault the rows are only counted, with the runs they name, so that a
        // short sheet can say which runs it lacks.
        auto noteRun = [&] {
            if (columns.run < 0) return;
            const std::string_view run = cell(columns.run);
            int number = 0;
            const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), number);
            if (ec == std::errc() && end == run.data() + run.size() && number >= 1 && number <= plan.runs &&
                lineOfRun[static_cast<std::size_t>(number - 1)] == 0)
                lineOfRun[static_cast<std::size_t>(number - 1)] = record.line;
        };
        if (rowError) {
            noteRun();
            continue;
        }
        int j = rows - 1;
        try {
            checkRowWidth(record, columns, fileName, in.separator());
            if (columns.run >= 0) {
                const std::string_view run = cell(columns.run);
                int number = 0;
                const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), number);
                if (ec != std::errc() || end != run.data() + run.size() || number < 1 || number > plan.runs)
                    fail({fileName, record.line},
                         fmt::format("the run of this row is \"{}\"; give its run number, 1 to {}", shown(run),
                                     plan.runs));
                j = number - 1;
                long& first = lineOfRun[static_cast<std::size_t>(j)];
                if (first != 0)
                    fail({fileName, record.line},
                         fmt::format("run {} appears twice (also on line {}); give each run one row, in any order",
                                     number, first));
                first = record.line;
            }
            for (std::size_t i = 0; i < experiment.factors.size(); ++i) {
                if (columns.factor[i] < 0) continue;
                const Factor& f = experiment.factors[i];
                const std::string& want =
                    f.labels[static_cast<std::size_t>(plan.levels[i][static_cast<std::size_t>(j)])];
                const std::string_view got = cell(columns.factor[i]);
                if (got != want)
                    fail({fileName, record.line},
                         fmt::format("run {} has {} at \"{}\" in the plan, but this row says \"{}\"; "
                                     "the row's results may belong to another run", j + 1, f.name, want, shown(got)));
            }
            results.lines[static_cast<std::size_t>(j)] = record.line;
            // Straight into the run's place: the values are never copied.
            std::vector<double>& values = results.values[static_cast<std::size_t>(j)];
            values.reserve(columns.replicate.size());
            for (std::size_t r = 0; r < columns.replicate.size(); ++r) {
                const std::string_view text = cell(columns.replicate[r]);
                const std::string& name = results.replicates[r];
                if (text.empty()) {
                    // A missing value: the run's response comes from the values it has.
                    if (experiment.outer)
                        fail({fileName, record.line},
                             fmt::format("run {} has no value under {}; a noise study needs a value under every noise "
                                         "condition, so fill it in (re-run that condition)", j + 1, name));
                    if (experiment.signal)
                        fail({fileName, record.line},
                             fmt::format("run {} has no value under {}; a dynamic characteristic needs a value at every "
                                         "signal level and noise condition, so fill it in (re-run that combination)",
                                         j + 1, name));
                    if (results.present.empty())
                        results.present.assign(static_cast<std::size_t>(plan.runs),
                                               std::vector<bool>(columns.replicate.size(), true));
                    results.present[static_cast<std::size_t>(j)][r] = false;
                    continue;
                }
                double v = 0.0;
                if (!parseNumber(text, decimalComma, v))
                    fail({fileName, record.line},
                         fmt::format("run {}, {}: \"{}\" is not a number; write it like {}", j + 1, name, shown(text),
                                     decimalComma ? "12,5 or 12.5 (no thousands separator)" : "12.5 or 1.2e3"));
                if (!std::isfinite(v))
                    fail({fileName, record.line},
                         fmt::format("run {}, {}: \"{}\" is not a finite number; give the measured value", j + 1, name,
                                     shown(text)));
                values.push_back(v);
            }
            if (values.empty()) {
                std::string headings;
                for (const std::string& h : results.replicates) headings += (headings.empty() ? "" : ", ") + h;
                fail({fileName, record.line},
                     fmt::format("run {} has no value in any result column ({}); every run of the array is "
                                 "needed, so make the run again and fill in its results",
                                 j + 1, headings));
            }
            // A dynamic characteristic's figures take the run's columns together (analysis/dynamic.h).
            if (!experiment.signal)
                results.response[static_cast<std::size_t>(j)] =
                    runResponse(experiment.response, values, fileName, record.line, fmt::format("run {}", j + 1));
        } catch (const InputError& e) {
            rowError = e;
            noteRun();
        }
    }
    if (rows > plan.runs)
        fail({fileName, firstExtraLine},
             fmt::format("{} result rows, but {} has {} runs; give one row per run (in any order with a run column, "
                         "in run order without)", rows, experiment.array, plan.runs));
    if (rows < plan.runs) {
        std::vector<int> missing;
        for (int j = columns.run >= 0 ? 0 : rows; j < plan.runs; ++j)
            if (columns.run < 0 || lineOfRun[static_cast<std::size_t>(j)] == 0) missing.push_back(j + 1);
        const bool one = missing.size() == 1;
        fail({fileName, 0},
             columns.run >= 0
                 ? fmt::format("{} result rows, but {} has {} runs: {} {} no row; add {} row{} (in any order)", rows,
                               experiment.array, plan.runs, runList(missing), one ? "has" : "have", one ? "its" : "their",
                               one ? "" : "s")
                 : fmt::format("{} result rows, but {} has {} runs: without a run column the rows are taken in run "
                               "order, so {} {} no row; add {} row{} at the end, or a run column naming each row's run",
                               rows, experiment.array, plan.runs, runList(missing), one ? "has" : "have",
                               one ? "its" : "their", one ? "" : "s"));
    }
    if (rowError) throw *rowError;
    return results;
}

}  // namespace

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

std::string sheetText(std::string_view bytes, const std::string& fileName) {
    const CsvReader in(bytes, fileName);
    return std::string(in.rest());
}

std::string csvCell(const std::string& text) {
    if (text.find_first_of(",\";\t\r\n") == std::string::npos && trim(text) == text) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

Confirmation parseConfirmation(const std::string& text, const std::string& fileName, const Experiment& experiment,
                               const std::vector<std::string>& resultColumns) {
    CsvReader in(text, fileName);
    Confirmation out;
    out.fileName = fileName;
    Record record;
    if (!in.next(record))
        fail({fileName, 0}, "the file is empty; it needs a header row (the factors and y1, ...) and one row per "
                          "confirmation run");
    Results scratch;
    Columns columns = readHeader(record, fileName, experiment, scratch);
    // The result columns by heading, in the results sheet's order (an outer run's column beside
    // the same outer run's), whatever their order here; any the results sheet lacks after them.
    {
        std::vector<std::size_t> order;
        for (const std::string& heading : resultColumns)
            for (std::size_t k = 0; k < scratch.replicates.size(); ++k)
                if (NoCaseEqual{}(scratch.replicates[k], heading) &&
                    std::find(order.begin(), order.end(), k) == order.end())
                    order.push_back(k);
        for (std::size_t k = 0; k < scratch.replicates.size(); ++k)
            if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
        std::vector<int> byHeading;
        for (std::size_t k : order) {
            byHeading.push_back(columns.replicate[k]);
            out.replicates.push_back(scratch.replicates[k]);
        }
        columns.replicate = std::move(byHeading);
    }
    for (std::size_t i = 0; i < experiment.factors.size(); ++i)
        if (columns.factor[i] < 0)
            fail({fileName, columns.line},
                 fmt::format("no column for the factor {}; give every factor's level label in each row",
                             experiment.factors[i].name));
    const bool decimalComma = in.separator() != ',';
    while (in.next(record)) {
        auto cell = [&](int column) -> std::string_view {
            return column < static_cast<int>(record.cells.size()) ? record.cells[static_cast<std::size_t>(column)]
                                                                  : std::string_view();
        };
        checkRowWidth(record, columns, fileName, in.separator());
        std::vector<int> settings;
        for (std::size_t i = 0; i < experiment.factors.size(); ++i) {
            const Factor& f = experiment.factors[i];
            const std::string_view got = cell(columns.factor[i]);
            const auto at = std::find(f.labels.begin(), f.labels.end(), got);
            if (at == f.labels.end()) {
                std::string labels;
                for (const auto& l : f.labels)
                    if (labels.find("\"" + l + "\"") == std::string::npos)
                        labels += (labels.empty() ? "" : ", ") + ("\"" + l + "\"");
                fail({fileName, record.line},
                     fmt::format("{} is \"{}\", which is not one of its levels; use one of {}", f.name, shown(got),
                                 labels));
            }
            settings.push_back(static_cast<int>(at - f.labels.begin()));
        }
        if (out.values.empty()) {
            out.settings = settings;
        } else if (settings != out.settings) {
            fail({fileName, record.line},
                 fmt::format("this run's settings differ from the first run's (line {}); confirm one setting per "
                             "file", out.lines.front()));
        }
        std::vector<double> values;
        for (std::size_t r = 0; r < columns.replicate.size(); ++r) {
            const std::string_view text = cell(columns.replicate[r]);
            const std::string& name = out.replicates[r];
            double v = 0.0;
            if (text.empty())
                fail({fileName, record.line}, fmt::format("no value under {}; fill it in or delete the column", name));
            if (!parseNumber(text, decimalComma, v) || !std::isfinite(v))
                fail({fileName, record.line},
                     fmt::format("{}: \"{}\" is not a finite number; write it like {}", name, shown(text),
                                 decimalComma ? "12,5 or 12.5" : "12.5 or 1.2e3"));
            values.push_back(v);
        }
        out.values.push_back(std::move(values));
        out.lines.push_back(record.line);
    }
    if (out.values.empty())
        fail({fileName, 0}, "no confirmation runs: add one row per run below the header");
    return out;
}

Results parseResults(const std::string& text, const std::string& fileName,
                     const Experiment& experiment, const Plan& plan) {
    CsvReader in(text, fileName);
    return readAll(in, fileName, experiment, plan);
}

Results readResults(const std::string& path, const Experiment& experiment, const Plan& plan) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw InputError(Location::file(path), "is a folder; give the file's path");
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw InputError(Location::file(path), "cannot open the file; check the path");
    CsvReader in(file.get(), path);
    return readAll(in, path, experiment, plan);
}

}  // namespace oa
