// Runs one fuzz target's entry over every file of its corpus and regression
// folders. A broken property aborts with its message, which fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

std::vector<std::filesystem::path> Inputs() {
  std::vector<std::filesystem::path> files;
  std::stringstream dirs(VELMORA_REPLAY_DIRS);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The suite is named after the target, <Name>FuzzReplay, so a failure names it.
#define VELMORA_REPLAY_SUITE(target) VELMORA_REPLAY_SUITE_OF(target)
#define VELMORA_REPLAY_SUITE_OF(target) target##FuzzReplay

TEST(VELMORA_REPLAY_SUITE(VELMORA_FUZZ_TARGET), EveryStoredInputRunsClean) {
  const auto files = Inputs();
  EXPECT_FALSE(files.empty()) << "no inputs in " << VELMORA_REPLAY_DIRS;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(FuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace
