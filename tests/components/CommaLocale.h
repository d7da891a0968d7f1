// A locale whose decimal separator is a comma, for the cases that must read
// and write a point whatever locale is in force.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orb::testing {

// An installed German or French locale, else one built from the system's
// locale sources; null when neither can be had.
inline locale_t CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
    if (locale_t l = newlocale(LC_ALL_MASK, name, nullptr)) return l;
  }
#ifdef __SANITIZE_ADDRESS__
  // glibc leaks the parsed LOCPATH of newlocale, which the leak checker reports.
  return nullptr;
#endif
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velmora-locales";
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  std::filesystem::create_directories(dir);
  if (!std::filesystem::exists(dir / "de_DE.UTF-8")) (void)std::system(command.c_str());
  setenv("LOCPATH", dir.c_str(), 1);
  locale_t l = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  unsetenv("LOCPATH");
  return l;
}

inline constexpr const char* kNoCommaLocale =
    "no locale with a decimal comma is installed or can be built";

}  // namespace orb::testing
