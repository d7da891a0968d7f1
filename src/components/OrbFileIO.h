// Curve files of the family (.SIM): eight header lines "! " plus the strings of
// a project description, then one line "time value" per sample, every line
// ending in CR LF.
#pragma once

#include <string>

#include "components/OrbList.h"
#include "components/OrbProjInfo.h"

namespace orb {

// Width of every number in a curve file.
inline constexpr int kSimNumberWidth = 23;
// Width of a data line: two numbers, a blank and CR LF.
inline constexpr int kSimLineWidth = 2 * kSimNumberWidth + 3;

// The fixed exponent form of a curve file, always 23 characters: a blank or
// "-", one digit, ".", 14 digits, "E", the sign and a four-digit exponent, the
// value rounded half away from zero from its exact decimal expansion to 15
// significant digits ( 2.50000000000000E-0001). "Nan", "+Inf" and "-Inf" are
// right-aligned. Independent of the locale.
std::string FormatSimNumber(long double value);
// The same 23 characters written at out, without a string.
void FormatSimNumber(long double value, char* out);
// Appends the data line "time value" with its CR LF.
void AppendSimLine(long double time, long double value, std::string& text);

// The name with ".SIM" appended when its file name holds no ".", as the save
// dialog completes a name typed without an extension.
std::string SimFileName(const std::string& name);

// Writes the curve file: the header, then one line for each index that both
// lists have. The file is written beside the target under a temporary name and
// then renamed over it, so a write that fails leaves an existing file as it
// was. On failure, error holds a German message naming the file and the cause.
bool WriteSimFile(const std::string& path, const TSingleList& time, const TSingleList& values,
                  const TProjectInfo& info, std::string& error);

}  // namespace orb
