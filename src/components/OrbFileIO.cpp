#include "components/OrbFileIO.h"

#include <algorithm>
#include <array>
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

namespace {

// The exact path for every value: the decimal expansion in full.
void FormatSimNumberExactly(long double value, char* out) {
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
  char text[kSimNumberWidth + 8];
  std::snprintf(text, sizeof text, "%c%c.%.*sE%c%04d", value < 0 ? '-' : ' ', digits[0],
                kSignificant - 1, digits + 1, exponent < 0 ? '-' : '+', std::abs(exponent));
  std::memcpy(out, text, kSimNumberWidth);
}

using u128 = unsigned __int128;

constexpr uint64_t kTen14 = 100'000'000'000'000u;
constexpr uint64_t kTen15 = 10 * kTen14;
constexpr int kMaxPower5 = 55;  // 5^55 < 2^128

constexpr std::array<u128, kMaxPower5 + 1> kPowers5 = [] {
  std::array<u128, kMaxPower5 + 1> p{1};
  for (int i = 1; i <= kMaxPower5; ++i) p[i] = p[i - 1] * 5;
  return p;
}();

// The 15 significant digits of m * 2^k scaled by 10^s, rounded half up from
// the exact quotient (the caller checks their count): false when the scaling
// leaves 128 bits.
bool ScaleExactly(uint64_t m, int k, int s, uint64_t& digits) {
  constexpr u128 kLimit = static_cast<u128>(kTen15) * 10;
  u128 quotient, twiceRemainder, divisor;
  if (s >= 0) {
    u128 scaled;
    if (s > kMaxPower5 || __builtin_mul_overflow(static_cast<u128>(m), kPowers5[s], &scaled))
      return false;
    const int shift = k + s;
    if (shift >= 0) {
      if (shift > 54 || scaled > (kLimit >> shift)) return false;
      digits = static_cast<uint64_t>(scaled << shift);
      return true;
    }
    if (-shift > 126) return false;
    quotient = scaled >> -shift;
    twiceRemainder = (scaled & ((static_cast<u128>(1) << -shift) - 1)) << 1;
    divisor = static_cast<u128>(1) << -shift;
  } else {
    const int t = -s;  // m 2^k / 10^t = m 2^(k - t) / 5^t
    if (t > kMaxPower5) return false;
    u128 numerator = m;
    divisor = kPowers5[t];
    if (k >= t) {
      if (k - t > 63) return false;
      numerator <<= k - t;
    } else if (t - k > 126 ||
               __builtin_mul_overflow(divisor, static_cast<u128>(1) << (t - k), &divisor)) {
      return false;
    }
    if (divisor >> 126) return false;  // twice the remainder must fit
    quotient = numerator / divisor;
    twiceRemainder = 2 * (numerator % divisor);
  }
  if (quotient >= kLimit) return false;
  digits = static_cast<uint64_t>(quotient) + (twiceRemainder >= divisor);
  return true;
}

// The count lowest decimal digits of value at out, with leading zeros.
void WriteDigits(uint32_t value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

// The fast path for values whose scaling to 15 digits fits 128 bits (every
// single, and extended values from about 1E-19 on): exact integer arithmetic.
bool FormatSimNumberFast(long double absValue, bool negative, char* out) {
  uint64_t mantissa;
  uint16_t exponentBits;
  std::memcpy(&mantissa, &absValue, 8);
  std::memcpy(&exponentBits, reinterpret_cast<const char*>(&absValue) + 8, 2);
  if (!(mantissa >> 63)) return false;  // subnormal extended
  const int zeros = __builtin_ctzll(mantissa);
  const uint64_t m = mantissa >> zeros;
  const int k = (exponentBits & 0x7FFF) - 16383 - 63 + zeros;  // absValue = m 2^k
  // floor(log10(absValue)), or one less.
  int exponent = static_cast<int>(std::floor((k + 63 - zeros) * 0.30102999566398119521));
  uint64_t digits = 0;
  if (!ScaleExactly(m, k, 14 - exponent, digits)) return false;
  if (digits >= kTen15) {  // the estimate was one low, or the rounding carried
    ++exponent;
    if (!ScaleExactly(m, k, 14 - exponent, digits)) return false;
  }
  if (digits == kTen15) {  // 9.99...95 and above round up into the next decade
    digits = kTen14;
    ++exponent;
  }
  if (digits < kTen14 || digits >= kTen15) return false;
  out[0] = negative ? '-' : ' ';
  out[1] = static_cast<char>('0' + digits / kTen14);
  out[2] = '.';
  // Two halves of seven digits each, so that the divisions by ten form two
  // short chains instead of one long one.
  const uint64_t fraction = digits % kTen14;
  WriteDigits(static_cast<uint32_t>(fraction / 10'000'000), 7, out + 3);
  WriteDigits(static_cast<uint32_t>(fraction % 10'000'000), 7, out + 10);
  out[17] = 'E';
  out[18] = exponent < 0 ? '-' : '+';
  WriteDigits(static_cast<uint32_t>(std::abs(exponent)), 4, out + 19);
  return true;
}

void RightAligned(const char* text, char* out) {
  const size_t length = std::strlen(text);
  std::memset(out, ' ', kSimNumberWidth - length);
  // A field of the record, not a C string: no terminator belongs to it.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  std::memcpy(out + kSimNumberWidth - length, text, length);
}

}  // namespace

void FormatSimNumber(long double value, char* out) {
  if (std::isnan(value)) return RightAligned("Nan", out);
  if (std::isinf(value)) return RightAligned(value > 0 ? "+Inf" : "-Inf", out);
  if (value == 0) {
    std::memcpy(out, " 0.00000000000000E+0000", kSimNumberWidth);
    return;
  }
  if (!FormatSimNumberFast(std::fabs(value), value < 0, out)) FormatSimNumberExactly(value, out);
}

void AppendSimLine(long double time, long double value, std::string& text) {
  char line[kSimLineWidth];
  FormatSimNumber(time, line);
  line[kSimNumberWidth] = ' ';
  FormatSimNumber(value, line + kSimNumberWidth + 1);
  line[2 * kSimNumberWidth + 1] = '\r';
  line[2 * kSimNumberWidth + 2] = '\n';
  text.append(line, sizeof line);
}

std::string FormatSimNumber(long double value) {
  std::string text(kSimNumberWidth, ' ');
  FormatSimNumber(value, text.data());
  return text;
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
  chunk.reserve(kChunk + kSimLineWidth);
  for (int number = 1; number <= 8; ++number) chunk += HeaderLine(info.Line(number));
  const int32_t count = std::min(time.Count(), values.Count());
  for (int32_t i = 0; i < count; ++i) {
    AppendSimLine(time[i], values[i], chunk);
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
