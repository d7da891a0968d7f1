// The host drives a stand-in block: calling order, record offsets, the packed
// inputs and the system file's layout.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeBlock.h"
#include "tools/velmora-host/HostSession.h"

using namespace velmora::host;

namespace {
constexpr std::uint32_t kHostWindow = 0x1234ABCD;
constexpr std::uint32_t kFakeHandle = 0x5EC0FFEE;

TScenario SmallScenario() {
  TScenario s;
  s.Plant = ParsePlant("K=2,T=0.5,Tt=0.25");
  s.Steps = {{1, 0.5L}};
  s.InOffset = 1;
  s.OutOffset = 3;
  s.NoiseSigma = 0.01L;
  s.EnablePattern = "10";
  s.StepWidth = 0.25L;
  s.Duration = 1;
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class HostDrive : public testing::Test {
 protected:
  void SetUp() override {
    FHandle = dlopen(FAKE_BLOCK_PATH, RTLD_NOW);
    ASSERT_NE(FHandle, nullptr) << dlerror();
    Reset = reinterpret_cast<void (*)()>(dlsym(FHandle, "FakeReset"));
    Count = reinterpret_cast<std::size_t (*)()>(dlsym(FHandle, "FakeCallCount"));
    Calls = reinterpret_cast<const TFakeCall* (*)()>(dlsym(FHandle, "FakeCalls"));
    LinesRead = reinterpret_cast<const char* (*)()>(dlsym(FHandle, "FakeLinesRead"));
    Reset();
  }
  void TearDown() override { dlclose(FHandle); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < Count(); ++i) names.push_back(Calls()[i].Name);
    return names;
  }
  THostSession::TSourceFactory Factory(const TScenario& s) {
    return [s] { return std::make_unique<TScenarioSource>(s); };
  }

  TBlockModule Module{FAKE_BLOCK_PATH};
  void* FHandle = nullptr;
  void (*Reset)() = nullptr;
  std::size_t (*Count)() = nullptr;
  const TFakeCall* (*Calls)() = nullptr;
  const char* (*LinesRead)() = nullptr;
};

TEST_F(HostDrive, CallingOrderRecordAndInputs) {
  const std::string path = testing::TempDir() + "order.sys";
  {
    THostSession session(Module.Exports(), kHostWindow, Factory(SmallScenario()));
    EXPECT_EQ(session.Run(), 5u);
    EXPECT_TRUE(session.Save(path).Ok);
    EXPECT_TRUE(session.Load(path).Ok);
    session.Hide();
    session.Show();
  }
  const std::vector<std::string> expected = {
      "InitUserDLL",  "InitSimulationDLL2", "SimulateDLL2",      "SimulateDLL2",
      "SimulateDLL2", "SimulateDLL2",       "EndSimulationDLL2", "WriteToFile",
      "ReadFromFile", "HideWindowDLL",      "ShowWindowDLL",     "DisposeUserDLL"};
  ASSERT_EQ(Names(), expected);
  const TFakeCall* calls = Calls();
  EXPECT_EQ(calls[0].HostWindow, kHostWindow);
  EXPECT_EQ(calls[0].Slot, 0u) << "the record starts zeroed";
  for (std::size_t i = 1; i < Count(); ++i) {
    EXPECT_EQ(calls[i].Slot, kFakeHandle) << calls[i].Name;
    EXPECT_EQ(calls[i].HostWindow, kHostWindow) << calls[i].Name;
  }
  // The block receives exactly the values of the host's own simulation.
  TScenarioSource source(SmallScenario());
  TSample s;
  for (std::size_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(source.Next(s));
    EXPECT_EQ(calls[i].StepWidth, 0.25L);
    EXPECT_EQ(calls[i].Inputs[0], s.Input);
    EXPECT_EQ(calls[i].Inputs[1], s.Output);
    EXPECT_EQ(calls[i].Inputs[2], s.Enable);
    if (i > 1) {
      EXPECT_EQ(calls[i].First, s.Time);
    }
  }
  EXPECT_EQ(calls[4].Inputs[0], 2);
  EXPECT_EQ(calls[3].Inputs[2], kEnableHigh);
}

TEST_F(HostDrive, PackedInputsAreTenByteExtended) {
  const TPackedInputs packed = PackInputs(1 / 3.0L, -0.0L, 2.5000001L);
  EXPECT_EQ(UnpackExtended(packed.data()), 1 / 3.0L);
  EXPECT_TRUE(std::signbit(UnpackExtended(packed.data() + 10)));
  EXPECT_EQ(UnpackExtended(packed.data() + 20), 2.5000001L);
  // 1.0 in x87 form: significand 0x8000000000000000, exponent 0x3FFF.
  const TPackedInputs one = PackInputs(1, 0, 0);
  const std::uint8_t expected[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_TRUE(std::equal(expected, expected + 10, one.begin()));
}

TEST_F(HostDrive, SystemFileHoldsTheSectionBetweenTheHostsLines) {
  const std::string path = testing::TempDir() + "section.sys";
  THostSession session(Module.Exports(), 0, Factory(SmallScenario()));
  const TSystemFileResult saved = session.SaveAndVerify(path);
  EXPECT_TRUE(saved.Ok) << saved.Message;
  EXPECT_NE(saved.Message.find("12 Zeilen"), std::string::npos) << saved.Message;
  EXPECT_EQ(ReadFile(path),
            "velmora-host system 1\r\n20\r\n-78\r\n-67\r\n-56\r\n-45\r\n-34\r\n-23\r\n-12\r\n-1\r\n"
            "10\r\n21\r\n32\r\nend of block Velmora\r\n");
  EXPECT_STREQ(LinesRead(), "20|-78|-67|-56|-45|-34|-23|-12|-1|10|21|32");
}

TEST_F(HostDrive, LoadRefusesForeignAndMisplacedSections) {
  THostSession session(Module.Exports(), 0, Factory(SmallScenario()));
  const std::string path = testing::TempDir() + "broken.sys";
  std::ofstream(path, std::ios::binary) << "something else\r\n1\r\n";
  Reset();
  EXPECT_FALSE(session.Load(path).Ok);
  EXPECT_EQ(Count(), 0u) << "the block is not asked to read a file that is not ours";

  // Eleven lines in the section: the block takes the trailer as its twelfth.
  std::string eleven = "velmora-host system 1\r\n";
  for (int i = 0; i < 11; ++i) eleven += "0\r\n";
  std::ofstream(path, std::ios::binary) << eleven << "end of block Velmora\r\n";
  const TSystemFileResult result = session.Load(path);
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Message.find("endet nicht"), std::string::npos) << result.Message;
  EXPECT_FALSE(session.Load(testing::TempDir() + "no/such.sys").Ok);
}

TEST_F(HostDrive, FailedSaveLeavesTheOldFile) {
  THostSession session(Module.Exports(), 0, Factory(SmallScenario()));
  EXPECT_FALSE(session.Save(testing::TempDir() + "no/such/dir/x.sys").Ok);
  const std::string path = testing::TempDir() + "kept.sys";
  std::ofstream(path) << "old";
  ASSERT_TRUE(session.Save(path).Ok);
  EXPECT_EQ(ReadFile(path).substr(0, 21), "velmora-host system 1");
}

// The system file is a regular file: a FIFO or a device in its place is
// refused, not replaced and not waited on; a link is replaced, never followed.
TEST_F(HostDrive, SystemFileTakesOnlyRegularFiles) {
  THostSession session(Module.Exports(), 0, Factory(SmallScenario()));
  const std::string dir = testing::TempDir() + "regular-" + std::to_string(::getpid()) + "/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);
  const bool device = ::mknod((dir + "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const char* name : {"fifo", "null"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "null" && !device) continue;
    const auto type = std::filesystem::status(dir + name).type();
    EXPECT_FALSE(session.Save(dir + name).Ok);
    EXPECT_FALSE(session.Load(dir + name).Ok);  // returns at once, with no writer
    EXPECT_EQ(std::filesystem::status(dir + name).type(), type);
  }
  std::ofstream(dir + "victim") << "precious";
  std::filesystem::create_symlink(dir + "victim", dir + "link.sys");
  EXPECT_TRUE(session.Save(dir + "link.sys").Ok);
  EXPECT_EQ(ReadFile(dir + "victim"), "precious");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir + "link.sys")));
  std::filesystem::remove_all(dir);
}

