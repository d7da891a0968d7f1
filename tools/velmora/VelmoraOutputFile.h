// The files the command line writes (--out, --curves, --plots), all by one
// policy. A character device or a pipe (/dev/null, /dev/stdout, a FIFO) is
// written directly. A regular file, a missing one or a symbolic link is
// replaced: the data goes to a temporary file beside it, is checked and
// flushed, and the temporary is renamed over the name, over the link itself and
// never the file it names. Anything else is refused.
//
// A temporary carries its target's name and the writer's process id, so the
// next write of the same target removes one left by a killed run, and SIGINT
// or SIGTERM remove the temporaries of a running one.
#pragma once

#include <string>
#include <string_view>

#include "components/OrbList.h"

namespace velmora {

class TOutputFile {
 public:
  TOutputFile() = default;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  // A file that was not committed is removed again (the temporary only).
  ~TOutputFile();

  bool Open(const std::string& path);
  bool Write(std::string_view bytes);
  bool Commit();
  // One line naming the file and the cause of the last failure.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(int error);

  std::string path_, temporary_, error_;
  int fd_ = -1;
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

// Lets SIGINT and SIGTERM remove the temporaries before the process ends.
void RemoveTemporariesOnSignals();

}  // namespace velmora
