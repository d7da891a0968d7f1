// The block as a host sees it: the module loaded with dlopen for the records
// and the symbol table, and the exports linked in for looking at the block.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/VelmoraExports.h"
#include "host/VelmoraHost.h"
#include "window/VelmoraFm.h"

namespace velmora {
namespace {

class Module : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { handle_ = dlopen(VELMORA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL); }
  template <typename F>
  F* Symbol(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }
  static void* handle_;
};
void* Module::handle_ = nullptr;

TEST_F(Module, RecordExportsTouchOnlyTheirBytes) {
  ASSERT_NE(handle_, nullptr) << dlerror();
  std::vector<unsigned char> io(200, 0xA5);
  Symbol<void(void*)>("GetNumberOfInputsOutputs")(io.data());
  EXPECT_EQ(io[0], 3);
  EXPECT_EQ(io[1], 0);
  const char* names[] = {"Eingangssignal", "Ausgangssignal", "Enable-Eingang"};
  for (int i = 0; i < 3; ++i) {
    const unsigned char* slot = io.data() + 2 + 41 * i;
    EXPECT_STREQ(reinterpret_cast<const char*>(slot), names[i]);
    for (size_t b = std::strlen(names[i]) + 1; b < 41; ++b)
      EXPECT_EQ(slot[b], 0xA5) << i << " " << b;
  }
  for (size_t b = 125; b < io.size(); ++b) EXPECT_EQ(io[b], 0xA5);

  std::vector<unsigned char> parameters(16, 0xA5);
  Symbol<void(void*)>("GetParameterStruct")(parameters.data());
  for (size_t b = 0; b < parameters.size(); ++b) EXPECT_EQ(parameters[b], b < 3 ? 0 : 0xA5);

  std::vector<unsigned char> enable(24, 0xA5);
  Symbol<void(void*, int32_t)>("GetDialogEnableStruct")(enable.data(), 12345);
  for (size_t b = 0; b < 12; ++b) EXPECT_EQ(enable[b], 0xFF);
  EXPECT_EQ(enable[12], 1);
  for (size_t b = 13; b < enable.size(); ++b) EXPECT_EQ(enable[b], 0xA5);
}

TEST_F(Module, ConstantsAndNames) {
  ASSERT_NE(handle_, nullptr) << dlerror();
  auto name = Symbol<const char*()>("GetDLLName");
  auto inputs = Symbol<const char*()>("SetInputChar");
  EXPECT_STREQ(name(), "Velmora");
  EXPECT_EQ(name(), name());
  EXPECT_STREQ(inputs(), "IOE");
  EXPECT_EQ(inputs(), inputs());
  EXPECT_EQ(Symbol<int32_t(int32_t)>("CanSimulateDLL")(7), 1);
  EXPECT_EQ(Symbol<int32_t()>("NumberOfLinesInSystemFile")(), 0);
  EXPECT_NE(Symbol<void()>("IsUserDLL32"), nullptr);
}

// The exports linked into this test, driving blocks as the host does.
class Blocks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  struct TRecord {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kBlockRecordSize + 16, 0);
  };
  static void Step(TRecord& record, int k, long double dt, long double output) {
    unsigned char packed[30] = {};
    const long double values[3] = {1, output, 0};
    for (int i = 0; i < 3; ++i) std::memcpy(packed + 10 * i, &values[i], 10);
    if (k == 0)
      InitSimulationDLL2(dt, record.bytes.data(), packed, nullptr);
    else
      SimulateDLL2(0, dt, record.bytes.data(), packed, nullptr);
  }
  static TBlockState& StateOf(TRecord& record) {
    return FindBlockForm(record.bytes.data())->State();
  }
};

