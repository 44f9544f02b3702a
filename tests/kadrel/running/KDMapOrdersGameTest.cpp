// End to end through the game form: a new game on the sample data where
// player 1's soldiers face player 2's. The player drags a box round its
// soldiers, points at an enemy (the pointer shows an attack), drags a
// facing with the right button (they walk to the point), right-clicks a
// second point with Shift held (queued after the first; the minimap marks
// both), turns the camera with both buttons held (no order), and drags a
// box over the enemies with Control held (they attack). Then it drags a
// box round its citizen and points at its damaged storehouse (the pointer
// offers a repair) and at player 2's store of gold (it offers mining). The
// citizen's wall button lays a wall by three clicks A, B, C (segments A-A,
// A-B, B-C); the patrol key and two Shift clicks and a click lay a patrol
// of three waypoints and the way back. Each
// gesture goes through the form's map controls and actions; what the
// actions send is stamped and recorded as the communications object's local
// input, then executed in the turn stream. The game is played twice and
// gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDABuild.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"
#include "tests/kadrel/running/KDGameFormPlaySupport.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace kdmapordersgame {

/// A key (Control unless named) going down or up.
GEInputEvent KeyEvent(GEInputEvent::Kind inKind, uint32_t inKey = kgeKeyControl) {
  GEInputEvent theEvent;
  theEvent.mKind = inKind;
  theEvent.mKey = inKey;
  return theEvent;
}


constexpr uint8_t kMapOrdersTickRate = 40;
constexpr uint32_t kMapOrdersSetupTurns = 6;
constexpr uint32_t kMapOrdersStepTurns = 40;
constexpr int32_t kMapOrdersSoldierClass = 1905;
constexpr int32_t kMapOrdersSoldiers = 6;
/// Player 1's citizen and the storehouse it raises (half its hit points
/// lost); player 2's store, stocked with gold.
constexpr int32_t kMapOrdersCitizenClass = 1040;
constexpr int32_t kMapOrdersStorehouseClass = 1120;
constexpr int32_t kMapOrdersStoreClass = 14;
constexpr int32_t kMapOrdersGold = 4;
/// The stone wall's technology, on the citizen's panel.
constexpr int32_t kMapOrdersWallTech = 1007;

struct KDMapOrdersRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mOwn;
  std::vector<uint32_t> mTargets;
  std::vector<uint8_t> mSent;  ///< the types of the messages the actions sent
  size_t mSelected = 0;
  size_t mMoving = 0;          ///< soldiers walking with a facing to the drag
  size_t mAttacking = 0;       ///< soldiers with an attack on an enemy
  float mFacing = 0.0f;
  int32_t mHoverPointer = -1;  ///< the pointer shape over an enemy
  int32_t mRepairPointer = -1; ///< the citizen's pointer over the storehouse
  int32_t mGatherPointer = -1; ///< the citizen's pointer over the store of gold
  bool mMouseLook = false;     ///< both buttons held turned the camera
  std::vector<GE2DPoint> mMarks;  ///< the minimap's marks after the two moves
  std::vector<std::array<float, 4>> mWalls;  ///< the wall segments sent, start and end
  std::vector<std::array<float, 2>> mPatrol; ///< the patrol's moves: the waypoints, then the way back
  int32_t mModeAfterWall = -1;
  std::array<float, 2> mCitizenAt{};  ///< where the citizen stood as the patrol was laid     ///< the pointer mode after the right click ending the wall
};

KDTurnChecksums sChecksums;
KDFormTurns sTurns(kMapOrdersTickRate, kMapOrdersStepTurns, sChecksums);
KDMapOrdersRecord* sRecord = nullptr;

