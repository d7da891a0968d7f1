// `velmora identify` as a whole: the recording, the block's commands, the
// comparison and the controllers the options ask for, the report and the plots.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "compare/VelmoraCompare.h"
#include "state/VelmoraState.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraTuneReport.h"

namespace velmora {

// Draws the plots into the folder: the four pages, with a comparison its plot,
// with the controllers theirs. Returns the error of the first image that could
// not be written, or "".
using TPlotWriter =
    std::function<std::string(TBlockState& state, const std::string& dir,
                              const std::optional<std::vector<TCompareRow>>& comparison,
                              const std::optional<TTuneResult>& tuned)>;

// Runs the command as the parsed line says; the report goes to out, a failure
// to err as one line "velmora: ...". Returns the exit status: 0, or 2 for a
// recording that cannot be read, an option the run refuses or a plot that
// could not be written (after the report).
int RunIdentifyCommand(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                       std::ostream& err);

}  // namespace velmora
