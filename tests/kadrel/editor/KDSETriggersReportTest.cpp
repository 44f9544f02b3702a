// The scenario triggers report over small scripts, compared as whole texts.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

// Builds small scripts in a scenario manager and compares the report written from them with
// expected text, mostly as a whole. Entries refer to one another by list index, so the helpers add
// conditions, effects and objects first and AddTrigger then joins them by number. TerrainLines
// makes the tail shared by the whole-text comparisons: 17 lines for types 0 to 16, where a share
// not given reads 0.000000. Given one share, it prints that for type 0 and zeros for the other
// sixteen.
std::string TerrainLines(const std::vector<std::string>& inShares) {
  std::string theText;
  for (size_t i = 0; i < 17; ++i) {
    theText += "Terrain Usage for terrain type " + std::to_string(i) + ": " +
               (i < inShares.size() ? inShares[i] : std::string("0.000000")) + "\n";
  }
  return theText;
}

class KDSETriggersReportTest : public ::testing::Test {
 protected:
  // Returns the new condition's index in the manager's list, which is what a trigger's wrapper
  // stores. Built-in entries count too, so the first added condition is not 0.
  int32_t AddCondition(const std::string& inName, int32_t inType, int32_t inObject = 0) {
    auto theCondition = std::make_unique<KDSMCondition>();
    theCondition->mName = UWideString(inName);
    theCondition->mType = inType;
    theCondition->mObject = inObject;
    mManager.mConditions.push_back(std::move(theCondition));
    return static_cast<int32_t>(mManager.mConditions.size()) - 1;
  }
  // The list holds pointers, so the returned reference stays good when later effects make the list
  // grow.
  KDSMEffect& AddEffect(const std::string& inName, int32_t inCategory) {
    mManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName), inCategory));
    return *mManager.mEffects.back();
  }
  // Index of the effect added last; read it before the next AddEffect, or it names the wrong one.
  int32_t EffectIndex() const { return static_cast<int32_t>(mManager.mEffects.size()) - 1; }
  KDSMObject& AddObject(const std::string& inName) {
    mManager.mObjects.push_back(std::make_unique<KDSMObject>(UWideString(inName)));
    return *mManager.mObjects.back();
  }
  void AddArea(const std::string& inName) {
    mManager.mAreas.push_back(std::make_unique<KDSMArea>(UWideString(inName), 0, 0));
  }
  /// A trigger with the given wrappers: (index, operator, not) and (index, operator, delay).
  KDSMTrigger& AddTrigger(const std::string& inName, const std::vector<std::array<int32_t, 3>>& inConditions,
                          const std::vector<std::array<int32_t, 3>>& inEffects) {
    auto theTrigger = std::make_unique<KDSMTrigger>();
    theTrigger->mName = UWideString(inName);
    // A new trigger already has wrappers of its own; they go, so that the report shows exactly the
    // ones passed in.
    theTrigger->mConditionWrappers.clear();
    theTrigger->mEffectWrappers.clear();
    for (const auto& c : inConditions) {
      auto theWrapper = std::make_unique<KDSMTConditionWrapper>();
      theWrapper->mConditionIndex = c[0];
      theWrapper->mOperator = c[1];
      theWrapper->mNot = static_cast<uint8_t>(c[2]);
      theTrigger->mConditionWrappers.push_back(std::move(theWrapper));
    }
    for (const auto& e : inEffects) {
      auto theWrapper = std::make_unique<KDSMTEffectWrapper>();
      theWrapper->mEffectIndex = e[0];
      theWrapper->mOperator = e[1];
      theWrapper->mEffectDelay = static_cast<uint32_t>(e[2]);
      theTrigger->mEffectWrappers.push_back(std::move(theWrapper));
    }
    mManager.mTriggers.push_back(std::move(theTrigger));
    return *mManager.mTriggers.back();
  }
  // The defaults stand for a scenario without a map: no tiles and size 0.
  std::string Report(const std::vector<int32_t>& inTiles = {}, int32_t inSize = 0) const {
    return KDSETriggersReport::Write(mManager, inTiles, inSize);
  }

  KDScenarioManager mManager;
};