class KDPlaceSoldiersMessage : public NEMessage {
 public:
  KDPlaceSoldiersMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kMapOrdersSoldierClass);
    for (uint32_t theNumber : {1u, 2u}) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber);
      if (theClass == nullptr || thePlayer == nullptr) return;
      for (int32_t i = 0; i < kMapOrdersSoldiers; ++i) {
        const UMVector3 theAt{static_cast<float>(6 + 2 * i), static_cast<float>(theNumber == 1 ? 6 : 24), 0.0f};
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, theAt, 0.0f)) theUnit->Dereference();
      }
    }
    const auto Make = [](int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
      KDUnitClass* const theMade = KDGetUnitClass(inClass);
      KDUnit* const theUnit = theMade != nullptr && inOwner != nullptr ? theMade->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f) : nullptr;
      if (theUnit != nullptr && inClass == kMapOrdersStorehouseClass) theUnit->mHitPoints = theUnit->GetMaxHitPoints() / 2;
      if (theUnit != nullptr && inClass == kMapOrdersStoreClass) {
        theUnit->mResourceType = kMapOrdersGold;
        theUnit->mResourceAmount = 400;
      }
      if (theUnit != nullptr) theUnit->Dereference();
    };
    Make(kMapOrdersCitizenClass, gWorld.GetKDPlayer(1), 28.0f, 6.0f);
    Make(kMapOrdersStorehouseClass, gWorld.GetKDPlayer(1), 28.0f, 12.0f);
    Make(kMapOrdersStoreClass, gWorld.GetKDPlayer(2), 24.0f, 10.0f);
  }
};

void Observe(KDMapOrdersRecord& ioRecord, int32_t inWhat) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
  size_t theCount = 0;
  for (uint32_t theID : ioRecord.mOwn) {
    const auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    KDComplexUnit* theSoldier = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    const KDGoalQueueContainer* theQueue = theSoldier != nullptr ? theSoldier->GetGoalList(0) : nullptr;
    if (theQueue == nullptr) continue;
    bool theFound = false;
    for (size_t g = 0; g < theQueue->GetCount(); ++g) {
      const int32_t theType = theQueue->GetAt(g)->mGoalType;
      if ((inWhat == 1 && theType == kkdugtLocation) || (inWhat == 2 && theType == kkdugtAttackUnit)) theFound = true;
    }
    if (theFound) ++theCount;
  }
  if (inWhat == 0 && theOwner != nullptr) ioRecord.mSelected = theOwner->mSelection->GetMemberCount();
  if (inWhat == 1) ioRecord.mMoving = theCount;
  if (inWhat == 2) ioRecord.mAttacking = theCount;
  theLock->ReadUnlock();
}

