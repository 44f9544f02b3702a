// Production and research asked through the selection: an item queued at
// every selected building of the class, or spread to one of them, and the
// removal of queued items.
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kFiveTimes = 5;

/// The log line of an accepted item.
void LogQueued(const KDPlayer& inSender, int32_t inEntry, int32_t inRepeats, uint32_t inBuildingID) {
  ESDebugOut("KDMResearchTechnology: player %d queues %d of %d at unit %u\n", static_cast<int>(inSender.GetNumber()),
             static_cast<int>(inRepeats), static_cast<int>(inEntry), static_cast<unsigned>(inBuildingID));
}
/// Items at most this id go to the front of a queue.
constexpr int32_t kLastFrontItem = 13;

/// Kinds whose item one building of the selection takes.
bool IsSpreadKind(int32_t inKind) { return inKind == 0 || inKind == 2 || inKind == 7 || inKind == 8; }

/// A building with nothing queued and nothing in production.
bool IsIdle(const KDComplexUnit& inUnit) {
  return static_cast<int64_t>(inUnit.mProductionQueue.size()) + inUnit.mResearchItem == kkdNoTechnology;
}

/// The sender's living selected units of the building's class whose main
/// unit is complete, in selection order.
std::vector<KDComplexUnit*> Producers(const KDPlayer& inSender, const KDUnitClass* inClass) {
  std::vector<KDComplexUnit*> theUnits;
  for (KDComplexUnit* theMember : inSender.mSelection->GetMembers()) {
    KDComplexUnit* theMain = KDMainUnitOf(theMember);
    if (theMember->mPlayer != &inSender || theMember->mHitPoints <= 0 || theMember->mUnitClass != inClass) continue;
    if (theMain->mIsComplete != 0) theUnits.push_back(theMember);
  }
  return theUnits;
}
/// The status area's research bar follows the building the sender's order
/// went to (its own buildings only).
void NoteResearchBuilding(KDPlayer& ioSender, KDComplexUnit& inBuilding) {
  if (inBuilding.mPlayer == &ioSender) ioSender.mResearchBuildingID = KDMainUnitOf(&inBuilding)->mUnitID;
}
}  // namespace

void KDMResearchTechnology::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr || theSender->mTechTree == nullptr) return;
  const KDTechTreeNode* theRecord = theSender->mTechTree->GetDatabaseRecord(static_cast<int32_t>(mEntryID));
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mBuildingID));
  KDComplexUnit* theBuilding = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theRecord == nullptr || theRecord->mData == nullptr || theBuilding == nullptr || theBuilding->mHitPoints <= 0) return;
  const auto theEntry = static_cast<int32_t>(mEntryID);
  const int32_t theRepeats = mFiveTimes ? kFiveTimes : 1;
  const bool theAtFront = theEntry >= 0 && theEntry <= kLastFrontItem;
  const std::vector<KDComplexUnit*> theProducers = Producers(*theSender, theBuilding->mUnitClass);
  if (!IsSpreadKind(theRecord->mData->mKind)) {
    for (KDComplexUnit* theUnit : theProducers) {
      for (int32_t i = 0; i < theRepeats; ++i) KDMainUnitOf(theUnit)->QueueProduction(theEntry, theAtFront, true);
    }
    NoteResearchBuilding(*theSender, *theBuilding);
    if (!theProducers.empty()) LogQueued(*theSender, theEntry, theRepeats, mBuildingID);
    return;
  }
  // One building takes the item: the first idle one as the queues stand
  // now, else the first; a computer player starts from the named building.
  KDComplexUnit* theChosen = theSender->IsHuman() || theBuilding->mPlayer != theSender ? nullptr : KDMainUnitOf(theBuilding);
  for (KDComplexUnit* theUnit : theProducers) {
    if (IsIdle(*theUnit)) {
      theChosen = theUnit;
      break;
    }
  }
  if (!theProducers.empty() && (theChosen == nullptr || !IsIdle(*theChosen))) {
    bool theAnyIdle = false;
    for (KDComplexUnit* theUnit : theProducers) theAnyIdle = theAnyIdle || IsIdle(*theUnit);
    if (!theAnyIdle) theChosen = theProducers.front();
  }
  if (theChosen == nullptr) return;
  for (int32_t i = 0; i < theRepeats; ++i) KDMainUnitOf(theChosen)->QueueProduction(theEntry, theAtFront, true);
  NoteResearchBuilding(*theSender, *theChosen);
  LogQueued(*theSender, theEntry, theRepeats, theChosen->mUnitID);
}

void KDMRemoveTechnology::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender == nullptr || theSender->mSelection == nullptr) return;
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mBuildingID));
  const KDComplexUnit* theBuilding = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theBuilding == nullptr || theBuilding->mHitPoints <= 0) return;
  const auto theEntry = static_cast<int32_t>(mEntryID);
  ESDebugOut("KDMRemoveTechnology: player %d takes %s %d off unit %u\n", static_cast<int>(theSender->GetNumber()),
             mFiveTimes ? "five" : "one", static_cast<int>(theEntry), static_cast<unsigned>(mBuildingID));
  for (KDComplexUnit* theMember : std::vector<KDComplexUnit*>(theSender->mSelection->GetMembers())) {
    if (theMember->mPlayer != theSender || theMember->mHitPoints <= 0 || theMember->mUnitClass != theBuilding->mUnitClass) continue;
    KDComplexUnit* theMain = KDMainUnitOf(theMember);
    if (mFiveTimes) {
      for (int32_t i = 0; i < kFiveTimes; ++i) theMain->RemoveProductionItems(theEntry, false, true);
    } else if (theMain->mIsComplete != 0) {
      if (mCancelResearch) {
        theMain->CancelResearch();
      } else {
        theMain->RemoveProductionItems(theEntry, false, true);
      }
    }
    if (theSender->IsLocalPlayer()) KDPostRefreshGameStatus();
  }
}
