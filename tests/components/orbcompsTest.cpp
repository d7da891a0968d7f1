#include "components/orbcomps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/OrbMessages.h"
#include "components/OrbString.h"

namespace orb {
namespace {

struct TMessage {
  std::string Text, Caption;
  unsigned Flags;
  bool operator==(const TMessage&) const = default;
};

class TCollector : public IMessageSink {
 public:
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back({text, caption, flags});
  }
  std::vector<TMessage> Messages;
};

// Fields run without the string library unless a test loads it.
class Fields : public ::testing::Test {
 protected:
  void SetUp() override { FreeStringLibrary(); }
  void TearDown() override { FreeStringLibrary(); }
  TCollector sink;
  TScopedMessageSink scope{&sink};
};

TRealEdit LongField() {
  return TRealEdit("%12.4g", 0, 1e30L);
}

TEST_F(Fields, NewFields) {
  TRealEdit real;
  TIntegerEdit integer;
  EXPECT_EQ(real.Text(), "0.00");
  EXPECT_EQ(real.GetValue(), 0);
  EXPECT_EQ(real.Format, "%16.10g");
  EXPECT_EQ(integer.Text(), "0");
  EXPECT_EQ(integer.Format, "%3d");
  EXPECT_TRUE(real.IsZeroAllowed && real.NoBlanks && !real.HasRange());
}

TEST_F(Fields, ReadBackAsShown) {
  TRealEdit field = LongField();
  field.SetValue(2.71828L);
  EXPECT_EQ(field.Text(), "2.718");
  EXPECT_EQ(field.GetValue(), 2.718L);
  // Outside the range: shown, but the stored unrounded number is read.
  field.SetValue(-3.14159L);
  EXPECT_EQ(field.Text(), "-3.142");
  EXPECT_EQ(field.GetValue(), -3.14159L);

  TRealEdit shortField("%8.3g");
  shortField.SetValue(12.345L);
  EXPECT_EQ(shortField.Text(), "12.3");
  EXPECT_EQ(shortField.GetValue(), 12.3L);

  shortField.NoBlanks = false;
  shortField.SetValue(12.345L);
  EXPECT_EQ(shortField.Text(), "    12.3");
  EXPECT_EQ(shortField.GetValue(), 12.3L);
}

TEST_F(Fields, TypedTextIsTakenWhenValidAndInRange) {
  TRealEdit field = LongField();
  field.SetValue(5);
  field.SetText("7.25");
  EXPECT_EQ(field.GetValue(), 7.25L);
  field.SetText("abc");
  EXPECT_EQ(field.GetValue(), 7.25L);
  field.SetText("2E31");
  EXPECT_EQ(field.GetValue(), 7.25L);
  field.SetText("  1E3");
  EXPECT_EQ(field.GetValue(), 1000);
}

TEST_F(Fields, DefaultFormatInAnyCase) {
  for (const char* format : {"DEFAULT", "default", "Default"}) {
    TRealEdit field(format);
    field.SetValue(123456789012345.0L);
    EXPECT_EQ(field.Text(), "1.23456789012E14") << format;
  }
}

TEST_F(Fields, NonFiniteWritesLeaveTheFieldAlone) {
  TRealEdit field("%8.3g");
  field.SetValue(1.5L);
  field.SetValue(std::numeric_limits<long double>::quiet_NaN());
  field.SetValue(-std::numeric_limits<long double>::infinity());
  EXPECT_EQ(field.Text(), "1.5");
  EXPECT_EQ(field.GetValue(), 1.5L);
}

TEST_F(Fields, ChangeNotification) {
  TRealEdit field("%8.3g");
  std::vector<std::string> seen;
  int shown = 0;
  field.OnChange = [&] { seen.push_back(field.Text()); };
  field.OnTextShown = [&] { ++shown; };
  field.SetValue(12.345L);  // padded text, then trimmed
  EXPECT_EQ(seen, (std::vector<std::string>{"    12.3", "12.3"}));
  field.SetText("12.3");  // same text: no change
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(shown, 2);
}

TEST_F(Fields, CheckTextCodes) {
  struct TCase {
    const char* Text;
    long double Min, Max;
    bool ZeroAllowed;
    int Code;
  };
  const TCase cases[] = {
      {"1.5", 0, 0, true, kTextValid},          {"", 0, 0, true, kTextNotANumber},
      {"1,5", 0, 0, true, kTextValid},          {"1E31", 0, 1e30L, true, kTextTooLarge},
      {"1,5,0", 0, 0, true, kTextNotANumber},   {"1.000,5", 0, 0, true, kTextNotANumber},
      {",", 0, 0, true, kTextNotANumber},       {"2,5E31", 0, 1e30L, true, kTextTooLarge},
      {"-1", 0, 1e30L, true, kTextTooSmall},    {"0", 0, 0, false, kTextZeroNotAllowed},
      {"0", -1, 1, false, kTextZeroNotAllowed}, {"0", 0, 0, true, kTextValid},
      {"5", 10, 1, true, kTextTooSmall},  // both bounds fail: too small wins
      {"1E30", 0, 1e30L, true, kTextValid},
  };
  for (const TCase& c : cases) {
    TRealEdit field("%g", c.Min, c.Max);
    field.IsZeroAllowed = c.ZeroAllowed;
    field.SetText(c.Text);
    EXPECT_EQ(field.CheckText(), c.Code) << '"' << c.Text << '"';
  }
}

TEST_F(Fields, IntegerField) {
  TIntegerEdit field("%3d", 1, 20);
  field.SetValue(7);
  EXPECT_EQ(field.Text(), "7");
  field.SetText("12");
  EXPECT_EQ(field.GetValue(), 12);
  field.SetText("25");
  EXPECT_EQ(field.CheckText(), kTextTooLarge);
  EXPECT_EQ(field.GetValue(), 12);
  // A real is checked as a real, but a text Value would never take is no number.
  field.SetText("1E3");
  EXPECT_EQ(field.CheckText(), kTextTooLarge);
  field.SetText("2.5");
  EXPECT_EQ(field.CheckText(), kTextNotANumber);
  EXPECT_EQ(field.GetValue(), 12);
}

TEST_F(Fields, KeyFilters) {
  TRealEdit real;
  TIntegerEdit integer;
  for (char c : std::string("\b+-.,0123456789Ee")) EXPECT_TRUE(real.IsValidChar(c)) << c;
  for (char c : std::string(",xE ")) EXPECT_EQ(integer.IsValidChar(c), false) << c;
  for (char c : std::string(" ;\t\r\x1b"
                            "a/"))
    EXPECT_FALSE(real.IsValidChar(c)) << c;
  for (char c : std::string("\b+-0123456789")) EXPECT_TRUE(integer.IsValidChar(c)) << c;
  EXPECT_FALSE(integer.IsValidChar('.'));
}

TEST_F(Fields, ExitCheckRestoresTheStoredValue) {
  TRealEdit field = LongField();
  int exits = 0;
  field.OnExit = [&] { ++exits; };
  field.SetValue(3);
  field.SetText("1E31");
  EXPECT_EQ(field.DoExit(), kTextTooLarge);
  EXPECT_EQ(field.Text(), "3");
  field.SetText("");
  EXPECT_EQ(field.DoExit(), kTextNotANumber);
  EXPECT_EQ(field.Text(), "3");
  field.SetText("4.5");
  EXPECT_EQ(field.DoExit(), kTextValid);
  EXPECT_EQ(field.GetValue(), 4.5L);
  EXPECT_EQ(exits, 3);

  TRealEdit noZero("%g");
  noZero.IsZeroAllowed = false;
  noZero.SetText("0");
  EXPECT_EQ(noZero.DoExit(), kTextZeroNotAllowed);

  TRealEdit readOnly = LongField();
  readOnly.ReadOnly = true;
  readOnly.SetText("junk");
  EXPECT_EQ(readOnly.DoExit(), kTextValid);
  EXPECT_EQ(readOnly.Text(), "junk");
  EXPECT_TRUE(sink.Messages.empty());
}

TEST_F(Fields, InputErrorsWithBuiltInTexts) {
  for (int code = 0; code <= 5; ++code) ShowInputError(code);
  const std::vector<TMessage> expected = {{"Falsches Zahlenformat", "Fehler", 48},
                                          {"Zahlenwert zu groß", "Fehler", 48},
                                          {"Zahlenwert zu klein", "Fehler", 48},
                                          {"Zahlenwert 0 nicht erlaubt", "Fehler", 48}};
  EXPECT_EQ(sink.Messages, expected);
}

TEST_F(Fields, RangeTextsWithBuiltInTexts) {
  TIntegerEdit free;
  EXPECT_EQ(free.RangeText(), "Zulässiger Wertebereich:\n\rkeine Einschränkungen");
  TRealEdit bounded = LongField();
  bounded.IsZeroAllowed = false;
  EXPECT_EQ(bounded.RangeText(),
            "Zulässiger Wertebereich:\n\rvon: 0\n\rbis: 1E30\r\n(Wert 0 nicht erlaubt)");
  TIntegerEdit integer("%3d", -5, 20);
  EXPECT_EQ(integer.RangeText(), "Zulässiger Wertebereich:\n\rvon: -5\n\rbis: 20");
  EXPECT_EQ(TNumericEdit::RangeCaption(), "Zulässiger Wertebereich");
  integer.ShowRangeInfo();
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0].Caption, "Zulässiger Wertebereich");
  EXPECT_EQ(sink.Messages[0].Flags, 48u);
}

TEST_F(Fields, TextsFromTheStringLibrary) {
  ASSERT_TRUE(LoadStringLibrary(VELMORA_STRING_LIBRARY));
  TRealEdit bounded = LongField();
  bounded.IsZeroAllowed = false;
  EXPECT_EQ(bounded.RangeText(),
            "Zulässiger Wertebereich:\n\rvon: 0\n\rbis: 1E30\r\n(Wert 0 nicht erlaubt)");
  EXPECT_EQ(TNumericEdit::RangeCaption(), "Zulässiger Wertebereich");
  ShowInputError(2);
  ASSERT_EQ(sink.Messages.size(), 1u);
  EXPECT_EQ(sink.Messages[0], (TMessage{"Zahlenwert zu groß", "Fehler", 48}));
}

}  // namespace
}  // namespace orb
