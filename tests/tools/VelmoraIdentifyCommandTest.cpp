// `velmora identify` in process: what the plot writer is handed, and how a
// failure ends the run.
#include "tools/velmora/VelmoraIdentifyCommand.h"

#include "tools/velmora/VelmoraOutputFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The parsed line of `velmora identify ARGS...`; the application owns the subcommand.
struct TParsed {
  std::unique_ptr<CLI::App> App = std::make_unique<CLI::App>();
  TCommandLine Line;
};

std::unique_ptr<TParsed> Parse(std::vector<std::string> args) {
  auto parsed = std::make_unique<TParsed>();
  AddCommands(*parsed->App, parsed->Line);
  args.insert(args.begin(), {"velmora", "identify"});
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  parsed->App->parse(static_cast<int>(argv.size()), argv.data());
  return parsed;
}

struct TWriterCall {
  std::string Dir;
  bool Comparison = false, Tuned = false;
};

TEST(RunIdentifyCommand, HandsThePlotWriterWhatRan) {
  const std::string dir = (std::filesystem::temp_directory_path() / "velmora-identify-plots");
  struct TRow {
    const char* Name;
    std::vector<std::string> Args;
    bool Comparison, Tuned;
  };
  const TRow rows[] = {
      {"the four pages", {"--demo", "--plots", dir}, false, false},
      {"with the comparison", {"--demo", "--compare", "--plots", dir}, true, false},
      {"with the controllers", {"--demo", "--tune", "--plots", dir}, true, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto parsed = Parse(row.Args);
    std::vector<TWriterCall> calls;
    const TPlotWriter writer = [&](TBlockState&, const std::string& to, const auto& comparison,
                                   const auto& tuned) {
      calls.push_back({to, comparison.has_value(), tuned.has_value()});
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunIdentifyCommand(parsed->Line, writer, out, err), 0) << err.str();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Dir, dir);
    EXPECT_EQ(calls[0].Comparison, row.Comparison);
    EXPECT_EQ(calls[0].Tuned, row.Tuned);
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << "the folder is made before the run";
  }
  std::filesystem::remove_all(dir);
}

TEST(RunIdentifyCommand, FailuresEndWithOneLineAndStatusTwo) {
  const std::string dir = (std::filesystem::temp_directory_path() / "velmora-identify-failure");
  const auto failing = [](TBlockState&, const std::string&, const auto&, const auto&) {
    throw EOutputError("cannot encode the plot PaintBox1");
  };
  struct TRow {
    const char* Name;
    std::vector<std::string> Args;
    std::string Err;  // one line
  };
  const TRow rows[] = {
      {"plots not written",
       {"--demo", "--json", "--plots", dir},
       "velmora: cannot encode the plot PaintBox1\n"},
      {"no such recording",
       {"/nonexistent/recording.csv"},
       "velmora: cannot read /nonexistent/recording.csv: No such file or directory\n"},
      {"unknown method", {"--demo", "--methods", "Nosuch"}, "velmora: unknown method 'Nosuch'\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto parsed = Parse(row.Args);
    std::ostringstream out, err;
    EXPECT_EQ(RunIdentifyCommand(parsed->Line, failing, out, err), 2);
    EXPECT_EQ(err.str(), row.Err);
    EXPECT_EQ(out.str(), "") << "a failed run writes no report";
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmora
