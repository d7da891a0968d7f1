#include "host/VelmoraSysFile.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace velmora {

namespace {
constexpr size_t kMaxLine = 1000;

void WriteLine(int fd, int64_t value) {
  const std::string line = std::to_string(value) + "\r\n";
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
}

// Collects bytes up to CR LF or the end of the file. A longer line is still
// read to its end, so the next line starts where it should; only its first
// 1000 characters are kept.
std::string ReadLine(int fd) {
  std::string line;
  size_t length = 0;  // bytes of the line so far, kept or not
  char c, previous = 0;
  while (::read(fd, &c, 1) == 1) {
    if (previous == '\r' && c == '\n') {
      line.resize(std::min(length - 1, kMaxLine));
      return line;
    }
    if (line.size() <= kMaxLine) line.push_back(c);  // one more than kept: it may be the CR
    ++length;
    previous = c;
  }
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  return line;
}

// A decimal integer and nothing else.
std::optional<int32_t> Strict(std::string_view text) {
  int32_t value = 0;
  if (!text.empty() && text.front() == '+') return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The value of the leading digits (with an optional sign); 0 when there are none.
int32_t Lenient(std::string_view text) {
  int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

void ReadFlag(int fd, bool& flag) {
  const auto value = Strict(ReadLine(fd));
  if (value == 0 || value == 1) flag = *value == 1;
}
}  // namespace

void WriteSystemLines(int fd, const TSystemLines& lines) {
  for (int64_t value :
       {int64_t{lines.Version}, int64_t{lines.Left}, int64_t{lines.Top}, int64_t{lines.Width},
        int64_t{lines.Height}, int64_t{lines.WindowState}, int64_t{lines.PageIndex},
        int64_t{lines.EnableInput}, int64_t{lines.CommonAxis}, int64_t{lines.ShowInput},
        int64_t{lines.ShowOutput}, int64_t{lines.Cursors}})
    WriteLine(fd, value);
}

void ReadSystemLines(int fd, TSystemLines& lines) {
  if (const auto version = Strict(ReadLine(fd))) lines.Version = *version;
  lines.Left = Lenient(ReadLine(fd));
  lines.Top = Lenient(ReadLine(fd));
  lines.Width = Lenient(ReadLine(fd));
  lines.Height = Lenient(ReadLine(fd));
  if (const auto state = Strict(ReadLine(fd)); state && *state >= 0 && *state <= 2)
    lines.WindowState = *state;
  if (const auto page = Strict(ReadLine(fd)); page && *page >= 0 && *page <= 5)
    lines.PageIndex = *page;
  ReadFlag(fd, lines.EnableInput);
  ReadFlag(fd, lines.CommonAxis);
  ReadFlag(fd, lines.ShowInput);
  ReadFlag(fd, lines.ShowOutput);
  ReadFlag(fd, lines.Cursors);
}

int32_t VersionBuild(const char* version) {
  std::string_view text = version;
  for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.'))
    text.remove_prefix(dot + 1);
  return Lenient(text);
}

}  // namespace velmora
