// Sample lists: every signal of the block is a list of single-precision samples.
//
// Samples are stored inline as contiguous floats; GetItem still hands out a
// TSingle whose Value can be read. Storing a value rounds it to single precision.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orb {

// Root of the owned objects that a TObjectList holds.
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

// A list that owns the objects it holds and destroys them when they leave it.
class TObjectList {
 public:
  TObjectList() = default;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  virtual ~TObjectList() { Clear(); }

  // Destroys every held object, last entry first, and releases the storage.
  virtual void Clear();
  int32_t Add(std::unique_ptr<TObject> object);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TObject* Get(int32_t index) const;
  void DeleteAndFree(int32_t index);
  // Removes the first entry that is this object, if any, and destroys the object either way.
  void RemoveAndFree(TObject* object);

 private:
  std::vector<std::unique_ptr<TObject>> items_;
};

// A boxed sample value.
struct TSingle : TObject {
  explicit TSingle(float value) : Value(value) {}
  float Value;
};

class TSingleList {
 public:
  static constexpr float kMinStart = 1.0e30f;
  static constexpr float kMaxStart = -1.0e30f;

  int32_t Count() const { return static_cast<int32_t>(values_.size()); }
  // Appends the value rounded to single precision; returns its index.
  int32_t Add(long double value);
  int32_t Add(const TSingle& item) { return Add(item.Value); }
  TSingle GetItem(int32_t index) const { return TSingle(values_[Checked(index)]); }
  long double GetValue(int32_t index) const { return values_[Checked(index)]; }
  long double GetMin() const;
  long double GetMax() const;
  void Assign(const TSingleList& source) { values_ = source.values_; }
  void Clear() { std::vector<float>().swap(values_); }
  void DeleteAndFree(int32_t index);
  // Removes the first sample equal to the item's value, if there is one.
  void RemoveAndFree(const TSingle& item);
  void Reserve(int32_t count) { values_.reserve(count > 0 ? count : 0); }

  // Unchecked contiguous access for loops that have checked their bounds.
  const float* Data() const { return values_.data(); }
  float operator[](int32_t index) const { return values_[index]; }

 private:
  size_t Checked(int32_t index) const;
  std::vector<float> values_;
};

}  // namespace orb
