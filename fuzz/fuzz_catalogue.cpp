// The title search behind getProperty and getTable, and listTableTitle: any title either
// names a catalogue array exactly, or is refused with the references untouched.

#include <cstring>

#include "fuzz_support.h"
#include "orvane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The whole input is the title, up to its first zero byte.
    std::vector<char> title(data, data + size);
    title.push_back('\0');

    int columns = -7, levels = -7, runs = -7;
    const bool known = getProperty(title.data(), columns, levels, runs);
    int* cells = getTable(title.data());
    FUZZ_CHECK(known == (cells != nullptr));

    char* titles[orvane::tableCount] = {};
    FUZZ_CHECK(listTableTitle(titles) == orvane::tableCount);
    int matches = 0;
    for (char* t : titles) matches += std::strcmp(t, title.data()) == 0;
    FUZZ_CHECK(matches == (known ? 1 : 0));

    if (!known) {
        FUZZ_CHECK(columns == -7 && levels == -7 && runs == -7);
        return 0;
    }
    FUZZ_CHECK(columns > 0 && levels >= 2 && runs >= levels);
    for (int k = 0; k < runs * columns; ++k) FUZZ_CHECK(cells[k] >= 1 && cells[k] <= levels);
    // One integer for all three references ends holding runs.
    int same = 0;
    FUZZ_CHECK(getProperty(title.data(), same, same, same) && same == runs);
    return 0;
}
