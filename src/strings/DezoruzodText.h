// The interface of the string library DEZORUZOD6.so: one C function that
// returns the UTF-8 text with a number, or null when the library has none.
#pragma once

#include <cstdint>

extern "C" {
using DezoruzodTextFunction = const char*(int32_t id);
}

inline constexpr char kDezoruzodTextSymbol[] = "DezoruzodText";
