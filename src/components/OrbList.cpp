#include "components/OrbList.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orb {

namespace {
std::string ListErrorText(int32_t index) {
  char text[96];
  std::snprintf(text, sizeof text, "Der Index der Liste \xC3\xBC"
                                   "berschreitet das Maximum (%d)",
                index);
  return text;
}
}  // namespace

EListError::EListError(int32_t index) : std::out_of_range(ListErrorText(index)), index_(index) {}

void TObjectList::Clear() {
  while (!items_.empty()) items_.pop_back();
  std::vector<std::unique_ptr<TObject>>().swap(items_);
}

int32_t TObjectList::Add(std::unique_ptr<TObject> object) {
  items_.push_back(std::move(object));
  return Count() - 1;
}

TObject* TObjectList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return items_[index].get();
}

void TObjectList::DeleteAndFree(int32_t index) {
  if (index < 0 || index >= Count()) throw EListError(index);
  items_.erase(items_.begin() + index);
}

void TObjectList::RemoveAndFree(TObject* object) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [object](const auto& item) { return item.get() == object; });
  if (it != items_.end()) {
    items_.erase(it);
  } else {
    delete object;
  }
}

int32_t TSingleList::Add(long double value) {
  values_.push_back(static_cast<float>(value));
  return Count() - 1;
}

long double TSingleList::GetMin() const {
  float result = kMinStart;
  for (float v : values_)
    if (v < result) result = v;
  return result;
}

long double TSingleList::GetMax() const {
  float result = kMaxStart;
  for (float v : values_)
    if (v > result) result = v;
  return result;
}

void TSingleList::DeleteAndFree(int32_t index) { values_.erase(values_.begin() + Checked(index)); }

void TSingleList::RemoveAndFree(const TSingle& item) {
  auto it = std::find(values_.begin(), values_.end(), item.Value);
  if (it != values_.end()) values_.erase(it);
}

size_t TSingleList::Checked(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return static_cast<size_t>(index);
}

}  // namespace orb
