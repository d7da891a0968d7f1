// One block driven by the host: creation, simulation runs, showing and hiding,
// the system file, removal. Knows nothing of Qt; the host window and the
// command line both work through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BlockModule.h"
#include "Scenario.h"

namespace velmora::host {

// The host's own lines around the block's section of the system file.
inline constexpr const char* kSystemHeader = "velmora-host system 1";
inline constexpr const char* kBlockTrailer = "end of block Velmora";

struct TSystemFileResult {
  bool Ok = false;
  std::string Message;  // what happened, for the user
};

class THostSession {
 public:
  using TSourceFactory = std::function<std::unique_ptr<TSampleSource>()>;

  // Calls InitUserDLL with the host's window id (0 without a window) at offset 5579.
  THostSession(const TBlockExports& exports, std::uint32_t hostWindow, TSourceFactory factory);
  // Calls DisposeUserDLL.
  ~THostSession();
  THostSession(const THostSession&) = delete;
  THostSession& operator=(const THostSession&) = delete;

  // One run: InitSimulationDLL2 for the first sample, SimulateDLL2 for each
  // further one, EndSimulationDLL2. Returns the number of steps driven; a source
  // without samples drives no run. `observe` sees every sample driven.
  std::uint64_t Run(const std::function<void(const TSample&)>& observe = {});
  std::int32_t Show();
  std::int32_t Hide();

  // Writes the host's header line, the block's section and the host's trailer
  // line, into a file beside `path` renamed into place when complete.
  TSystemFileResult Save(const std::string& path);
  // Reads the header, lets the block read its section and expects the trailer
  // right behind it.
  TSystemFileResult Load(const std::string& path);
  // Save, then Load the same file, then write the block's section again and
  // compare it with the file's.
  TSystemFileResult SaveAndVerify(const std::string& path);

  TBlockRecord& Record() { return FRecord; }

 private:
  const TBlockExports& FExports;
  TBlockRecord FRecord;
  TSourceFactory FFactory;
};

}  // namespace velmora::host
