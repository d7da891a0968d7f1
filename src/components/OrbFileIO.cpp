#include "components/OrbFileIO.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orb {

namespace {

constexpr int kSignificant = 15;

std::string RightAligned(const char* text) {
  std::string out(kSimNumberWidth - std::strlen(text), ' ');
  return out + text;
}

// Enough digits after the first to hold the exact decimal expansion of the
// value: m * 2^k with m odd has at most as many digits as m * 5^-k (k < 0) or
// m * 2^k (k >= 0).
int ExactPrecision(long double absValue) {
  int e;
  const long double f = std::frexp(absValue, &e);  // absValue = f * 2^e, 0.5 <= f < 1
  const auto m = static_cast<unsigned long long>(std::ldexp(f, 64));
  const int zeros = __builtin_ctzll(m);
  const int bits = 64 - zeros;
  const int k = e - bits;
  const double digits = bits * 0.30103 + (k < 0 ? -k * 0.69898 : k * 0.30103);
  return std::max(static_cast<int>(digits) + 3, kSignificant + 1);
}

}  // namespace

std::string FormatSimNumber(long double value) {
  if (std::isnan(value)) return RightAligned("Nan");
  if (std::isinf(value)) return RightAligned(value > 0 ? "+Inf" : "-Inf");
  if (value == 0) return " 0.00000000000000E+0000";
  const long double absValue = std::fabs(value);
  const int precision = ExactPrecision(absValue);
  std::vector<char> buf(static_cast<size_t>(precision) + 16);
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), absValue,
                                       std::chars_format::scientific, precision);
  (void)ec;  // the buffer holds every digit the precision asks for
  // buf: d.ddd...e±x; the digits are exact, so the 16th alone decides the rounding.
  char digits[kSignificant];
  digits[0] = buf[0];
  std::memcpy(digits + 1, buf.data() + 2, kSignificant - 1);
  int exponent = 0;
  const char* e = std::find(buf.data(), end, 'e');
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  if (buf[kSignificant + 1] >= '5') {
    int i = kSignificant - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  char out[kSimNumberWidth + 8];
  std::snprintf(out, sizeof out, "%c%c.%.*sE%c%04d", value < 0 ? '-' : ' ', digits[0],
                kSignificant - 1, digits + 1, exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

std::string SimFileName(const std::string& name) {
  const std::string file = std::filesystem::path(name).filename().string();
  if (file.find('.') != std::string::npos) return name;
  return name + ".SIM";
}

namespace {

std::string Cause(int error) {
  switch (error) {
    case ENOENT:
      return "Der Ordner existiert nicht";
    case ENOTDIR:
      return "Ein Teil des Pfades ist kein Ordner";
    case EACCES:
    case EPERM:
      return "Zugriff verweigert";
    case EROFS:
      return "Das Dateisystem ist schreibgeschützt";
    case ENOSPC:
    case EDQUOT:
      return "Nicht genügend Speicherplatz auf dem Datenträger";
    case EISDIR:
      return "Unter diesem Namen besteht ein Ordner";
    case ENAMETOOLONG:
      return "Der Name ist zu lang";
    default:
      return "Ein-/Ausgabefehler (" + std::to_string(error) + ")";
  }
}

std::string ErrorText(const std::string& path, int error) {
  return "Die Datei \u201E" + path + "\u201C konnte nicht geschrieben werden: " + Cause(error) +
         ".";
}

// A file beside the target that disappears again unless it is renamed over it.
class TTempFile {
 public:
  ~TTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  // Creates the file with the permissions of the file it will replace, if any.
  bool Create(const std::filesystem::path& target, const struct stat* replaced) {
    // The dot is put in front in place: GCC 12 at -O3 reports a false
    // -Wrestrict for "." + name.
    std::string hidden = target.filename().string();
    hidden.insert(0, 1, '.');
    const std::string stem = (target.parent_path() / hidden).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name =
          stem + "." + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".tmp";
      fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        name_ = std::move(name);
        return !replaced || ::fchmod(fd_, replaced->st_mode & 07777) == 0;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  bool Write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Flushes, closes and renames the file over the target.
  bool Commit(const std::filesystem::path& target) {
    const int fd = fd_;
    fd_ = -1;
    if (::fsync(fd) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    if (::close(fd) != 0 || ::rename(name_.c_str(), target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  static inline unsigned counter_ = 0;
  int fd_ = -1;
  std::string name_;
};

// A header string on one line, whatever it holds.
std::string HeaderLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return "! " + text + "\r\n";
}

bool Fail(const std::string& path, int error, std::string& message) {
  message = ErrorText(path, error);
  return false;
}

}  // namespace

bool WriteSimFile(const std::string& path, const TSingleList& time, const TSingleList& values,
                  const TProjectInfo& info, std::string& error) {
  const std::filesystem::path target(path);
  if (target.filename().empty()) return Fail(path, EISDIR, error);
  struct stat existing;
  const bool replaces = ::stat(path.c_str(), &existing) == 0;
  if (replaces && S_ISDIR(existing.st_mode)) return Fail(path, EISDIR, error);
  if (replaces && ::access(path.c_str(), W_OK) != 0) return Fail(path, errno, error);

  TTempFile file;
  if (!file.Create(target, replaces ? &existing : nullptr)) return Fail(path, errno, error);
  constexpr size_t kChunk = 1 << 16;
  std::string chunk;
  chunk.reserve(kChunk + 2 * kSimNumberWidth + 3);
  for (int number = 1; number <= 8; ++number) chunk += HeaderLine(info.Line(number));
  const int32_t count = std::min(time.Count(), values.Count());
  for (int32_t i = 0; i < count; ++i) {
    chunk += FormatSimNumber(time[i]);
    chunk += ' ';
    chunk += FormatSimNumber(values[i]);
    chunk += "\r\n";
    if (chunk.size() >= kChunk) {
      if (!file.Write(chunk)) return Fail(path, errno, error);
      chunk.clear();
    }
  }
  if (!file.Write(chunk) || !file.Commit(target)) return Fail(path, errno, error);
  error.clear();
  return true;
}

}  // namespace orb
