// Formatting field values and reading unchanged fields.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "components/OrbFileIO.h"
#include "components/OrbUtils.h"
#include "components/orbcomps.h"

namespace {

std::vector<long double> Values() {
  std::vector<long double> values;
  long double v = 0.000123456789L;
  for (int i = 0; i < 1024; ++i) {
    values.push_back(i % 3 ? v : -v);
    v *= 1.0371L;
  }
  return values;
}

void FormatG12_4(benchmark::State& state) {
  const std::vector<long double> values = Values();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orb::StrFormat("%12.4g", values[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormatG12_4);

void ReadUnchangedField(benchmark::State& state) {
  orb::TRealEdit field("%12.4g", 0, 1e30L);
  field.SetValue(2.71828L);
  for (auto _ : state) benchmark::DoNotOptimize(field.GetValue());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadUnchangedField);

void ReadUnchangedIntegerField(benchmark::State& state) {
  orb::TIntegerEdit field("%3d", 1, 20);
  field.SetValue(7);
  for (auto _ : state) benchmark::DoNotOptimize(field.GetValue());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadUnchangedIntegerField);

// Samples as a curve file holds them: times on a grid and a step response.
std::vector<float> CurveSamples() {
  std::vector<float> samples;
  for (int i = 0; i < 512; ++i) {
    samples.push_back(static_cast<float>(i * 0.01));
    samples.push_back(static_cast<float>(1.7 * (1 - std::exp(-i * 0.013))));
  }
  return samples;
}

void FormatSimNumbers(benchmark::State& state) {
  const std::vector<float> samples = CurveSamples();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(orb::FormatSimNumber(samples[i++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormatSimNumbers);

// The form the file writer uses: into a line buffer, no string.
void FormatSimNumbersIntoBuffer(benchmark::State& state) {
  const std::vector<float> samples = CurveSamples();
  size_t i = 0;
  char line[orb::kSimNumberWidth];
  for (auto _ : state) {
    orb::FormatSimNumber(samples[i++ & 1023], line);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormatSimNumbersIntoBuffer);

// The C library's "%.14E" of the same samples: a reference for noisy machines.
void SnprintfReference(benchmark::State& state) {
  const std::vector<float> samples = CurveSamples();
  size_t i = 0;
  char buf[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.14E", samples[i++ & 1023]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SnprintfReference);

}  // namespace
