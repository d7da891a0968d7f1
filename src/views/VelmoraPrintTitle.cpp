#include "views/VelmoraPrintTitle.h"

#include "compare/VelmoraCompare.h"
#include "identification/VelmoraMethods.h"
#include "state/VelmoraMethodFields.h"

namespace velmora {

namespace {

// "Tt = Tu  =" reads "Tt = Tu =" in running text.
std::string SingleSpaced(const char* label) {
  std::string text;
  for (const char* c = label; *c; ++c)
    if (*c != ' ' || (!text.empty() && text.back() != ' ')) text += *c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string MethodLine(TBlockState& state, const TMethod& method) {
  std::string line = MethodCaption(method.Name) + ":";
  ForEachMethodField(method.Fields, [&](const TResultField& result) {
    line += "  " + SingleSpaced(result.Label) + " " + result.Field.Get(state).Text();
  });
  return line;
}

}  // namespace

std::vector<std::string> PrintTitleLines(TBlockState& state, const std::string& page,
                                         const std::string& date, int methodPage) {
  const std::string source =
      state.RecordingSource.empty() ? "Simulationslauf" : state.RecordingSource;
  std::vector<std::string> lines{"Velmora – " + page + " – " + source + " – " + date};
  for (const TMethod& method : Methods())
    if (method.Page == methodPage) lines.push_back(MethodLine(state, method));
  return lines;
}

}  // namespace velmora
