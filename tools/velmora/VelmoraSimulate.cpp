#include "tools/velmora/VelmoraSimulate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "components/OrbMessages.h"
#include "simulation/OrbSimul.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraRecording.h"

namespace velmora {

namespace {
class TStderrMessages : public orb::IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption, unsigned) override {
    std::cerr << "velmora: " << caption << ": " << text << "\n";
  }
};

long double Number(const std::string& text, const char* what) {
  long double value;
  if (!ParseNumber(text, value) || !std::isfinite(value))
    throw std::invalid_argument(std::string(what) + ": not a finite number: " + text);
  return value;
}

std::vector<long double> Coefficients(const std::string& list, const char* what) {
  std::vector<long double> values;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) values.push_back(Number(item, what));
  if (values.empty()) throw std::invalid_argument(std::string(what) + ": no coefficients");
  if (values.size() > 21) throw std::invalid_argument(std::string(what) + ": degree above 20");
  return values;
}

// Appends the number as printf's "%.9g" writes it; to_chars with the general
// format and a precision gives the same text as printf does, only faster.
char* AppendNumber(char* out, float value) {
  return std::to_chars(out, out + 32, static_cast<double>(value), std::chars_format::general, 9)
      .ptr;
}

void PrintPoints(const orb::TSingleList& time, const orb::TSingleList& output) {
  constexpr size_t kChunk = 1 << 16;
  std::string buffer(kChunk + 80, '\0');
  char* out = buffer.data();
  for (int32_t i = 0; i < time.Count() && i < output.Count(); ++i) {
    out = AppendNumber(out, time[i]);
    *out++ = ' ';
    out = AppendNumber(out, output[i]);
    *out++ = '\n';
    if (static_cast<size_t>(out - buffer.data()) >= kChunk) {
      std::cout.write(buffer.data(), out - buffer.data());
      out = buffer.data();
    }
  }
  std::cout.write(buffer.data(), out - buffer.data());
}

orb::TTransferModel BuildModel(const TSimulateOptions& options) {
  const auto num = Coefficients(options.Num, "--num");
  const auto den = Coefficients(options.Den, "--den");
  orb::TTransferModel model{};
  model.NumDegree = static_cast<int32_t>(num.size()) - 1;
  model.DenDegree = static_cast<int32_t>(den.size()) - 1;
  if (model.DenDegree < 1) throw std::invalid_argument("--den: the degree must be at least 1");
  if (model.NumDegree > model.DenDegree)
    throw std::invalid_argument("--num: the degree must not exceed that of --den");
  if (den.back() == 0) throw std::invalid_argument("--den: the highest coefficient is 0");
  for (size_t k = 0; k < num.size(); ++k) model.Num[k] = num[k];
  for (size_t k = 0; k < den.size(); ++k) model.Den[k] = den[k];
  model.DeadTime = Number(options.DeadTime, "--deadtime");
  if (model.DeadTime < 0) throw std::invalid_argument("--deadtime: must not be negative");
  return model;
}
}  // namespace

void AddSimulateOptions(CLI::App& command, TSimulateOptions& options) {
  command.add_option("--num", options.Num, "numerator b0,b1,...")->required();
  command.add_option("--den", options.Den, "denominator a0,a1,...")->required();
  command.add_option("--deadtime", options.DeadTime, "dead time");
  command
      .add_option("--points", options.Points,
                  "number of grid points (at most " + std::to_string(kMaxPoints) + ")")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) {
            const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
              return c >= '0' && c <= '9';
            });
            return digits ? std::string() : "not a decimal count: " + text;
          },
          "COUNT"));
  command.add_option("--duration", options.Duration, "time of the last grid point")->required();
  command.add_option("--out", options.Out, "write a .SIM file instead of printing");
}

int RunSimulate(const TSimulateOptions& options) {
  orb::TTransferModel model;
  long double duration;
  try {
    model = BuildModel(options);
    duration = Number(options.Duration, "--duration");
    if (options.Points < 2) throw std::invalid_argument("--points: at least 2 grid points");
    if (options.Points > kMaxPoints)
      throw std::invalid_argument("--points: at most " + std::to_string(kMaxPoints) +
                                  " grid points");
    if (!(duration > 0)) throw std::invalid_argument("--duration: must be above 0");
    // The grid is stored in single precision.
    if (!std::isfinite(static_cast<float>(duration)))
      throw std::invalid_argument("--duration: beyond the single-precision range");
  } catch (const std::invalid_argument& e) {
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
  TStderrMessages messages;
  orb::TScopedMessageSink sink(&messages);
  orb::TSingleList time, output;
  bool overflow = false;
  // A refused dead time computes nothing: no file is written, none replaced.
  if (orb::SimulateModel(model, options.Points, time, duration, output, overflow) ==
      orb::TSimulResult::kDeadTimeRefused) {
    orb::ShowDeadTimeRefusal();
    return 2;
  }
  if (overflow) std::cerr << "velmora: the response exceeds 1e15 and was cut short\n";
  if (options.Out) {
    std::string error;
    if (WriteCurveFile(*options.Out, time, output, error)) return 0;
    std::cerr << "velmora: " << error << "\n";
    return 2;
  }
  PrintPoints(time, output);
  return 0;
}

}  // namespace velmora
