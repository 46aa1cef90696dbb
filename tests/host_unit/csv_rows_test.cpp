// The CSV row source: each sheet's bytes as rows of UTF-8 cells with the line each row starts
// on, from text in memory and from a file read piece by piece, and its refusals line by line.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input_error.h"
#include "io/csv_rows.h"

namespace {

using Rows = std::vector<std::pair<long, std::vector<std::string>>>;

Rows rowsOf(oa::RowSource& source) {
    Rows out;
    oa::Row row;
    while (source.next(row)) out.emplace_back(row.line, std::vector<std::string>(row.cells.begin(), row.cells.end()));
    return out;
}

Rows rowsOfText(const std::string& text) { return rowsOf(*oa::csvRows(text, "s.csv")); }

// The same bytes as a file, read through the file row source.
Rows rowsOfFile(const std::string& bytes) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(file);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    std::rewind(file.get());
    return rowsOf(*oa::csvRows(file.get(), "s.csv"));
}

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

TEST(CsvRows, ReadsEachShapeOfSheet) {
    const std::string micro = "\xC2\xB5";  // µ in UTF-8
    struct Case {
        const char* what;
        std::string bytes;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"quoted cells", "a,\"b,c\",\"d\"\"e\"\n\"x\ny\" , z\n",
         {{1, {"a", "b,c", "d\"e"}}, {2, {"x\ny", "z"}}}},
        {"CRLF, a lone CR and blank rows", "a,b\r\n\r\nc, d \rlast", {{1, {"a", "b"}}, {3, {"c", "d"}}, {4, {"last"}}}},
        {"the UTF-8 byte-order mark", "\xEF\xBB\xBFrun,y1\n1,2\n", {{1, {"run", "y1"}}, {2, {"1", "2"}}}},
        {"UTF-16, little-endian", utf16("run;y1\r\n1;2,5\r\n", false), {{1, {"run", "y1"}}, {2, {"1", "2,5"}}}},
        {"UTF-16, big-endian", utf16("run\ty1\n1\t2\n", true), {{1, {"run", "y1"}}, {2, {"1", "2"}}}},
        {"Windows-1252", "T,y2 \xB5m\n120 \xB0" "C,\x80\n",
         {{1, {"T", "y2 " + micro + "m"}}, {2, {"120 \xC2\xB0" "C", "\xE2\x82\xAC"}}}},
        {"UTF-8", "T,y2 " + micro + "m\n", {{1, {"T", "y2 " + micro + "m"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOfText(c.bytes), c.rows) << c.what;
        EXPECT_EQ(rowsOfFile(c.bytes), c.rows) << c.what << " (from a file)";
    }
}

TEST(CsvRows, TellsTheSeparatorFromTheFirstLine) {
    struct Case {
        std::string bytes;
        bool commaSeparated;
    };
    for (const Case& c : std::vector<Case>{{"a,b\n", true}, {"a;b\n1,5;2\n", false}, {"a\tb,c\n", false},
                                           {"a;b,c\n", true}, {"\"a;b\",c\n", true}}) {
        const auto source = oa::csvRows(c.bytes, "s.csv");
        EXPECT_EQ(source->commaSeparated(), c.commaSeparated) << c.bytes;
        EXPECT_EQ(source->decimalCommas(), !c.commaSeparated) << c.bytes;
    }
}

// A row cut off at the end of a piece of the file reads as it would whole: a quoted cell with a
// doubled quote and a line break across the cut, a UTF-8 character cut in two, and a sheet
// that turns out to be Windows-1252 only in its second piece.
TEST(CsvRows, ACellAcrossTwoPiecesOfTheFile) {
    struct Case {
        std::string tail;    // placed so that its byte `at` is the first of the second piece
        std::size_t at;
        std::vector<std::string> last;
        long lastLine;
    };
    const std::vector<Case> cases = {
        {"x,\"se\"\"cond\npart\",z\n", 5, {"x", "se\"cond\npart", "z"}, 1},
        {"x,\"se\"\"cond\npart\",z\n", 6, {"x", "se\"cond\npart", "z"}, 1},
        {"x,\"ab\" ,c\n", 6, {"x", "ab", "c"}, 1},
        {"x,a\xC2\xB5" "b\n", 4, {"x", "a\xC2\xB5" "b"}, 1},
        {"x,a\xB5" "b\r\nlast,\"q\r\nr\"\r\n", 3, {"last", "q\r\nr"}, 2},
        {"x,a\xB5" "b\r\nlast,\"q\r\nr\"\r\n", 8, {"last", "q\r\nr"}, 2},
        {"x,abc\r\ny,1\r\n", 6, {"y", "1"}, 2},
    };
    for (const Case& c : cases) {
        std::string head = "h1,h2\n";
        long lines = 1;
        const std::size_t filler = oa::csvPieceSize - c.at;
        while (head.size() + 10 <= filler) head += "abcdefgh\n", ++lines;
        head += std::string(filler - head.size() - 1, 'f') + "\n";
        ++lines;
        ASSERT_EQ(head.size() + c.at, oa::csvPieceSize);
        const Rows rows = rowsOfFile(head + c.tail);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().second, c.last) << c.tail;
        EXPECT_EQ(rows.back().first, lines + c.lastLine) << c.tail;
        EXPECT_EQ(rowsOfText(head + c.tail), rows) << c.tail;
    }
}

TEST(CsvRows, RefusesWhatIsNotCsvTextLineByLine) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a,b\n1,\"2\n", "s.csv:2: a quoted cell is never closed; add the closing quote"},
        {"a,b\n1,\"2\"x\n", "s.csv:2: text follows a closing quote; put the whole cell in quotes"},
        {"a,b\n1,2\"3\n", "s.csv:2: a quote in the middle of a cell; quote the whole cell and double inner quotes"},
        {"T\n\xC2\xB5\n\xB5\n",
         "s.csv:3: this line is not UTF-8 text, though line 2 is: the file mixes two encodings; save the sheet "
         "again as \"CSV UTF-8\""},
        {"T\n\xB5\n\xC2\xB5\n",
         "s.csv:3: this line holds UTF-8 text, though line 2 is Windows-1252 (Western European): the file mixes "
         "two encodings; save the sheet again as \"CSV UTF-8\""},
        {"\xEF\xBB\xBFT\n\xB5\n",
         "s.csv:2: the file starts with the UTF-8 byte-order mark, but this line is not UTF-8 text; save the sheet "
         "again as \"CSV UTF-8\""},
        {"T\n\x81\n",
         "s.csv:2: the byte 0x81 is neither UTF-8 nor Windows-1252 (Western European) text; save the sheet again "
         "as \"CSV UTF-8\""},
        {std::string("\xFF\xFE" "a" "\0" "\0" "\xD8", 6),
         "s.csv: is UTF-16 text but not valid UTF-16; save it again as \"CSV UTF-8\" or \"Unicode text\""},
    };
    for (const Case& c : cases) {
        for (bool file : {false, true}) {
            try {
                file ? rowsOfFile(c.bytes) : rowsOfText(c.bytes);
                ADD_FAILURE() << "accepted: " << c.message;
            } catch (const oa::InputError& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << (file ? "from a file" : "from text");
            }
        }
    }
}

}  // namespace