TEST_F(KDSETriggersReportTest, AnEmptyScriptHasOnlyTheTerrainLines) {
  // The built-in entries at the heads of the lists are never reported, and
  // without a map every share is 0.
  EXPECT_EQ(Report(), TerrainLines({}));
}

TEST_F(KDSETriggersReportTest, TriggersListTheirConditionsAndEffects) {
  const int32_t theWet = AddCondition("Wet", kkdsmcPlayerResource);
  const int32_t theCold = AddCondition("Cold", kkdsmcGame);
  AddEffect("Rain", kkdsmeGame);
  const int32_t theRain = EffectIndex();
  AddEffect("Snow", kkdsmeGame);
  const int32_t theSnow = EffectIndex();
  // An operator joins its entry to the one after it: 1 gives AND, 2 gives OR and 0 gives nothing.
  // Index 99 lies past the end of the conditions and -4 below the start of the effects; both print
  // as BAD entries instead of being followed. The delay is in hundredths, so 150 reads 1.500000
  // sec, and a delay of 0 is left out.
  KDSMTrigger& theFirst = AddTrigger("Weather", {{theWet, 1, 1}, {theCold, 2, 0}, {99, 0, 0}},
                                     {{theRain, 1, 150}, {theSnow, 2, 0}, {-4, 0, 0}});
  theFirst.mDescription = UWideString("Turns the sky");
  // These settings differ from a new trigger's, and each adds a line to the report. Plain keeps
  // the defaults and has none of those lines.
  theFirst.mActive = 0;
  theFirst.mDelay = 3;
  theFirst.mRepeatable = 1;
  // Index 0 is the built-in condition, whose empty name prints as a bare pair of brackets.
  AddTrigger("Plain", {{0, 0, 0}}, {{theRain, 0, 0}});
  const std::string theExpected =
      "Weather\n"
      "Description:\n\"Turns the sky\"\n"
      "\tTrigger starts OFF\n"
      "\tConditions True for 3\n"
      "\tLooping\n"
      "\tIf  NOT (Wet)  AND (Cold)  OR (BAD CONDITION) \n"
      "\tThen  (Delay 1.500000 sec)  (Rain)  AND (Snow)  OR (BAD EFFECT) \n\n"
      "Plain\n"
      "\tIf  () \n"
      "\tThen  (Rain) \n\n" +
      TerrainLines({});
  EXPECT_EQ(Report(), theExpected);
}

TEST_F(KDSETriggersReportTest, EntriesNothingUsesAreListed) {
  // Objects: one named by an effect, one only by an unused automatic
  // condition, one named by another object, one nobody names.
  AddObject("Named");
  // Index 0 is the built-in object, so the first added one is 1.
  const int32_t theNamed = 1;
  AddObject("Only Auto");
  const int32_t theOnlyAuto = 2;
  // Index 4 is By Object, which is therefore used. Related itself is named by nobody and is
  // reported, since naming another object does not count as being used.
  AddObject("Related").mProximityObject = 4;
  AddObject("By Object");
  AddObject("Alone");
  AddArea("Used Area");
  AddArea("Empty Area");
  // This takes Used Area, leaving Empty Area as the one reported.
  mManager.mObjects[static_cast<size_t>(theNamed)]->mArea = 2;
  AddCondition("Unused", kkdsmcGame);
  AddCondition("Used", kkdsmcGame);
  const int32_t theUsed = static_cast<int32_t>(mManager.mConditions.size()) - 1;
  // The name is the object's own in angle brackets. Such a condition is not reported as unused,
  // and its mention of the object does not count as a use either, so Only Auto is still listed.
  AddCondition("<Only Auto>", kkdsmcObject, theOnlyAuto);
  AddEffect("Kill", kkdsmeObject).mObject = theNamed;
  const int32_t theKill = EffectIndex();
  AddEffect("Idle", kkdsmeGame);
  // An effect of category none is left out of the unused list, unlike Idle.
  AddEffect("Nothing", kkdsmeNone);
  AddTrigger("T", {{theUsed, 0, 0}}, {{theKill, 0, 0}});
  // The order is fixed: triggers, then unused effects, conditions, objects and areas, and the
  // terrain lines last.
  const std::string theExpected =
      "T\n\tIf  (Used) \n\tThen  (Kill) \n\n"
      "Effect: (Idle) is not used in any trigger\n"
      "Condition: (Unused) is not used in any trigger\n"
      "Object: (Only Auto) is not used in any condition, effect or other object\n"
      "Object: (Related) is not used in any condition, effect or other object\n"
      "Object: (Alone) is not used in any condition, effect or other object\n"
      "Area: (Empty Area) is not used in any condition, effect or Object\n" +
      TerrainLines({});
  EXPECT_EQ(Report(), theExpected);
}

