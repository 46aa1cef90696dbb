// CSV as a row source: comma-, semicolon- or tab-separated (told from the first line), quoted
// cells with separators, doubled quotes and line breaks, in UTF-8, UTF-16 or Windows-1252
// (text_decoding.h), handed on as UTF-8. A file is read a piece at a time, never held whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "io/row_source.h"

namespace oa {

// The size of the pieces a file is read in: a row cut off at a piece's end is read again once
// the next piece is in (a row longer than a piece grows it).
inline constexpr std::size_t csvPieceSize = std::size_t{1} << 20;

// The rows of CSV text held in memory (`text` must outlive the source); complaints name fileName.
std::unique_ptr<RowSource> csvRows(std::string_view text, std::string fileName);

// The rows of an open file, read piece by piece (`file` must stay open while the source lives).
std::unique_ptr<RowSource> csvRows(std::FILE* file, std::string fileName);

// A sheet's bytes as the CSV reader takes them, as UTF-8 text without a byte-order mark;
// throws InputError naming the file and the line as reading its rows would.
std::string csvText(std::string_view bytes, const std::string& fileName);

}  // namespace oa
