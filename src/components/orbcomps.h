// Numeric edit fields as value objects: text, stored value, format, range,
// read-back rule and check codes. Widgets only show and edit them.
//
// Reading the value takes the number from the text when the text is valid and
// inside the range, else keeps the stored value. The parsed number is cached
// until the text changes, so reading a field in a loop costs nothing. Writing
// an infinite or NaN value leaves a real field as it is. An integer field
// counts a text that is a real but no 32-bit integer as not a number, since
// reading its value would never take it. A real field takes "," as the
// decimal mark as well as ".", so "0,95" reads 0.95; the digits after a comma
// are never lost to the key filter.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orb {

// Check codes of CheckText.
enum : int {
  kTextValid = 0,
  kTextNotANumber = 1,
  kTextTooLarge = 2,
  kTextTooSmall = 3,
  kTextZeroNotAllowed = 4,
};

class TNumericEdit {
 public:
  virtual ~TNumericEdit() = default;

  const std::string& Text() const { return text_; }
  // Sets the text as a user or the program would; runs OnChange and the view observer.
  void SetText(std::string text);

  // The key filter of typed characters.
  virtual bool IsValidChar(char key) const = 0;
  // Validity of the current text (codes above).
  virtual int CheckText() const = 0;
  // The focus-lost check. Returns the check code; on a code above 0 the text has
  // been restored to the stored value and the caller reports the code with
  // ShowInputError once the focus is back.
  int DoExit();
  // The text of the range information a right click shows, and its caption.
  virtual std::string RangeText() const = 0;
  static std::string RangeCaption();
  // Shows the range information as a warning box through the message sink.
  void ShowRangeInfo() const;

  bool IsZeroAllowed = true;
  bool NoBlanks = true;
  bool ReadOnly = false;
  bool Enabled = true;
  int32_t Tag = 0;
  // The owner's change handler (as OutEditChange), run on every text change.
  std::function<void()> OnChange;
  // The widget that shows this field, told on every text change.
  std::function<void()> OnTextShown;
  // The owner's exit handler, run first when the field loses the focus.
  std::function<void()> OnExit;

 protected:
  virtual void RestoreStoredValue() = 0;
  virtual void TakeValidText() = 0;
  void SetTextQuietly(std::string text) {
    text_ = std::move(text);
    ++textVersion_;
  }
  // The text parsed as a real, parsed once per text.
  const std::optional<long double>& TextAsReal() const;
  // Counts the text changes; caches compare it to see whether they are stale.
  uint64_t TextVersion() const { return textVersion_; }

 private:
  std::string text_;
  uint64_t textVersion_ = 1;
  mutable uint64_t realVersion_ = 0;
  mutable std::optional<long double> real_;
};

class TRealEdit : public TNumericEdit {
 public:
  TRealEdit();
  explicit TRealEdit(std::string format, long double minValue = 0, long double maxValue = 0);

  long double GetValue();
  void SetValue(long double value);
  bool HasRange() const { return !(MinValue == 0 && MaxValue == 0); }

  bool IsValidChar(char key) const override;
  int CheckText() const override;
  std::string RangeText() const override;
  // Whether Format selects the family float format.
  bool IsDefaultFormat() const;

  long double MinValue = 0;
  long double MaxValue = 0;
  std::string Format = "%16.10g";

 protected:
  void RestoreStoredValue() override { SetValue(stored_); }
  void TakeValidText() override { GetValue(); }

 private:
  long double stored_ = 0;
};

class TIntegerEdit : public TNumericEdit {
 public:
  TIntegerEdit();
  explicit TIntegerEdit(std::string format, int32_t minValue = 0, int32_t maxValue = 0);

  int32_t GetValue();
  void SetValue(int32_t value);
  bool HasRange() const { return !(MinValue == 0 && MaxValue == 0); }

  bool IsValidChar(char key) const override;
  int CheckText() const override;
  std::string RangeText() const override;

  int32_t MinValue = 0;
  int32_t MaxValue = 0;
  std::string Format = "%3d";

 protected:
  void RestoreStoredValue() override { SetValue(stored_); }
  void TakeValidText() override { GetValue(); }

 private:
  // The text parsed as an integer, parsed once per text.
  const std::optional<int32_t>& TextAsInteger() const;

  int32_t stored_ = 0;
  mutable uint64_t integerVersion_ = 0;
  mutable std::optional<int32_t> integer_;
};

// The error report of the exit check for codes 1 to 4, through the message sink.
void ShowInputError(int code);

}  // namespace orb
