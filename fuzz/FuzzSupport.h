// What the fuzz targets share: the entry every target defines, a check that
// stops the run with a message, and a reader that turns the fuzzed bytes into
// typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Each target defines this once; libFuzzer and the replay tests both call it.
int FuzzOne(const uint8_t* data, size_t size);

// A broken property aborts, so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, ...)                                                          \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, "  " __VA_ARGS__);                                               \
      std::fputc('\n', stderr);                                                             \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace fuzz {

// Consumes the bytes front to back; past the end every value is 0.
class TBytes {
 public:
  TBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - pos_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  double RawDouble() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(Byte()) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // Mostly ordinary numbers, now and then an edge value or any bit pattern.
  long double Real();
  // Up to maxLength bytes as a text.
  std::string Text(size_t maxLength) {
    const size_t length = Byte() % (maxLength + 1);
    std::string text;
    while (text.size() < length && Left() > 0) text += static_cast<char>(Byte());
    return text;
  }
  // The rest of the bytes.
  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
