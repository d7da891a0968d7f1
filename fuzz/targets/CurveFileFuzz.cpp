// The curve-file writers on fuzzed curves and project descriptions: the
// block's writer and the command line's write the same bytes for the same
// description; the file has the eight header lines and one line of two
// 23-character numbers per sample that both lists have, every line ending in
// CR LF and holding no other line end.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "components/OrbConfig.h"
#include "components/OrbFileIO.h"
#include "components/OrbProjInfo.h"
#include "tools/velmora/VelmoraOutputFile.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const auto path =
        std::filesystem::temp_directory_path() / ("velmora-fuzz-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Fill(fuzz::TBytes& bytes, orb::TSingleList& list) {
  for (int n = bytes.Byte() % 64; n > 0; --n)
    list.AddSingle(bytes.Byte() & 1 ? static_cast<float>(bytes.RawDouble())
                                    : static_cast<float>(bytes.Real()));
}

void CheckLayout(const std::string& text, int32_t samples) {
  size_t lines = 0, start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "a line without CR LF at %zu", start);
    const std::string line = text.substr(start, end - start);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "a stray line end in line %zu",
               lines + 1);
    if (lines < 8)
      FUZZ_CHECK(line.rfind("! ", 0) == 0, "header line %zu: %s", lines + 1, line.c_str());
    else
      FUZZ_CHECK(line.size() == 2 * orb::kSimNumberWidth + 1 && line[orb::kSimNumberWidth] == ' ',
                 "data line %zu: %s", lines + 1, line.c_str());
    ++lines;
    start = end + 2;
  }
  FUZZ_CHECK(lines == 8 + static_cast<size_t>(samples), "%zu lines for %d samples", lines, samples);
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  fuzz::TBytes bytes(data, size);
  orb::FamilySettings.DefaultUser = bytes.Text(40);
  orb::FamilySettings.DefaultDepartment = bytes.Text(40);
  orb::TSingleList time, values;
  Fill(bytes, time);
  Fill(bytes, values);
  const int32_t samples = std::min(time.Count(), values.Count());

  const std::string block = Folder() + "/block.sim", tool = Folder() + "/tool.sim";
  std::string error;
  FUZZ_CHECK(orb::WriteSimFile(block, time, values, orb::TProjectInfo(), error), "%s",
             error.c_str());
  FUZZ_CHECK(velmora::WriteCurveFile(tool, time, values, error), "%s", error.c_str());
  const std::string written = Slurp(tool);
  FUZZ_CHECK(written == Slurp(block), "the two writers differ");
  CheckLayout(written, samples);

  orb::TProjectInfo info;
  for (std::string& comment : info.Comments) comment = bytes.Text(30);
  info.ProjectName = bytes.Text(30);
  FUZZ_CHECK(orb::WriteSimFile(block, time, values, info, error), "%s", error.c_str());
  CheckLayout(Slurp(block), samples);
  orb::FamilySettings = orb::TFamilySettings();
  return 0;
}
