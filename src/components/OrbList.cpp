#include "components/OrbList.h"

#include <sys/mman.h>

#include <emmintrin.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace orb {

namespace {
std::string ListErrorText(int32_t index) {
  char text[96];
  std::snprintf(text, sizeof text,
                "Der Index der Liste \xC3\xBC"
                "berschreitet das Maximum (%d)",
                index);
  return text;
}
}  // namespace

EListError::EListError(int32_t index) : std::out_of_range(ListErrorText(index)), index_(index) {}

namespace {
// From this many bytes on a buffer gets a mapping of its own.
constexpr size_t kMapThreshold = size_t{1} << 20;

size_t PageRounded(size_t bytes) {
  const size_t page = 4096;
  return (bytes + page - 1) / page * page;
}

// From one huge page on, a mapping grows in whole huge pages: a length that
// ends inside one leaves its tail, and after mremap much of the room, in small
// pages, which take several times as long to fault in.
size_t MappedRounded(size_t bytes) {
  const size_t hugePage = size_t{2} << 20;
  return bytes < hugePage ? PageRounded(bytes) : (bytes + hugePage - 1) / hugePage * hugePage;
}
}  // namespace

void TFloatBuffer::Release() {
  if (mapped_)
    ::munmap(data_, PageRounded(capacity_ * sizeof(float)));
  else
    std::free(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  mapped_ = false;
}

void TFloatBuffer::Grow(size_t needed) {
  // Half as much again: a recording ends with at most a third of its capacity unused.
  Reallocate(std::max({needed, capacity_ + capacity_ / 2, size_t{16}}));
}

void TFloatBuffer::Reallocate(size_t capacity) {
  if (capacity > SIZE_MAX / sizeof(float) / 2) throw std::bad_alloc();
  size_t bytes = capacity * sizeof(float);
  if (bytes >= kMapThreshold) bytes = MappedRounded(bytes);
  void* data = nullptr;
  if (bytes < kMapThreshold) {
    data = std::realloc(data_, bytes);
    if (!data) throw std::bad_alloc();
  } else if (mapped_) {
    data =
        ::mremap(data_, PageRounded(capacity_ * sizeof(float)), PageRounded(bytes), MREMAP_MAYMOVE);
    if (data == MAP_FAILED) throw std::bad_alloc();
  } else {
    data = ::mmap(nullptr, PageRounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                  -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    if (size_) std::memcpy(data, data_, size_ * sizeof(float));
    std::free(data_);
    mapped_ = true;
  }
  data_ = static_cast<float*>(data);
  capacity_ = mapped_ ? PageRounded(bytes) / sizeof(float) : capacity;
  // Large pages, and the new room faulted in at once rather than page by page,
  // take most of the kernel's work out of a long recording.
  if (mapped_) {
    ::madvise(data_, PageRounded(bytes), MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    const size_t held = PageRounded(size_ * sizeof(float)) & ~size_t{4095};
    ::madvise(reinterpret_cast<char*>(data_) + held, PageRounded(bytes) - held,
              MADV_POPULATE_WRITE);
#endif
  }
}

void TFloatBuffer::Erase(size_t index) {
  std::memmove(data_ + index, data_ + index + 1, (size_ - index - 1) * sizeof(float));
  --size_;
}

void TFloatBuffer::CopyFrom(const TFloatBuffer& source) {
  if (&source == this) return;
  Release();
  Reserve(source.size_);
  if (source.size_) std::memcpy(data_, source.data_, source.size_ * sizeof(float));
  size_ = source.size_;
}

namespace {

// The first sample of the scan that compares equal to zero. The plain scan keeps
// the first of equal values, and +0 and -0 are the only equal values that differ.
float FirstZero(const float* v, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (v[i] == 0.0f) return v[i];
  return 0.0f;
}

// minps(a, b) and maxps(a, b) are "a < b ? a : b" and "a > b ? a : b", so with
// the sample as a and the running result as b a lane skips NaN exactly as the
// plain scan does. Every lane ends at the extreme of its samples and the start
// value; their extreme is the plain scan's value except for the sign of a zero,
// which the caller settles.
template <bool kMin>
float Extreme(const float* v, size_t n, float start) {
  auto pick = [](__m128 sample, __m128 result) {
    return kMin ? _mm_min_ps(sample, result) : _mm_max_ps(sample, result);
  };
  __m128 r0 = _mm_set1_ps(start), r1 = r0, r2 = r0, r3 = r0;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    r0 = pick(_mm_loadu_ps(v + i), r0);
    r1 = pick(_mm_loadu_ps(v + i + 4), r1);
    r2 = pick(_mm_loadu_ps(v + i + 8), r2);
    r3 = pick(_mm_loadu_ps(v + i + 12), r3);
  }
  for (; i + 4 <= n; i += 4) r0 = pick(_mm_loadu_ps(v + i), r0);
  r0 = pick(pick(r1, r0), pick(r3, r2));
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, r0);
  float result = start;
  for (float lane : lanes)
    if (kMin ? lane < result : lane > result) result = lane;
  for (; i < n; ++i)
    if (kMin ? v[i] < result : v[i] > result) result = v[i];
  return result;
}

}  // namespace

long double TSingleList::GetMin() const {
  const float result = Extreme<true>(values_.Data(), values_.Size(), kMinStart);
  return result == 0.0f ? FirstZero(values_.Data(), values_.Size()) : result;
}

long double TSingleList::GetMax() const {
  const float result = Extreme<false>(values_.Data(), values_.Size(), kMaxStart);
  return result == 0.0f ? FirstZero(values_.Data(), values_.Size()) : result;
}

void TSingleList::RemoveAndFree(const TSingle& item) {
  const float* begin = values_.Data();
  const float* end = begin + values_.Size();
  const float* it = std::find(begin, end, item.Value);
  if (it != end) values_.Erase(static_cast<size_t>(it - begin));
}

size_t TSingleList::Checked(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return static_cast<size_t>(index);
}

}  // namespace orb
