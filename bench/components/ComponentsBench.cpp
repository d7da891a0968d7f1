// Formatting field values and reading unchanged fields.
#include <benchmark/benchmark.h>

#include <vector>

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

}  // namespace
