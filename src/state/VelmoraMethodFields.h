// The fields of each identification method as the state holds them: its result
// fields with label and format, its two fit fields and its "Ermitteln" button.
// The method table of the identification layer points at one of these per
// method; the state builds its field list, formats and reset from them.
#pragma once

#include <span>
#include <string_view>

#include "state/VelmoraState.h"

namespace velmora {

// One numeric field of the state, by name and by member.
struct TFieldRef {
  const char* Name;
  orb::TNumericEdit& (*Get)(TBlockState&);
};

template <auto Member>
orb::TNumericEdit& StateMember(TBlockState& state) {
  return state.*Member;
}

#define VELMORA_FIELD(member)                                           \
  ::velmora::TFieldRef {                                                \
#member, &::velmora::StateMember < &::velmora::TBlockState::member> \
  }

// What a field's number is measured in, shown beside it: a time in the time
// unit of the recording, a frequency in radians per that unit.
enum class TFieldUnit { kNone, kTime, kFrequency };

// A field a method shows: its label on the page, the field, its format and unit.
struct TResultField {
  const char* Label;
  TFieldRef Field;
  const char* Format = "%12.4g";
  TFieldUnit Unit = TFieldUnit::kNone;
};

// The unit of a numeric field of the window, by its name.
TFieldUnit FieldUnit(std::string_view name);

struct TMethodFields {
  std::span<const TResultField> Results;  // the parameters the method determines
  TResultField Fqs, MeanError;            // the fit of its model curve, read-only
  const char* ButtonName;
  TButtonState TBlockState::*Button;
};

extern const TMethodFields kKuepfmuellerFields, kStrejcFields, kTuTgFields, kNaslinFields,
    kOrmannsFields, kPTnFields, kPT2SFields, kThalLarsenFields;

// The methods' fields in the order of the window's pages.
std::span<const TMethodFields* const> MethodFields();

// Sets every result and fit field of every method to 0.
void ClearMethodResults(TBlockState& state);

// Every field of a method: results, then FQS and mean error.
template <typename Visit>
void ForEachMethodField(const TMethodFields& fields, Visit visit) {
  for (const TResultField& result : fields.Results) visit(result);
  visit(fields.Fqs);
  visit(fields.MeanError);
}

}  // namespace velmora
