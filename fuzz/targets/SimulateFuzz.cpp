// `velmora simulate` with fuzzed options, and SimulateModel called directly
// with fuzzed models: the command ends with 0 or 2 and nothing else, writes a
// file exactly when it succeeds with --out, and the model's two lists always
// have one length, at most the grid's, and the same bits as a step-by-step run.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "../../tests/simulation/SimulReference.h"
#include "FuzzSupport.h"
#include "components/OrbMessages.h"
#include "simulation/OrbSimul.h"
#include "tools/velmora/VelmoraSimulate.h"

namespace {

// A coefficient list as a user types it, or any short text.
std::string List(fuzz::TBytes& bytes) {
  if (bytes.Byte() % 4 == 0) return bytes.Text(24);
  std::string list;
  for (int n = 1 + bytes.Byte() % 6; n > 0; --n) {
    char number[48];
    std::snprintf(number, sizeof number, "%.6Lg", bytes.Real());
    list += (list.empty() ? "" : ",") + std::string(number);
  }
  return list;
}

std::string Number(fuzz::TBytes& bytes) {
  if (bytes.Byte() % 4 == 0) return bytes.Text(12);
  char number[48];
  std::snprintf(number, sizeof number, "%.6Lg", bytes.Real());
  return number;
}

struct TQuiet : orb::IMessageSink {
  void ShowMessageBox(const std::string&, const std::string&, unsigned) override {}
};

void RunCommand(fuzz::TBytes& bytes) {
  velmora::TSimulateOptions options;
  options.Num = List(bytes);
  options.Den = List(bytes);
  options.DeadTime = Number(bytes);
  const uint8_t choice = bytes.Byte();
  options.Points = choice < 8    ? static_cast<int>(choice) - 4
                   : choice == 8 ? velmora::kMaxPoints + 1
                                 : 2 + bytes.Word() % 3000;
  options.Duration = Number(bytes);
  const std::string out = std::filesystem::temp_directory_path() /
                          ("velmora-fuzz-simulate-" + std::to_string(::getpid()) + ".sim");
  std::filesystem::remove(out);
  if (bytes.Byte() & 1) options.Out = out;

  std::ostringstream printed;
  std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
  std::streambuf* oldError = std::cerr.rdbuf(printed.rdbuf());
  const int status = velmora::RunSimulate(options);
  std::cout.rdbuf(old);
  std::cerr.rdbuf(oldError);
  FUZZ_CHECK(status == 0 || status == 2, "exit status %d", status);
  if (options.Out) FUZZ_CHECK(std::filesystem::exists(out) == (status == 0), "file and status");
  std::filesystem::remove(out);
}

bool SameBits(const orb::TSingleList& list, const std::vector<float>& reference) {
  return static_cast<size_t>(list.Count()) == reference.size() &&
         std::memcmp(list.Data(), reference.data(), reference.size() * sizeof(float)) == 0;
}

// The fast grid loops give what the single routines give, bit for bit.
void ExpectReference(const orb::TTransferModel& model, int32_t n, long double duration,
                     const orb::TSingleList& time, const orb::TSingleList& output, bool overflow) {
  const orb::test::TReferenceRun reference = orb::test::ReferenceRun(model, n, duration);
  FUZZ_CHECK(overflow == reference.Overflow, "overflow %d, reference %d", overflow,
             reference.Overflow);
  FUZZ_CHECK(SameBits(output, reference.Output), "outputs differ from the reference");
  FUZZ_CHECK(SameBits(time, reference.Time), "times differ from the reference");
}

void RunModel(fuzz::TBytes& bytes) {
  orb::TTransferModel model;
  model.DenDegree = bytes.Byte() % 23 - 1;
  model.NumDegree = bytes.Byte() % 23 - 1;
  for (auto& value : model.Num.Items) value = bytes.Real();
  for (auto& value : model.Den.Items) value = bytes.Real();
  model.DeadTime = bytes.Real();
  const int32_t n = bytes.Byte() % 4 == 0 ? static_cast<int8_t>(bytes.Byte()) : bytes.Word() % 4000;
  orb::TSingleList time, output;
  bool overflow = false;
  TQuiet quiet;
  orb::TScopedMessageSink sink(&quiet);
  const long double duration = bytes.Real();
  const orb::TSimulResult result = orb::SimulateModel(model, n, time, duration, output, overflow);
  FUZZ_CHECK(time.Count() == output.Count(), "%d times, %d outputs", time.Count(), output.Count());
  FUZZ_CHECK(time.Count() <= std::max(n, 0), "%d samples on a grid of %d", time.Count(), n);
  if (result == orb::TSimulResult::kCompleted) FUZZ_CHECK(time.Count() == n, "incomplete");
  if (result == orb::TSimulResult::kCompleted || result == orb::TSimulResult::kOverflow)
    ExpectReference(model, n, duration, time, output, overflow);
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  fuzz::TBytes bytes(data, size);
  if (bytes.Byte() & 1)
    RunCommand(bytes);
  else
    RunModel(bytes);
  return 0;
}
