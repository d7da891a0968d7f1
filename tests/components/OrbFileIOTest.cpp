#include "components/OrbFileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "components/AsUser.h"
#include "components/OrbConfig.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

TEST(FormatSimNumber, Table) {
  struct Row {
    const char* name;
    long double value;
    const char* text;
  };
  const long double inf = std::numeric_limits<long double>::infinity();
  const Row rows[] = {
      {"quarter", 0.25f, " 2.50000000000000E-0001"},
      {"negative integer", -3.0f, "-3.00000000000000E+0000"},
      {"single 0.1", 0.1f, " 1.00000001490116E-0001"},
      {"zero", 0.0f, " 0.00000000000000E+0000"},
      {"negative zero", -0.0f, " 0.00000000000000E+0000"},
      {"largest single", std::numeric_limits<float>::max(), " 3.40282346638529E+0038"},
      {"smallest subnormal single", std::numeric_limits<float>::denorm_min(),
       " 1.40129846432482E-0045"},
      {"largest extended", std::numeric_limits<long double>::max(), " 1.18973149535723E+4932"},
      // 2^-22 = 2.384185791015625E-7 exactly: a tie, rounded away from zero.
      {"tie", 0x1p-22f, " 2.38418579101563E-0007"},
      {"negative tie", -0x1p-22f, "-2.38418579101563E-0007"},
      // 1.0000000000000049999067...: rounding via 18 digits would give ...01.
      {"no double rounding", std::nextafter(1.000000000000005L, 0.0L), " 1.00000000000000E+0000"},
      {"carry into the exponent", 9.999999999999995000527L, " 1.00000000000000E+0001"},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), "                    Nan"},
      {"plus infinity", inf, "                   +Inf"},
      {"minus infinity", -inf, "                   -Inf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = FormatSimNumber(row.value);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(text.size(), 23u);
  }
}

// The curve-file form by the C library: its exact expansion tells a tie at the
// 16th significant digit, which rounds away from zero, that is upward for the
// magnitude; everything else rounds to nearest. An oracle independent of the
// formatter.
std::string SimNumberOracle(long double value) {
  const long double magnitude = std::fabs(value);
  char exact[320];
  std::snprintf(exact, sizeof exact, "%.250Le", magnitude);  // exact for the values used
  const bool tie = exact[16] == '5' && std::all_of(exact + 17, std::strchr(exact, 'e'),
                                                   [](char c) { return c == '0'; });
  const int mode = std::fegetround();
  std::fesetround(tie ? FE_UPWARD : FE_TONEAREST);
  char rounded[64];  // d.ddddddddddddddde+x
  std::snprintf(rounded, sizeof rounded, "%.14Le", magnitude);
  std::fesetround(mode);
  const int exponent = std::atoi(std::strchr(rounded, 'e') + 1);
  char text[32];
  std::snprintf(text, sizeof text, "%c%.16sE%c%04d", value < 0 ? '-' : ' ', rounded,
                exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

TEST(FormatSimNumber, MatchesTheExactExpansionOnRandomValues) {
  for (long double tie : {0x1p-22L, -0x1p-22L, 9.999999999999995000527L})
    EXPECT_EQ(FormatSimNumber(tie), SimNumberOracle(tie));
  std::mt19937_64 engine(23);
  for (int i = 0; i < 200'000; ++i) {
    // Every finite single, by its bits; extended values with all 64 bits.
    float single;
    const auto bits = static_cast<uint32_t>(engine());
    std::memcpy(&single, &bits, sizeof single);
    if (std::isfinite(single) && single != 0) {
      ASSERT_EQ(FormatSimNumber(single), SimNumberOracle(single)) << "single bits " << bits;
    }
    const long double extended = std::ldexp(static_cast<long double>(engine() | (1ull << 63)),
                                            static_cast<int>(engine() % 160) - 143) *
                                 (engine() % 2 ? 1 : -1);
    ASSERT_EQ(FormatSimNumber(extended), SimNumberOracle(extended));
  }
}

TEST(SimFileName, AddsTheExtensionOnlyWithoutAnyDot) {
  EXPECT_EQ(SimFileName("kurve"), "kurve.SIM");
  EXPECT_EQ(SimFileName("/tmp/a.b/kurve"), "/tmp/a.b/kurve.SIM");
  EXPECT_EQ(SimFileName("kurve.sim"), "kurve.sim");
  EXPECT_EQ(SimFileName("kurve.txt"), "kurve.txt");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TSingleList List(std::initializer_list<float> values) {
  TSingleList list;
  for (float v : values) list.Add(v);
  return list;
}

class SimFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-sim-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    FamilySettings = TFamilySettings();
    fs::remove_all(dir_);
  }
  // Entries of the folder other than the given file.
  int Strays(const fs::path& keep) const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) n += entry.path() != keep;
    return n;
  }
  fs::path dir_;
};