TEST_F(Blocks, TwoBlocksRecordIndependently) {
  TRecord a, b;
  InitUserDLL(a.bytes.data());
  InitUserDLL(b.bytes.data());
  ASSERT_NE(FindBlockForm(a.bytes.data()), FindBlockForm(b.bytes.data()));
  for (int k = 0; k < 5; ++k) Step(a, k, 0.5L, k);
  for (int k = 0; k < 3; ++k) Step(b, k, 1, -k);
  EndSimulationDLL2(a.bytes.data());
  EndSimulationDLL2(b.bytes.data());
  EXPECT_EQ(StateOf(a).FRecTime.Count(), 5);
  EXPECT_EQ(StateOf(b).FRecTime.Count(), 3);
  EXPECT_EQ(StateOf(a).FRecTime.GetValue(4), 2);
  EXPECT_EQ(StateOf(b).FRecOutput.GetValue(2), -2);

  HideWindowDLL(a.bytes.data());
  ShowWindowDLL(a.bytes.data());
  EXPECT_EQ(StateOf(a).FRecTime.Count(), 5);
  EXPECT_EQ(StateOf(a).tEndEdit.Text(), "2");

  const std::vector<unsigned char> before = a.bytes;
  DisposeUserDLL(a.bytes.data());
  EXPECT_EQ(a.bytes, before);  // the slot is not cleared
  DisposeUserDLL(b.bytes.data());
}

TEST_F(Blocks, RecordsWithoutALiveBlockAreIgnored) {
  TRecord never;
  std::memset(never.bytes.data() + kWindowSlotOffset, 0x7F, 4);
  Step(never, 0, 1, 1);
  EndSimulationDLL2(never.bytes.data());
  EXPECT_EQ(ShowWindowDLL(never.bytes.data()), 0);

  TRecord disposed;
  InitUserDLL(disposed.bytes.data());
  DisposeUserDLL(disposed.bytes.data());
  Step(disposed, 0, 1, 1);
  WriteToFile(1, disposed.bytes.data());
  DisposeUserDLL(disposed.bytes.data());
  EXPECT_EQ(FindBlockForm(disposed.bytes.data()), nullptr);
}

TEST_F(Blocks, NullPointersAreIgnored) {
  InitUserDLL(nullptr);
  DisposeUserDLL(nullptr);
  GetNumberOfInputsOutputs(nullptr);
  GetParameterStruct(nullptr);
  GetDialogEnableStruct(nullptr, 0);
  TRecord record;
  InitUserDLL(record.bytes.data());
  InitSimulationDLL2(1, record.bytes.data(), nullptr, nullptr);
  SimulateDLL2(0, 1, record.bytes.data(), nullptr, nullptr);
  EndSimulationDLL2(nullptr);
  WriteToFile(1, nullptr);
  ReadFromFile(0, nullptr);
  EXPECT_EQ(ShowWindowDLL(nullptr), 0);
  EXPECT_EQ(StateOf(record).FRecTime.Count(), 0);
  DisposeUserDLL(record.bytes.data());
}

// A copy of a live record, or a record initialised twice, reaches no other block.
TEST_F(Blocks, HandlesBelongToTheirRecord) {
  TRecord original;
  InitUserDLL(original.bytes.data());
  TForm1* block = FindBlockForm(original.bytes.data());
  TRecord copy = original;
  EXPECT_EQ(FindBlockForm(copy.bytes.data()), nullptr);
  Step(copy, 0, 1, 5);
  EndSimulationDLL2(copy.bytes.data());
  DisposeUserDLL(copy.bytes.data());
  EXPECT_EQ(FindBlockForm(original.bytes.data()), block);
  EXPECT_EQ(block->State().FRecTime.Count(), 0);

  InitUserDLL(original.bytes.data());  // refused: the record keeps its block
  EXPECT_EQ(FindBlockForm(original.bytes.data()), block);
  uint32_t first;
  std::memcpy(&first, original.bytes.data() + kWindowSlotOffset, 4);
  DisposeUserDLL(original.bytes.data());
  InitUserDLL(original.bytes.data());
  uint32_t second;
  std::memcpy(&second, original.bytes.data() + kWindowSlotOffset, 4);
  EXPECT_NE(first, second);  // handles are not reissued in sequence
  EXPECT_NE(second, first + 1);
  DisposeUserDLL(original.bytes.data());
}

