// End to end through the game form's heads-up controls: a new game on the
// sample data where player 1 has four soldiers. The player drags a box
// round them (the icon bar shows four icons at full health), Ctrl-clicks
// the first icon (three stay selected), clicks an empty saved-group slot
// (the group is made of the three), Ctrl-clicks another icon away and
// clicks the group slot again (the group's three are selected again), then
// right-clicks the middle of the minimap (the three walk there). Each press
// goes through the form to its control; what the controls send is stamped
// as the communications object's local input and executed in the turn
// stream. The game is played twice and gives the same checksum at every
// turn.
// A second game buys an improvement: four healers (a class trained through
// a technology, which improvements need) are placed instead; with them
// selected the portrait shows the first and the improvement button beside
// it offers the first kind their class takes; a click pays and queues it,
// and some game seconds later the class has the next level.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIBUpgrade.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"
#include "tests/kadrel/running/KDGameFormPlaySupport.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace kdheadsupgame {

constexpr uint8_t kHudTickRate = 40;
constexpr uint32_t kHudSetupTurns = 6;
constexpr uint32_t kHudStepTurns = 40;
constexpr int32_t kHudSoldierClass = 1905;
constexpr int32_t kHudSoldiers = 4;
/// A class with a technology of its own, which improvements are bought for.
constexpr int32_t kHudHealerClass = 1933;

struct KDHeadsUpRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mOwn;
  std::vector<uint8_t> mSent;          ///< the types of the messages the controls sent
  std::vector<size_t> mSelected;       ///< the selection after each step
  std::vector<size_t> mIcons;          ///< the icon bar's entries after each step
  bool mFullHealth = true;             ///< every icon's bar was all green
  size_t mGroupMembers = 0;            ///< saved group 0 once made
  size_t mMoving = 0;                  ///< soldiers walking after the minimap click
  float mGoalX = 0.0f, mGoalY = 0.0f;  ///< where the minimap order leads
};

KDTurnChecksums sChecksums;
KDFormTurns sTurns(kHudTickRate, kHudStepTurns, sChecksums);

class KDPlaceHudSoldiersMessage : public NEMessage {
 public:
  explicit KDPlaceHudSoldiersMessage(int32_t inClass = kHudSoldierClass)
      : NEMessage(217, kNEAddressAll, 1, 0), mClass(inClass) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(mClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (int32_t i = 0; i < kHudSoldiers; ++i) {
      const UMVector3 theAt{static_cast<float>(6 + 2 * i), 12.0f, 0.0f};
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, theAt, 0.0f)) theUnit->Dereference();
    }
  }

 private:
  int32_t mClass;
};

/// The icon bar at (100, 700), 604 x 44: 30 slots of 20 pixels after its
/// 2-pixel border.
UIPoint Slot(uint32_t inSlot) { return {102.0f + 20.0f * static_cast<float>(inSlot) + 10.0f, 722.0f}; }

/// The selection and the icons the bar shows after the form's next pass.
void Observe(KDUIFMainGame& ioForm, KDUICUnitIconBar& inBar, KDHeadsUpRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  ioForm.Update();
  const KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
  ioRecord.mSelected.push_back(theOwner != nullptr ? theOwner->mSelection->GetMemberCount() : 0);
  ioRecord.mIcons.push_back(inBar.GetEntries().size());
  for (const KDUIIconEntry& theEntry : inBar.GetEntries()) ioRecord.mFullHealth = ioRecord.mFullHealth && theEntry.mHealth == 1.0f;
  theLock->ReadUnlock();
}

