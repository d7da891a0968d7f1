// The method table: one row per identification method with everything the
// window, the command line, the state, the comparison and the controller
// design need to know about it. A new method is one source file with its
// parameter routine and model step, its fields in the state, and one row here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "identification/VelmoraModelStructure.h"
#include "state/VelmoraMethodFields.h"
#include "state/VelmoraState.h"

namespace velmora {

// A result code of a parameter routine with the message it shows: the text
// with TextId from the string library where it has one, else Text. In measured
// mode the Reason follows it: why the method failed and what helps.
struct TRefusal {
  int Code;
  const char* Text;
  int32_t TextId = 0;
  const char* Reason = nullptr;
};

// The text with this number from the string library, or the built-in one.
std::string LibraryText(int32_t id, const char* builtIn);

// What a method's rule reads on the normalised response, as the page
// "Vergleich" draws it: the tangent at the steepest point, the times where the
// response crosses fractions of its final value, the final value with the
// maxima above it, or the samples of the two secants.
enum class TConstructionKind { kTangent, kLevels, kExtrema, kSecants };

struct TConstructionRule {
  TConstructionKind Kind;
  // kTangent: where the tangent meets zero (Tu) and how long it takes from
  // there to the final value (Tg), as the method's fields hold them.
  orb::TRealEdit TBlockState::*Tu = nullptr;
  orb::TRealEdit TBlockState::*Tg = nullptr;
  // kLevels: the fractions, ascending, of the final value, which is the last
  // sample or the mean of the last three.
  std::span<const double> Levels = {};
  bool MeanFinalValue = false;
};

struct TMethod {
  const char* Name;               // as `velmora identify` spells it
  const char* Caption;            // as the window names it: "Küpfmüller", "Tu/Tg", ...
  int Page;                       // its sub-page of "Identifikation", from 0
  const char* GroupTitle;         // the caption of its group box
  int (*Calc)(TBlockState&);      // the parameter routine: 0 or a refusal code
  void (*Model)(TBlockState&);    // the model curve and fit after a successful Calc
  void (*Refused)(TBlockState&);  // what a refusal leaves behind; may be null
  void (*Click)(TBlockState&);    // the handler of its "Ermitteln" button: RunMethod
  const TMethodFields& Fields;
  std::span<const TRefusal> Refusals;  // its own codes below the shared ones
  TStructureKind Structure;            // the structure of its model, refined on "Vergleich"
  // Its model as its fields hold it after a run, K = InEdit x KSEdit; Tt = 0
  // for a method without a dead time. The structure may depend on the plant
  // type (Küpfmüller: I-T1-Tt without self-regulation).
  TStepModel (*Seed)(TBlockState&);
  TConstructionRule Construction;
  // The controllers read its unrefined model as the tangent of its
  // construction (K = KS, T = Tg, L = Tu) rather than by the half rule.
  bool TangentDescribesModel;
};

// The methods in the order `velmora identify` runs them.
std::span<const TMethod> Methods();
const TMethod* FindMethod(std::string_view name);
// The row of a parameter routine, for the method's own button handler.
const TMethod& MethodOf(int (*calc)(TBlockState&));

// The parameter routine, its message on a refusal, else the model step.
void RunMethod(const TMethod& method, TBlockState& state);

// Shows the message of a nonzero code: the shared refusals, then the method's
// own. Returns true if the code was a refusal.
bool ReportResult(const TMethod& method, int code, bool measured = false);

// Shows the message of the code from the table, if it has one, with its
// reason when measured; false for the success code 0 and for a code without text.
bool ReportRefusal(std::span<const TRefusal> refusals, int code, bool measured = false);

}  // namespace velmora
