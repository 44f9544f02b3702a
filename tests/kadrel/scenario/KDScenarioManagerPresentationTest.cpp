// Cinematic mode through the manager's update: the start and end with their
// posts, the shift of pending entries, trigger delays and timers by the
// time the cinematic took, cinematic scenarios, damage; and the texture-set
// change and the camera scroll.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/scenario/KDSMPresentationFixture.h"
#include "kadrel/scenario/KDScenarioFixture.h"

namespace {

/// Passes of the script until a cinematic's ending has run its transition
/// on the scenario clock (a bound keeps a cinematic that never ends from
/// looping).
void FinishTheEnding(KDScenarioManager& ioManager) {
  for (int i = 0; i < 100000 && ioManager.mCinematicEnding != 0; ++i) ioManager.Update();
}

class KDSMCinematicModeTest : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    gCinematicSavedSpeed = 0.0f;
    KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
    theHooks.mStopScreenText = [this] { mPosts.push_back("stop"); };
    theHooks.mPopToGameForm = [this] { mPosts.push_back("pop"); };
    theHooks.mBeginCinematic = [this] { mPosts.push_back("begin"); };
    theHooks.mEndCinematic = [this](float, float, float, float) { mPosts.push_back("end"); };
    theHooks.mScenarioEnd = [this](int32_t inOutcome) { mPosts.push_back("scenario end " + std::to_string(inOutcome)); };
  }
  void TearDown() override {
    KDSMGetInterfaceHooks() = KDSMInterfaceHooks{};
    gWorld.mMap = mSavedMap;
    gCinematicSavedSpeed = 0.0f;
    KDScenarioFixture::TearDown();
  }
  /// Runs ticks of 100 ms until the scenario clock reaches inClock.
  void RunUntil(float inClock) {
    while (mManager->mClock < inClock) mManager->Update();
  }
  void UseMap() {
    mMap = std::make_unique<KDMap>(16, 16, 3, 0);
    mSavedMap = gWorld.mMap;
    gWorld.mMap = mMap.get();
  }

  std::vector<std::string> mPosts;
  std::unique_ptr<KDMap> mMap;
  RTSMap* mSavedMap = gWorld.mMap;
};

TEST_F(KDSMCinematicModeTest, EntriesAndDelaysMoveByTheTimeTheCinematicTook) {
  const int32_t theWaiting = AddEffect("waiting");
  const int32_t thePaused = AddEffect("paused");
  const int32_t theTriggered = AddEffect("triggered");
  RunUntil(1000.0f);
  // Due 1000 ms after the cinematic begins, without runs-while-paused.
  mManager->QueueEffect(theWaiting, 2000, 0);
  // Runs while paused but never comes due before the end.
  mManager->QueueEffect(thePaused, 900000, 1);
  // A trigger whose 2 s delay began at 1000, before the cinematic.
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.SetConditionWrapper(0, false, 0);
  theTrigger.SetEffectWrapper(0, 0, theTriggered);
  theTrigger.mDelay = 2;
  theTrigger.mTrueSince = 1000;
  mManager->StartCinematic();
  EXPECT_EQ(gCinematicMode, 1);
  EXPECT_EQ(mPosts, (std::vector<std::string>{"pop", "begin"}));
  RunUntil(4000.0f);
  EXPECT_TRUE(ExecutedNames().empty());
  mManager->EndCinematic();
  EXPECT_EQ(mManager->mCinematicEnding, 1);
  // A second end while the first runs does nothing.
  mManager->EndCinematic();
  EXPECT_EQ(mPosts, (std::vector<std::string>{"pop", "begin", "stop"}));
  FinishTheEnding(*mManager);
  EXPECT_EQ(gCinematicMode, 0);
  EXPECT_EQ(mPosts.back(), "end");
  const float theSpent = mManager->mClock - 1000.0f;
  // The flagged entry that never ran is marked fired and gone.
  for (const KDSMPendingEffect& e : mManager->mPendingEffects) EXPECT_NE(e.mEffectIndex, thePaused);
  // The waiting entry runs 1000 ms after the end, the trigger 2000 ms after.
  const float theEnd = mManager->mClock;
  RunUntil(theEnd + 900.0f);
  EXPECT_TRUE(ExecutedNames().empty());
  RunUntil(theEnd + 1100.0f);
  EXPECT_EQ(ExecutedNames(), std::vector<std::string>{"waiting"});
  EXPECT_EQ(theTrigger.mTrueSince, static_cast<uint32_t>(1000.0f + std::floor(theSpent)));
  RunUntil(theEnd + 2600.0f);
  EXPECT_EQ(ExecutedNames(), (std::vector<std::string>{"waiting", "triggered"}));
}