// Writing the system file into a pipe nobody reads leaves the host running.
TEST_F(Blocks, BrokenPipeDoesNotSignalTheHost) {
  TRecord record;
  InitUserDLL(record.bytes.data());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  struct sigaction old {};
  ::sigaction(SIGPIPE, nullptr, &old);
  ASSERT_EQ(old.sa_handler, SIG_DFL);  // a SIGPIPE would end this test
  WriteToFile(static_cast<uint32_t>(ends[1]), record.bytes.data());
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  ::close(ends[1]);
  DisposeUserDLL(record.bytes.data());
}

TEST_F(Blocks, SystemFileRoundTripThroughTheExports) {
  TRecord record;
  InitUserDLL(record.bytes.data());
  TForm1& form = *FindBlockForm(record.bytes.data());
  form.SetActivePageIndex(1);
  form.State().FEnableInput = true;
  form.State().ToolButton5Down = false;
  std::FILE* file = std::tmpfile();
  WriteToFile(static_cast<uint32_t>(fileno(file)), record.bytes.data());
  const long end = std::ftell(file);
  form.SetActivePageIndex(3);
  form.State().FEnableInput = false;
  form.State().ToolButton5Down = true;
  std::rewind(file);
  ReadFromFile(static_cast<uint32_t>(fileno(file)), record.bytes.data());
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_CUR), end);
  EXPECT_EQ(form.ActivePageIndex(), 1);
  EXPECT_TRUE(form.State().FEnableInput);
  EXPECT_FALSE(form.State().ToolButton5Down);
  std::fclose(file);
  DisposeUserDLL(record.bytes.data());
}

// The threads of this process other than the main one, by name.
std::vector<std::string> OtherThreads() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

// The block starts no threads: not while it records, and not when its window
// paints, plots, cursors and the style's frames included.
TEST_F(Blocks, WindowPaintsWithoutThreadsOfItsOwn) {
  ASSERT_EQ(OtherThreads(), std::vector<std::string>());
  TRecord record;
  InitUserDLL(record.bytes.data());
  for (int k = 0; k < 2000; ++k) Step(record, k, 0.01L, 1 - std::exp(-k * 0.01L));
  EndSimulationDLL2(record.bytes.data());
  EXPECT_EQ(OtherThreads(), std::vector<std::string>());
  ShowWindowDLL(record.bytes.data());
  TForm1& form = *FindBlockForm(record.bytes.data());
  for (int page = 0; page < 6; ++page) {
    form.SetActivePageIndex(page);
    form.repaint();
    QApplication::processEvents();
  }
  EXPECT_EQ(OtherThreads(), std::vector<std::string>());
  DisposeUserDLL(record.bytes.data());
}

// A block is made and disposed on the application's thread only: an init on a
// worker that then ends makes no block, and the dispose on the main thread
// returns; a dispose from a worker leaves the block to the main thread.
TEST_F(Blocks, InitOnAWorkerThreadIsRefused) {
  TRecord record;
  std::thread([&] { InitUserDLL(record.bytes.data()); }).join();
  EXPECT_EQ(FindBlockForm(record.bytes.data()), nullptr);
  DisposeUserDLL(record.bytes.data());

  InitUserDLL(record.bytes.data());
  ASSERT_NE(FindBlockForm(record.bytes.data()), nullptr);
  std::thread([&] { DisposeUserDLL(record.bytes.data()); }).join();
  EXPECT_NE(FindBlockForm(record.bytes.data()), nullptr);
  DisposeUserDLL(record.bytes.data());
  EXPECT_EQ(FindBlockForm(record.bytes.data()), nullptr);
}

}  // namespace
}  // namespace velmora
