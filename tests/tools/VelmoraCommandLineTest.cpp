// `velmora` as a user runs it: exit codes and one-line errors for bad input,
// and the policy by which it writes files.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tools/VelmoraProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using velmora::testing::Slurp;
using velmora::testing::TResult;

void Spit(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("velmora-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs velmora with the arguments, which are passed through the shell after
  // the shell commands of prefix.
  TResult Run(const std::string& arguments, const std::string& prefix = "") const {
    const std::string command =
        prefix + VELMORA_CLI + " " + arguments + " 2>'" + (dir_ / "err").string() + "'" +
        (arguments.find('>') == std::string::npos ? " >'" + (dir_ / "out").string() + "'"
                                                  : std::string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir_ / "out"), Slurp(dir_ / "err")};
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

const char* const kRows = "0 0 0\n0.1 1 0.5\n0.2 1 0.8\n0.3 1 0.9\n";

TEST_F(CommandLine, BadInputEndsWithOneLineAndExitTwo) {
  struct Case {
    const char* name;
    std::string file;  // contents of the recording, or empty for none
    std::string arguments;
    const char* error;  // the start of the one line on standard error
  };
  fs::create_directories(Path("folder"));
  const Case cases[] = {
      {"folder as file", "", "identify " + Path("folder"), "velmora: "},
      {"missing file", "", "identify " + Path("missing"), "velmora: cannot read "},
      {"empty file", " ", "identify FILE", "velmora: FILE: no data rows"},
      {"header only", "t,u,y\r\n", "identify FILE", "velmora: FILE: no data rows"},
      {"all NUL", std::string(5000, '\0'), "identify FILE", "velmora: FILE: no data rows"},
      {"/dev/zero", "", "identify /dev/zero", "velmora: /dev/zero: line 1: longer than"},
      {"NaN time", "0 0 0\n1 0 0\nnan 1 1\n", "identify FILE",
       "velmora: FILE: line 3: the time is not a finite number"},
      {"--dt nan", kRows, "identify FILE --dt nan", "velmora: --dt: not a finite number"},
      {"--dt inf", kRows, "identify FILE --dt inf", "velmora: --dt: not a finite number"},
      {"--t1 text", kRows, "identify FILE --t1 x", "velmora: --t1: not a finite number"},
      {"unknown option", kRows, "identify FILE --bogus", "velmora: "},
      {"unknown method", kRows, "identify FILE --methods Nope", "velmora: unknown method"},
      {"huge grid", "", "simulate --num 1 --den 1,1 --points 2147483647 --duration 1",
       "velmora: --points: at most"},
      {"duration beyond single", "", "simulate --num 1 --den 1,1 --points 10 --duration 1e300",
       "velmora: --duration: beyond the single-precision range"},
      {"NaN duration", "", "simulate --num 1 --den 1,1 --points 10 --duration nan",
       "velmora: --duration: not a finite number"},
      {"--demo and FILE", kRows, "identify --demo FILE", "velmora: --demo excludes "},
      {"--gain-in nan", kRows, "identify FILE --gain-in nan", "velmora: --gain-in: not a finite"},
      {"--gain-out -inf", kRows, "identify FILE --gain-out -inf",
       "velmora: --gain-out: not a finite"},
      {"--tau-c -1", kRows, "identify FILE --tune --tau-c -1", "velmora: --tau-c: not a time"},
      {"--tau-c 1e400", kRows, "identify FILE --tune --tau-c 1e400",
       "velmora: --tau-c: not a time"},
      {"time backwards", "0 0 0\n0.1 1 0.5\n0.05 1 0.6\n", "identify FILE",
       "velmora: FILE: line 3: the time runs backwards"},
      {"hexadecimal points", "", "simulate --num 1 --den 1,1 --points 0x10 --duration 1",
       "velmora: --points: not a decimal count: 0x10"},
      {"full standard output", "", "identify --demo >/dev/full",
       "velmora: cannot write the standard output: No space left on device"},
      {"closed standard output", "", "identify --demo >&-",
       "velmora: cannot write the standard output: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string arguments = c.arguments, error = c.error;
    if (!c.file.empty()) {
      Spit(Path("rec.csv"), c.file);
      for (std::string* text : {&arguments, &error})
        if (const size_t at = text->find("FILE"); at != std::string::npos)
          text->replace(at, 4, Path("rec.csv"));
    }
    const TResult result = Run(arguments);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err.rfind(error, 0), 0u) << result.Err;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  }
}

// Under an address-space cap, running out of memory is one line and exit 2.
TEST_F(CommandLine, OutOfMemoryIsAnError) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a cap";
#endif
  const TResult result =
      Run("simulate --num 1 --den 1,1 --points 100000000 --duration 10", "ulimit -v 300000; ");
  EXPECT_EQ(result.Status, 2);
  EXPECT_EQ(result.Err, "velmora: out of memory\n");
}

TEST_F(CommandLine, LineEndsAndByteOrderMark) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 50; ++i)
      text += std::to_string(i * 0.1) + ";1;" + std::to_string(1 - 1.0 / (i + 1)) + end;
    Spit(Path("rec.csv"), text);
    const TResult result = Run("identify " + Path("rec.csv") + " --json");
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("\"recorded\": 50,"), std::string::npos) << result.Out;
  }
}

