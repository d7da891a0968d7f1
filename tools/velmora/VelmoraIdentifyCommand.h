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
// with the controllers theirs. All of them are written or none: a plot that
// cannot be drawn or written throws EOutputError.
using TPlotWriter = std::function<void(TBlockState& state, const std::string& dir,
                                       const std::optional<std::vector<TCompareRow>>& comparison,
                                       const std::optional<TTuneResult>& tuned)>;

// Runs the command as the parsed line says; the report goes to out, a failure
// to err as one line "velmora: ...". Several files (or a summary) give one JSON
// object a line. Returns the exit status: 0, or 2 for a recording that cannot
// be read, an option the run refuses or plots that could not be written (the
// plots come first: a file whose plots failed has no report).
int RunIdentifyCommand(const TCommandLine& line, const TPlotWriter& writePlots, std::ostream& out,
                       std::ostream& err);

}  // namespace velmora
