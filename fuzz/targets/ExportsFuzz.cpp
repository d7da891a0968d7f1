// The exports driven by a byte string of calls on a few records, copies of
// them and NULL, as a careless host would make them: nothing crashes, a block
// answers only to its own record, and every live block's recording keeps one
// length in its three lists.
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>

#include <array>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "components/OrbConfig.h"
#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"
#include "window/VelmoraFm.h"

namespace {

using TRecord = std::vector<unsigned char>;

// A new block is a whole window, by far the dearest call; the other exports
// need none of their own, so an input makes at most this many and spends the
// rest of its calls on the blocks it has.
constexpr int kWindowsPerInput = 2;
int windowsLeft = 0;

// The application, and one block made and disposed before the first input:
// Qt fills its caches (fonts, style, images) with the first window, and an
// input that did so would look like a leak to libFuzzer, whose leak scan of
// the whole heap then costs more than the input.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (QApplication::instance()) return;
  new QApplication(argc, argv);
  TRecord warm(velmora::kBlockRecordSize, 0);
  InitUserDLL(warm.data());
  DisposeUserDLL(warm.data());
}

void Inputs(fuzz::TBytes& bytes, unsigned char packed[30]) {
  for (int i = 0; i < 3; ++i) {
    const long double value = bytes.Real();
    std::memcpy(packed + 10 * i, &value, 10);
  }
}

// A descriptor holding fuzzed system-file bytes, or one that writes nowhere.
int FileFor(fuzz::TBytes& bytes, bool reading) {
  const int fd = ::memfd_create("sysfile", 0);
  if (reading) {
    const std::string text = bytes.Text(200);
    if (::write(fd, text.data(), text.size()) < 0) return fd;
    ::lseek(fd, 0, SEEK_SET);
  }
  return fd;
}

void Call(fuzz::TBytes& bytes, void* record) {
  unsigned char packed[30];
  switch (bytes.Byte() % 11) {
    case 0:
      if (record && !velmora::FindBlockForm(record) && windowsLeft-- <= 0) break;
      InitUserDLL(record);
      break;
    case 1:
      DisposeUserDLL(record);
      break;
    case 2:
      ShowWindowDLL(record);
      break;
    case 3:
      HideWindowDLL(record);
      break;
    case 4:
      Inputs(bytes, packed);
      InitSimulationDLL2(bytes.Real(), record, bytes.Byte() & 1 ? packed : nullptr, nullptr);
      break;
    case 5:
      for (int n = bytes.Byte() % 16; n > 0; --n) {
        Inputs(bytes, packed);
        SimulateDLL2(0, bytes.Real(), record, bytes.Byte() % 8 ? packed : nullptr, nullptr);
      }
      break;
    case 6:
      EndSimulationDLL2(record);
      break;
    case 7:
    case 8: {
      const bool reading = bytes.Byte() & 1;
      const int fd = FileFor(bytes, reading);
      if (reading)
        ReadFromFile(static_cast<uint32_t>(fd), record);
      else
        WriteToFile(static_cast<uint32_t>(fd), record);
      ::close(fd);
      break;
    }
    case 9: {
      std::array<unsigned char, 256> scratch{};
      GetNumberOfInputsOutputs(bytes.Byte() & 1 ? scratch.data() : nullptr);
      GetParameterStruct(bytes.Byte() & 1 ? scratch.data() : nullptr);
      GetDialogEnableStruct(bytes.Byte() & 1 ? scratch.data() : nullptr, 0);
      break;
    }
    default: {  // a made-up handle in the slot of a record without a block
      if (!record || velmora::FindBlockForm(record)) break;
      const uint32_t handle = bytes.Word() | static_cast<uint32_t>(bytes.Word()) << 16;
      std::memcpy(static_cast<unsigned char*>(record) + velmora::kWindowSlotOffset, &handle, 4);
    }
  }
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  // Every run starts from the default settings. Naming them here also pulls
  // their object file into the link ahead of the exports (see
  // FuzzTargets.cmake), so that a compiler which initialises them at run time
  // has done so before the exports load them at start.
  orb::FamilySettings = orb::TFamilySettings();
  EnsureApplication();
  fuzz::TBytes bytes(data, size);
  windowsLeft = kWindowsPerInput;
  std::array<TRecord, 3> records;
  for (TRecord& record : records) record.assign(velmora::kBlockRecordSize, 0);
  for (int step = 0; step < 64 && bytes.Left() > 0; ++step) {
    const uint8_t target = bytes.Byte();
    if (target % 8 == 7) {  // a copy of a record, then a call on the copy
      TRecord copy = records[target / 8 % 3];
      Call(bytes, copy.data());
      DisposeUserDLL(copy.data());  // a block made on the copy goes with it
      continue;
    }
    Call(bytes, target % 8 == 6 ? nullptr : records[target % 3].data());
    for (size_t r = 0; r < records.size(); ++r) {
      velmora::TForm1* form = velmora::FindBlockForm(records[r].data());
      if (!form) continue;
      const velmora::TBlockState& state = form->State();
      FUZZ_CHECK(state.FRecTime.Count() == state.FRecInput.Count() &&
                     state.FRecTime.Count() == state.FRecOutput.Count(),
                 "record %zu: lists of unequal length", r);
      for (size_t other = 0; other < records.size(); ++other)
        FUZZ_CHECK(other == r || velmora::FindBlockForm(records[other].data()) != form,
                   "records %zu and %zu share a block", r, other);
    }
  }
  for (TRecord& record : records) DisposeUserDLL(record.data());
  return 0;
}