KDMapOrdersRecord PlayMapOrders() {
  KDMapOrdersRecord theRecord;
  sRecord = &theRecord;
  uint32_t theTurns = 0;
  theRecord.mStarted = sTurns.StartGame(31, kMapOrdersSetupTurns, new KDPlaceSoldiersMessage, theTurns);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOwnerID = 0;
  uint32_t theCitizenID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    for (uint32_t theNumber : {1u, 2u}) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber);
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kMapOrdersSoldierClass) continue;
        (theNumber == 1 ? theRecord.mOwn : theRecord.mTargets).push_back(theUnit->mUnitID);
      }
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theNumber == 1 && theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* theCitizen = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theCitizen != nullptr && theCitizen->mUnitClass->mClassID == kMapOrdersCitizenClass) theCitizenID = theUnit->mUnitID;
      }
      if (theNumber == 1) theOwnerID = thePlayer->mCommID;
    }
    theLock->ReadUnlock();
  }
  {
    // The view looks straight down on both armies.
    KDFormSeat theSeat(theOwnerID, theRecord.mSent, sTurns, 11.0f, 15.0f, 40.0f);
    ISKeyboard& theKeyboard = theSeat.Keyboard();
    UIManager theManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    KDUIFMainGame theForm(&theManager, KDGameFormRecord());
    theManager.Push(&theForm, false);
    // A box round the player's soldiers.
    KDFormGesture(theForm, 0, KDMapPixel(4.0f, 4.0f), KDMapPixel(18.0f, 8.0f));
    sTurns.Deliver(theTurns);
    Observe(theRecord, 0);
    // The pointer over an enemy soldier shows what a right click would do.
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      const UIPoint theEnemy = KDMapPixel(6.0f, 24.0f);
      theManager.UpdateMouse(static_cast<int32_t>(theEnemy.mX), static_cast<int32_t>(theEnemy.mY));
      theForm.Update();
      theRecord.mHoverPointer = theForm.GetContextPointer();
      theLock->ReadUnlock();
    }
    // A right drag from (12, 14) towards +y: walk there facing the drag.
    KDFormGesture(theForm, 1, KDMapPixel(12.0f, 14.0f), KDMapPixel(12.0f, 20.0f));
    for (const NEMessage* theMessage : sTurns.mOutbox) {
      if (theMessage->mType == KDMPathTo::kID) theRecord.mFacing = static_cast<const KDMPathTo*>(theMessage)->mYaw;
    }
    // Shift held: a right click at (24, 14) queues a second move.
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyDown, kgeKeyShift)});
    KDFormGesture(theForm, 1, KDMapPixel(24.0f, 14.0f), KDMapPixel(24.0f, 14.0f));
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyUp, kgeKeyShift)});
    sTurns.Deliver(theTurns);
    Observe(theRecord, 1);
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      // The game's own minimap, made at game start, takes the marks.
      theForm.RebuildWaypointMarkers();
      if (gMiniMap != nullptr) theRecord.mMarks = gMiniMap->GetWaypoints();
      // Both buttons held turn the camera: no order goes out.
      const UIPoint theAt = KDMapPixel(16.0f, 16.0f);
      theForm.MouseDown(theAt, 0);
      theForm.MouseDown(theAt, 1);
      theForm.Update();
      theRecord.mMouseLook = theForm.GetMouseLookActive();
      theForm.MouseUp(theAt, 0);
      theForm.MouseUp(theAt, 1);
      theForm.Update();
      theLock->ReadUnlock();
    }
    // Control held: a right box over the enemies attacks them.
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyDown)});
    KDFormGesture(theForm, 1, KDMapPixel(4.0f, 22.0f), KDMapPixel(18.0f, 26.0f));
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyUp)});
    sTurns.Deliver(theTurns);
    Observe(theRecord, 2);
    // A box round the citizen; the pointer over the storehouse, then over
    // the store of gold.
    KDFormGesture(theForm, 0, KDMapPixel(26.0f, 4.0f), KDMapPixel(30.0f, 8.0f));
    sTurns.Deliver(theTurns);
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      for (const auto& [thePoint, theShape] : {std::pair{KDMapPixel(28.0f, 12.0f), &theRecord.mRepairPointer},
                                               std::pair{KDMapPixel(24.0f, 10.0f), &theRecord.mGatherPointer}}) {
        theManager.UpdateMouse(static_cast<int32_t>(thePoint.mX), static_cast<int32_t>(thePoint.mY));
        theForm.Update();
        *theShape = theForm.GetContextPointer();
      }
      theLock->ReadUnlock();
    }
    // The citizen's wall button, then left clicks at A, B and C and a right
    // click that ends the mode.
    const auto Click = [&theForm](uint32_t inButton, const UIPoint& inAt) {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      theForm.MouseDown(inAt, inButton);
      theForm.Update();
      theForm.MouseUp(inAt, inButton);
      theForm.Update();
      theLock->ReadUnlock();
      theLock->WriteLock();
      theForm.GetBuildAction().Perform();
      theLock->WriteUnlock();
    };
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      KDUIEMGBuild theWallButton(kMapOrdersWallTech, static_cast<int32_t>(theCitizenID));
      theWallButton.ProcessEvent(&theForm, 0);
      theLock->ReadUnlock();
    }
    for (const UIPoint& theAt : {KDMapPixel(20.2f, 4.2f), KDMapPixel(24.2f, 4.2f), KDMapPixel(24.2f, 8.2f)}) {
      Click(0, theAt);
    }
    Click(1, KDMapPixel(22.0f, 10.0f));
    theRecord.mModeAfterWall = theForm.GetPointerModeNumber();
    for (const NEMessage* theMessage : sTurns.mOutbox) {
      if (theMessage->mType != KDMBuildWall::kID) continue;
      const auto* theWall = static_cast<const KDMBuildWall*>(theMessage);
      theRecord.mWalls.push_back({theWall->mStartX, theWall->mStartY, theWall->mEndX, theWall->mEndY});
    }
    sTurns.Deliver(theTurns);
    // The patrol key; two waypoints with Shift held, then the last.
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      theForm.KeyPressed(kkduiPatrolModeKey, 0);
      theLock->ReadUnlock();
    }
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyDown, kgeKeyShift)});
    Click(0, KDMapPixel(30.2f, 14.2f));
    Click(0, KDMapPixel(34.2f, 14.2f));
    theKeyboard.Apply({KeyEvent(GEInputEvent::kKeyUp, kgeKeyShift)});
    {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      theLock->ReadLock();
      if (const auto* theCitizen = static_cast<const KDUnit*>(gWorld.FindUnit(theCitizenID))) {
        const GE3DPoint theAt = theCitizen->GetPosition();
        theRecord.mCitizenAt = {theAt.x, theAt.y};
      }
      theLock->ReadUnlock();
    }
    Click(0, KDMapPixel(34.2f, 4.2f));
    for (const NEMessage* theMessage : sTurns.mOutbox) {
      if (theMessage->mType != KDMPathTo::kID) continue;
      const auto* thePath = static_cast<const KDMPathTo*>(theMessage);
      theRecord.mPatrol.push_back({thePath->mX, thePath->mY});
    }
    sTurns.Deliver(theTurns);
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDMapOrdersGameTest : public KDEntryGameTest {
 protected:
  KDMapOrdersGameTest() : KDEntryGameTest("kdmapordersgame") {}
};