KDHeadsUpRecord PlayHeadsUp() {
  KDHeadsUpRecord theRecord;
  uint32_t theTurns = 0;
  theRecord.mStarted = sTurns.StartGame(37, kHudSetupTurns, new KDPlaceHudSoldiersMessage, theTurns);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kHudSoldierClass) theRecord.mOwn.push_back(theUnit->mUnitID);
      }
      theOwnerID = thePlayer->mCommID;
    }
    theLock->ReadUnlock();
  }
  {
    KDFormSeat theSeat(theOwnerID, theRecord.mSent, sTurns, 11.0f, 12.0f, 40.0f);
    ISKeyboard& theKeyboard = theSeat.Keyboard();
    const auto Control = [&theKeyboard](bool inDown) {
      GEInputEvent theEvent;
      theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
      theEvent.mKey = kgeKeyControl;
      theKeyboard.Apply({theEvent});
    };
    UIManager theManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    KDUIFMainGame theForm(&theManager, KDGameFormRecord());
    UIControlRecord theBarRecord;
    theBarRecord.mID = 450;
    theBarRecord.mType = KDUICUnitIconBar::kControlType;
    auto* theBar = new KDUICUnitIconBar(&theForm, theBarRecord, {100.0f, 700.0f, 604.0f, 44.0f});
    theForm.AddControl(theBar);
    UIControlRecord theMapRecord;
    theMapRecord.mID = 26;
    theMapRecord.mType = KDUIMiniMap::kControlType;
    auto* theMiniMap = new KDUIMiniMap(&theForm, theMapRecord, {880.0f, 20.0f, 128.0f, 128.0f});
    theForm.AddControl(theMiniMap);
    theManager.Push(&theForm, false);
    const uint32_t theGroupSlot = static_cast<uint32_t>(theBar->GetSelectionSlots()) + 1;
    // A box round the soldiers.
    KDFormGesture(theForm, 0, KDMapPixel(4.0f, 10.0f), KDMapPixel(14.0f, 14.0f));
    sTurns.Deliver(theTurns);
    Observe(theForm, *theBar, theRecord);
    // Ctrl on the first icon takes its soldier out of the selection.
    const auto TakeOutTheFirstIcon = [&] {
      Control(true);
      KDFormGesture(theForm, 0, Slot(0), Slot(0));
      Control(false);
      sTurns.Deliver(theTurns);
      Observe(theForm, *theBar, theRecord);
    };
    const auto PressTheGroupSlot = [&] {
      KDFormGesture(theForm, 0, Slot(theGroupSlot), Slot(theGroupSlot));
      sTurns.Deliver(theTurns);
      Observe(theForm, *theBar, theRecord);
    };
    TakeOutTheFirstIcon();
    // The empty first group slot makes the group of the selection.
    PressTheGroupSlot();
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      const KDSavedGroup* theGroup = gWorld.GetKDPlayer(1)->GetSavedGroup(0);
      theRecord.mGroupMembers = theGroup != nullptr ? theGroup->GetMemberCount() : 0;
      theLock->ReadUnlock();
    }
    // One more out, then the group slot selects the group's three again.
    TakeOutTheFirstIcon();
    PressTheGroupSlot();
    // A right click in the middle of the minimap sends the selection there.
    KDFormGesture(theForm, 1, {944.0f, 84.0f}, {944.0f, 84.0f});
    for (const NEMessage* theMessage : sTurns.mOutbox) {
      if (theMessage->mType != KDMPathTo::kID) continue;
      theRecord.mGoalX = static_cast<const KDMPathTo*>(theMessage)->mX;
      theRecord.mGoalY = static_cast<const KDMPathTo*>(theMessage)->mY;
    }
    sTurns.Deliver(theTurns);
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      for (uint32_t theID : theRecord.mOwn) {
        const auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
        KDComplexUnit* theSoldier = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
        const KDGoalQueueContainer* theQueue = theSoldier != nullptr ? theSoldier->GetGoalList(0) : nullptr;
        bool theWalking = false;
        for (size_t g = 0; theQueue != nullptr && g < theQueue->GetCount(); ++g) {
          theWalking = theWalking || theQueue->GetAt(g)->mGoalType == kkdugtLocation;
        }
        theRecord.mMoving += theWalking ? 1 : 0;
      }
      theLock->ReadUnlock();
    }
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  return theRecord;
}

struct KDImprovementRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint8_t> mSent;
  bool mButtonShown = false;
  int32_t mKind = KDUIBUpgrade::kNoKind;  ///< what the button offered
  int32_t mLevelBefore = 0;
  size_t mQueued = 0;          ///< queued kinds of the class after the click's turns
  int32_t mResourcesPaid = 0;  ///< the player's resources before the click less after
  uint32_t mStepsToLevel = 0;  ///< deliveries until the level rose (0: never)
  int32_t mLevelAfter = 0;
};

/// The player's resources summed over every kind.
int32_t ResourceSum(const KDPlayer& inPlayer) {
  int32_t theSum = 0;
  for (int32_t theKind = 0; theKind < static_cast<int32_t>(inPlayer.mResources.size()); ++theKind) {
    theSum += inPlayer.GetResourceAmount(theKind);
  }
  return theSum;
}

