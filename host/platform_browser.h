// What the workbench asks of the operating system: random bytes from its own source (never a
// seeded generator) and the default browser opened at an address, on Linux and on Windows.
#pragma once

#include <cstddef>
#include <string>

namespace oa::platform {

// Fills the buffer from the system's random source: getrandom(2) on Linux, BCryptGenRandom on
// Windows. Throws std::runtime_error when the system gives none.
void randomBytes(unsigned char* out, std::size_t size);

// Opens the address in the default browser without a shell (xdg-open started directly on Linux,
// ShellExecuteW on Windows). False when it could not be started; the address is printed anyway.
bool openInBrowser(const std::string& url);

}  // namespace oa::platform
