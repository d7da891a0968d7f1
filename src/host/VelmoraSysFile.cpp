#include "host/VelmoraSysFile.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace velmora {

namespace {
constexpr size_t kMaxLine = 1000;
// The most the section takes from the file: twelve lines of kMaxLine
// characters and CR LF.
constexpr size_t kSectionBytes = 12 * (kMaxLine + 2);

void WriteLine(int fd, int64_t value) {
  const std::string line = std::to_string(value) + "\r\n";
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
}

// The section's lines from the descriptor's position, never more than
// kSectionBytes. A file is read in one block and the position set back behind
// the last line taken; a pipe cannot give bytes back, so it is read a byte at a
// time, as far as the lines go.
class TLineSource {
 public:
  explicit TLineSource(int fd) : fd_(fd), start_(::lseek(fd, 0, SEEK_CUR)) {
    if (start_ < 0) return;
    block_.resize(kSectionBytes);
    size_t done = 0;
    for (ssize_t n; done < block_.size() &&
                    (n = ::read(fd, block_.data() + done, block_.size() - done)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done += static_cast<size_t>(n);
    }
    block_.resize(done);
  }
  ~TLineSource() {
    if (start_ >= 0) ::lseek(fd_, start_ + static_cast<off_t>(taken_), SEEK_SET);
  }
  TLineSource(const TLineSource&) = delete;
  TLineSource& operator=(const TLineSource&) = delete;

  // Bytes up to CR LF, the end of the file or the section's bound. A longer
  // line is still read to its end, so the next line starts where it should;
  // only its first kMaxLine characters are kept.
  std::string Line() {
    std::string line;
    size_t length = 0;  // bytes of the line so far, kept or not
    char c, previous = 0;
    while (Next(c)) {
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

 private:
  bool Next(char& c) {
    if (taken_ == kSectionBytes) return false;
    if (start_ < 0) {
      if (::read(fd_, &c, 1) != 1) return false;
      ++taken_;
      return true;
    }
    if (taken_ == block_.size()) return false;
    c = block_[taken_++];
    return true;
  }

  int fd_;
  off_t start_;
  std::string block_;
  size_t taken_ = 0;
};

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

void ReadFlag(TLineSource& source, bool& flag) {
  const auto value = Strict(source.Line());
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
  TLineSource source(fd);
  if (const auto version = Strict(source.Line())) lines.Version = *version;
  lines.Left = Lenient(source.Line());
  lines.Top = Lenient(source.Line());
  lines.Width = Lenient(source.Line());
  lines.Height = Lenient(source.Line());
  if (const auto state = Strict(source.Line()); state && *state >= 0 && *state <= 2)
    lines.WindowState = *state;
  if (const auto page = Strict(source.Line()); page && *page >= 0 && *page <= 5)
    lines.PageIndex = *page;
  ReadFlag(source, lines.EnableInput);
  ReadFlag(source, lines.CommonAxis);
  ReadFlag(source, lines.ShowInput);
  ReadFlag(source, lines.ShowOutput);
  ReadFlag(source, lines.Cursors);
}

int32_t VersionBuild(const char* version) {
  std::string_view text = version;
  for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.'))
    text.remove_prefix(dot + 1);
  return Lenient(text);
}

}  // namespace velmora
