// The controller settings as text, and which rows are shown before the user
// picks any.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "control/VelmoraControllers.h"
#include "state/VelmoraMethodFields.h"

namespace velmora {

// A number with up to `digits` significant digits, "." as separator.
std::string SettingText(double value, int digits = 6);

// The columns of the controller table, and what a row shows in each.
struct TControllerColumn {
  const char* Title;
  const char* Hint;  // the title's meaning, for a tooltip
  std::string (*Cell)(const TControllerRow& row);
  TFieldUnit Unit = TFieldUnit::kNone;  // what the numbers are measured in
};
std::span<const TControllerColumn> ControllerColumns();

// The selected rows' settings for the clipboard: a line naming the controller
// form and the model, then one tab-separated line per setting (rule, type, Kp,
// Tn, Tv; Tn and Tv empty where the type has none) under a header line.
// Refused rows have no setting and are left out.
std::string ControllerText(std::span<const TControllerRow> rows, std::span<const int> selected,
                           const std::string& model);

// The rows of SIMC and AMIGO that gave a setting: the rules for an identified
// model with its dead time.
std::vector<int> DefaultSelection(std::span<const TControllerRow> rows);

}  // namespace velmora