TEST_F(KDMapOrdersGameTest, BoxFacingAttackWallAndPatrolBecomeOrdersTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDMapOrdersRecord> theGames = PlayTwiceInProgram<KDMapOrdersRecord>(&PlayMapOrders);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDMapOrdersRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mOwn.size(), static_cast<size_t>(kMapOrdersSoldiers));
    EXPECT_EQ(theGame.mSent,
              (std::vector<uint8_t>{KDMSelectUnits::kID, KDMPathTo::kID, KDMPathTo::kID, KDMAttackUnits::kID,
                                    KDMSelectUnits::kID, KDMBuildWall::kID, KDMBuildWall::kID, KDMBuildWall::kID,
                                    KDMPathTo::kID, KDMPathTo::kID, KDMPathTo::kID, KDMPathTo::kID}));
    // The wall A-A, A-B, B-C; the right click left the mode.
    EXPECT_EQ(theGame.mWalls, (std::vector<std::array<float, 4>>{{20.0f, 4.0f, 20.0f, 4.0f},
                                                                 {20.0f, 4.0f, 24.0f, 4.0f},
                                                                 {24.0f, 4.0f, 24.0f, 8.0f}}));
    EXPECT_EQ(theGame.mModeAfterWall, static_cast<int32_t>(kkdpmNormal));
    // Three waypoints, then back to where the citizen stood.
    ASSERT_EQ(theGame.mPatrol.size(), 4u);
    EXPECT_EQ(theGame.mPatrol[0], (std::array<float, 2>{30.0f, 14.0f}));
    EXPECT_EQ(theGame.mPatrol[1], (std::array<float, 2>{34.0f, 14.0f}));
    EXPECT_EQ(theGame.mPatrol[2], (std::array<float, 2>{34.0f, 4.0f}));
    EXPECT_NEAR(theGame.mPatrol[3][0], theGame.mCitizenAt[0], 0.01f);
    EXPECT_NEAR(theGame.mPatrol[3][1], theGame.mCitizenAt[1], 0.01f);
    EXPECT_TRUE(theGame.mHoverPointer == 1 || theGame.mHoverPointer == 3) << theGame.mHoverPointer;
    EXPECT_EQ(theGame.mRepairPointer, 5);
    EXPECT_EQ(theGame.mGatherPointer, 31);
    EXPECT_TRUE(theGame.mMouseLook);
    // One mark at each of the two points the orders lead to.
    for (const GE2DPoint& thePoint : {GE2DPoint{12.0f, 14.0f}, GE2DPoint{24.0f, 14.0f}}) {
      EXPECT_TRUE(std::any_of(theGame.mMarks.begin(), theGame.mMarks.end(), [&](const GE2DPoint& inMark) {
        return inMark.DistanceToSquared(thePoint) <= 16.0f;
      })) << thePoint.x;
    }
    EXPECT_EQ(theGame.mSelected, static_cast<size_t>(kMapOrdersSoldiers));
    EXPECT_EQ(theGame.mMoving, static_cast<size_t>(kMapOrdersSoldiers));
    EXPECT_NEAR(theGame.mFacing, 0.0f, 0.05f);
    EXPECT_EQ(theGame.mAttacking, static_cast<size_t>(kMapOrdersSoldiers));
  }
  ASSERT_EQ(theGames[0].mChecksums.size(), theGames[1].mChecksums.size());
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdmapordersgame
