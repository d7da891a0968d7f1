#include "components/OrbString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/OrbFamily.h"
#include "components/OrbMessages.h"

namespace orb {
namespace {

struct TCollector : IMessageSink {
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    Messages.push_back(caption + "|" + text + "|" + std::to_string(flags));
  }
  std::vector<std::string> Messages;
};

class Strings : public ::testing::Test {
 protected:
  void TearDown() override { FreeStringLibrary(); }
  TCollector sink;
  TScopedMessageSink scope{&sink};
};

TEST_F(Strings, WithoutTheLibrary) {
  FreeStringLibrary();
  EXPECT_FALSE(StringLibraryLoaded());
  EXPECT_EQ(LoadStringText(1002), "");
  ShowStringMessage(1553, 1002, 48);
  EXPECT_EQ(sink.Messages, std::vector<std::string>{"Fehler|String-Resource nicht gefunden!|48"});
  EXPECT_FALSE(LoadStringLibrary("/nonexistent/DEZORUZOD6.so"));
  EXPECT_FALSE(StringLibraryLoaded());
}

TEST_F(Strings, TextsByNumber) {
  ASSERT_TRUE(LoadStringLibrary(VELMORA_STRING_LIBRARY));
  const std::pair<int32_t, const char*> texts[] = {
      {1002, "Fehler"},
      {1011, "Zulässiger Wertebereich"},
      {1316, "von: "},
      {1317, "bis: "},
      {1551, "keine Einschränkungen"},
      {1552, "(Wert 0 nicht erlaubt)"},
      {1553, "Falsches Zahlenformat"},
      {1554, "Zahlenwert zu groß"},
      {1555, "Zahlenwert zu klein"},
      {1556, "Zahlenwert 0 nicht erlaubt"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(LoadStringText(id), text) << id;
  for (int32_t id : {1189, 1494}) {
    EXPECT_FALSE(LoadStringText(id).empty()) << id;
    EXPECT_LE(LoadStringText(id).size(), 254u * 4) << id;
  }
  EXPECT_EQ(LoadStringText(1), "");
  EXPECT_EQ(LoadStringText(-1), "");
}

TEST_F(Strings, MessagesNeedTextAndCaption) {
  ASSERT_TRUE(LoadStringLibrary(VELMORA_STRING_LIBRARY));
  ShowStringMessage(1189, 1002, 16);
  ShowStringMessage(1554, 4711, 48);  // caption missing
  ShowStringMessage(4711, 1002, 48);  // text missing
  ASSERT_EQ(sink.Messages.size(), 3u);
  EXPECT_EQ(sink.Messages[0], "Fehler|" + LoadStringText(1189) + "|16");
  EXPECT_EQ(sink.Messages[1], "Fehler|String-Resource nicht gefunden!|48");
  EXPECT_EQ(sink.Messages[2], "Fehler|String-Resource nicht gefunden!|48");
}

// Under the address sanitizer the loader does not see the run path; the
// library is then found beside the file of the code that loads it.
TEST_F(Strings, LoadsByBareNameBesideTheProgram) {
  // The test carries the run path $ORIGIN as the block library does.
  InitFamilyModules();
  EXPECT_TRUE(StringLibraryLoaded());
  EXPECT_EQ(LoadStringText(1002), "Fehler");
  DoneFamilyModules();
  EXPECT_FALSE(StringLibraryLoaded());
}

}  // namespace
}  // namespace orb
