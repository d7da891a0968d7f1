// Real logs on the command line: when `velmora identify` reads a file with the
// log reader, what the report says about it, and the audit summary of many.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/VelmoraLogFile.h"
#include "tools/velmora/VelmoraIdentify.h"

namespace velmora {

// The log reader reads the file when a real-log option asks for it or the
// file's first lines are a German export; else the recording reader does, as
// always. The descriptor is read from its start without moving its offset.
bool UsesLogReader(const TIdentifyOptions& options, int fd);

// Reads the whole file through the descriptor with the log reader.
TLog ReadLogDescriptor(int fd, const TIdentifyOptions& options);

// Adds "working_point" and "resampled" where there is something to say.
void AddLogJson(nlohmann::ordered_json& report, const TLog* log,
                const std::optional<TUsedWorkingPoint>& point);

// The same for the text report: the columns a header named, the resampling,
// the working point; "" when there is nothing to say.
std::string LogReportLines(const TLog* log, const std::optional<TUsedWorkingPoint>& point);

// One row of the audit summary, from a file's JSON report (or its error).
struct TSummaryRow {
  std::string File, Type, Gain, Structure, Parameters, Fqs, Hints;
};
TSummaryRow SummaryRow(const std::string& file, const nlohmann::ordered_json& report);
TSummaryRow SummaryErrorRow(const std::string& file, const std::string& error);

// The summary as CSV with a header line, fields quoted where they need it.
std::string SummaryCsv(const std::vector<TSummaryRow>& rows);

}  // namespace velmora
