// Models and helpers shared by the simulation tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "components/OrbMessages.h"
#include "simulation/OrbSimul.h"

namespace orb::test {

// num and den from s^0 upwards; their lengths give the degrees.
inline TTransferModel Model(std::initializer_list<long double> num,
                            std::initializer_list<long double> den, long double deadTime = 0) {
  TTransferModel model;
  model.NumDegree = static_cast<int32_t>(num.size()) - 1;
  model.DenDegree = static_cast<int32_t>(den.size()) - 1;
  int32_t k = 0;
  for (long double b : num) model.Num[k++] = b;
  k = 0;
  for (long double a : den) model.Den[k++] = a;
  model.DeadTime = deadTime;
  return model;
}

inline std::vector<float> Values(const TSingleList& list) {
  return std::vector<float>(list.Data(), list.Data() + list.Count());
}

struct TMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags;
};

class TCollectingSink final : public IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back({text, caption, flags});
  }
  std::vector<TMessage> Messages;
};

}  // namespace orb::test
