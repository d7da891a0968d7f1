#include "HostSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "tools/velmora/VelmoraOutputFile.h"

namespace velmora::host {

namespace {
// The block takes the low 16 bits of the handle, so larger descriptors are refused.
constexpr int kMaxHandle = 0xFFFF;
constexpr std::size_t kMaxLine = 1000;

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WriteLine(int fd, std::string_view line) {
  return WriteAll(fd, line) && WriteAll(fd, "\r\n");
}

// One line ending in CR LF, read byte by byte so the position stays right behind it.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (line.size() < kMaxLine + 2 && ::read(fd, &c, 1) == 1) {
    line += c;
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      break;
    }
  }
  return line;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return bytes;
}

TSystemFileResult Fail(const std::string& message) {
  return {false, message};
}
}  // namespace

THostSession::THostSession(const TBlockExports& exports, std::uint32_t hostWindow,
                           TSourceFactory factory)
    : FExports(exports), FFactory(std::move(factory)) {
  FRecord.Write32(kHostWindowOffset, hostWindow);
  FExports.InitUserDLL(FRecord.Data());
}

THostSession::~THostSession() {
  FExports.DisposeUserDLL(FRecord.Data());
}

std::uint64_t THostSession::Run(const std::function<void(const TSample&)>& observe) {
  const std::unique_ptr<TSampleSource> source = FFactory();
  const long double dt = source->StepWidth();
  TSample sample;
  std::uint64_t steps = 0;
  while (source->Next(sample)) {
    const TPackedInputs inputs = PackInputs(sample.Input, sample.Output, sample.Enable);
    if (steps == 0)
      FExports.InitSimulationDLL2(dt, FRecord.Data(), inputs.data(), nullptr);
    else
      FExports.SimulateDLL2(sample.Time, dt, FRecord.Data(), inputs.data(), nullptr);
    if (observe) observe(sample);
    ++steps;
  }
  if (steps > 0) FExports.EndSimulationDLL2(FRecord.Data());
  return steps;
}

std::int32_t THostSession::Show() {
  return FExports.ShowWindowDLL(FRecord.Data());
}
std::int32_t THostSession::Hide() {
  return FExports.HideWindowDLL(FRecord.Data());
}

// By the command line's policy: only a regular file (or a link, replaced
// itself), written under a temporary name and renamed into place when complete.
TSystemFileResult THostSession::Save(const std::string& path) {
  TOutputFile file;
  if (!file.Open(path, TOutputTarget::kRegularFile))
    return Fail("Die Systemdatei " + path + " kann nicht angelegt werden.");
  const int fd = file.Descriptor();
  if (fd > kMaxHandle) return Fail("Zu viele offene Dateien für die Systemdatei.");
  bool ok = WriteLine(fd, kSystemHeader);
  if (ok) FExports.WriteToFile(static_cast<std::uint32_t>(fd), FRecord.Data());
  ok = ok && WriteLine(fd, kBlockTrailer) && file.Commit();
  if (!ok) return Fail("Die Systemdatei " + path + " konnte nicht geschrieben werden.");
  return {true, "Systemdatei " + path + " geschrieben."};
}

// A FIFO without a writer would block the open, and a device has no sections:
// only a regular file is read.
TSystemFileResult THostSession::Load(const std::string& path) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) return Fail("Die Systemdatei " + path + " kann nicht geöffnet werden.");
  struct stat status;
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
    return Fail(path + " ist keine gewöhnliche Datei.");
  if (fd.Get() > kMaxHandle) return Fail("Zu viele offene Dateien für die Systemdatei.");
  if (ReadLine(fd.Get()) != kSystemHeader)
    return Fail(path + " ist keine Systemdatei von velmora-host.");
  FExports.ReadFromFile(static_cast<std::uint32_t>(fd.Get()), FRecord.Data());
  if (ReadLine(fd.Get()) != kBlockTrailer)
    return Fail(path + ": der Abschnitt des Blocks endet nicht, wo er enden sollte.");
  return {true, "Systemdatei " + path + " geladen."};
}

TSystemFileResult THostSession::SaveAndVerify(const std::string& path) {
  TSystemFileResult result = Save(path);
  if (!result.Ok) return result;
  result = Load(path);
  if (!result.Ok) return result;
  // The section as the file holds it, and as the block writes it after loading.
  TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string bytes = file.Get() >= 0 ? ReadAll(file.Get()) : std::string();
  const std::string head = std::string(kSystemHeader) + "\r\n";
  const std::string tail = std::string(kBlockTrailer) + "\r\n";
  if (bytes.size() < head.size() + tail.size())
    return Fail(path + " lässt sich nicht zurücklesen.");
  const std::string section = bytes.substr(head.size(), bytes.size() - head.size() - tail.size());
  std::FILE* again = std::tmpfile();
  if (again == nullptr) return Fail("Keine temporäre Datei für den Vergleich.");
  const int againFd = fileno(again);
  std::string rewritten;
  if (againFd <= kMaxHandle) {
    FExports.WriteToFile(static_cast<std::uint32_t>(againFd), FRecord.Data());
    ::lseek(againFd, 0, SEEK_SET);
    rewritten = ReadAll(againFd);
  }
  std::fclose(again);
  std::size_t lines = 0;
  for (std::size_t i = section.find("\r\n"); i != std::string::npos;
       i = section.find("\r\n", i + 2))
    ++lines;
  const std::string count = std::to_string(lines) + " Zeilen des Blocks";
  if (rewritten != section)
    return Fail("Systemdatei " + path + ": " + count +
                ", nach dem Laden schreibt der Block andere Zeilen.");
  return {true, "Systemdatei " + path + " geschrieben und zurückgelesen: " + count +
                    ", nach dem Laden unverändert."};
}

}  // namespace velmora::host
