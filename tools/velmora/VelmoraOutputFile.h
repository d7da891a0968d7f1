// The files the command line writes (--out, --curves, --plots), all by one
// policy. A character device or a pipe (/dev/null, a FIFO) is written directly,
// opened without waiting for a reader; a descriptor of this process
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, named as such) is written through a
// copy of it. A regular file, a missing one or a symbolic link is replaced: the
// data goes to a temporary file beside it, is checked and flushed, and the
// temporary is renamed over the name, over the link itself and never the file
// it names. Anything else is refused.
//
// A temporary carries its target's name and the writer's process id, so the
// next write of the same target removes one left by a killed run, and the
// signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGXFSZ) remove the
// temporaries of a running one.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "components/OrbList.h"

namespace velmora {

// What a name may be written as.
enum class TOutputTarget {
  kAny,          // a file, a device, a pipe or a descriptor, as above
  kRegularFile,  // only a regular file (or a missing one, or a link), always replaced
};

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  // A file that was not committed is removed again (the temporary only).
  ~TOutputFile();

  bool Open(const std::string& path, TOutputTarget target = TOutputTarget::kAny);
  bool Write(std::string_view bytes);
  // Flushes and closes the file; a temporary stays under its own name.
  bool Finish();
  // Finishes the file and renames a temporary over the name.
  bool Commit();
  // The open descriptor, for a writer that writes to it itself; -1 once finished.
  int Descriptor() const { return fd_; }
  // One line naming the file and the cause of the last failure.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(int error);
  bool Refuse(const char* cause);
  bool OpenDirectly(const std::string& path, bool pipe);
  // mode: the permissions of the file replaced, or -1 for a new one.
  bool OpenTemporary(const std::string& path, int mode);

  std::string path_, temporary_, error_;
  int fd_ = -1;
  bool finished_ = false;
};

// A set of files that appear together or not at all: each is written to its
// temporary, and only when every one is complete are they renamed into place.
class TOutputSet {
 public:
  // Writes the bytes, or a curve file (see WriteCurveFile), for the name.
  bool Add(const std::string& path, std::string_view bytes);
  bool AddCurve(const std::string& path, const orb::TSingleList& time,
                const orb::TSingleList& values);
  // Renames every file into place; false after any failure.
  bool Commit();
  // The first failure, one line; empty while there is none.
  const std::string& Error() const { return error_; }

 private:
  TOutputFile* Open();
  bool Keep(TOutputFile& file, bool written);

  std::vector<std::unique_ptr<TOutputFile>> files_;
  std::string error_;
};

// An output that could not be written; its text is the one line to print.
class EOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a whole file by the policy above; false with error set.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes a curve file (header of the family's project description, one
// "time value" line per sample) by the policy above.
bool WriteCurveFile(const std::string& path, const orb::TSingleList& time,
                    const orb::TSingleList& values, std::string& error);

// dir/name; an empty dir is the working folder.
inline std::string PathInFolder(const std::string& dir, const std::string& name) {
  return (dir.empty() ? std::string(".") : dir) + "/" + name;
}

// A file name as a one-line message shows it: unchanged while it holds no
// control character, else in double quotes with C escapes (\n, \t, \x1B, ...).
std::string QuotedName(const std::string& path);

// Lets the signals that end a run remove the temporaries before the process ends.
void RemoveTemporariesOnSignals();

// Keeps descriptors 0 to 2 taken: a closed one is opened read-only on
// /dev/null, so that no file opened later lands on it and a write to a closed
// standard output fails as it would have.
void KeepStandardDescriptors();

}  // namespace velmora