TEST_F(SimFile, DefaultHeaderAndTwoSamples) {
  const fs::path path = dir_ / "kurve.SIM";
  std::string error = "stale";
  ASSERT_TRUE(WriteSimFile(path, List({0, 0.5f}), List({1.5f, -2}), TProjectInfo(), error));
  EXPECT_EQ(error, "");
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "! \r\n";
  expected +=
      " 0.00000000000000E+0000  1.50000000000000E+0000\r\n"
      " 5.00000000000000E-0001 -2.00000000000000E+0000\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(SimFile, HeaderInFileOrderOnOneLineEach) {
  FamilySettings.DefaultUser = "Jürgen Bäcker";
  FamilySettings.DefaultDepartment = "Regelungstechnik";
  TProjectInfo info;
  for (int i = 0; i < 5; ++i) info.Comments[i] = "Kommentar " + std::to_string(i + 1);
  info.Comments[1] = "zwei\r\nZeilen";
  info.ProjectName = "Ofen 3";
  const fs::path path = dir_ / "kurve.SIM";
  std::string error;
  ASSERT_TRUE(WriteSimFile(path, TSingleList(), TSingleList(), info, error)) << error;
  EXPECT_EQ(ReadAll(path),
            "! Kommentar 1\r\n! zwei  Zeilen\r\n! Kommentar 3\r\n! Kommentar 4\r\n"
            "! Kommentar 5\r\n! Ofen 3\r\n! Jürgen Bäcker\r\n! Regelungstechnik\r\n");
}

TEST_F(SimFile, WritesOnlyThePairsThatExist) {
  const fs::path path = dir_ / "modell.SIM";
  std::string error;
  ASSERT_TRUE(WriteSimFile(path, List({0, 1, 2}), List({5, 6}), TProjectInfo(), error));
  std::istringstream lines(ReadAll(path));
  std::string line, last;
  int count = 0;
  while (std::getline(lines, line)) last = line, ++count;
  EXPECT_EQ(count, 10);
  EXPECT_EQ(last, " 1.00000000000000E+0000  6.00000000000000E+0000\r");
}

TEST_F(SimFile, ReplacesAnExistingFileKeepingItsPermissions) {
  const fs::path path = dir_ / "kurve.SIM";
  std::ofstream(path) << "alt";
  ::chmod(path.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(WriteSimFile(path, List({1}), List({2}), TProjectInfo(), error)) << error;
  EXPECT_EQ(ReadAll(path).substr(0, 4), "! \r\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Strays(path), 0);
}

TEST_F(SimFile, UnwritableLocationsReportTheCauseAndTouchNothing) {
  const fs::path old = dir_ / "alt.SIM";
  std::ofstream(old) << "alte Daten";
  struct Row {
    fs::path path;
    const char* cause;
  };
  const Row rows[] = {
      {dir_ / "fehlt" / "kurve.SIM", "Der Ordner existiert nicht"},
      {old / "kurve.SIM", "Ein Teil des Pfades ist kein Ordner"},
      {dir_, "Unter diesem Namen besteht ein Ordner"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    std::string error;
    EXPECT_FALSE(WriteSimFile(row.path, List({1}), List({2}), TProjectInfo(), error));
    EXPECT_NE(error.find(row.path.string()), std::string::npos) << error;
    EXPECT_NE(error.find(row.cause), std::string::npos) << error;
  }
  EXPECT_EQ(ReadAll(old), "alte Daten");
  EXPECT_EQ(Strays(old), 0);
}

// A location that fills up part-way: the file size limit stops the write after
// the first chunks; the old file stays as it was and no temporary file remains.
TEST_F(SimFile, FullLocationLeavesTheOldFileAsItWas) {
  const fs::path path = dir_ / "kurve.SIM";
  std::ofstream(path) << "alte Daten";
  TSingleList time;
  for (int i = 0; i < 20000; ++i) time.Add(i * 0.01f);
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 200000;
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteSimFile(path, time, time, TProjectInfo(), error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("konnte nicht geschrieben werden"), std::string::npos) << error;
  EXPECT_EQ(ReadAll(path), "alte Daten");
  EXPECT_EQ(Strays(path), 0);
}

// Permission bits do not stop root: as root the write runs as nobody.
TEST_F(SimFile, ReadOnlyFolderLeavesTheOldFileAsItWas) {
  const fs::path path = dir_ / "kurve.SIM";
  std::ofstream(path) << "alte Daten";
  ::chmod(dir_.c_str(), 0555);
  orb::testing::ExpectAsUser([&] {
    std::string error;
    return !WriteSimFile(path, List({1}), List({2}), TProjectInfo(), error) &&
           error.find("Zugriff verweigert") != std::string::npos && ReadAll(path) == "alte Daten";
  });
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(ReadAll(path), "alte Daten");
  EXPECT_EQ(Strays(path), 0);
}

}  // namespace
}  // namespace orb
