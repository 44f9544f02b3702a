// End to end through the game form: a new game on the sample data where
// player 1 has two soldiers and one use of drill (the one-time improvement
// the town centre studies). The player drags a box round the soldiers; the
// panel's first command button offers drill (command kind 51). A click on
// it starts picking the unit to improve, and a click on the second soldier
// sends the research for it: in the turn stream the soldiers' class takes
// drill into its improvement slot and the use is spent. The game is played
// twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/running/KDGameFormPlaySupport.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace kdunitimprovementgame {

constexpr uint8_t kDrillTickRate = 40;
constexpr uint32_t kDrillSetupTurns = 6;
constexpr uint32_t kDrillStepTurns = 20;
constexpr int32_t kDrillSoldierClass = 1905;
constexpr int32_t kDrillTech = 1013;
constexpr float kDrillFirstX = 8.0f, kDrillSecondX = 12.0f, kDrillY = 12.0f;

struct KDDrillRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint8_t> mSent;       ///< the types of the messages the form sent
  std::vector<uint32_t> mSoldiers;  ///< in placing order
  size_t mSelected = 0;
  int32_t mButtonKind = -1;         ///< the first command button's kind once shown
  int32_t mModeAfterButton = -1;
  int32_t mModeAfterClick = -1;
  uint32_t mResearchUnit = 0;       ///< the unit the research message named
  int32_t mResearchTech = 0;
  int32_t mUsesBefore = 0, mUsesAfter = 0;  ///< drill's entries in the player's one-time list
  int32_t mOptionAfter = 0;         ///< the soldiers' class's first improvement slot
};

KDTurnChecksums sChecksums;
KDFormTurns sTurns(kDrillTickRate, kDrillStepTurns, sChecksums);

/// Places the soldiers and grants the use, as a scenario would.
class KDPlaceDrillUnitsMessage : public NEMessage {
 public:
  KDPlaceDrillUnitsMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kDrillSoldierClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (const float theX : {kDrillFirstX, kDrillSecondX}) {
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{theX, kDrillY, 0.0f}, 0.0f)) theUnit->Dereference();
    }
    thePlayer->GrantOneTimeTech(kDrillTech);
  }
};

int32_t DrillUses(const KDPlayer& inPlayer) {
  return static_cast<int32_t>(std::count_if(inPlayer.mOneTimeTechs.begin(), inPlayer.mOneTimeTechs.end(),
                                            [](const KDPOneTimeUseTech& inTech) { return inTech.mTechnologyID == kDrillTech; }));
}

/// The form's pass and the frame's copy under the world read lock.
void Pass(KDUIFMainGame& ioForm) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  ioForm.RequestPanelRefresh();
  ioForm.Update();
  UIDrawList theItems;
  ioForm.CopyData(theItems);
  theLock->ReadUnlock();
}

