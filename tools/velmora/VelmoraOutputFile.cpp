#include "tools/velmora/VelmoraOutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "components/OrbFileIO.h"
#include "components/OrbProjInfo.h"

namespace velmora {

namespace {

constexpr const char* kTemporarySuffix = ".velmora-tmp";

// The temporaries that exist right now, for the signal handler: fixed storage,
// since the handler may only unlink. A set of curves and plots fits.
constexpr int kSlots = 32;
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

// The descriptor a path names when it is written as a descriptor of this
// process (/dev/stdout, /dev/fd/N, /proc/self/fd/N), or -1. Only the name
// counts: a link that leads to such a name is a link like any other.
int NamedDescriptor(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
        digits[0] != '+')
      return fd;
  }
  return -1;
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

bool WriteCurve(TOutputFile& file, const orb::TSingleList& time, const orb::TSingleList& values) {
  constexpr size_t kChunk = 1 << 16;
  std::string chunk;
  chunk.reserve(kChunk + orb::kSimLineWidth);
  const orb::TProjectInfo info;
  for (int number = 1; number <= 8; ++number) chunk += HeaderLine(info.Line(number));
  const int32_t count = std::min(time.Count(), values.Count());
  for (int32_t i = 0; i < count; ++i) {
    orb::AppendSimLine(time[i], values[i], chunk);
    if (chunk.size() >= kChunk) {
      if (!file.Write(chunk)) return false;
      chunk.clear();
    }
  }
  return file.Write(chunk);
}

}  // namespace

std::string QuotedName(const std::string& path) {
  const auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
  if (std::none_of(path.begin(), path.end(), control)) return path;
  std::string quoted = "\"";
  for (const unsigned char c : path) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (control(c)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      quoted += escape;
    } else {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

TOutputFile::~TOutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetTemporary(temporary_);
  }
}

bool TOutputFile::Fail(int error) {
  return Refuse(std::strerror(error));
}

bool TOutputFile::Refuse(const char* cause) {
  error_ = "cannot write " + QuotedName(path_) + ": " + cause;
  return false;
}

bool TOutputFile::Open(const std::string& path, TOutputTarget target) {
  path_ = path;
  const bool any = target == TOutputTarget::kAny;
  if (const int named = NamedDescriptor(path); named >= 0) {
    if (!any) return Refuse("not a regular file");
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    return fd_ >= 0 || Fail(errno);
  }
  struct stat link;
  const bool exists = ::lstat(path.c_str(), &link) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && any && (S_ISCHR(link.st_mode) || S_ISFIFO(link.st_mode)))
    return OpenDirectly(path, S_ISFIFO(link.st_mode));
  if (exists && !S_ISREG(link.st_mode) && !S_ISLNK(link.st_mode))
    return Refuse(any ? "not a regular file, character device or pipe" : "not a regular file");
  return OpenTemporary(path, exists && S_ISREG(link.st_mode) ? link.st_mode & 07777 : -1);
}

// A device or a pipe opens without waiting: a pipe nobody reads is an error,
// not a hang. Writes block again once it is open.
bool TOutputFile::OpenDirectly(const std::string& path, bool pipe) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0 && pipe && errno == ENXIO) return Refuse("no process reads the pipe");
  if (fd_ < 0) return Fail(errno);
  const int flags = ::fcntl(fd_, F_GETFL);
  return (flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0) || Fail(errno);
}

bool TOutputFile::OpenTemporary(const std::string& path, int mode) {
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
  return mode < 0 || ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 || Fail(errno);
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

bool TOutputFile::Finish() {
  if (finished_) return true;
  finished_ = true;
  const int fd = fd_;
  fd_ = -1;
  if (temporary_.empty()) return ::close(fd) == 0 || Fail(errno);
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  return ::close(fd) == 0 || Fail(errno);
}

bool TOutputFile::Commit() {
  if (!Finish()) return false;
  if (temporary_.empty()) return true;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail(errno);
  ForgetTemporary(temporary_);
  temporary_.clear();
  return true;
}

TOutputFile* TOutputSet::Open() {
  if (!error_.empty()) return nullptr;
  files_.push_back(std::make_unique<TOutputFile>());
  return files_.back().get();
}

bool TOutputSet::Keep(TOutputFile& file, bool written) {
  if (written && file.Finish()) return true;
  error_ = file.Error();
  return false;
}

bool TOutputSet::Add(const std::string& path, std::string_view bytes) {
  TOutputFile* file = Open();
  return file && Keep(*file, file->Open(path) && file->Write(bytes));
}

bool TOutputSet::AddCurve(const std::string& path, const orb::TSingleList& time,
                          const orb::TSingleList& values) {
  TOutputFile* file = Open();
  return file && Keep(*file, file->Open(path) && WriteCurve(*file, time, values));
}

bool TOutputSet::Commit() {
  for (const auto& file : files_)
    if (error_.empty() && !file->Commit()) error_ = file->Error();
  return error_.empty();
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
  const bool written = file.Open(path) && WriteCurve(file, time, values) && file.Commit();
  error = file.Error();
  return written;
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaries;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::sigaction(signal, &action, nullptr);
}

void KeepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace velmora