TEST_F(CommandLine, LoadsTheFamilyModulesAndMakesOutputFolders) {
  EXPECT_EQ(Run("identify --demo").Status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "config"));  // reading the settings writes nothing
  fs::create_directories(dir_ / "config/Brakwater");
  Spit(dir_ / "config/Brakwater/Orbis 6.ini", "[General Settings]\nDefault User=Erika Muster\n");
  const TResult result =
      Run("identify --demo --curves " + Path("new/curves") + " --methods Strejc");
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "new/curves/model-Strejc.sim"));
  EXPECT_NE(Slurp(dir_ / "new/curves/model-Strejc.sim").find("! Erika Muster\r\n"),
            std::string::npos);
  Spit(Path("file"), "x");
  EXPECT_EQ(Run("identify --demo --curves " + Path("file/sub")).Status, 2);
}

// The text output prints each single-precision value as "%.9g" does.
TEST_F(CommandLine, SimulateTextAsPrintfWritesIt) {
  const TResult result =
      Run("simulate --num 1,-3 --den 1,2.5,1.5,0.25 --deadtime 0.7 --points 5000 --duration 40");
  ASSERT_EQ(result.Status, 0) << result.Err;
  std::istringstream lines(result.Out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    const size_t blank = line.find(' ');
    const float time = std::strtof(line.c_str(), nullptr);
    const float value = std::strtof(line.c_str() + blank + 1, nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.9g %.9g", static_cast<double>(time),
                  static_cast<double>(value));
    ASSERT_EQ(line, expected);
  }
  EXPECT_EQ(count, 5000);
}

const std::string kSimulate = "simulate --num 1 --den 1,1 --points 1000 --duration 5 --out ";

// A link planted where an output goes is replaced; the file it names stays.
TEST_F(CommandLine, LinksAreReplacedNotFollowed) {
  Spit(Path("victim"), "precious");
  fs::create_directories(dir_ / "plots");
  fs::create_symlink(dir_ / "victim", dir_ / "plots/PaintBox1.png");
  fs::create_symlink(dir_ / "victim", dir_ / "out.sim");
  EXPECT_EQ(Run(kSimulate + Path("out.sim")).Status, 0);
  EXPECT_EQ(Run("identify --demo --plots " + Path("plots")).Status, 0);
  EXPECT_EQ(Slurp(dir_ / "victim"), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "plots/PaintBox1.png")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "out.sim")));
  EXPECT_EQ(Slurp(dir_ / "plots/PaintBox1.png").substr(1, 3), "PNG");

  // Folder names are bytes, not necessarily UTF-8.
  const std::string odd = Path("pl\xF6ts");
  EXPECT_EQ(Run("identify --demo --plots '" + odd + "' --curves '" + odd + "'").Status, 0);
  EXPECT_TRUE(fs::is_regular_file(fs::path(odd) / "PaintBox4.png"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(odd) / "Ausgangssignalnormiert1.sim"));
}

// A link that leads to a descriptor's name is still a link: replaced, never
// written through. Only a name that is itself a descriptor of the process is.
TEST_F(CommandLine, LinksToDescriptorNamesAreReplaced) {
  Spit(Path("victim"), "precious");
  const std::string through = "/proc/self/fd/../root" + Path("victim");
  fs::create_directories(dir_ / "plots");
  fs::create_directories(dir_ / "curves");
  struct Case {
    const char* name;
    std::string link, arguments;
  };
  const Case cases[] = {
      {"--out", Path("out.sim"), kSimulate + Path("out.sim")},
      {"--plots", Path("plots/PaintBox2.png"), "identify --demo --plots " + Path("plots")},
      {"--curves", Path("curves/model-Strejc.sim"), "identify --demo --curves " + Path("curves")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(through, c.link);
    EXPECT_EQ(Run(c.arguments).Status, 0);
    EXPECT_EQ(Slurp(dir_ / "victim"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.link)));
  }
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    const TResult result = Run(kSimulate + name);
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 1008);
  }
  const TResult closed = Run(kSimulate + "/proc/self/fd/9");
  EXPECT_EQ(closed.Status, 2);
  EXPECT_EQ(closed.Err, "velmora: cannot write /proc/self/fd/9: Bad file descriptor\n");
}

