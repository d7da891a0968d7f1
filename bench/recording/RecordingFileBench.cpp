// Reading recordings: the streaming reader against a C loop of strtod over the
// same file, and `velmora identify` as a whole process with its peak memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "state/VelmoraLogFile.h"
#include "state/VelmoraRecordingFile.h"

extern char** environ;

namespace {

// A noisy first-order step response, written once per row count.
std::string RecordingFile(int64_t rows) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(rows) + ".csv"))
          .string();
  if (std::filesystem::exists(path)) return path;
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("time,input,output\n", file);
  uint32_t seed = 1;
  char line[96];
  for (int64_t i = 0; i < rows; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = i * 0.001;
    const double y = 2 * (1 - std::exp(-t / 1.5)) + 0.01 * ((seed >> 8) / 16777216.0 - 0.5);
    char* out = std::to_chars(line, line + 32, t, std::chars_format::fixed, 3).ptr;
    out = std::to_chars(std::copy_n(",1,", 3, out), out + 40, static_cast<float>(y)).ptr;
    *out++ = '\n';
    std::fwrite(line, 1, out - line, file);
  }
  std::fclose(file);
  return path;
}

// A step test as logged: a baseline over the first tenth, then a step of 2
// into a lag of a tenth of the log with a little dead time, with noise.
std::string StepLogFile(int64_t rows) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("velmora-bench-log-" + std::to_string(rows) + ".csv"))
                         .string();
  if (std::filesystem::exists(path)) return path;
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs("time,power,temperature\n", file);
  uint32_t seed = 1;
  const double dt = 0.001, step = 0.1 * rows * dt, lag = 0.1 * rows * dt;
  for (int64_t i = 0; i < rows; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = i * dt, tau = t - step - 0.02 * lag;
    const double y = 20 + (tau > 0 ? 3 * (1 - std::exp(-tau / lag)) : 0) +
                     0.01 * ((seed >> 8) / 16777216.0 - 0.5);
    std::fprintf(file, "%.3f,%d,%.7g\n", t, t >= step ? 2 : 0, y);
  }
  std::fclose(file);
  return path;
}

struct TCountingSink : velmora::IRecordingSink {
  void Start(long double) override {}
  void Rows(const velmora::TRecordingSample* rows, size_t count) override {
    benchmark::DoNotOptimize(rows);
    Count += count;
  }
  size_t Count = 0;
};

void ReadRecordingFile(benchmark::State& run) {
  const std::string path = RecordingFile(run.range(0));
  for (auto _ : run) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    TCountingSink sink;
    velmora::ReadRecording(fd, sink);
    ::close(fd);
    if (sink.Count != static_cast<size_t>(run.range(0))) run.SkipWithError("rows lost");
  }
  run.SetItemsProcessed(run.iterations() * run.range(0));
}

// The reference: the file read whole, every number through strtod.
void StrtodLoop(benchmark::State& run) {
  const std::string path = RecordingFile(run.range(0));
  for (auto _ : run) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    std::vector<char> text(std::ftell(file) + 1);
    std::fseek(file, 0, SEEK_SET);
    text.resize(std::fread(text.data(), 1, text.size() - 1, file));
    text.push_back('\0');
    std::fclose(file);
    double sum = 0;
    const char* p = std::strchr(text.data(), '\n') + 1;
    while (*p) {
      char* end;
      sum += std::strtod(p, &end);
      p = *end ? end + 1 : end;
    }
    benchmark::DoNotOptimize(sum);
  }
  run.SetItemsProcessed(run.iterations() * run.range(0));
}

// The log reader on the same file, columns by name, times checked.
void ReadLogFile(benchmark::State& run) {
  const std::string path = RecordingFile(run.range(0));
  velmora::TLogOptions options;
  options.Columns = {"time", "input", "output"};
  for (auto _ : run) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const velmora::TLog log = velmora::ReadLog(fd, options);
    ::close(fd);
    if (log.Time.size() != static_cast<size_t>(run.range(0))) run.SkipWithError("rows lost");
  }
  run.SetItemsProcessed(run.iterations() * run.range(0));
}

// `velmora identify` on the file as a process, with the options given; reports
// its peak resident memory, also per row.
void Identify(benchmark::State& run, std::vector<std::string> options) {
  const std::string path = StepLogFile(run.range(0));
  long peakKiB = 0;
  std::vector<std::string> words{VELMORA_CLI, "identify", path, "--json"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto _ : run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child;
    if (posix_spawn(&child, VELMORA_CLI, &actions, nullptr, argv.data(), environ) != 0) {
      run.SkipWithError("cannot start velmora");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status;
    struct rusage usage;
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.SkipWithError("velmora failed");
    peakKiB = usage.ru_maxrss;
  }
  run.counters["peak_MB"] = peakKiB / 1024.0;
  run.counters["bytes_per_row"] = peakKiB * 1024.0 / static_cast<double>(run.range(0));
}

}  // namespace

BENCHMARK(ReadRecordingFile)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StrtodLoop)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLogFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Identify, plain, std::vector<std::string>{})
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// A measured log of a million rows against the plain run of the same file.
BENCHMARK_CAPTURE(Identify, measured, std::vector<std::string>{"--measured"})
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
