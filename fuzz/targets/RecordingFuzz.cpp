// The recording reader of `velmora identify` on any text: it returns rows or
// throws its own error naming a line, never anything else.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "tools/velmora/VelmoraRecording.h"

int FuzzOne(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  try {
    const auto rows = velmora::ParseRecording(text);
    FUZZ_CHECK(rows.size() <= lines, "%zu rows from %zu lines", rows.size(), lines);
  } catch (const velmora::ERecordingError& error) {
    const std::string message = error.what();
    FUZZ_CHECK(message.rfind("line ", 0) == 0, "message without a line: %s", message.c_str());
  }
  long double value;
  velmora::ParseNumber(text.substr(0, 64), value);
  return 0;
}