// The ending lasts its 3 s transition on the scenario clock, whatever any
// screen draws, so that every machine ends the cinematic on one tick.
TEST_F(KDSMCinematicModeTest, TheEndingLastsItsTransitionOnTheScenarioClock) {
  mManager->StartCinematic();
  RunUntil(500.0f);
  mManager->EndCinematic();
  const float theEndingFrom = mManager->mClock;
  while (mManager->mClock < theEndingFrom + 2900.0f) {
    mManager->Update();
    ASSERT_EQ(gCinematicMode, 1) << "ended at " << mManager->mClock - theEndingFrom << " ms";
  }
  FinishTheEnding(*mManager);
  EXPECT_EQ(gCinematicMode, 0);
  EXPECT_GE(mManager->mClock - theEndingFrom, 3000.0f);
  EXPECT_LT(mManager->mClock - theEndingFrom, 3000.0f + 200.0f);
}

TEST_F(KDSMCinematicModeTest, ASecondStartDoesNothingAndSpeedComesBack) {
  gWorld.mGameSpeed = 1.5f;
  mManager->StartCinematic();
  gWorld.mGameSpeed = 0.5f;
  mManager->mDialogMessages.push_back(KDSMDialogMessage(UWideString("film"), 1));
  mManager->StartCinematic();
  EXPECT_EQ(gCinematicSavedSpeed, 1.5f);
  EXPECT_EQ(mManager->mDialogMessages.size(), 1u);
  EXPECT_EQ(mPosts, (std::vector<std::string>{"pop", "begin"}));
  mManager->EndCinematic();
  // The cinematic lines go with the end.
  EXPECT_TRUE(mManager->mDialogMessages.empty());
  FinishTheEnding(*mManager);
  EXPECT_EQ(gWorld.mGameSpeed, 1.5f);
  EXPECT_EQ(mManager->mCinematicStartClock, 0.0f);
  // Ending again once off does nothing.
  const size_t thePosts = mPosts.size();
  mManager->EndCinematic();
  EXPECT_EQ(mPosts.size(), thePosts);
}

TEST_F(KDSMCinematicModeTest, TheEndMessageAndALeavingPlayerEndIt) {
  // The world's own scenario: the game message and the resignation find it there.
  auto* const theWorldScenario = new KDScenarioManager();
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theWorldScenario);
  struct Case {
    const char* mName;
    int32_t mOutcome;
    bool mByMessage;
    uint8_t mEnding;
  };
  const Case theCases[] = {{"message", 0, true, 1}, {"message after the outcome", 2, true, 0}, {"resignation", 0, false, 1}};
  for (const Case& c : theCases) {
    gCinematicMode = 0;
    theWorldScenario->mCinematicEnding = 0;
    theWorldScenario->StartCinematic();
    theWorldScenario->mGameOutcome = c.mOutcome;
    if (c.mByMessage) {
      KDMEndCinematic theMessage(0);
      theMessage.Execute();
    } else {
      gWorld.ResignPlayer(false, 2);
    }
    EXPECT_EQ(theWorldScenario->mCinematicEnding, c.mEnding) << c.mName;
    FinishTheEnding(*theWorldScenario);
    theWorldScenario->Update();
    EXPECT_EQ(gCinematicMode, c.mEnding != 0 ? 0 : 1) << c.mName;
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
}

TEST_F(KDSMCinematicModeTest, StartDropsTheGamesLinesAndKeepsTheCinematicOnes) {
  mManager->mDialogMessages.push_back(KDSMDialogMessage(UWideString("game"), 0));
  mManager->mDialogMessages.push_back(KDSMDialogMessage(UWideString("film"), 1));
  mManager->mDialogBusy = 1;
  mManager->StartCinematic();
  ASSERT_EQ(mManager->mDialogMessages.size(), 1u);
  EXPECT_EQ(mManager->mDialogMessages[0].mText.ToUTF8(), "film");
  EXPECT_EQ(mManager->mDialogBusy, 0);
}

TEST_F(KDSMCinematicModeTest, ACinematicScenarioWinsAndGoesOnAtOnce) {
  gCinematicScenario = 1;
  gWorld.mGameSpeed = 1.0f;
  mManager->StartCinematic();
  // No transition to the game form in a cinematic scenario.
  EXPECT_EQ(mPosts, std::vector<std::string>{"begin"});
  gWorld.mGameSpeed = 0.25f;
  mManager->mDialogMessages.push_back(KDSMDialogMessage(UWideString("any"), 0));
  mManager->EndCinematic();
  EXPECT_EQ(mManager->mGameOutcome, 1);
  EXPECT_EQ(gCinematicMode, 0);
  EXPECT_EQ(mManager->mCinematicEnding, 0);
  EXPECT_EQ(gWorld.mGameSpeed, 1.0f);
  EXPECT_TRUE(mManager->mDialogMessages.empty());
  EXPECT_EQ(mPosts, (std::vector<std::string>{"begin", "stop", "scenario end 0"}));
}

