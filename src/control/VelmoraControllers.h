// Every tuning rule and controller type on one plant, each setting with its
// closed loop and robustness: the rows of the controller table and of the
// command line's report.
#pragma once

#include <optional>
#include <vector>

#include "control/VelmoraClosedLoop.h"
#include "control/VelmoraRobustness.h"
#include "control/VelmoraTuning.h"

namespace velmora {

struct TControllerRow {
  TTuningRule Rule;
  TControllerType Type;
  TTuning Tuning;
  // Only when the rule gave a setting and the transfer function is valid.
  std::optional<TRobustness> Robustness;
  std::optional<TLoopResponse> Response;
};

// The rows of TuningRows() in their order, each tuned on the plant's
// descriptions and evaluated on its full transfer function.
std::vector<TControllerRow> TuneControllers(const TPlant& plant,
                                            std::optional<double> tauC = std::nullopt);

// A reverse-acting plant (a negative gain) tuned as its mirror image: the rows
// of the mirror image with every controller gain and every gain the rules read
// negated. The loop C G is the mirror image's, so are the closed loop and its
// margins.
std::vector<TControllerRow> TuneReverseActing(const TPlant& plant,
                                              std::optional<double> tauC = std::nullopt);

}  // namespace velmora
