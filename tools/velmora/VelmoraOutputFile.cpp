#include "tools/velmora/VelmoraOutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "components/OrbFileIO.h"
#include "components/OrbProjInfo.h"

namespace velmora {

namespace {

constexpr const char* kTemporarySuffix = ".velmora-tmp";

// The temporaries that exist right now, for the signal handler: fixed storage,
// since the handler may only unlink.
constexpr int kSlots = 16;
char slotNames[kSlots][PATH_MAX];
volatile sig_atomic_t slotUsed[kSlots];

int RegisterTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kSlots; ++slot)
    if (!slotUsed[slot]) {
      std::memcpy(slotNames[slot], name.c_str(), name.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slotUsed[slot] = 1;
      return slot;
    }
  return -1;
}

void ForgetTemporary(const std::string& name) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (slotUsed[slot] && name == slotNames[slot]) slotUsed[slot] = 0;
}

void RemoveTemporaries(int signal) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (slotUsed[slot]) ::unlink(slotNames[slot]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A descriptor of this process named through /proc (/dev/stdout, /dev/fd/1).
bool NamesDescriptor(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  const std::string_view link(target, n > 0 ? static_cast<size_t>(n) : 0);
  return link.starts_with("/proc/self/fd/") || path.starts_with("/dev/fd/") ||
         path.starts_with("/proc/self/fd/");
}

// Removes temporaries of this target that a run which no longer exists left.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) continue;
    const std::string_view pid =
        name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kTemporarySuffix));
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const long owner = std::strtol(std::string(pid).c_str(), nullptr, 10);
    if (owner == ::getpid() || (::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH))
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// A header string on one line, whatever it holds.
std::string HeaderLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return "! " + text + "\r\n";
}

}  // namespace

TOutputFile::~TOutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary(temporary_);
  }
}

bool TOutputFile::Fail(int error) {
  error_ = "cannot write " + path_ + ": " + std::strerror(error);
  return false;
}

bool TOutputFile::Open(const std::string& path) {
  path_ = path;
  struct stat link;
  const bool exists = ::lstat(path.c_str(), &link) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && (S_ISCHR(link.st_mode) || S_ISFIFO(link.st_mode) ||
                 (S_ISLNK(link.st_mode) && NamesDescriptor(path)))) {
    const int flags = S_ISLNK(link.st_mode) ? O_APPEND : O_NOFOLLOW;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    return fd_ >= 0 || Fail(errno);
  }
  if (exists && !S_ISREG(link.st_mode) && !S_ISLNK(link.st_mode)) {
    error_ = "cannot write " + path + ": not a regular file, character device or pipe";
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return Fail(EISDIR);
  const std::string prefix = "." + name + ".";
  RemoveStaleTemporaries(folder, prefix);
  const std::string temporary = (slash == std::string::npos ? "" : folder) + prefix +
                                std::to_string(::getpid()) + kTemporarySuffix;
  RegisterTemporary(temporary);
  fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    ForgetTemporary(temporary);
    return Fail(error);
  }
  temporary_ = temporary;
  if (exists && S_ISREG(link.st_mode) && ::fchmod(fd_, link.st_mode & 07777) != 0)
    return Fail(errno);
  return true;
}

bool TOutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TOutputFile::Commit() {
  const int fd = fd_;
  fd_ = -1;
  if (temporary_.empty()) return ::close(fd) == 0 || Fail(errno);
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail(errno);
  ForgetTemporary(temporary_);
  temporary_.clear();
  return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  TOutputFile file;
  const bool written = file.Open(path) && file.Write(bytes) && file.Commit();
  error = file.Error();
  return written;
}

bool WriteCurveFile(const std::string& path, const orb::TSingleList& time,
                    const orb::TSingleList& values, std::string& error) {
  TOutputFile file;
  bool written = file.Open(path);
  constexpr size_t kChunk = 1 << 16;
  std::string chunk;
  chunk.reserve(kChunk + orb::kSimLineWidth);
  const orb::TProjectInfo info;
  for (int number = 1; number <= 8; ++number) chunk += HeaderLine(info.Line(number));
  const int32_t count = std::min(time.Count(), values.Count());
  for (int32_t i = 0; written && i < count; ++i) {
    orb::AppendSimLine(time[i], values[i], chunk);
    if (chunk.size() >= kChunk) {
      written = file.Write(chunk);
      chunk.clear();
    }
  }
  written = written && file.Write(chunk) && file.Commit();
  error = file.Error();
  return written;
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaries;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

}  // namespace velmora
