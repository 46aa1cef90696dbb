// The CSV row source. The reader keeps no text per cell: a row's cells are views into the
// input (only a quoted cell with doubled quotes is copied), and a file is read in pieces, so the
// memory is one piece of the file.

#include "io/csv_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>

#include "input_error.h"
#include "io/text_decoding.h"

namespace oa {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
    return v;
}

// Splits CSV input into records. Quoted cells may hold separators, doubled quotes and line
// breaks; a record's line is the line it starts on. The input is either all in memory or a
// file read a piece at a time: a record cut off at the end of a piece is read again once the
// next piece is in.
class CsvRows final : public RowSource {
public:
    CsvRows(std::string_view text, std::string fileName) : fileName_(std::move(fileName)), data_(text) {
        start();
    }
    CsvRows(std::FILE* file, std::string fileName) : fileName_(std::move(fileName)), file_(file), eof_(false) {
        buffer_.resize(csvPieceSize);
        refill();
        start();
    }

    bool decimalCommas() const override { return sep_ != ','; }
    bool commaSeparated() const override { return sep_ == ','; }

    // The text not yet read, as UTF-8.
    std::string_view rest() const { return data_.substr(pos_); }

    // The next record that holds something; false at the end of the input.
    bool next(Row& record) override {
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
            buffer_.resize(csvPieceSize);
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

    // The quoted cell whose opening quote is at k, appended to r's cells, and i set after it (to
    // the separator or line break); false (nothing consumed) when the input ends inside it and
    // more may follow.
    bool quotedCell(std::size_t k, std::size_t& i, long& line, Row& r) {
        const std::size_t n = data_.size();
        const long quoteLine = line;
        std::string* unescaped = nullptr;
        std::size_t q = k + 1, piece = q;
        for (;;) {
            if (q >= n) {
                if (!eof_) return false;
                fail({fileName_, quoteLine}, "a quoted cell is never closed; add the closing quote");
            }
            const char c = data_[q];
            if (c == '"') {
                if (q + 1 >= n && !eof_) return false;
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
        if (t >= n && !eof_) return false;
        if (t < n && data_[t] != sep_ && data_[t] != '\n' && data_[t] != '\r')
            fail({fileName_, line}, "text follows a closing quote; put the whole cell in quotes");
        r.cells.push_back(cell);
        i = t;
        return true;
    }

    // One record from pos_; NeedMore (nothing consumed) when the input ends inside it and
    // more may follow.
    Step parse(Row& r) {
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
                if (!quotedCell(k, i, line, r)) return Step::NeedMore;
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

}  // namespace

std::unique_ptr<RowSource> csvRows(std::string_view text, std::string fileName) {
    return std::make_unique<CsvRows>(text, std::move(fileName));
}

std::unique_ptr<RowSource> csvRows(std::FILE* file, std::string fileName) {
    return std::make_unique<CsvRows>(file, std::move(fileName));
}

std::string csvText(std::string_view bytes, const std::string& fileName) {
    const CsvRows in(bytes, fileName);
    return std::string(in.rest());
}

}  // namespace oa
