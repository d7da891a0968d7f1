#include "tools/velmora/VelmoraRecordingLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {
using json = nlohmann::ordered_json;

constexpr size_t kPeekBytes = 64 * 1024;

std::string Text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Seconds(long double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.10Lg", value);
  return buffer;
}
}  // namespace

bool UsesLogReader(const TIdentifyOptions& options, int fd) {
  if (!options.Columns.empty() || options.DecimalComma || options.OffsetsAuto ||
      options.WindowAuto || options.Measured)
    return true;
  std::string head(kPeekBytes, '\0');
  ssize_t n;
  do n = ::pread(fd, head.data(), head.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;  // a pipe, or nothing to peek at: read as always
  head.resize(static_cast<size_t>(n));
  // The last line may be cut off; it is not needed to tell the format.
  head.erase(head.find_last_of("\r\n") == std::string::npos ? 0 : head.find_last_of("\r\n"));
  return LooksLikeDecimalComma(head);
}

TLog ReadLogDescriptor(int fd, const TIdentifyOptions& options) {
  TLogOptions log;
  log.Columns = options.Columns;
  log.DecimalComma = options.DecimalComma;
  return ReadLog(fd, log);
}

void AddLogJson(json& report, const TLog* log, const std::optional<TUsedWorkingPoint>& point) {
  if (point)
    report["working_point"] = {{"t_step", point->TStep},
                               {"in_offset", point->InOffset},
                               {"out_offset", point->OutOffset},
                               {"t1", point->T1},
                               {"t2", point->T2},
                               {"source", point->Auto ? "auto" : "given"}};
  if (log && log->Resampled)
    report["resampled"] = {{"dt", log->Resampled->Dt},
                           {"max_step_deviation", log->Resampled->MaxStepDeviation}};
}

std::string LogReportLines(const TLog* log, const std::optional<TUsedWorkingPoint>& point) {
  std::string out;
  static const char* const kRoles[] = {"Zeit", "Eingang", "Ausgang", "Freigabe"};
  if (log && !log->Header.empty()) {
    out += "Spalten:      ";
    for (size_t i = 0; i < log->Names.size(); ++i)
      out += std::string(i ? ", " : " ") + kRoles[i] + " = " + log->Names[i];
    out += log->DecimalComma ? " (Dezimalkomma)\n" : "\n";
  }
  if (log && log->Resampled)
    out += "Zeitraster:    ungleichmäßig (größte Abweichung " +
           Seconds(100 * log->Resampled->MaxStepDeviation) +
           " %), linear auf dt = " + Seconds(log->Resampled->Dt) + " umgerechnet\n";
  if (point)
    out += std::string("Arbeitspunkt:  ") + (point->Auto ? "ermittelt" : "angegeben") +
           ", Sprung bei t = " + Seconds(point->TStep) +
           ", In-Offset = " + Seconds(point->InOffset) +
           ", Out-Offset = " + Seconds(point->OutOffset) + ", Fenster " + Seconds(point->T1) +
           " bis " + Seconds(point->T2) + "\n";
  return out.empty() ? out : out + "\n";
}

// The text of a member, "" where there is none.
std::string Member(const json& object, const char* name) {
  return object.is_object() && object.contains(name) ? Text(object.at(name)) : "";
}

TSummaryRow SummaryRow(const std::string& file, const json& report) {
  TSummaryRow row{file, "unbekannt", "", "", "", "", ""};
  if (Member(report.at("radio"), "Type1RB") == "true") row.Type = "mit Ausgleich";
  if (Member(report.at("radio"), "Type2RB") == "true") row.Type = "ohne Ausgleich";
  row.Gain = Member(report.at("fields"), "KSEdit");
  row.Gain.erase(0, row.Gain.find_first_not_of(' '));
  if (report.contains("best")) {
    const json& best = report.at("best");
    row.Structure = Member(best, "structure");
    for (const auto& [name, value] : best.at("params").items())
      row.Parameters += (row.Parameters.empty() ? "" : " ") + name + "=" + Text(value);
    row.Fqs = Member(best, "fqs");
  }
  if (report.contains("hints"))
    for (const json& hint : report.at("hints"))
      row.Hints += (row.Hints.empty() ? "" : "; ") + Text(hint);
  return row;
}

TSummaryRow SummaryErrorRow(const std::string& file, const std::string& error) {
  return {file, "", "", "", "", "", error};
}

std::string SummaryCsv(const std::vector<TSummaryRow>& rows) {
  std::string out = "file,type,gain,best,parameters,fqs,hints\n";
  for (const TSummaryRow& row : rows)
    out += CsvField(row.File) + "," + CsvField(row.Type) + "," + CsvField(row.Gain) + "," +
           CsvField(row.Structure) + "," + CsvField(row.Parameters) + "," + CsvField(row.Fqs) +
           "," + CsvField(row.Hints) + "\n";
  return out;
}

}  // namespace velmora