KDImprovementRecord PlayImprovement() {
  constexpr uint32_t kMostSteps = 40;
  KDImprovementRecord theRecord;
  uint32_t theTurns = 0;
  theRecord.mStarted = sTurns.StartGame(37, kHudSetupTurns, new KDPlaceHudSoldiersMessage(kHudHealerClass), theTurns);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) theOwnerID = thePlayer->mCommID;
    theLock->ReadUnlock();
  }
  {
    KDFormSeat theSeat(theOwnerID, theRecord.mSent, sTurns, 11.0f, 12.0f, 40.0f);
    UIManager theManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    KDUIFMainGame theForm(&theManager, KDGameFormRecord());
    UIControlRecord thePortraitRecord;
    thePortraitRecord.mID = 469;
    thePortraitRecord.mType = KDUICPortrait::kControlType;
    theForm.AddControl(new KDUICPortrait(&theForm, thePortraitRecord, {950.0f, 596.0f, 61.0f, 61.0f}));
    theManager.Push(&theForm, false);
    KDFormGesture(theForm, 0, KDMapPixel(4.0f, 10.0f), KDMapPixel(14.0f, 14.0f));
    sTurns.Deliver(theTurns);
    const auto ClassState = [&theRecord](int32_t& outLevel, int32_t* outResources) {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
      const KDUnitClassUpgrade* const theUpgrade = thePlayer->GetClassUpgrade(kHudHealerClass);
      outLevel = theUpgrade != nullptr && theRecord.mKind >= 0 && theRecord.mKind < KDUnitClassImprovement::kKinds
                     ? theUpgrade->mImprovements.mLevels[static_cast<size_t>(theRecord.mKind)]
                     : 0;
      const auto theQueue = thePlayer->mQueuedImprovements.find(kHudHealerClass);
      theRecord.mQueued = theQueue != thePlayer->mQueuedImprovements.end() ? theQueue->second.mAttributes.size() : 0;
      if (outResources != nullptr) *outResources = ResourceSum(*thePlayer);
      theLock->ReadUnlock();
    };
    // The form's pass shows the button for the selection's first soldier.
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      theForm.Update();
      theLock->ReadUnlock();
    }
    KDUIBUpgrade* const theButton = theForm.GetUpgradeButton();
    if (theButton == nullptr) return theRecord;
    theRecord.mButtonShown = theButton->IsShown();
    theRecord.mKind = theButton->GetKind();
    int32_t theBefore = 0;
    ClassState(theRecord.mLevelBefore, &theBefore);
    const UIRectangle& thePlace = theButton->GetRectangle();
    const UIPoint theCentre{thePlace.mLeft + thePlace.mWidth / 2, thePlace.mTop + thePlace.mHeight / 2};
    KDFormGesture(theForm, 0, theCentre, theCentre);
    sTurns.Deliver(theTurns);
    int32_t theAfter = 0, theLevel = 0;
    ClassState(theLevel, &theAfter);
    theRecord.mResourcesPaid = theBefore - theAfter;
    const size_t theQueued = theRecord.mQueued;
    for (uint32_t theStep = 1; theStep <= kMostSteps && theRecord.mStepsToLevel == 0; ++theStep) {
      sTurns.Deliver(theTurns);
      ClassState(theRecord.mLevelAfter, nullptr);
      if (theRecord.mLevelAfter > theRecord.mLevelBefore) theRecord.mStepsToLevel = theStep;
    }
    theRecord.mQueued = theQueued;
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  return theRecord;
}

class KDHeadsUpControlsGameTest : public KDEntryGameTest {
 protected:
  KDHeadsUpControlsGameTest() : KDEntryGameTest("kdheadsupgame") {}
};

TEST_F(KDHeadsUpControlsGameTest, IconBarGroupsAndMinimapOrdersTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDHeadsUpRecord> theGames = PlayTwiceInProgram<KDHeadsUpRecord>(&PlayHeadsUp);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDHeadsUpRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mOwn.size(), static_cast<size_t>(kHudSoldiers));
    EXPECT_EQ(theGame.mSent, (std::vector<uint8_t>{KDMSelectUnits::kID, KDMRemoveUnitFromSelectedGroup::kID,
                                                   KDMSavedGroupCreate::kID, KDMRemoveUnitFromSelectedGroup::kID,
                                                   KDMSavedGroupSelect::kID, KDMPathTo::kID}));
    EXPECT_EQ(theGame.mSelected, (std::vector<size_t>{4, 3, 3, 2, 3}));
    EXPECT_EQ(theGame.mIcons, (std::vector<size_t>{4, 3, 3, 2, 3}));
    EXPECT_TRUE(theGame.mFullHealth);
    EXPECT_EQ(theGame.mGroupMembers, 3u);
    EXPECT_EQ(theGame.mMoving, 3u);
    EXPECT_GT(theGame.mGoalX, 0.0f);
    EXPECT_GT(theGame.mGoalY, 0.0f);
  }
  ASSERT_EQ(theGames[0].mChecksums.size(), theGames[1].mChecksums.size());
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDHeadsUpControlsGameTest, TheImprovementButtonBuysTheNextLevelTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDImprovementRecord> theGames = PlayTwiceInProgram<KDImprovementRecord>(&PlayImprovement);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDImprovementRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_TRUE(theGame.mButtonShown);
    ASSERT_LT(theGame.mKind, KDUIBUpgrade::kSpecialKind) << "the healers' class takes some kind";
    EXPECT_EQ(theGame.mSent, (std::vector<uint8_t>{KDMSelectUnits::kID, KDMImproveUnit::kID}));
    EXPECT_EQ(theGame.mQueued, 1u) << "the class's queue holds the bought kind";
    EXPECT_GT(theGame.mResourcesPaid, 0);
    EXPECT_GT(theGame.mStepsToLevel, 0u) << "the level never rose";
    EXPECT_EQ(theGame.mLevelAfter, theGame.mLevelBefore + 1);
  }
  EXPECT_EQ(theGames[0].mStepsToLevel, theGames[1].mStepsToLevel);
  ASSERT_EQ(theGames[0].mChecksums.size(), theGames[1].mChecksums.size());
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdheadsupgame
