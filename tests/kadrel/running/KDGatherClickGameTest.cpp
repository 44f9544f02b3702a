// End to end through the game form: a new game on the sample data where
// player 1 has two citizens and a storehouse, with nature's pine tree and
// gold mine nearby. The player drags a box round the first citizen and
// right-clicks the tree, then a box round the second and right-clicks the
// mine; the pointer over each offers the gathering. Each click becomes a
// gather order in the turn stream naming nature's deposit; the citizens walk
// there and gather wood and gold. The game is played twice and gives the
// same checksum at every turn.
#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/running/KDGameFormPlaySupport.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace kdgatherclickgame {

constexpr uint8_t kGatherClickTickRate = 40;
constexpr uint32_t kGatherClickSetupTurns = 6;
constexpr uint32_t kGatherClickStepTurns = 20;
constexpr uint32_t kGatherClickWorkTurns = 400;  ///< ten seconds: a load gathered
constexpr int32_t kGatherClickCitizenClass = 1040;
constexpr int32_t kGatherClickStoreClass = 1120;  ///< the storehouse takes every load
constexpr int32_t kGatherClickTreeClass = 60;
constexpr int32_t kGatherClickMineClass = 50;
constexpr int32_t kGatherClickWood = 3;
constexpr int32_t kGatherClickGold = 4;
/// Where the units stand: the citizens, the tree and mine north of them,
/// the storehouse between the two.
constexpr float kGatherClickFirstX = 12.0f, kGatherClickSecondX = 20.0f, kGatherClickCitizenY = 12.0f;
constexpr float kGatherClickDepositY = 15.0f, kGatherClickStoreX = 16.0f, kGatherClickStoreY = 15.0f;

struct KDGatherClickRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint8_t> mSent;          ///< the types of the messages the actions sent
  std::vector<uint32_t> mGatherTargets;  ///< the units the gather orders named
  std::vector<std::pair<int32_t, int32_t>> mTargetClasses;  ///< class and owner of each named unit
  int32_t mTreePointer = -1, mMinePointer = -1;  ///< the shapes over the deposits
  std::array<int32_t, 7> mStart{};
  std::array<int32_t, 7> mGained{};
  std::array<int32_t, 7> mCarried{};  ///< still carried by the citizens at the end
};

KDTurnChecksums sChecksums;
KDFormTurns sTurns(kGatherClickTickRate, kGatherClickStepTurns, sChecksums);

/// Places the units, as a scenario would.
class KDPlaceGatherUnitsMessage : public NEMessage {
 public:
  KDPlaceGatherUnitsMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const auto Make = [](int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      KDUnit* const theUnit = theClass != nullptr && inOwner != nullptr
                                  ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f)
                                  : nullptr;
      if (theUnit != nullptr) theUnit->Dereference();
    };
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    Make(kGatherClickCitizenClass, theOwner, kGatherClickFirstX, kGatherClickCitizenY);
    Make(kGatherClickCitizenClass, theOwner, kGatherClickSecondX, kGatherClickCitizenY);
    Make(kGatherClickStoreClass, theOwner, kGatherClickStoreX, kGatherClickStoreY);
    Make(kGatherClickTreeClass, theNature, kGatherClickFirstX, kGatherClickDepositY);
    Make(kGatherClickMineClass, theNature, kGatherClickSecondX, kGatherClickDepositY);
  }
};

/// The class of a unit and its owner's number; -1 each when not found.
std::pair<int32_t, int32_t> ClassAndOwner(uint32_t inID) {
  const auto* const theUnit = dynamic_cast<const KDUnit*>(gWorld.FindUnit(inID));
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return {-1, -1};
  return {theUnit->mUnitClass->mClassID, theUnit->mPlayer != nullptr ? static_cast<int32_t>(theUnit->mPlayer->GetNumber()) : -1};
}

/// The pointer shape over a map point as the form shows it.
int32_t PointerOver(UIManager& ioManager, KDUIFMainGame& ioForm, float inX, float inY) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const UIPoint thePoint = KDMapPixel(inX, inY);
  ioManager.UpdateMouse(static_cast<int32_t>(thePoint.mX), static_cast<int32_t>(thePoint.mY));
  ioForm.Update();
  const int32_t theShape = ioForm.GetContextPointer();
  theLock->ReadUnlock();
  return theShape;
}

KDGatherClickRecord PlayGatherClicks() {
  KDGatherClickRecord theRecord;
  uint32_t theTurns = 0;
  theRecord.mStarted = sTurns.StartGame(53, kGatherClickSetupTurns, new KDPlaceGatherUnitsMessage, theTurns);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    const KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner != nullptr) {
      theOwnerID = theOwner->mCommID;
      for (int32_t k = 0; k < 7; ++k) theRecord.mStart[static_cast<size_t>(k)] = theOwner->GetResourceAmount(k);
    }
    theLock->ReadUnlock();
  }
  {
    KDFormSeat theSeat(theOwnerID, theRecord.mSent, sTurns, 16.0f, 16.0f, 40.0f);
    UIManager theManager(nullptr, nullptr, 1024, 768, nullptr, 0);
    // The click's pick reads the pointer where the program's manager keeps it.
    UIManager* const theSavedManager = gUIManager;
    gUIManager = &theManager;
    KDUIFMainGame theForm(&theManager, KDGameFormRecord());
    theManager.Push(&theForm, false);
    for (const auto& [theCitizenX, theDepositShape] :
         {std::pair{kGatherClickFirstX, &theRecord.mTreePointer}, std::pair{kGatherClickSecondX, &theRecord.mMinePointer}}) {
      // A box round the citizen, then a right click on the deposit north of it.
      KDFormGesture(theForm, 0, KDMapPixel(theCitizenX - 1.5f, kGatherClickCitizenY - 1.5f),
                    KDMapPixel(theCitizenX + 1.5f, kGatherClickCitizenY + 1.5f));
      sTurns.Deliver(theTurns);

      *theDepositShape = PointerOver(theManager, theForm, theCitizenX, kGatherClickDepositY);
      const UIPoint theDeposit = KDMapPixel(theCitizenX, kGatherClickDepositY);
      KDFormGesture(theForm, 1, theDeposit, theDeposit);
      for (const NEMessage* theMessage : sTurns.mOutbox) {
        if (theMessage->mType == KDMGatherResource::kID) {
          theRecord.mGatherTargets.push_back(static_cast<const KDMGatherResource*>(theMessage)->mResourceID);
        }
      }
      sTurns.Deliver(theTurns);
    }
    gUIManager = theSavedManager;
  }
  sTurns.Queue(kGatherClickWorkTurns, {});
  theTurns += kGatherClickWorkTurns;
  sChecksums.RunUntil(theTurns);
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    for (uint32_t theID : theRecord.mGatherTargets) theRecord.mTargetClasses.push_back(ClassAndOwner(theID));
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) {
      for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const KDComplexUnit* const c = static_cast<KDUnit*>(u)->mComplexUnit;
        if (c == nullptr || c->mCarriedResourceType < 0 || c->mCarriedResourceType > 6) continue;
        theRecord.mCarried[static_cast<size_t>(c->mCarriedResourceType)] += c->mCarriedAmount;
      }
      for (int32_t k = 0; k < 7; ++k) {
        theRecord.mGained[static_cast<size_t>(k)] = theOwner->GetResourceAmount(k) - theRecord.mStart[static_cast<size_t>(k)];
      }
    }
    theLock->ReadUnlock();
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  return theRecord;
}

class KDGatherClickGameTest : public KDEntryGameTest {
 protected:
  KDGatherClickGameTest() : KDEntryGameTest("kdgatherclickgame") {}
};

TEST_F(KDGatherClickGameTest, ARightClickOnATreeAndOnAMineSendsCitizensToGatherThemTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDGatherClickRecord> theGames = PlayTwiceInProgram<KDGatherClickRecord>(&PlayGatherClicks);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDGatherClickRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_EQ(theGame.mSent, (std::vector<uint8_t>{KDMSelectUnits::kID, KDMGatherResource::kID, KDMSelectUnits::kID,
                                                   KDMGatherResource::kID}));
    // The orders name nature's tree, then its mine.
    EXPECT_EQ(theGame.mTargetClasses, (std::vector<std::pair<int32_t, int32_t>>{{kGatherClickTreeClass, 0},
                                                                                 {kGatherClickMineClass, 0}}));
    EXPECT_NE(theGame.mTreePointer, 0);
    EXPECT_EQ(theGame.mMinePointer, 31) << "mining";
    // Each citizen has gathered from its deposit: wood and gold are carried
    // or home.
    EXPECT_GT(theGame.mGained[kGatherClickWood] + theGame.mCarried[kGatherClickWood], 0) << "wood";
    EXPECT_GT(theGame.mGained[kGatherClickGold] + theGame.mCarried[kGatherClickGold], 0) << "gold";
  }
  EXPECT_EQ(theGames[0].mGained, theGames[1].mGained);
  EXPECT_EQ(theGames[0].mCarried, theGames[1].mCarried);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdgatherclickgame
