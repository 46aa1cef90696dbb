// The entry routine that the loader reaches with every notification, in the shape the
// Windows loader gives it: module handle, notification, reserved pointer.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t dllProcessDetach = 0;
inline constexpr std::uint32_t dllProcessAttach = 1;
inline constexpr std::uint32_t dllThreadAttach = 2;
inline constexpr std::uint32_t dllThreadDetach = 3;

extern "C" int DllEntryPoint(void* instance, std::uint32_t reason, void* reserved);
