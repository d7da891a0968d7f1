#include "components/orbcomps.h"

#include <cmath>

#include "components/OrbMessages.h"
#include "components/OrbString.h"
#include "components/OrbUtils.h"

namespace orb {

namespace {

// German users type a decimal comma: it reads as the point. A text with both
// marks, or two of them, stays no number.
std::string WithDecimalPoint(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

// Text numbers of the string library.
enum : int32_t {
  kTextErrorCaption = 1002,
  kTextRange = 1011,
  kTextFrom = 1316,
  kTextTo = 1317,
  kTextNoBounds = 1551,
  kTextNoZero = 1552,
  kTextInputError = 1553,  // 1553 to 1556 for the codes 1 to 4
};

std::string RangeInfo(bool hasRange, const std::string& min, const std::string& max,
                      bool zeroAllowed) {
  const bool library = StringLibraryLoaded();
  auto text = [library](int32_t id, const char* builtIn) {
    return library ? LoadStringText(id) : std::string(builtIn);
  };
  std::string out = text(kTextRange, "Zulässiger Wertebereich") + ":\n\r";
  if (hasRange) {
    out += text(kTextFrom, "von: ") + min + "\n\r" + text(kTextTo, "bis: ") + max;
  } else {
    out += text(kTextNoBounds, "keine Einschränkungen");
  }
  if (!zeroAllowed) out += "\r\n" + text(kTextNoZero, "(Wert 0 nicht erlaubt)");
  return out;
}

// Code of a parsed number against a range and the zero rule.
template <typename T>
int CheckNumber(long double number, bool hasRange, T min, T max, bool zeroAllowed) {
  if (hasRange && number < min) return kTextTooSmall;
  if (hasRange && number > max) return kTextTooLarge;
  if (!zeroAllowed && number == 0) return kTextZeroNotAllowed;
  return kTextValid;
}

}  // namespace

// ---- TNumericEdit ----

void TNumericEdit::SetText(std::string text) {
  // Like the edit control, setting the same text again is no change.
  if (text == text_) return;
  SetTextQuietly(std::move(text));
  if (OnTextShown) OnTextShown();
  if (OnChange) OnChange();
}

const std::optional<long double>& TNumericEdit::TextAsReal() const {
  if (realVersion_ != textVersion_) {
    real_ = ParseReal(WithDecimalPoint(text_));
    realVersion_ = textVersion_;
  }
  return real_;
}

int TNumericEdit::DoExit() {
  if (OnExit) OnExit();
  if (ReadOnly) return kTextValid;
  const int code = CheckText();
  if (code > kTextValid) {
    RestoreStoredValue();
    return code;
  }
  TakeValidText();
  return kTextValid;
}

std::string TNumericEdit::RangeCaption() {
  return StringLibraryLoaded() ? LoadStringText(kTextRange) : "Zulässiger Wertebereich";
}

void TNumericEdit::ShowRangeInfo() const {
  MessageSink().ShowMessageBox(RangeText(), RangeCaption(), kMbIconWarning);
}

void ShowInputError(int code) {
  static const char* const kBuiltIn[] = {"Falsches Zahlenformat", "Zahlenwert zu groß",
                                         "Zahlenwert zu klein", "Zahlenwert 0 nicht erlaubt"};
  if (code < kTextNotANumber || code > kTextZeroNotAllowed) return;
  if (StringLibraryLoaded()) {
    ShowStringMessage(kTextInputError + code - 1, kTextErrorCaption, kMbIconWarning);
  } else {
    MessageSink().ShowMessageBox(kBuiltIn[code - 1], "Fehler", kMbIconWarning);
  }
}

// ---- TRealEdit ----

TRealEdit::TRealEdit() {
  SetTextQuietly("0.00");
}

TRealEdit::TRealEdit(std::string format, long double minValue, long double maxValue)
    : MinValue(minValue), MaxValue(maxValue), Format(std::move(format)) {
  SetTextQuietly("0.00");
}

bool TRealEdit::IsDefaultFormat() const {
  static constexpr std::string_view kDefault = "default";
  if (Format.size() != kDefault.size()) return false;
  for (size_t i = 0; i < kDefault.size(); ++i)
    if ((Format[i] | 0x20) != kDefault[i]) return false;
  return true;
}

void TRealEdit::SetValue(long double value) {
  // No infinity or NaN ever reaches a field: such a write leaves it as it is.
  if (!std::isfinite(value)) return;
  stored_ = value;
  const std::string text = IsDefaultFormat() ? FormatReal(value) : StrFormat(Format, value);
  SetText(text);
  if (NoBlanks) SetText(Trim(text));
}

long double TRealEdit::GetValue() {
  const std::optional<long double>& number = TextAsReal();
  if (number && (!HasRange() || (MinValue <= *number && *number <= MaxValue))) stored_ = *number;
  return stored_;
}

bool TRealEdit::IsValidChar(char key) const {
  return key == 8 || key == '+' || key == '-' || key == '.' || key == ',' ||
         (key >= '0' && key <= '9') || key == 'E' || key == 'e';
}

int TRealEdit::CheckText() const {
  const std::optional<long double>& number = TextAsReal();
  if (!number) return kTextNotANumber;
  return CheckNumber(*number, HasRange(), MinValue, MaxValue, IsZeroAllowed);
}

std::string TRealEdit::RangeText() const {
  return RangeInfo(HasRange(), FormatReal(MinValue), FormatReal(MaxValue), IsZeroAllowed);
}

// ---- TIntegerEdit ----

TIntegerEdit::TIntegerEdit() {
  SetTextQuietly("0");
}

TIntegerEdit::TIntegerEdit(std::string format, int32_t minValue, int32_t maxValue)
    : MinValue(minValue), MaxValue(maxValue), Format(std::move(format)) {
  SetTextQuietly("0");
}

const std::optional<int32_t>& TIntegerEdit::TextAsInteger() const {
  if (integerVersion_ != TextVersion()) {
    integer_ = ParseInteger(Text());
    integerVersion_ = TextVersion();
  }
  return integer_;
}

void TIntegerEdit::SetValue(int32_t value) {
  stored_ = value;
  const std::string text = StrFormat(Format, value);
  SetText(text);
  if (NoBlanks) SetText(Trim(text));
}

int32_t TIntegerEdit::GetValue() {
  const std::optional<int32_t>& number = TextAsInteger();
  if (number && (!HasRange() || (MinValue <= *number && *number <= MaxValue))) stored_ = *number;
  return stored_;
}

bool TIntegerEdit::IsValidChar(char key) const {
  return key == 8 || key == '+' || key == '-' || (key >= '0' && key <= '9');
}

int TIntegerEdit::CheckText() const {
  // The decimal comma is a real field's: in an integer field it stays no number.
  if (Text().find(',') != std::string::npos) return kTextNotANumber;
  const std::optional<long double>& number = TextAsReal();
  if (!number) return kTextNotANumber;
  const int code = CheckNumber(*number, HasRange(), MinValue, MaxValue, IsZeroAllowed);
  // A real that is no 32-bit integer would never be taken by Value: it is no number here.
  if (code == kTextValid && !TextAsInteger()) return kTextNotANumber;
  return code;
}

std::string TIntegerEdit::RangeText() const {
  return RangeInfo(HasRange(), std::to_string(MinValue), std::to_string(MaxValue), IsZeroAllowed);
}

}  // namespace orb