KDDrillRecord PlayDrill() {
  KDDrillRecord theRecord;
  uint32_t theTurns = 0;
  theRecord.mStarted = sTurns.StartGame(41, kDrillSetupTurns, new KDPlaceDrillUnitsMessage, theTurns);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kDrillSoldierClass) {
          theRecord.mSoldiers.push_back(theUnit->mUnitID);
        }
      }
      theOwnerID = thePlayer->mCommID;
      theRecord.mUsesBefore = DrillUses(*thePlayer);
    }
    theLock->ReadUnlock();
  }
  if (theRecord.mSoldiers.size() != 2) return theRecord;
  {
    KDFormSeat theSeat(theOwnerID, theRecord.mSent, sTurns, 10.0f, 12.0f, 40.0f);
    UIManager theManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    KDUIFMainGame theForm(&theManager, KDGameFormRecord());
    // The panel's command buttons where the game's layout has them.
    for (uint32_t i = 0; i < kkduiActionButtons; ++i) {
      UIControlRecord theButtonRecord;
      theButtonRecord.mID = kkduiFirstActionButton + i;
      theButtonRecord.mType = KDUIFMGActionButton::kControlType;
      theForm.AddControl(new KDUIFMGActionButton(&theForm, theButtonRecord, {636.0f + 18.0f * static_cast<float>(i), 700.0f, 17.0f, 17.0f}));
    }
    theForm.GetMainGroup().AttachControls();
    theManager.Push(&theForm, false);
    KDFormGesture(theForm, 0, KDMapPixel(6.0f, 10.0f), KDMapPixel(14.0f, 14.0f));
    sTurns.Deliver(theTurns);
    Pass(theForm);
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      theRecord.mSelected = gWorld.GetKDPlayer(1)->mSelection->GetMemberCount();
      theLock->ReadUnlock();
    }
    auto* const theButton = theForm.GetControl<KDUIFMGActionButton>(kkduiFirstActionButton);
    if (theButton == nullptr || !theButton->IsShown()) return theRecord;
    theRecord.mButtonKind = theButton->GetCommandKind();
    const UIRectangle& thePlace = theButton->GetRectangle();
    const UIPoint theCentre{thePlace.mLeft + thePlace.mWidth / 2, thePlace.mTop + thePlace.mHeight / 2};
    KDFormGesture(theForm, 0, theCentre, theCentre);
    theRecord.mModeAfterButton = theForm.GetPointerModeNumber();
    const UIPoint theSecond = KDMapPixel(kDrillSecondX, kDrillY);
    theManager.UpdateMouse(static_cast<int32_t>(theSecond.mX), static_cast<int32_t>(theSecond.mY));
    Pass(theForm);
    KDFormGesture(theForm, 0, theSecond, theSecond);
    theRecord.mModeAfterClick = theForm.GetPointerModeNumber();
    for (const NEMessage* theMessage : sTurns.mOutbox) {
      if (theMessage->mType != KDMResearchTechnology::kID) continue;
      theRecord.mResearchUnit = static_cast<const KDMResearchTechnology*>(theMessage)->mBuildingID;
      theRecord.mResearchTech = static_cast<int32_t>(static_cast<const KDMResearchTechnology*>(theMessage)->mEntryID);
    }
    sTurns.Deliver(theTurns);
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
      theRecord.mUsesAfter = DrillUses(*thePlayer);
      const auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theRecord.mSoldiers[1]));
      const KDComplexUnit* theSoldier = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      if (theSoldier != nullptr && theSoldier->mClassUpgrade != nullptr && !theSoldier->mClassUpgrade->mOptions.empty()) {
        theRecord.mOptionAfter = theSoldier->mClassUpgrade->mOptions[0];
      }
      theLock->ReadUnlock();
    }
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  return theRecord;
}

class KDUnitImprovementGameTest : public KDEntryGameTest {
 protected:
  KDUnitImprovementGameTest() : KDEntryGameTest("kdunitimprovementgame") {}
};

TEST_F(KDUnitImprovementGameTest, TheDrillCommandThenASoldierGivesItsClassTheImprovementTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDDrillRecord> theGames = PlayTwiceInProgram<KDDrillRecord>(&PlayDrill);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDDrillRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mSoldiers.size(), 2u);
    EXPECT_EQ(theGame.mSelected, 2u);
    EXPECT_EQ(theGame.mButtonKind, 51) << "the first command button offers drill";
    EXPECT_EQ(theGame.mModeAfterButton, kkdpmUnitImprovement);
    EXPECT_EQ(theGame.mModeAfterClick, kkdpmNormal);
    EXPECT_EQ(theGame.mSent, (std::vector<uint8_t>{KDMSelectUnits::kID, KDMResearchTechnology::kID}));
    EXPECT_EQ(theGame.mResearchUnit, theGame.mSoldiers[1]);
    EXPECT_EQ(theGame.mResearchTech, kDrillTech);
    EXPECT_EQ(theGame.mUsesBefore, 1);
    EXPECT_EQ(theGame.mUsesAfter, 0) << "the one use is spent";
    EXPECT_EQ(theGame.mOptionAfter, kDrillTech);
  }
  ASSERT_EQ(theGames[0].mChecksums.size(), theGames[1].mChecksums.size());
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdunitimprovementgame
