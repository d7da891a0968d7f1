// The family settings loaded from a settings file that holds any bytes. Loading
// succeeds, and what it loads stays inside what the settings can hold.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "components/OrbConfig.h"
#include "components/OrbUtils.h"

namespace {

// One temporary XDG_CONFIG_HOME for the whole run, removed at exit.
struct TConfigHome {
  TConfigHome() {
    char pattern[] = "/tmp/velmora-fuzz-config-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    FUZZ_CHECK(made != nullptr, "mkdtemp failed");
    Path = made;
    ::setenv("XDG_CONFIG_HOME", made, 1);
    std::filesystem::create_directories(Path / "Brakwater");
  }
  ~TConfigHome() {
    std::error_code error;
    std::filesystem::remove_all(Path, error);
  }
  std::filesystem::path Path;
};

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  static TConfigHome home;
  const std::filesystem::path file = home.Path / "Brakwater" / "Orbis 6.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  FUZZ_CHECK(orb::FamilySettingsPath() == file.string(), "settings path %s",
             orb::FamilySettingsPath().c_str());
  orb::LoadFamilySettings();
  const orb::TFamilySettings& s = orb::FamilySettings;
  for (const std::string* text : {&s.DefaultUser, &s.DefaultDepartment, &s.TempPath})
    FUZZ_CHECK(text->size() <= size + 4096, "a text longer than the file");
  // Whatever the float settings say, the family format stays usable.
  for (long double value : {0.0L, -1.5L, 1e-300L, 123456789.0L}) {
    const std::string text = orb::FormatReal(value);
    FUZZ_CHECK(text.size() < 300, "family format gives %zu characters", text.size());
  }
  return 0;
}
