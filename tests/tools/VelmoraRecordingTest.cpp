#include "tools/velmora/VelmoraRecording.h"

#include "components/CommaLocale.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

namespace velmora {
namespace {

TRecordingLists Read(std::string_view text) {
  TRecordingLists lists;
  ReadRecording(text, lists);
  return lists;
}

// What an extended-precision parse, then storing the value, gives.
float Reference(const std::string& token) {
  return static_cast<float>(std::strtold(token.c_str(), nullptr));
}

TEST(ReadRecording, SeparatorsCommentsHeaderAndLineEnds) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string body = "0, 1, 2|0.5;1.5;-2e-3|1\t2 3 4|";
  auto with = [&](const std::string& end) {
    std::string text = "# comment||time;input;output|" + body;
    for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, end);
    return text;
  };
  const Case cases[] = {
      {"LF", with("\n")},
      {"CR LF", with("\r\n")},
      {"CR", with("\r")},
      {"byte-order mark", "\xEF\xBB\xBF" + with("\n")},
      {"no last line end", with("\n").substr(0, with("\n").size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRecordingLists lists = Read(c.text);
    ASSERT_EQ(lists.Input.Count(), 3);
    EXPECT_EQ(lists.StepWidth, 0.5L);
    EXPECT_EQ(lists.Output[1], -2e-3f);
    EXPECT_EQ(lists.Enable[0], 0);
    EXPECT_EQ(lists.Enable[2], 1);
  }
}

TEST(ReadRecording, NonFiniteSignalsAreRefused) {
  EXPECT_THROW(Read("0 nan inf\n1 -inf 1\n"), ERecordingError);
  EXPECT_THROW(Read("0 0 0 nan\n"), ERecordingError);  // the enable input too
}

TEST(ReadRecording, ErrorsNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"second header", "t y u\nt y u\n", "line 2: not a number"},
      {"too few columns", "0 1\n", "line 1: expected 3 or 4 columns"},
      {"too many columns", "0 1 2 3 4\n", "line 1: expected 3 or 4 columns"},
      {"comma decimal", "0 1 2\n0 1,5 2 3 4\n", "line 2: expected 3 or 4 columns"},
      {"text after header", "a b c\n0 1 x\n", "line 2: not a number"},
      {"NaN time", "t u y\n0 0 0\n1 0 0\nnan 0 0\n", "line 4: the time is not a finite number"},
      {"infinite time", "0 0 0\n-inf 0 0\n", "line 2: the time is not a finite number"},
      {"time beyond double", "0 0 0\n1e99999 0 0\n", "line 2: the time is not a finite number"},
      {"empty", "", "no data rows"},
      {"header only", "time;input;output\r\n", "no data rows"},
      {"comments only", "# a\n\n# b\n", "no data rows"},
      {"all NUL", std::string(100, '\0'), "no data rows"},
      {"CR-only header and text", "t u y\r0 1 x\r", "line 2: not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ERecordingError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

// A file read in blocks gives what the same text gives, across block edges.
TEST(ReadRecording, FileInBlocksAsText) {
  std::string text = "time,input,output,enable\r\n";
  std::mt19937 random(7);
  for (int i = 0; i < 120000; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%d.%03d,%.17g,%.9g,%d\r\n", i / 1000, i % 1000,
                  std::ldexp(static_cast<double>(random()), -20), random() * 1e-7, i % 5);
    text += line;
  }
  const auto path = std::filesystem::temp_directory_path() / "velmora-blocks.csv";
  std::ofstream(path, std::ios::binary) << text;
  TRecordingLists fromFile;
  const int fd = ::open(path.c_str(), O_RDONLY);
  ReadRecording(fd, fromFile);
  ::close(fd);
  std::filesystem::remove(path);
  const TRecordingLists fromText = Read(text);
  ASSERT_EQ(fromFile.Input.Count(), 120000);
  ASSERT_EQ(fromText.Input.Count(), 120000);
  EXPECT_EQ(fromFile.StepWidth, fromText.StepWidth);
  for (int32_t i = 0; i < 120000; ++i) {
    ASSERT_EQ(std::bit_cast<uint32_t>(fromFile.Input[i]),
              std::bit_cast<uint32_t>(fromText.Input[i]));
    ASSERT_EQ(fromFile.Output[i], fromText.Output[i]);
    ASSERT_EQ(fromFile.Enable[i], fromText.Enable[i]);
  }
}

TEST(ReadRecording, FileErrors) {
  TRecordingLists lists;
  const int folder = ::open("/", O_RDONLY);
  EXPECT_THROW(ReadRecording(folder, lists), ERecordingError);
  ::close(folder);
  const int zeros = ::open("/dev/zero", O_RDONLY);
  try {
    ReadRecording(zeros, lists);
    ADD_FAILURE() << "accepted /dev/zero";
  } catch (const ERecordingError& e) {
    EXPECT_STREQ(e.what(), "line 1: longer than 1048576 characters");
  }
  ::close(zeros);
}

// Decimals near a single-precision rounding boundary: exactly on a midpoint,
// a hair above or below, in every binade including subnormals and the top.
std::vector<std::string> BoundaryTokens(size_t count) {
  std::mt19937_64 random(11);
  std::vector<std::string> tokens;
  char text[128];
  for (size_t i = 0; i < count; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random()) & 0x7F7FFFFFu;
    const float low = std::bit_cast<float>(bits);
    const long double mid =
        (static_cast<long double>(low) + static_cast<long double>(std::nextafter(low, INFINITY))) /
        2;
    const int digits = 9 + static_cast<int>(random() % 30);
    const long double nudge = std::ldexp(mid, -static_cast<int>(40 + random() % 40)) *
                              (random() % 3 == 0 ? 0 : (random() & 1 ? 1 : -1));
    std::snprintf(text, sizeof text, "%s%.*Lg", random() & 1 ? "-" : "", digits, mid + nudge);
    tokens.push_back(text);
  }
  for (const char* special : {"3.4028235677973366e38", "3.40282356779733661637539395458142568e38",
                              // One number in two pieces.
                              // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                              "7.00649232162408535461864791644958065640130970938257885878534141944"
                              "895541342930300743319094181060791015625e-46",
                              "1.4e-45", "0x1.8p1", "+2.5", "1e-400", "1e40"})
    tokens.push_back(special);
  return tokens;
}

TEST(ReadRecording, EveryValueAsTheExtendedParseGivesIt) {
  const auto tokens = BoundaryTokens(400000);
  std::string text;
  for (size_t i = 0; i < tokens.size(); ++i)
    text += std::to_string(i) + " " + tokens[i] + " " + tokens[(i * 7) % tokens.size()] + "\n";
  const TRecordingLists lists = Read(text);
  ASSERT_EQ(lists.Input.Count(), static_cast<int32_t>(tokens.size()));
  for (size_t i = 0; i < tokens.size(); ++i) {
    const auto n = static_cast<int32_t>(i);
    ASSERT_EQ(std::bit_cast<uint32_t>(lists.Input[n]),
              std::bit_cast<uint32_t>(Reference(tokens[i])))
        << tokens[i];
    ASSERT_EQ(std::bit_cast<uint32_t>(lists.Output[n]),
              std::bit_cast<uint32_t>(Reference(tokens[(i * 7) % tokens.size()])));
  }
}

TEST(ReadRecording, EnableGateAsTheExtendedComparison) {
  const char* values[] = {"2.5",       "2.50000000000000000001",           "2.4999999999999999999",
                          "2.5000001", "2.500000000000000000000000000001", "+2.6",
                          "0x1.4p1"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    const TRecordingLists lists = Read(std::string("0 0 0 ") + value + "\n");
    EXPECT_EQ(lists.Enable[0] == 1, std::strtold(value, nullptr) > 2.5L);
  }
}

TEST(ReadRecording, StepWidthInExtendedPrecision) {
  const TRecordingLists lists = Read("0.1 0 0\n0.30000000000000000001 0 0\n");
  EXPECT_EQ(lists.StepWidth, std::strtold("0.30000000000000000001", nullptr) - 0.1L);
}

// The same single, NaN matching any NaN.
bool SameSingle(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Every checked-in recording the reader takes (the fuzz corpus's, the command
// line tests'), value by value against the extended parse of its text.
TEST(ReadRecording, RecordingsAsTheExtendedParseGivesThem) {
  int32_t files = 0;
  for (const char* folder : {VELMORA_RECORDING_CORPUS, VELMORA_TEST_RECORDINGS}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path());
      std::stringstream buffer;
      buffer << in.rdbuf();
      TRecordingLists lists;
      try {
        ReadRecording(buffer.str(), lists);
      } catch (const ERecordingError&) {
        continue;  // a file of the corpus that the reader refuses
      }
      ++files;
      std::istringstream lines(buffer.str());
      std::string line;
      bool header = true;
      int32_t n = 0;
      while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || std::exchange(header, false)) continue;
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == ',' || c == ';'; }, ' ');
        std::istringstream columns(line);
        std::string time, input, output;
        columns >> time >> input >> output;
        ASSERT_LT(n, lists.Input.Count());
        ASSERT_PRED2(SameSingle, lists.Input[n], Reference(input)) << line;
        ASSERT_PRED2(SameSingle, lists.Output[n], Reference(output)) << line;
        ++n;
      }
      EXPECT_EQ(n, lists.Input.Count());
    }
  }
  EXPECT_GE(files, 3) << "the checked-in recordings are missing";
}

// The thread's locale stands in for the process's: both decide what the C
// library's number parsing takes as the decimal separator.
TEST(ParseNumber, IgnoresTheProcessLocale) {
  locale_t comma = orb::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << orb::testing::kNoCommaLocale;
  const locale_t previous = uselocale(comma);
  EXPECT_EQ(std::strtod("1,5", nullptr), 1.5) << "the locale in force should read a comma";
  long double value = 0;
  EXPECT_TRUE(ParseNumber("1.5", value));
  EXPECT_EQ(value, 1.5L);
  EXPECT_FALSE(ParseNumber("1,5", value));
  EXPECT_FALSE(ParseNumber("", value));
  uselocale(previous);
  freelocale(comma);
}

TEST(DemoRecording, IsAReadableStepResponse) {
  const TRecordingLists lists = Read(DemoRecording());
  ASSERT_EQ(lists.Output.Count(), 800);
  EXPECT_EQ(lists.Output[0], 0);
  EXPECT_NEAR(lists.Output[799], 2.0, 1e-3);
}

}  // namespace
}  // namespace velmora