TEST_F(KDSETriggersReportTest, LoopingTriggersWarnOfCostlyEffects) {
  struct Case {
    int32_t mCategory, mObjectSubtype, mPlayerSubtype;
    bool mWarns;
  };
  // A subtype counts just under its own category: object subtypes 10 and 12 and player subtype 5
  // warn. The last row carries both 10 and 5 under the game category and stays silent.
  const Case theCases[] = {{kkdsmeObject, 10, 0, true}, {kkdsmeObject, 12, 0, true}, {kkdsmePlayer, 0, 5, true},
                           {kkdsmeObject, 5, 0, false}, {kkdsmePlayer, 0, 10, false}, {kkdsmeGame, 10, 5, false}};
  for (const Case& c : theCases) {
    // A fresh manager for each case keeps the added effect at index 1, the number the triggers use
    // below.
    KDScenarioManager theManager;
    auto theEffect = std::make_unique<KDSMEffect>(UWideString("E"), c.mCategory);
    theEffect->mObjectSubtype = c.mObjectSubtype;
    theEffect->mPlayerSubtype = c.mPlayerSubtype;
    theManager.mEffects.push_back(std::move(theEffect));
    // Both triggers call the same effect, so the looping flag is the one thing that can decide the
    // warning.
    for (uint8_t theLooping : {uint8_t{0}, uint8_t{1}}) {
      auto theTrigger = std::make_unique<KDSMTrigger>();
      theTrigger->mName = UWideString(theLooping != 0 ? "Loop" : "Once");
      theTrigger->mRepeatable = theLooping;
      theTrigger->mEffectWrappers.front()->mEffectIndex = 1;
      theManager.mTriggers.push_back(std::move(theTrigger));
    }
    const std::string theReport = KDSETriggersReport::Write(theManager, {}, 0);
    const std::string theWarning =
        "WARNING: Potential performance issue with looping Trigger (Loop) calling effect (E) which repeatedly sets "
        "the objects name, class attribute or player tech\n";
    EXPECT_EQ(theReport.find(theWarning) != std::string::npos, c.mWarns) << c.mCategory << " " << c.mObjectSubtype;
    // The trigger's own entry prints its name without this wording, so a match could come from a
    // warning alone.
    EXPECT_EQ(theReport.find("Trigger (Once)"), std::string::npos);
  }
}

// The divisor is the size squared, not the number of valid tiles. In the first map two of four
// places are type 3, giving 0.5; the missing tile and type 17 add to no line but still count as
// places, or the share would be 1.0.
TEST_F(KDSETriggersReportTest, TerrainSharesCountEveryPlaceOfTheSquareMap) {
  // A 2 x 2 map: one place without a tile, one type out of range.
  EXPECT_EQ(Report({3, 3, -1, 17}, 2), TerrainLines({"0.000000", "0.000000", "0.000000", "0.500000"}));
  // Type 16 is the last one counted: three of four places give 0.75.
  EXPECT_EQ(Report({0, 16, 16, 16}, 2),
            TerrainLines({"0.250000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                          "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                          "0.000000", "0.000000", "0.750000"}));
}

}  // namespace
