// The library-wide table of live blocks. A block record has only 32 bits for
// the block's window, so it holds a handle into this table instead of a
// pointer. Handles are random, so a stale or made-up one finds nothing, and
// each block answers only to the record it was created in, so a copy of a
// record reaches no block.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>

namespace velmora {

template <typename TBlock>
class TBlockTable {
 public:
  uint32_t Add(std::unique_ptr<TBlock> block, const void* record) {
    uint32_t handle;
    do {
      handle = static_cast<uint32_t>(random_());
    } while (handle == 0 || blocks_.count(handle));
    blocks_.emplace(handle, TEntry{std::move(block), record});
    return handle;
  }
  // A host calls the same block for every step of a run, so the last hit is kept.
  TBlock* Find(uint32_t handle, const void* record) const {
    if (handle == lastHandle_ && record == lastRecord_ && handle != 0) return lastBlock_;
    return FindAndKeep(handle, record);
  }
  // Takes the block out of the table; the caller destroys it.
  std::unique_ptr<TBlock> Remove(uint32_t handle, const void* record) {
    auto it = blocks_.find(handle);
    if (it == blocks_.end() || it->second.Record != record) return nullptr;
    std::unique_ptr<TBlock> block = std::move(it->second.Block);
    blocks_.erase(it);
    if (handle == lastHandle_) lastHandle_ = 0;
    return block;
  }
  size_t Count() const { return blocks_.size(); }

 private:
  // Out of line, so the test of the last hit inlines into every step.
  [[gnu::noinline]] TBlock* FindAndKeep(uint32_t handle, const void* record) const {
    auto it = blocks_.find(handle);
    if (it == blocks_.end() || it->second.Record != record) return nullptr;
    lastHandle_ = handle;
    lastRecord_ = record;
    lastBlock_ = it->second.Block.get();
    return lastBlock_;
  }

  struct TEntry {
    std::unique_ptr<TBlock> Block;
    const void* Record;
  };
  std::unordered_map<uint32_t, TEntry> blocks_;
  std::mt19937 random_{std::random_device{}()};
  mutable uint32_t lastHandle_ = 0;
  mutable const void* lastRecord_ = nullptr;
  mutable TBlock* lastBlock_ = nullptr;
};

}  // namespace velmora
