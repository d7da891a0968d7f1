// The method table against the state, the reset and the command line: a row
// or a field forgotten in one place fails here.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "components/OrbString.h"
#include "identification/IdentTestSupport.h"
#include "identification/VelmoraFrame.h"
#include "identification/VelmoraMethods.h"
#include "state/VelmoraRun.h"
#include "tools/velmora/VelmoraIdentify.h"

namespace velmora::test {
namespace {

// How many method rows name each field.
std::map<std::string, int> FieldOwners() {
  std::map<std::string, int> owners;
  for (const TMethod& method : Methods())
    ForEachMethodField(method.Fields,
                       [&](const TResultField& result) { ++owners[result.Field.Name]; });
  return owners;
}

TEST(MethodTable, EveryMethodFieldGroupBelongsToExactlyOneRow) {
  std::set<const TMethodFields*> rows;
  for (const TMethod& method : Methods()) EXPECT_TRUE(rows.insert(&method.Fields).second);
  std::set<const TMethodFields*> groups(MethodFields().begin(), MethodFields().end());
  EXPECT_EQ(rows, groups);
}

TEST(MethodTable, EveryResultFieldBelongsToExactlyOneMethodAndIsAStateField) {
  TBlockState state;
  const auto owners = FieldOwners();
  for (const auto& [name, count] : owners) {
    SCOPED_TRACE(name);
    EXPECT_EQ(count, 1);
    EXPECT_NE(state.FindField(name), nullptr);
  }
  // Every state field behind the gain fields of "Analyse" is a method's.
  bool methodPart = false;
  for (const auto& [name, field] : state.Fields()) {
    if (methodPart) {
      EXPECT_EQ(owners.count(name), 1u) << name;
    }
    methodPart = methodPart || std::string_view(name) == "KISEdit";
  }
}

TEST(MethodTable, FitFieldsAreReadOnlyAndResultsTakeTheirFormat) {
  TBlockState state;
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    for (const TResultField& result : method.Fields.Results) {
      orb::TNumericEdit& field = result.Field.Get(state);
      EXPECT_FALSE(field.ReadOnly) << result.Field.Name;
      const auto* real = dynamic_cast<orb::TRealEdit*>(&field);
      const auto* count = dynamic_cast<orb::TIntegerEdit*>(&field);
      EXPECT_EQ(real ? real->Format : count->Format, result.Format) << result.Field.Name;
    }
    EXPECT_TRUE(method.Fields.Fqs.Field.Get(state).ReadOnly);
    EXPECT_TRUE(method.Fields.MeanError.Field.Get(state).ReadOnly);
  }
}

TEST(MethodTable, ResetResultsClearsEveryMethodFieldAndButton) {
  TBlockState fresh, state;
  for (const auto& [name, count] : FieldOwners()) state.FindField(name)->SetText("7");
  for (TButtonState* button : state.MethodButtons()) button->Enabled = true;
  ResetResults(state);
  ResetResults(fresh);
  for (const auto& [name, count] : FieldOwners())
    EXPECT_EQ(state.FindField(name)->Text(), fresh.FindField(name.c_str())->Text()) << name;
  for (const TMethod& method : Methods()) EXPECT_FALSE((state.*method.Fields.Button).Enabled);
}

TEST(MethodTable, RowsAreFoundByNameAndByRoutineAndEveryPageHasAMethod) {
  const TBlockState state;
  std::set<int> pages;
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    EXPECT_EQ(FindMethod(method.Name), &method);
    EXPECT_EQ(&MethodOf(method.Calc), &method);
    pages.insert(method.Page);
    for (const TRefusal& refusal : method.Refusals) {
      EXPECT_LT(refusal.Code, kResultUnsuitableType);
      EXPECT_FALSE(std::string(refusal.Text).empty());
    }
  }
  EXPECT_EQ(pages.size(), state.PageControl2Captions.size());
  EXPECT_EQ(*pages.begin(), 0);
  EXPECT_EQ(*pages.rbegin(), static_cast<int>(pages.size()) - 1);
}

// The parts of a row that the comparison and the controller design read: a
// row without one of them fails here.
TEST(MethodTable, EveryRowHasACaptionASeedAndAConstruction) {
  TBlockState state;
  std::set<std::string> captions;
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    ASSERT_NE(method.Caption, nullptr);
    EXPECT_FALSE(std::string(method.Caption).empty());
    EXPECT_TRUE(captions.insert(method.Caption).second);
    EXPECT_NE(method.Seed, nullptr);
    EXPECT_NE(StructureInfo(method.Structure).Name, nullptr);
    const TConstructionRule& rule = method.Construction;
    switch (rule.Kind) {
      case TConstructionKind::kTangent: {
        // Tu and Tg are two of the method's own result fields.
        ASSERT_TRUE(rule.Tu && rule.Tg);
        std::set<const orb::TNumericEdit*> own;
        for (const TResultField& result : method.Fields.Results)
          own.insert(&result.Field.Get(state));
        EXPECT_EQ(own.count(&(state.*rule.Tu)), 1u);
        EXPECT_EQ(own.count(&(state.*rule.Tg)), 1u);
        EXPECT_NE(rule.Tu, rule.Tg);
        break;
      }
      case TConstructionKind::kLevels:
        ASSERT_FALSE(rule.Levels.empty());
        EXPECT_GT(rule.Levels.front(), 0);
        EXPECT_LT(rule.Levels.back(), 1);
        EXPECT_TRUE(std::is_sorted(rule.Levels.begin(), rule.Levels.end()));
        break;
      case TConstructionKind::kExtrema:
      case TConstructionKind::kSecants:
        break;
    }
    // Only a tangent can describe the model.
    if (method.TangentDescribesModel) {
      EXPECT_EQ(rule.Kind, TConstructionKind::kTangent);
    }
  }
}

// A text the string library holds reads there as built in, so the block in a
// host and the command line without the library say the same.
TEST(MethodTable, LibraryTextsMatchTheBuiltInOnes) {
  ASSERT_TRUE(orb::LoadStringLibrary(VELMORA_STRING_LIBRARY));
  int numbered = 0;
  for (const TMethod& method : Methods())
    for (const TRefusal& refusal : method.Refusals)
      if (refusal.TextId) {
        ++numbered;
        EXPECT_EQ(orb::LoadStringText(refusal.TextId), refusal.Text) << refusal.TextId;
      }
  orb::FreeStringLibrary();
  EXPECT_GT(numbered, 0);
}

// Without a recording every method refuses, so each one that runs leaves a message.
TEST(MethodTable, EveryMethodRunsFromTheCommandLine) {
  for (const TMethod& method : Methods()) {
    SCOPED_TRACE(method.Name);
    TBlockState state;
    TMessageCollector messages;
    TIdentifyOptions options;
    options.Methods = {method.Name};
    RunIdentify(
        state, [](IRecordingSink&) {}, options, messages);
    ASSERT_FALSE(messages.Entries.empty());
    EXPECT_EQ(messages.Entries.back().Command, method.Name);
  }
}

}  // namespace
}  // namespace velmora::test
