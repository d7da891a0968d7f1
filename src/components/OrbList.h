// Sample lists: every signal of the block is a list of single-precision samples.
//
// Samples are stored inline as contiguous floats; GetItem still hands out a
// TSingle whose Value can be read. Storing a value rounds it to single precision.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orb {

// Root of the boxed values a list hands out.
class TObject {
 public:
  virtual ~TObject() = default;
};

// Raised by every indexed access outside 0 .. Count - 1.
class EListError : public std::out_of_range {
 public:
  explicit EListError(int32_t index);
  int32_t Index() const { return index_; }

 private:
  int32_t index_;
};

// A boxed sample value.
struct TSingle : TObject {
  explicit TSingle(float value) : Value(value) {}
  float Value;
};

// Contiguous growable storage of floats. Large buffers live in their own
// memory mapping and grow with mremap, so growing never holds the old and the
// new buffer at once and a long recording peaks at its capacity.
class TFloatBuffer {
 public:
  TFloatBuffer() = default;
  TFloatBuffer(const TFloatBuffer&) = delete;
  TFloatBuffer& operator=(const TFloatBuffer&) = delete;
  TFloatBuffer(TFloatBuffer&& other) noexcept { Swap(other); }
  TFloatBuffer& operator=(TFloatBuffer&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~TFloatBuffer() { Release(); }

  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  float* Data() { return data_; }
  const float* Data() const { return data_; }
  void PushBack(float value) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = value;
  }
  void Reserve(size_t capacity) {
    if (capacity > capacity_) Reallocate(capacity);
  }
  // Appends count slots without values; returns the first.
  float* Extend(size_t count) {
    Reserve(size_ + count);
    float* first = data_ + size_;
    size_ += count;
    return first;
  }
  void Erase(size_t index);
  void CopyFrom(const TFloatBuffer& source);
  // Empties the buffer and gives its memory back.
  void Release();

 private:
  void Swap(TFloatBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapped_, other.mapped_);
  }
  void Grow(size_t needed);
  void Reallocate(size_t capacity);

  float* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool mapped_ = false;
};

class TSingleList {
 public:
  static constexpr float kMinStart = 1.0e30f;
  static constexpr float kMaxStart = -1.0e30f;

  TSingleList() = default;
  TSingleList(const TSingleList&) = delete;
  TSingleList& operator=(const TSingleList&) = delete;
  TSingleList(TSingleList&&) = default;
  TSingleList& operator=(TSingleList&&) = default;

  int32_t Count() const { return static_cast<int32_t>(values_.Size()); }
  // Appends the value rounded to single precision; returns its index.
  int32_t Add(long double value) {
    values_.PushBack(static_cast<float>(value));
    return Count() - 1;
  }
  int32_t Add(const TSingle& item) { return Add(item.Value); }
  // Appends a value that is already single precision.
  int32_t AddSingle(float value) {
    values_.PushBack(value);
    return Count() - 1;
  }
  TSingle GetItem(int32_t index) const { return TSingle(values_.Data()[Checked(index)]); }
  long double GetValue(int32_t index) const { return values_.Data()[Checked(index)]; }
  long double GetMin() const;
  long double GetMax() const;
  void Assign(const TSingleList& source) { values_.CopyFrom(source.values_); }
  void Clear() { values_.Release(); }
  void DeleteAndFree(int32_t index) { values_.Erase(Checked(index)); }
  // Removes the first sample equal to the item's value, if there is one.
  void RemoveAndFree(const TSingle& item);
  void Reserve(int32_t count) { values_.Reserve(count > 0 ? static_cast<size_t>(count) : 0); }
  // Appends count samples that the caller then writes through the pointer,
  // for filling a long curve in one pass.
  float* Extend(int32_t count) {
    return values_.Extend(count > 0 ? static_cast<size_t>(count) : 0);
  }
  // Bytes held, for measuring memory use.
  size_t CapacityBytes() const { return values_.Capacity() * sizeof(float); }

  // Unchecked contiguous access for loops that have checked their bounds.
  const float* Data() const { return values_.Data(); }
  float operator[](int32_t index) const { return values_.Data()[index]; }

 private:
  size_t Checked(int32_t index) const;
  TFloatBuffer values_;
};

}  // namespace orb
