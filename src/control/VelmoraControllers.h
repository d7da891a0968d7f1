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
  // Ms at the worst corner of the uncertainty box, for a stable loop; nothing
  // when the loop is unstable at a corner.
  std::optional<double> MsWorst;
};

// 20 log10 of the gain margin.
double GainMarginDb(double gainMargin);

// Above this worst-case Ms a setting is marked as not robust enough.
inline constexpr double kMsWorstLimit = 2;

// The rows of TuningRows() in their order, each tuned on the plant's
// descriptions and evaluated on its full transfer function, and at the
// corners of the box.
std::vector<TControllerRow> TuneControllers(const TPlant& plant,
                                            std::optional<double> tauC = std::nullopt,
                                            const TUncertainty& box = {});

// A reverse-acting plant (a negative gain) tuned as its mirror image: the rows
// of the mirror image with every controller gain and every gain the rules read
// negated. The loop C G is the mirror image's, so are the closed loop and its
// margins.
std::vector<TControllerRow> TuneReverseActing(const TPlant& plant,
                                              std::optional<double> tauC = std::nullopt,
                                              const TUncertainty& box = {});

}  // namespace velmora
