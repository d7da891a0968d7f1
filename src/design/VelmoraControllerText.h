// The controller settings as text, and which rows are shown before the user
// picks any.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "control/VelmoraControllers.h"

namespace velmora {

// The controller every rule sets, as the loop applies it. Times of the
// recording are in seconds.
inline constexpr const char* kControllerFormText =
    "Kp (1 + 1/(Tn s) + Tv s), D-Anteil auf die Regelgröße, gefiltert mit Tv/10";

// A number with up to `digits` significant digits, "." as separator.
std::string SettingText(double value, int digits = 6);

// The columns of the controller table, and what a row shows in each.
struct TControllerColumn {
  const char* Title;
  const char* Hint;  // the title's meaning, for a tooltip
  std::string (*Cell)(const TControllerRow& row);
};
std::span<const TControllerColumn> ControllerColumns();

// SIMC's tc as its rows used it: "τc (SIMC PI) = 0.5 s, τc (SIMC PID) = 0.4 s";
// empty without a SIMC setting.
std::string TauCText(std::span<const TControllerRow> rows);

// The box of the worst-case Ms: "Ms ungünstig für K ±10 %, T ±10 %, L ±10 %".
std::string UncertaintyText(const TUncertainty& box);

// The selected rows' settings for the clipboard: a line naming the controller
// form and the model, SIMC's tc where it set one, then one tab-separated line per setting (rule,
// type, Kp, Tn, Tv; Tn and Tv empty where the type has none) under a header line. Refused rows have
// no setting and are left out.
std::string ControllerText(std::span<const TControllerRow> rows, std::span<const int> selected,
                           const std::string& model);

// The rows of SIMC and AMIGO that gave a setting: the rules for an identified
// model with its dead time.
std::vector<int> DefaultSelection(std::span<const TControllerRow> rows);

}  // namespace velmora
