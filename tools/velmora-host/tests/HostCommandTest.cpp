// velmora-host as a user runs it, against the stand-in block: what its files
// may be, and how a failure ends.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HostCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmora-host-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  struct TResult {
    int Status = -1;
    std::string Out, Err;
  };
  TResult Run(const std::string& arguments) const {
    const std::string command =
        std::string("timeout 60 ") + VELMORA_HOST + " --headless --library " + FAKE_BLOCK_PATH +
        " --plant K=2,T=1 --duration 1 " + arguments + " >" + Path("out") + " 2>" + Path("err");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir_ / "out"), Slurp(dir_ / "err")};
  }

  fs::path dir_;
};

// Each failure: status 2, its message on standard error, the file as it was.
TEST_F(HostCommand, FailuresEndWithStatusTwoOnStandardError) {
  std::ofstream(Path("foreign.sys")) << "not a system file\r\n";
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string arguments, message;
  } cases[] = {
      {"foreign system file", "--load " + Path("foreign.sys"), "keine Systemdatei"},
      {"system file from a FIFO", "--load " + Path("fifo"), "keine gewöhnliche Datei"},
      {"system file onto a FIFO", "--save " + Path("fifo"), "kann nicht angelegt werden"},
      {"data into a missing folder", "--write-data " + Path("no/such.txt"),
       "kann nicht angelegt werden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TResult result = Run(c.arguments);
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err.rfind("velmora-host: ", 0), 0u) << result.Err;
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out.find(c.message), std::string::npos) << result.Out;
  }
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));
  EXPECT_EQ(Slurp(Path("foreign.sys")), "not a system file\r\n");
}

// The data file is written like the command line's files: a link in its place
// is replaced, and the file it names stays.
TEST_F(HostCommand, DataFileReplacesALink) {
  std::ofstream(Path("victim")) << "precious";
  fs::create_symlink(Path("victim"), Path("data.txt"));
  const TResult result = Run("--write-data " + Path("data.txt"));
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(Slurp(Path("victim")), "precious");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(Path("data.txt"))));
  EXPECT_EQ(Slurp(Path("data.txt")).rfind("# time input output enable\n", 0), 0u);
}

}  // namespace
