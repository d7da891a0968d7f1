#include "refine/RefineText.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace velmora {

namespace {

// printf formatting under the "C" locale's rules (no grouping, "." as separator).
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A minus sign as in typeset formulas.
std::string Typeset(std::string text) {
  if (!text.empty() && text[0] == '-') text.replace(0, 1, "\u2212");
  return text;
}

std::string Time(double value) {
  return Typeset(Format(std::fabs(value) >= 0.1 ? "%.2f" : "%.3g", value));
}

std::string Lag(double t) {
  return "(1 + " + Time(t) + " s)";
}

// In parentheses, built by appending: GCC 12 at -O3 warns falsely (-Wrestrict)
// on a literal prepended to a temporary string.
std::string Grouped(const std::string& inner) {
  std::string text = "(";
  text += inner;
  text += ")";
  return text;
}

std::string Denominator(const TStepModel& m) {
  const auto& p = m.Params;
  switch (m.Kind) {
    case TStructureKind::kPT1Tt:
      return Lag(p[1]);
    case TStructureKind::kPT2Tt:
      return Grouped(Lag(p[1]) + Lag(p[2]));
    case TStructureKind::kPTnTt:
      return m.Order == 1 ? Lag(p[1]) : Lag(p[1]) + "^" + std::to_string(m.Order);
    case TStructureKind::kPT3Tt:
      return Grouped(Lag(p[1]) + Lag(p[2]) + "^2");
    case TStructureKind::kPT2STt:
      return "(1 + " + Time(2 * p[1] / p[2]) + " s + " + Time(1 / (p[2] * p[2])) + " s^2)";
    case TStructureKind::kIT1Tt:
      return "(s " + Lag(p[1]) + ")";
  }
  return "";
}

// Coefficients as the scripting tools take them: highest power first.
std::string Coefficients(const std::vector<double>& c, const char* separator) {
  std::string text = "[";
  for (size_t k = c.size(); k-- > 0;) {
    text += Format("%.6g", c[k]);
    if (k > 0) text += separator;
  }
  return text + "]";
}

std::string Polynomial(const std::vector<double>& c) {
  std::string text;
  for (size_t k = 0; k < c.size(); ++k) {
    if (c[k] == 0) continue;
    if (!text.empty()) text += " + ";
    text += Format("%.6g", c[k]);
    if (k == 1) text += "*s";
    if (k > 1) text += "*s^" + std::to_string(k);
  }
  return text.empty() ? "0" : text;
}

}  // namespace

std::string ModelFormula(const TStepModel& model) {
  std::string text = Typeset(Format("%.4g", model.Params[0]));
  if (model.DeadTime() != 0) text += "\u00b7e^(\u2212" + Time(model.DeadTime()) + " s)";
  return text + " / " + Denominator(model);
}

std::string ModelPlainLine(const TStepModel& model) {
  const TPlantTransfer r = ToRational(model);
  std::string text = "G(s) = " + Polynomial(r.Num);
  if (r.DeadTime != 0) text += "*exp(-" + Format("%.6g", r.DeadTime) + "*s)";
  return text + "/(" + Polynomial(r.Den) + ")";
}

std::string ModelOctave(const TStepModel& model) {
  const TPlantTransfer r = ToRational(model);
  return "G = tf(" + Coefficients(r.Num, " ") + ", " + Coefficients(r.Den, " ") +
         ", 'InputDelay', " + Format("%.6g", r.DeadTime) + ");";
}

std::string ModelScipy(const TStepModel& model) {
  const TPlantTransfer r = ToRational(model);
  return "G = scipy.signal.lti(" + Coefficients(r.Num, ", ") + ", " + Coefficients(r.Den, ", ") +
         "); delay = " + Format("%.6g", r.DeadTime);
}

}  // namespace velmora
