// A hostile recording through the whole of `velmora identify`: the run, the
// normalisation with fuzzed window and offsets, the analysis and the eight
// methods. Afterwards every curve's lists have one length, no numeric field
// shows an infinite or NaN text, and each method, pressed once more, ends with
// its result or a message.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "components/OrbMessages.h"
#include "identification/VelmoraMethods.h"
#include "tools/velmora/VelmoraIdentify.h"

namespace {

using velmora::TBlockState;
using velmora::TRecordingRow;

// A number as a user would type it, or any short text.
std::string FieldText(fuzz::TBytes& bytes) {
  if (bytes.Byte() & 1) return bytes.Text(12);
  char text[64];
  std::snprintf(text, sizeof text, "%.9Lg", bytes.Real());
  return text;
}

// The normalised step response of a lag of order n, or of a damped second order
// (damping below 1), or of either followed by an integrator.
long double Response(long double x, int order, long double damping, bool integral) {
  if (x <= 0) return 0;
  long double y;
  if (damping < 1) {
    const long double root = std::sqrt(1 - damping * damping);
    y = 1 - std::exp(-damping * x) * (std::cos(root * x) + damping / root * std::sin(root * x));
  } else {
    long double term = 1, sum = 1;
    for (int k = 1; k < order; ++k) sum += term *= x / k;
    y = 1 - std::exp(-x) * sum;
  }
  return integral ? y * x : y;
}

// A step response made from a few bytes, then spoilt at a few places.
std::vector<TRecordingRow> Synthetic(fuzz::TBytes& bytes, bool integral) {
  const size_t n = 2 + bytes.Word() % 3000;
  const long double dt = std::pow(10.0L, (bytes.Byte() % 64) / 16.0L - 3);  // 1 ms to 10 s
  const long double gain = (bytes.Byte() - 64) / 16.0L;
  const long double lag = 0.01L + bytes.Byte() / 8.0L;
  const int order = 1 + bytes.Byte() % 8;
  const long double damping = bytes.Byte() / 128.0L;
  const long double deadTime = bytes.Byte() / 16.0L;
  const long double stepTime = (bytes.Byte() % 32) * dt;
  const long double height = (bytes.Byte() - 32) / 32.0L;
  const long double noise = bytes.Byte() / 4096.0L;
  const long double offset = (bytes.Byte() - 128) / 8.0L;
  uint32_t seed = bytes.Byte() + 1;
  std::vector<TRecordingRow> rows(n);
  for (size_t i = 0; i < n; ++i) {
    const long double t = i * dt;
    seed = seed * 1664525u + 1013904223u;
    const long double jitter = noise * (static_cast<long double>(seed >> 8) / (1 << 24) - 0.5L);
    rows[i].Time = t;
    rows[i].Input = offset + (t >= stepTime ? height : 0);
    rows[i].Output =
        offset +
        gain * height * Response((t - stepTime - deadTime) / lag, order, damping, integral) +
        jitter;
    rows[i].Enable = 1;
  }
  for (int spoilt = bytes.Byte() % 8; spoilt > 0; --spoilt) {
    TRecordingRow& row = rows[bytes.Word() % n];
    long double* columns[] = {&row.Time, &row.Input, &row.Output, &row.Enable};
    *columns[bytes.Byte() % 4] = bytes.Real();
  }
  return rows;
}

std::vector<TRecordingRow> Raw(fuzz::TBytes& bytes) {
  std::vector<TRecordingRow> rows(bytes.Word() % 512);
  for (auto& row : rows) row = {bytes.Real(), bytes.Real(), bytes.Real(), bytes.Real()};
  return rows;
}

// The texts typed into fields stay as typed where a command did not take them.
struct TTyped {
  const orb::TNumericEdit* Field;
  std::string Text;
};

bool IsTyped(const std::vector<TTyped>& typed, const orb::TNumericEdit* field) {
  return std::any_of(typed.begin(), typed.end(),
                     [&](const TTyped& t) { return t.Field == field && t.Text == field->Text(); });
}

void CheckState(const TBlockState& state, const char* after, const std::vector<TTyped>& typed) {
  FUZZ_CHECK(state.FRecTime.Count() == state.FRecInput.Count() &&
                 state.FRecTime.Count() == state.FRecOutput.Count(),
             "after %s: recorded lists of %d, %d, %d", after, state.FRecTime.Count(),
             state.FRecInput.Count(), state.FRecOutput.Count());
  FUZZ_CHECK(state.FNormTime.Count() == state.FNormInput.Count() &&
                 state.FNormTime.Count() == state.FNormOutput.Count(),
             "after %s: normalised lists of %d, %d, %d", after, state.FNormTime.Count(),
             state.FNormInput.Count(), state.FNormOutput.Count());
  FUZZ_CHECK(state.FModelTime.Count() == state.FModelOutput.Count(),
             "after %s: model lists of %d, %d", after, state.FModelTime.Count(),
             state.FModelOutput.Count());
  for (const auto& [name, field] : state.Fields()) {
    if (IsTyped(typed, field)) continue;
    std::string text = field->Text();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    FUZZ_CHECK(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos,
               "after %s: %s shows \"%s\"", after, name, field->Text().c_str());
  }
}

int NotFinite(const orb::TSingleList& list) {
  int count = 0;
  for (int32_t i = 0; i < list.Count(); ++i) count += !std::isfinite(list[i]);
  return count;
}

// Each method pressed once more ends with its result in its fit field or a message.
void PressEachAgain(TBlockState& state, const velmora::TIdentifyOptions& options,
                    velmora::TMessageCollector& messages, const std::vector<TTyped>& typed) {
  orb::TScopedMessageSink sink(&messages);
  for (const velmora::TMethod& method : velmora::Methods()) {
    const auto& names = options.Methods;
    if (!names.empty() && std::find(names.begin(), names.end(), method.Name) == names.end())
      continue;
    orb::TNumericEdit* fqs = &method.Fields.Fqs.Field.Get(state);
    fqs->SetText("?");
    messages.Entries.clear();
    messages.Command = method.Name;
    method.Click(state);
    FUZZ_CHECK(fqs->Text() != "?" || !messages.Entries.empty(),
               "%s ended with neither a result nor a message (%d of %d normalised outputs and "
               "%d of %d model outputs not finite)",
               method.Name, NotFinite(state.FNormOutput), state.FNormOutput.Count(),
               NotFinite(state.FModelOutput), state.FModelOutput.Count());
    CheckState(state, method.Name, typed);
  }
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
  fuzz::TBytes bytes(data, size);
  const uint8_t options1 = bytes.Byte(), options2 = bytes.Byte(), methodMask = bytes.Byte();
  velmora::TIdentifyOptions options;
  if (options1 & 1) options.Dt = bytes.Real();
  options.Enable = options1 & 2;
  options.Integral = options1 & 4;
  static const char* const kTypes[] = {"mit", "ohne", "unbekannt"};
  if (options1 & 8) options.Type = kTypes[bytes.Byte() % 3];
  if (options1 & 16) options.T1 = FieldText(bytes);
  if (options1 & 32) options.T2 = FieldText(bytes);
  if (options1 & 64) options.InOffset = FieldText(bytes);
  if (options1 & 128) options.OutOffset = FieldText(bytes);
  if (options2 & 1) options.GainIn = FieldText(bytes);
  if (options2 & 2) options.GainOut = FieldText(bytes);
  for (size_t m = 0; m < velmora::Methods().size(); ++m)
    if (methodMask & (1u << m)) options.Methods.push_back(velmora::Methods()[m].Name);

  const uint8_t kind = (options2 >> 2) % 4;
  const std::vector<TRecordingRow> rows = kind == 0 ? Raw(bytes) : Synthetic(bytes, kind == 3);

  TBlockState state;
  velmora::TMessageCollector messages;
  velmora::RunIdentify(
      state, [&](velmora::IRecordingSink& sink) { velmora::SendRows(rows, sink); }, options,
      messages);
  const std::vector<TTyped> typed = {{&state.t1CursorEdit, options.T1.value_or("")},
                                     {&state.t2CursorEdit, options.T2.value_or("")},
                                     {&state.In1CursorEdit, options.InOffset.value_or("")},
                                     {&state.Out1CursorEdit, options.OutOffset.value_or("")},
                                     {&state.InEdit, options.GainIn.value_or("")},
                                     {&state.OutEdit, options.GainOut.value_or("")}};
  CheckState(state, "identify", typed);
  for (const auto& entry : messages.Entries)
    FUZZ_CHECK(!entry.Text.empty(), "an empty message from %s", entry.Command.c_str());
  // As `velmora identify --json` prints it: typed texts need not be UTF-8.
  velmora::JsonReport(state, messages)
      .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  velmora::TextReport(state, messages, options);
  PressEachAgain(state, options, messages, typed);
  return 0;
}
