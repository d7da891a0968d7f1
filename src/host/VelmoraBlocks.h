// The library-wide table of live blocks. A block record has only 32 bits for
// the block's window, so it holds a handle into this table instead of a
// pointer; a handle that was never issued or was disposed finds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace velmora {

template <typename TBlock>
class TBlockTable {
 public:
  uint32_t Add(std::unique_ptr<TBlock> block) {
    do {
      ++next_;
    } while (next_ == 0 || blocks_.count(next_));
    blocks_.emplace(next_, std::move(block));
    return next_;
  }
  // A host calls the same block for every step of a run, so the last hit is kept.
  TBlock* Find(uint32_t handle) const {
    if (handle == lastHandle_ && handle != 0) return lastBlock_;
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return nullptr;
    lastHandle_ = handle;
    lastBlock_ = it->second.get();
    return lastBlock_;
  }
  // Takes the block out of the table; the caller destroys it.
  std::unique_ptr<TBlock> Remove(uint32_t handle) {
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return nullptr;
    std::unique_ptr<TBlock> block = std::move(it->second);
    blocks_.erase(it);
    if (handle == lastHandle_) lastHandle_ = 0;
    return block;
  }
  size_t Count() const { return blocks_.size(); }

 private:
  std::unordered_map<uint32_t, std::unique_ptr<TBlock>> blocks_;
  uint32_t next_ = 0;
  mutable uint32_t lastHandle_ = 0;
  mutable TBlock* lastBlock_ = nullptr;
};

}  // namespace velmora
