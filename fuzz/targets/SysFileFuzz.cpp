// The block's twelve lines read from a file that holds any bytes: from a memory
// file and from a pipe that ends where the bytes end. Both readers agree, and
// neither takes more than the bytes there are or more than twelve lines' worth.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "FuzzSupport.h"
#include "host/VelmoraSysFile.h"

namespace {

constexpr size_t kLineBytes = 1000 + 2;  // at most 1000 characters and CR LF

// Where twelve well-formed lines of at most 999 characters end, or 0.
size_t WellFormedEnd(std::string_view text) {
  size_t end = 0;
  for (int line = 0; line < 12; ++line) {
    const size_t crlf = text.find("\r\n", end);
    if (crlf == std::string_view::npos || crlf - end > 999) return 0;
    end = crlf + 2;
  }
  return end;
}

bool Same(const velmora::TSystemLines& a, const velmora::TSystemLines& b) {
  return a.Version == b.Version && a.Left == b.Left && a.Top == b.Top && a.Width == b.Width &&
         a.Height == b.Height && a.WindowState == b.WindowState && a.PageIndex == b.PageIndex &&
         a.EnableInput == b.EnableInput && a.CommonAxis == b.CommonAxis &&
         a.ShowInput == b.ShowInput && a.ShowOutput == b.ShowOutput && a.Cursors == b.Cursors;
}

velmora::TSystemLines ReadFromMemoryFile(const uint8_t* data, size_t size, off_t& consumed) {
  const int fd = memfd_create("sysfile", 0);
  FUZZ_CHECK(fd >= 0, "memfd_create failed");
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size), "short write");
  ::lseek(fd, 0, SEEK_SET);
  velmora::TSystemLines lines;
  velmora::ReadSystemLines(fd, lines);
  consumed = ::lseek(fd, 0, SEEK_CUR);
  ::close(fd);
  return lines;
}

// A pipe holds the whole input (libFuzzer inputs stay far below its 64 KiB).
velmora::TSystemLines ReadFromPipe(const uint8_t* data, size_t size, size_t& left) {
  int fds[2];
  FUZZ_CHECK(::pipe(fds) == 0, "pipe failed");
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  FUZZ_CHECK(::write(fds[1], data, size) == static_cast<ssize_t>(size), "short pipe write");
  ::close(fds[1]);
  velmora::TSystemLines lines;
  velmora::ReadSystemLines(fds[0], lines);
  char rest[4096];
  left = 0;
  for (ssize_t n; (n = ::read(fds[0], rest, sizeof rest)) > 0;) left += n;
  ::close(fds[0]);
  return lines;
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  off_t consumed = 0;
  const velmora::TSystemLines fromFile = ReadFromMemoryFile(data, size, consumed);
  FUZZ_CHECK(consumed >= 0 && static_cast<size_t>(consumed) <= size,
             "read past the end: %lld of %zu", static_cast<long long>(consumed), size);
  FUZZ_CHECK(static_cast<size_t>(consumed) <= 12 * kLineBytes, "more than twelve lines: %lld",
             static_cast<long long>(consumed));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const size_t end = WellFormedEnd(text))
    FUZZ_CHECK(static_cast<size_t>(consumed) == end, "twelve lines end at %zu, read to %lld", end,
               static_cast<long long>(consumed));
  FUZZ_CHECK(fromFile.PageIndex >= 0 && fromFile.PageIndex <= 5, "page %d", fromFile.PageIndex);
  FUZZ_CHECK(fromFile.WindowState >= 0 && fromFile.WindowState <= 2, "state %d",
             fromFile.WindowState);

  size_t left = 0;
  const velmora::TSystemLines fromPipe = ReadFromPipe(data, size, left);
  FUZZ_CHECK(size - left == static_cast<size_t>(consumed), "pipe took %zu, file %lld", size - left,
             static_cast<long long>(consumed));
  FUZZ_CHECK(Same(fromFile, fromPipe), "pipe and file read different values");
  return 0;
}