// The game's opening briefing is decided from the script before the first
// tick: a trigger that is on and true from the first pass and starts the
// cinematic opens the game on it, whatever its effect's delay.
TEST_F(KDSMCinematicModeTest, TheScriptTellsWhetherTheGameOpensOnACinematic) {
  struct Row {
    const char* mName;
    uint8_t mActive;
    uint32_t mDelay;
    int32_t mCondition;  ///< -1: a condition of its own
    uint8_t mNot;
    int32_t mSubtype;
    bool mOpens;
    bool mOpensAfterFirstPass;  ///< once the first pass ran (here its condition holds)
    uint32_t mEffectDelay = 1;  ///< hundredths of a second
  };
  const Row theRows[] = {
      {"on at once, effect delayed 1", 1, 0, 0, 0, 4, true, true},
      {"the cinematic's end only", 1, 0, 0, 0, 5, false, false},
      {"a trigger turned off", 0, 0, 0, 0, 4, false, false},
      {"a trigger delay of 2 s", 1, 2, 0, 0, 4, false, false},
      {"a condition of its own", 1, 0, -1, 0, 4, false, true},
      {"the true condition negated", 1, 0, 0, 1, 4, false, false},
      {"the start due before the second pass", 1, 0, 0, 0, 4, true, true, 49},
      {"the start due 6 s into the game", 1, 0, 0, 0, 4, false, false, 600},
  };
  for (const Row& theRow : theRows) {
    SCOPED_TRACE(theRow.mName);
    mManager->mTriggers.clear();
    // A player's resource test: true or not, it is no condition of the
    // first pass.
    const int32_t theCondition = theRow.mCondition >= 0 ? theRow.mCondition : AddCondition(KDSMCondition{});
    const int32_t theOther = AddEffect("other");
    const int32_t theStart = AddEffect("start");
    mManager->GetEffect(theStart)->mCategory = kkdsmeGame;
    mManager->GetEffect(theStart)->mGameSubtype = theRow.mSubtype;
    KDSMTrigger& theTrigger = AddTrigger();
    theTrigger.mActive = theRow.mActive;
    theTrigger.mDelay = theRow.mDelay;
    theTrigger.SetConditionWrapper(0, theRow.mNot != 0, theCondition);
    theTrigger.SetEffectWrapper(0, 0, theOther);
    theTrigger.InsertEffectWrapper(1);
    theTrigger.SetEffectWrapper(1, theRow.mEffectDelay, theStart);
    EXPECT_EQ(mManager->OpensWithCinematic(), theRow.mOpens);
    // The same once the first pass has fired the trigger and queued its
    // effects.
    mManager->RunStartTriggers();
    EXPECT_EQ(mManager->OpensWithCinematic(), theRow.mOpensAfterFirstPass);
    mManager->mPendingEffects.clear();
  }
  // A scenario played as a cinematic opens on it without any trigger.
  mManager->mTriggers.clear();
  EXPECT_FALSE(mManager->OpensWithCinematic());
  gCinematicScenario = 1;
  EXPECT_TRUE(mManager->OpensWithCinematic());
  gCinematicScenario = 0;
}

TEST_F(KDSMCinematicModeTest, TextureSetChanges) {
  UseMap();
  mMap->SetTextureSetName(UWideString("Summer"));
  // 0 ms switches at once.
  mManager->StartTextureSetChange(UWideString("Winter"), 0);
  EXPECT_EQ(mMap->GetTextureSetName().ToUTF8(), "Winter");
  EXPECT_EQ(mMap->GetNightBlend(), 0.0f);
  EXPECT_EQ(mManager->mTextureBlendLeft, 0);
  // 2000 ms: every tick the factor is the share of the time left.
  mManager->StartTextureSetChange(UWideString("Desert"), 2000);
  EXPECT_EQ(mMap->GetNightBlend(), 1.0f);
  for (int32_t theTick = 1; theTick < 20; ++theTick) {
    mManager->Update();
    EXPECT_FLOAT_EQ(mMap->GetNightBlend(), static_cast<float>(2000 - 100 * theTick) / 2000.0f) << theTick;
    EXPECT_EQ(mMap->GetTextureSetName().ToUTF8(), "Winter");
  }
  mManager->Update();
  EXPECT_EQ(mMap->GetTextureSetName().ToUTF8(), "Desert");
  EXPECT_EQ(mMap->GetNightBlend(), 0.0f);
  EXPECT_EQ(mManager->mTextureBlendTime, 0);
  // From a file: time 0 with time left, and time left above the time.
  struct Case {
    int32_t mTime;
    int32_t mLeft;
  };
  for (const Case c : {Case{0, 700}, Case{500, 900}, Case{-5, 300}}) {
    mManager->mPendingTextureSet = UWideString("Snow");
    mManager->mTextureBlendTime = c.mTime;
    mManager->mTextureBlendLeft = c.mLeft;
    mMap->SetTextureSetName(UWideString("Grass"));
    mManager->UpdateTextureSetChange(100);
    EXPECT_EQ(mMap->GetTextureSetName().ToUTF8(), "Snow") << c.mTime << " " << c.mLeft;
    EXPECT_EQ(mMap->GetNightBlend(), 0.0f);
    EXPECT_EQ(mManager->mTextureBlendLeft, 0);
  }
}