TEST_F(HostDrive, ReplayRunsRowByRow) {
  std::vector<TSample> rows = {{0, 1, 2, 0}, {0.1L, 1, 2.5L, 5}, {0.2L, 2, 3, 5}};
  THostSession session(Module.Exports(), 0,
                       [rows] { return std::make_unique<TReplaySource>(rows, std::nullopt); });
  std::vector<TSample> seen;
  EXPECT_EQ(session.Run([&](const TSample& s) { seen.push_back(s); }), 3u);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(Calls()[1].StepWidth, 0.1L);
  EXPECT_EQ(Calls()[3].Inputs[1], 3);
  EXPECT_EQ(Calls()[3].First, 0.2L);
}

TEST_F(HostDrive, DescribesTheBlock) {
  const TBlockDescription d = DescribeBlock(Module.Exports());
  EXPECT_EQ(d.Name, "Fake");
  EXPECT_EQ(d.Inputs, 3);
  EXPECT_EQ(d.Outputs, 0);
  EXPECT_EQ(d.InputNames,
            (std::vector<std::string>{"Eingangssignal", "Ausgangssignal", "Enable-Eingang"}));
  EXPECT_EQ(d.InputChars, "IOE");
  EXPECT_TRUE(d.CanSimulate);
}

TEST(HostModule, MissingExportIsNamed) {
  try {
    TBlockModule module(FAKE_PARTIAL_BLOCK_PATH);
    ADD_FAILURE() << "loaded a library without IsUserDLL32";
  } catch (const EBlockModuleError& e) {
    EXPECT_NE(std::string(e.what()).find("IsUserDLL32"), std::string::npos) << e.what();
  }
  EXPECT_THROW(TBlockModule("/nonexistent/Velmora.so"), EBlockModuleError);
}
}  // namespace
