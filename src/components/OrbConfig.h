// The family settings: user preferences shared by every program of the family,
// read once when the library is loaded.
//
// They live in "${XDG_CONFIG_HOME:-$HOME/.config}/Brakwater/Orbis 6.ini",
// section [General Settings], one key per value name. Integers and Booleans are
// decimal text ("0x" starts hexadecimal); a Boolean is true when its integer is
// not 0; byte fields keep the lowest 8 bits. A missing file, section or key, or
// an integer that does not parse, gives the default. Loading never fails and
// never writes: the file is read only, through a link too, and only as far as
// a settings file can reach (kMaxSettingsBytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orb {

struct TFamilySettings {
  bool AutoInfoOpen = false;
  bool AutoInfoSave = true;
  std::string DefaultUser;
  std::string DefaultDepartment;
  std::string TempPath;
  uint8_t DefaultLineWidth = 2;
  uint8_t DefaultGridMode = 0;
  uint8_t DefaultFloatWidth = 16;
  uint8_t DefaultFloatPrecision = 12;
  uint8_t DefaultFloatNotation = 0;  // 0 general, 1 exponent, 2 fixed
  bool TooltipHelp = true;
  bool CreateBakFiles = false;
  // 0x00BBGGRR.
  std::array<uint32_t, 16> DefaultColors = {0,        16711680, 8388736,  32768,   8421376, 128,
                                            255,      32896,    65535,    8388608, 8421504, 65280,
                                            16776960, 16711935, 12632256, 16777215};
};

// The settings in force: the defaults until LoadFamilySettings has run.
extern TFamilySettings FamilySettings;

// "${XDG_CONFIG_HOME:-$HOME/.config}/Brakwater/Orbis 6.ini"; empty when neither is set.
std::string FamilySettingsPath();
// A settings file holds a few hundred bytes; what lies beyond this is ignored.
inline constexpr size_t kMaxSettingsBytes = 64 * 1024;

// Reads FamilySettings afresh from the settings file, up to its last whole line
// within kMaxSettingsBytes. Whatever the file holds, the call succeeds; a file
// that is not a regular one reads as empty.
void LoadFamilySettings();
// Whether the last load ignored the end of an over-long file.
bool FamilySettingsCut();

}  // namespace orb