TEST_F(KDSMCinematicModeTest, TheEndFinishesABlendAndCentresTheCamera) {
  UseMap();
  mMap->SetTextureSetName(UWideString("Summer"));
  mManager->StartTextureSetChange(UWideString("Winter"), 5000);
  mManager->StartCinematic();
  mManager->Update();
  ASSERT_GT(mMap->GetNightBlend(), 0.0f);
  mManager->EndCinematic();
  FinishTheEnding(*mManager);
  EXPECT_EQ(mMap->GetTextureSetName().ToUTF8(), "Winter");
  EXPECT_EQ(mMap->GetNightBlend(), 0.0f);
  // No camera area: the map's centre.
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 8.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 8.0f);
}

TEST_F(KDSMCinematicModeTest, ScrollArrivesOnBothAxesTogether) {
  UseMap();
  gCameraControl.CenterOnPoint(GE3DPoint(2.0f, 2.0f, 0.0f), true);
  gCameraControl.FinishMove();
  mManager->mScrollTargetX = 8.0f;
  mManager->mScrollTargetY = 5.0f;
  mManager->mScrolling = 1;
  int32_t theTicks = 0;
  while (mManager->mScrolling != 0 && theTicks < 10000) {
    const GE3DPoint theBefore = gCameraControl.GetLookAt();
    mManager->Update();
    gCameraControl.FinishMove();
    const GE3DPoint theAfter = gCameraControl.GetLookAt();
    // Both axes cover the same share of what they have left.
    if (mManager->mScrolling != 0 && theBefore.x != 8.0f) {
      EXPECT_NEAR((8.0f - theAfter.x) / (8.0f - theBefore.x), (5.0f - theAfter.y) / (5.0f - theBefore.y), 1e-3f);
    }
    ++theTicks;
  }
  EXPECT_EQ(mManager->mScrolling, 0);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 8.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 5.0f);
}

TEST_F(KDSMCinematicModeTest, ANonFiniteScrollTargetEndsTheScroll) {
  UseMap();
  gCameraControl.CenterOnPoint(GE3DPoint(2.0f, 2.0f, 0.0f), true);
  gCameraControl.FinishMove();
  for (const float theBad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    mManager->mScrollTargetX = theBad;
    mManager->mScrollTargetY = 3.0f;
    mManager->mScrolling = 1;
    mManager->Update();
    EXPECT_EQ(mManager->mScrolling, 0);
    EXPECT_TRUE(std::isfinite(gCameraControl.GetLookAt().x));
    EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 2.0f);
  }
}

}  // namespace

namespace {

class KDSMCinematicPlayersTest : public KDSMPresentationFixture {};

TEST_F(KDSMCinematicPlayersTest, TheStartEmptiesTheShownSelectionAndTheEndShiftsTheTimers) {
  KDComplexUnit* const a = Add(3, 3);
  KDPlayer& thePlayer = *mOwner;
  thePlayer.mSelection->AddMember(a);
  thePlayer.CopySelectionToDisplayed();
  ASSERT_TRUE(thePlayer.mSelectionCopy->IsMember(a));
  thePlayer.RegisterAbilityUnit(a, false);
  const uint32_t theRegistered = thePlayer.GetAbilityUnitTime(0);
  while (mManager->mClock < 1000.0f) mManager->Update();
  mManager->StartCinematic();
  EXPECT_EQ(thePlayer.mSelection->GetMemberCount(), 0u);
  EXPECT_FALSE(thePlayer.mSelectionCopy->IsMember(a));
  const float theStart = mManager->mClock;
  while (mManager->mClock < 3550.0f) mManager->Update();
  mManager->EndCinematic();
  FinishTheEnding(*mManager);
  ASSERT_EQ(gCinematicMode, 0);
  const float theSpent = mManager->mClock - theStart;
  EXPECT_EQ(thePlayer.GetAbilityUnitTime(0), theRegistered + static_cast<uint32_t>(theSpent));
  thePlayer.UnregisterAbilityUnit(a);
}

}  // namespace
