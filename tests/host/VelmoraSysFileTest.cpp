#include "host/VelmoraSysFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace velmora {
namespace {

// A temporary file read and written through its descriptor, like the host's system file.
class SystemFile : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override { std::fclose(file_); }
  int Fd() const { return fileno(file_); }
  void Put(const std::string& text) {
    ASSERT_EQ(::write(Fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(Fd(), 0, SEEK_SET);
  }
  std::string Contents() {
    std::string text(4096, '\0');
    const off_t end = ::lseek(Fd(), 0, SEEK_CUR);
    ::lseek(Fd(), 0, SEEK_SET);
    text.resize(::read(Fd(), text.data(), text.size()));
    ::lseek(Fd(), end, SEEK_SET);
    return text;
  }
  off_t Position() const { return ::lseek(Fd(), 0, SEEK_CUR); }

  std::FILE* file_ = nullptr;
};

TSystemLines Example() {
  TSystemLines lines;
  lines.Version = VersionBuild("6.1.1.20");
  lines.Left = 406;
  lines.Top = 189;
  lines.Width = 565;
  lines.Height = 527;
  lines.PageIndex = 3;
  return lines;
}

TEST_F(SystemFile, WritesTheTwelveLinesWithCrLf) {
  WriteSystemLines(Fd(), Example());
  EXPECT_EQ(Contents(), "20\r\n406\r\n189\r\n565\r\n527\r\n0\r\n3\r\n0\r\n1\r\n1\r\n1\r\n1\r\n");
}

TEST_F(SystemFile, RoundTripKeepsValuesAndPosition) {
  TSystemLines written = Example();
  written.Left = -12;
  written.WindowState = 2;
  written.EnableInput = true;
  written.ShowInput = false;
  ::write(Fd(), "host line\r\n", 11);
  WriteSystemLines(Fd(), written);
  const off_t end = Position();
  ::write(Fd(), "next block\r\n", 12);
  ::lseek(Fd(), 11, SEEK_SET);
  TSystemLines read;
  ReadSystemLines(Fd(), read);
  EXPECT_EQ(Position(), end);
  EXPECT_EQ(read.Left, -12);
  EXPECT_EQ(read.Top, 189);
  EXPECT_EQ(read.WindowState, 2);
  EXPECT_EQ(read.PageIndex, 3);
  EXPECT_TRUE(read.EnableInput);
  EXPECT_FALSE(read.ShowInput);
  EXPECT_TRUE(read.ShowOutput);
}

TEST_F(SystemFile, MalformedLinesKeepOldValuesAndTheSectionIsConsumed) {
  // Lenient geometry, a bad state, a page out of range, flags other than 0 and 1,
  // a lone CR and a lone LF inside lines.
  Put("x\r\n12abc\r\n\r\n-7\r\n5\n\r\n9\r\n6\r\n1\r\n2\r\n0\r\nyes\r\n1\rz\r\nrest");
  TSystemLines lines = Example();
  lines.PageIndex = 1;
  ReadSystemLines(Fd(), lines);
  EXPECT_EQ(lines.Version, 20);
  EXPECT_EQ(lines.Left, 12);
  EXPECT_EQ(lines.Top, 0);
  EXPECT_EQ(lines.Width, -7);
  EXPECT_EQ(lines.Height, 5);
  EXPECT_EQ(lines.WindowState, 0);
  EXPECT_EQ(lines.PageIndex, 1);
  EXPECT_TRUE(lines.EnableInput);
  EXPECT_TRUE(lines.CommonAxis);
  EXPECT_FALSE(lines.ShowInput);
  EXPECT_TRUE(lines.ShowOutput);
  EXPECT_TRUE(lines.Cursors);
  char rest[5] = {};
  EXPECT_EQ(::read(Fd(), rest, 4), 4);
  EXPECT_STREQ(rest, "rest");
}

// The fifth page "Vergleich" is 4, the sixth "Regler" 5; anything beyond keeps
// the page that was.
TEST_F(SystemFile, PageLineTakesTheSixPages) {
  for (const auto& [line, expected] :
       {std::pair{"0", 0}, {"4", 4}, {"5", 5}, {"6", 2}, {"-1", 2}}) {
    SCOPED_TRACE(line);
    ASSERT_EQ(::ftruncate(Fd(), 0), 0);
    ::lseek(Fd(), 0, SEEK_SET);
    Put(std::string("20\r\n1\r\n2\r\n3\r\n4\r\n0\r\n") + line + "\r\n0\r\n1\r\n1\r\n1\r\n1\r\n");
    TSystemLines lines = Example();
    lines.PageIndex = 2;
    ReadSystemLines(Fd(), lines);
    EXPECT_EQ(lines.PageIndex, expected);
  }
}

// The section never takes more than twelve lines of 1000 characters and CR LF,
// from a file or a pipe, however long a line is.
TEST_F(SystemFile, StopsAtTheEndOfTheFileAndAtTheSectionsBound) {
  constexpr off_t kBound = 12 * 1002;
  const struct {
    const char* name;
    size_t size;
    off_t taken;
  } rows[] = {{"short file", 5000, 5000}, {"50 MB line", 50u << 20, kBound}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(::ftruncate(Fd(), 0), 0);
    ::lseek(Fd(), 0, SEEK_SET);
    Put(std::string(row.size, '7'));
    TSystemLines lines = Example();
    ReadSystemLines(Fd(), lines);  // must return, reading nothing past the end
    EXPECT_EQ(Position(), row.taken);
    EXPECT_EQ(lines.Version, 20);  // 1000 digits are no integer: kept

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::fcntl(pipe[1], F_SETPIPE_SZ, 1 << 20);
    const std::string bytes(std::min<size_t>(row.size, 1 << 20), '7');
    ASSERT_EQ(::write(pipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipe[1]);
    ReadSystemLines(pipe[0], lines);
    char rest[4096];
    size_t left = 0;
    for (ssize_t n; (n = ::read(pipe[0], rest, sizeof rest)) > 0;) left += n;
    ::close(pipe[0]);
    EXPECT_EQ(static_cast<off_t>(bytes.size() - left), std::min<off_t>(row.taken, bytes.size()));
  }
}

// A line longer than 1000 characters is read to its end: its value is that of
// its first characters and the lines after it stay in step.
TEST_F(SystemFile, ALongLineInsideTheSectionIsConsumedWhole) {
  const struct {
    const char* name;
    std::string top;
    int32_t expected;
  } rows[] = {
      {"digits and blanks", "189" + std::string(1500, ' '), 189},
      {"1001 characters", "188" + std::string(998, 'x'), 188},
      {"letters", std::string(3000, 'x'), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(::ftruncate(Fd(), 0), 0);
    ::lseek(Fd(), 0, SEEK_SET);
    const std::string section =
        "20\r\n406\r\n" + row.top + "\r\n565\r\n527\r\n2\r\n1\r\n1\r\n0\r\n0\r\n1\r\n0\r\n";
    Put(section + "next\r\n");
    TSystemLines lines = Example();
    ReadSystemLines(Fd(), lines);
    EXPECT_EQ(Position(), static_cast<off_t>(section.size()));
    EXPECT_EQ(lines.Left, 406);
    EXPECT_EQ(lines.Top, row.expected);
    EXPECT_EQ(lines.Width, 565);
    EXPECT_EQ(lines.Height, 527);
    EXPECT_EQ(lines.WindowState, 2);
    EXPECT_EQ(lines.PageIndex, 1);
    EXPECT_TRUE(lines.EnableInput);
    EXPECT_FALSE(lines.CommonAxis);
    EXPECT_FALSE(lines.ShowInput);
    EXPECT_TRUE(lines.ShowOutput);
    EXPECT_FALSE(lines.Cursors);
  }
}

}  // namespace
}  // namespace velmora