// Every failure that used to end with status 0 ends with status 2 and one line,
// and the file that was there stays as it was.
TEST_F(CommandLine, FailuresKeepTheOldFile) {
  fs::create_directories(dir_ / "small");
  const bool mounted = ::mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=120k") == 0;
  struct Case {
    const char* name;
    std::string arguments, kept;
  };
  std::vector<Case> cases = {
      {"refused dead time", kSimulate + Path("out.sim") + " --deadtime 1000", Path("out.sim")},
      {"newline in the name", kSimulate + "'" + Path("no\nsuch/out.sim") + "'", Path("out.sim")},
  };
  if (mounted)
    cases.push_back({"curves on a full disk", "identify --demo --curves " + Path("small"),
                     Path("small/model-Strejc.sim")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(c.kept, "old file");
    const TResult result = Run(c.arguments);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
    EXPECT_EQ(Slurp(c.kept), "old file");
  }
  if (mounted) {
    // None of the set appeared beside the old file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "small"), fs::directory_iterator()), 1);
    ::umount(Path("small").c_str());
  }
  EXPECT_NE(Run(kSimulate + "'" + Path("no\nsuch/out.sim") + "'")
                .Err.find("\"" + dir_.string() + "/no\\nsuch/out.sim\""),
            std::string::npos);
}

// Under an address-space cap the plots are drawn without Qt's thread pool, so
// the run ends (with its plots, or with one line) instead of waiting forever.
TEST_F(CommandLine, PlotsUnderAMemoryCapEnd) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a cap";
#endif
  const TResult result =
      Run("identify --demo --plots " + Path("plots"), "ulimit -v 100000; timeout 60 ");
  ASSERT_TRUE(result.Status == 0 || result.Status == 2) << result.Status;
  if (result.Status == 0)
    EXPECT_TRUE(fs::is_regular_file(dir_ / "plots/PaintBox4.png"));
  else
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << result.Err;
  EXPECT_EQ(result.Err.find("XDG_RUNTIME_DIR"), std::string::npos) << result.Err;
}

TEST_F(CommandLine, DevicesAndPipesAreWrittenDirectly) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // Nobody reads: refused at once rather than waited for.
  const TResult unread = Run(kSimulate + Path("fifo"));
  EXPECT_EQ(unread.Status, 2);
  EXPECT_EQ(unread.Err, "velmora: cannot write " + Path("fifo") + ": no process reads the pipe\n");
  const int readEnd = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(readEnd, 0);
  EXPECT_EQ(Run(kSimulate + Path("fifo")).Status, 0);  // the file fits the pipe's buffer
  std::string piped;
  char buffer[4096];
  for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) piped.append(buffer, n);
  ::close(readEnd);
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_EQ(std::count(piped.begin(), piped.end(), '\n'), 1008);

  EXPECT_EQ(Run(kSimulate + "/dev/null").Status, 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(Run(kSimulate + Path("null")).Status, 0);
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
  }
  const TResult folder = Run(kSimulate + dir_.string());
  EXPECT_EQ(folder.Status, 2);
  EXPECT_TRUE(fs::is_directory(dir_));
}

TEST_F(CommandLine, TemporariesDoNotOutliveTheirRun) {
  Spit(Path(".out.sim.99999999.velmora-tmp"), "left by a killed run");
  EXPECT_EQ(Run(kSimulate + Path("out.sim")).Status, 0);
  EXPECT_FALSE(fs::exists(dir_ / ".out.sim.99999999.velmora-tmp"));

  const std::string command = std::string(VELMORA_CLI) +
                              " simulate --num 1 --den 1,1 --points 60000000 --duration 5 --out " +
                              Path("big.sim");
  const auto temporary = [&] {
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().starts_with(".big.sim.")) return true;
    return false;
  };
  // Killed while it writes, or stopped by the file-size limit.
  for (const int signal : {SIGTERM, SIGHUP, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string limit = signal == SIGXFSZ ? "ulimit -f 20000; " : "";
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl("/bin/sh", "sh", "-c", (limit + "exec " + command).c_str(), nullptr);
      ::_exit(127);
    }
    if (signal != SIGXFSZ) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!temporary() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_TRUE(temporary()) << "no temporary file appeared";
      ::kill(child, signal);
    }
    int status;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(temporary());
    EXPECT_FALSE(fs::exists(dir_ / "big.sim"));
  }
}

// On a full file system a write fails with exit 2 and the old file stays whole.
TEST_F(CommandLine, FullFileSystemKeepsTheOldFile) {
  fs::create_directories(dir_ / "small");
  if (::mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  Spit(Path("small/PaintBox1.png"), "old picture");
  const TResult plots = Run("identify --demo --plots " + Path("small"));
  Spit(Path("small/out.sim"), "old curve");
  const TResult curve = Run(kSimulate + Path("small/out.sim"));
  const std::string picture = Slurp(dir_ / "small/PaintBox1.png");
  const std::string sim = Slurp(dir_ / "small/out.sim");
  ::umount(Path("small").c_str());
  EXPECT_EQ(plots.Status, 2);
  EXPECT_NE(plots.Err.find("No space left on device"), std::string::npos) << plots.Err;
  EXPECT_EQ(picture, "old picture");
  EXPECT_EQ(curve.Status, 2);
  EXPECT_EQ(sim, "old curve");
}

}  // namespace
