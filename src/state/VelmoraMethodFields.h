// The fields of each identification method as the state holds them: its result
// fields with label and format, its two fit fields and its "Ermitteln" button.
// The method table of the identification layer points at one of these per
// method; the state builds its field list, formats and reset from them.
#pragma once

#include <span>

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

// A field a method shows: its label on the page, the field and its format.
struct TResultField {
  const char* Label;
  TFieldRef Field;
  const char* Format = "%12.4g";
};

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
