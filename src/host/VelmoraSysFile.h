// The block's twelve lines in the host's system file: the window's place,
// size, state and page, the enable option and the four toolbar check buttons.
// Each line is a decimal integer followed by CR LF.
#pragma once

#include <cstdint>
#include <optional>

namespace velmora {

struct TSystemLines {
  int32_t Version = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t WindowState = 0;  // 0 normal, 1 minimised, 2 maximised
  int32_t PageIndex = 0;    // 0 .. 5: the fifth page "Vergleich", the sixth "Regler"
  bool EnableInput = false;
  bool CommonAxis = true, ShowInput = true, ShowOutput = true, Cursors = true;
};

// Writes the twelve lines at the descriptor's position; write errors go unnoticed,
// as the host expects.
void WriteSystemLines(int fd, const TSystemLines& lines);

// Reads twelve lines from the descriptor's position into `lines`. A malformed
// value, a page outside 0 to 5 or a flag other than 0 and 1 leaves that entry as
// it was; every line of the section is consumed all the same. A line ends at CR
// LF or after 1002 bytes, so the section never takes more than twelve times
// that; the position is left right behind it.
void ReadSystemLines(int fd, TSystemLines& lines);

// The last number of a dotted version ("6.1.1.20" gives 20).
int32_t VersionBuild(const char* version);

}  // namespace velmora
