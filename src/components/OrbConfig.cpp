#include "components/OrbConfig.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orb {

// Constant-initialised, so that it is ready before any code that runs at load.
// Clang before 15 cannot evaluate libstdc++'s string constructor at compile time;
// there the settings are initialised ahead of every other object, so that code
// that loads them at start-up does not see them reset afterwards.
#if defined(__clang__) && __clang_major__ < 15
TFamilySettings FamilySettings __attribute__((init_priority(101)));
#else
constinit TFamilySettings FamilySettings;
#endif

namespace {

constexpr char kSection[] = "General Settings";
constexpr size_t kMaxTempPath = 1000;

// Decimal, or hexadecimal after "0x"; the hexadecimal form may give the full
// 32-bit pattern. Anything else gives no value.
std::optional<int32_t> ParseSettingInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (base == 10 && value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
  const uint32_t bits = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return static_cast<int32_t>(bits);
}

void SetInteger(std::string_view text, uint8_t& field) {
  if (auto v = ParseSettingInteger(text)) field = static_cast<uint8_t>(*v & 0xFF);
}
void SetInteger(std::string_view text, uint32_t& field) {
  if (auto v = ParseSettingInteger(text)) field = static_cast<uint32_t>(*v);
}
void SetBoolean(std::string_view text, bool& field) {
  if (auto v = ParseSettingInteger(text)) field = *v != 0;
}

int HandleValue(void* user, const char* section, const char* name, const char* value) {
  auto& s = *static_cast<TFamilySettings*>(user);
  if (strcasecmp(section, kSection) != 0) return 1;
  auto is = [name](const char* key) { return strcasecmp(name, key) == 0; };
  const std::string_view text = value;
  if (is("Auto Info Open")) SetBoolean(text, s.AutoInfoOpen);
  if (is("Auto Info Save")) SetBoolean(text, s.AutoInfoSave);
  if (is("Create Bak Files")) SetBoolean(text, s.CreateBakFiles);
  if (is("Tooltip Help")) SetBoolean(text, s.TooltipHelp);
  if (is("Default User")) s.DefaultUser = text;
  if (is("Default Department")) s.DefaultDepartment = text;
  if (is("Temp Path")) s.TempPath = text;
  if (is("Default Line Width")) SetInteger(text, s.DefaultLineWidth);
  if (is("Default Grid Mode")) SetInteger(text, s.DefaultGridMode);
  if (is("Default Float Width")) SetInteger(text, s.DefaultFloatWidth);
  if (is("Default Float Precision")) SetInteger(text, s.DefaultFloatPrecision);
  if (is("Default Float Notation")) SetInteger(text, s.DefaultFloatNotation);
  for (int i = 0; i < 16; ++i) {
    if (is(("Default Color " + std::to_string(i)).c_str())) SetInteger(text, s.DefaultColors[i]);
  }
  return 1;
}

// Hands the parser one whole line at a time; a line longer than the parser's
// buffer is skipped as a whole rather than cut into pieces.
char* ReadLine(char* buffer, int size, void* stream) {
  auto& rest = *static_cast<std::string_view*>(stream);
  if (rest.empty()) return nullptr;
  const size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end == std::string_view::npos ? end : end + 1);
  rest.remove_prefix(line.size());
  if (line.size() >= static_cast<size_t>(size)) {
    buffer[0] = '\0';
  } else {
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
  }
  return buffer;
}

bool settingsCut = false;

// The start of a regular file, at most kMaxSettingsBytes and ending after a
// whole line; cut says whether there was more. Anything else reads as empty,
// and a FIFO does not wait for a writer.
std::string ReadSettingsText(const std::string& path, bool& cut) {
  cut = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  struct stat status;
  std::string text;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    text.resize(kMaxSettingsBytes + 1);
    size_t done = 0;
    for (ssize_t n;
         done < text.size() && (n = ::read(fd, text.data() + done, text.size() - done)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  ::close(fd);
  if (text.size() > kMaxSettingsBytes) {
    cut = true;
    const size_t lastLine = text.rfind('\n', kMaxSettingsBytes - 1);
    text.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
  }
  return text;
}

std::string DefaultTempPath() {
  std::error_code error;
  std::string path = std::filesystem::temp_directory_path(error).string();
  if (path.empty()) path = "/tmp";
  if (path.back() != '/') path += '/';
  return path.substr(0, kMaxTempPath);
}

}  // namespace

std::string FamilySettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config && *config) {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return {};
  }
  return base + "/Brakwater/Orbis 6.ini";
}

void LoadFamilySettings() {
  TFamilySettings settings;
  settings.TempPath = DefaultTempPath();
  const std::string path = FamilySettingsPath();
  settingsCut = false;
  if (!path.empty()) {
    const std::string text = ReadSettingsText(path, settingsCut);
    std::string_view rest = text;
    ini_parse_stream(ReadLine, &rest, HandleValue, &settings);
  }
  FamilySettings = std::move(settings);
}

bool FamilySettingsCut() {
  return settingsCut;
}

}  // namespace orb
