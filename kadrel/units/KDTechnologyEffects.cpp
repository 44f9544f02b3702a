// The technology effect dispatcher and its effects.
#include "kadrel/units/KDTechnologyEffects.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Carries out the immediate effect of a technology for one player. KDApplyTechnologyEffect finds
// the player and the technology's tree record, TeEffectOf turns the id into an effect through
// fixed id lists, and a switch runs the matching handler. Handlers that act on units loop over a
// list TeLivingUnits gathers beforehand, so units created meanwhile are not visited. The game
// changes are made for whichever player gained the technology, while the statistics screen opens
// only for the local player.
enum class TeEffect { kNone, kPool, kFinish, kCreate, kRefill, kHeal, kArmyGraph, kEconomyGraph };

constexpr int32_t kTePoolIDs[] = {6918, 7325, 8147, 8201, 8211, 8217, 10183};
constexpr int32_t kTeFinishIDs[] = {6903, 7259, 8185, 9508, 10184};
constexpr int32_t kTeCreateIDs[] = {6365, 7217, 8156, 9518, 10220};
constexpr int32_t kTeRefillIDs[] = {6430, 8187, 9496, 9661, 10216, 10333};
constexpr int32_t kTeHealIDs[] = {6366, 6388, 6524, 6533, 7231, 7234, 7273, 7276, 8159, 8196, 8197,
                                  8203, 9409, 9621, 9624, 9628, 9631, 10226, 10306, 10309, 10314, 10323};
constexpr int32_t kTeArmyGraphID = 9415;
constexpr int32_t kTeEconomyGraphIDs[] = {9487, 10211};

// Kinds 2 to 6 are added up, but only kinds 2 to 5 receive a share, a quarter of the sum each.
// With 100, 200, 300, 400 and 200 the sum is 1200, so the first four become 300 and the last keeps
// its 200.
constexpr int32_t kTeFirstPooled = 2;
constexpr int32_t kTeLastShared = 5;
constexpr int32_t kTeLastPooled = 6;
// Item id that stands for no item: TeProducedClass answers null for it without a lookup, and a
// finished production writes it back into the unit's research item.
constexpr int32_t kTeNoItem = 100000;
constexpr int32_t kTeCreateEffect = 136;
constexpr int32_t kTeRefillEffect = 155;
constexpr int32_t kTeHealEffect = 12;
constexpr int32_t kTeProduceSound = 1298;
constexpr int32_t kTeRefillSound = 1301;
constexpr int32_t kTeHealSound = 1169;

/// Plays a sound object once; with inHeld its media are taken for the
/// play and let go after it.
void TePlaySound(int32_t inIndex, bool inHeld) {
  KDSoundObject* const theSound = KDGetSoundObject(inIndex);
  if (theSound == nullptr) return;
  if (!inHeld) {
    theSound->PlayOneShotDefault();
    return;
  }
  if (theSound->AcquireMedia() == keseOK) theSound->PlayOneShotDefault();
  theSound->ReleaseMedia();
}

template <size_t N>
bool TeIn(const int32_t (&inIDs)[N], int32_t inID) {
  return std::find(std::begin(inIDs), std::end(inIDs), inID) != std::end(inIDs);
}

// The id lists share no entry, so the order of the tests does not matter now. An id put into two
// lists would get the effect tested first.
TeEffect TeEffectOf(int32_t inID) {
  if (TeIn(kTePoolIDs, inID)) return TeEffect::kPool;
  if (TeIn(kTeFinishIDs, inID)) return TeEffect::kFinish;
  if (TeIn(kTeCreateIDs, inID)) return TeEffect::kCreate;
  if (TeIn(kTeRefillIDs, inID)) return TeEffect::kRefill;
  if (TeIn(kTeHealIDs, inID)) return TeEffect::kHeal;
  if (inID == kTeArmyGraphID) return TeEffect::kArmyGraph;
  if (TeIn(kTeEconomyGraphIDs, inID)) return TeEffect::kEconomyGraph;
  return TeEffect::kNone;
}

/// The player's living complex units, in the order of its unit list.
std::vector<KDComplexUnit*> TeLivingUnits(const KDPlayer& inPlayer) {
  std::vector<KDComplexUnit*> theUnits;
  for (RTSUnit* theEntry = inPlayer.GetFirstUnit(); theEntry != nullptr; theEntry = theEntry->mNextPlayerUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(theEntry);
    KDComplexUnit* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    // The handlers use mUnitClass without a null test and rely on this filter for it.
    if (theComplex != nullptr && theComplex->mHitPoints > 0 && theComplex->mUnitClass != nullptr) theUnits.push_back(theComplex);
  }
  return theUnits;
}

void TePool(KDPlayer& ioPlayer) {
  int32_t theSum = 0;
  for (int32_t theKind = kTeFirstPooled; theKind <= kTeLastPooled; ++theKind) theSum += ioPlayer.GetResourceAmount(theKind);
  // Integer division drops a remainder of up to three.
  for (int32_t theKind = kTeFirstPooled; theKind <= kTeLastShared; ++theKind) ioPlayer.SetResourceAmount(theKind, theSum / 4);
}

/// The unit class an item produces, when the item's record marks it as
/// made by a unit class (object flag 0).
KDUnitClass* TeProducedClass(const KDTechTree& inTree, int32_t inItem) {
  // Null comes back for no item, for an item without a record or data, and for one without the
  // flag; both callers take that as nothing to produce.
  const KDTechTreeNode* theNode = inItem != kTeNoItem ? inTree.GetDatabaseRecord(inItem) : nullptr;
  if (theNode == nullptr || theNode->mData == nullptr || !theNode->HasFlag(0)) return nullptr;
  return KDGetUnitClass(theNode->mData->mUnitClass);
}

// Works building by building: the item in progress first, then the queued items in order. The
// limit counts per building and includes the item in progress, so with a limit of 5 and one item
// finished, up to four come from the queue. The item in progress is tried even when the limit is
// 0.
void TeFinishProductions(KDPlayer& ioPlayer, int32_t inLimit) {
  const KDTechTree* theTree = ioPlayer.mTechTree.get();
  if (theTree == nullptr) return;
  for (KDComplexUnit* theUnit : TeLivingUnits(ioPlayer)) {
    if (!theUnit->IsBuildingClass()) continue;
    int32_t theCount = 0;
    // A result of 0 counts as produced. With any other result the item and its remaining time stay
    // as they were.
    if (KDUnitClass* theClass = TeProducedClass(*theTree, theUnit->mResearchItem);
        theClass != nullptr && theUnit->mUnitClass->ProduceUnit(theUnit, theClass, true, true) == 0) {
      theUnit->SetResearchItem(kTeNoItem);
      theUnit->mProductionTimeLeft = 0;
      theCount = 1;
    }
    // The queue is copied into a list first because RemoveProductionItems changes it while the
    // items are being worked through.
    std::vector<int32_t> theItems;
    for (size_t i = 0; i < theUnit->mProductionQueue.size(); ++i) {
      const int32_t theItem = theUnit->GetProductionItem(i);
      if (TeProducedClass(*theTree, theItem) != nullptr) theItems.push_back(theItem);
    }
    for (int32_t theItem : theItems) {
      if (theCount >= inLimit) break;
      KDUnitClass* theClass = TeProducedClass(*theTree, theItem);
      const bool theIdle = theUnit->GetFrontGoal(0) == nullptr;
      // An item that could not be produced stays queued and does not use up the limit; the next
      // one is tried.
      if (theUnit->mUnitClass->ProduceUnit(theUnit, theClass, theIdle, true) != 0) continue;
      theUnit->RemoveProductionItems(theItem, false, false);
      ++theCount;
    }
  }
  KDPostRefreshGameStatus();
  if (ioPlayer.IsLocalPlayer()) TePlaySound(kTeProduceSound, false);
}

void TeCreateAtKeyBuilding(KDPlayer& ioPlayer) {
  const KDTechTree* theTree = ioPlayer.mTechTree.get();
  if (theTree == nullptr || gKeyBuildingClassOfRow == nullptr) return;
  // A row outside the table names no class and creates nothing.
  const int32_t theClassID = gKeyBuildingClassOfRow(std::max(theTree->mCivilization, 0));
  if (theClassID <= 0) return;
  for (KDComplexUnit* theUnit : TeLivingUnits(ioPlayer)) {
    // Only the first living building of the key class, in unit list order, gets the batch. The
    // return below ends the search, so a second such building brings no second batch, and a player
    // without one gets nothing.
    if (theUnit->mUnitClass->mClassID != theClassID) continue;
    // The player's first granted batch comes out round the building, which
    // shows that it made them.
    KDCreatePlayerUnitsNear(ioPlayer, theUnit->mTileX, theUnit->mTileY);
    theUnit->mUnitClass->StartUnitEffects(kTeCreateEffect, 0, theUnit, nullptr, false);
    TePlaySound(kTeProduceSound, false);
    return;
  }
}

void TeRefillEnergy(KDPlayer& ioPlayer) {
  for (KDComplexUnit* theUnit : TeLivingUnits(ioPlayer)) {
    // Without a class upgrade there is no maximum to refill to, so such units are passed over
    // along with the buildings.
    if (theUnit->IsBuildingClass() || theUnit->mClassUpgrade == nullptr) continue;
    const int32_t theEnergy = theUnit->mClassUpgrade->mMaxEnergy;
    if (theUnit->mSpecialEnergy != theEnergy) theUnit->mSpecialEnergy = theEnergy;
    theUnit->mUnitClass->StartUnitEffects(kTeRefillEffect, 0, theUnit, nullptr, false);
  }
  if (ioPlayer.IsLocalPlayer()) TePlaySound(kTeRefillSound, false);
}

void TeHealAll(KDPlayer& ioPlayer) {
  for (KDComplexUnit* theUnit : TeLivingUnits(ioPlayer)) {
    if (theUnit->IsBuildingClass()) continue;
    // Dead units were already left out of the list, so restoring the full hit points cannot bring
    // one back.
    theUnit->SetHitPoints(theUnit->GetMaxHitPoints(), false);
    theUnit->mUnitClass->StartUnitEffects(kTeHealEffect, 0, theUnit, nullptr, false);
  }
  if (ioPlayer.IsLocalPlayer()) TePlaySound(kTeHealSound, true);
}

}  // namespace

bool KDApplyTechnologyEffect(int32_t inTechnologyID, uint32_t inPlayerIndex) {
  auto* thePlayer = dynamic_cast<KDPlayer*>(gWorld.GetPlayer(inPlayerIndex));
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return false;
  const KDTechTreeNode* theNode = thePlayer->mTechTree->GetDatabaseRecord(inTechnologyID);
  if (theNode == nullptr) return false;
  switch (TeEffectOf(inTechnologyID)) {
    case TeEffect::kNone: return false;
    case TeEffect::kPool: TePool(*thePlayer); break;
    // A record without data gives a limit of 0, which leaves the queues alone and finishes only
    // items in progress.
    case TeEffect::kFinish: TeFinishProductions(*thePlayer, theNode->mData != nullptr ? theNode->mData->mLimit : 0); break;
    case TeEffect::kCreate: TeCreateAtKeyBuilding(*thePlayer); break;
    case TeEffect::kRefill: TeRefillEnergy(*thePlayer); break;
    case TeEffect::kHeal: TeHealAll(*thePlayer); break;
    // The statistics screens open on the local player's interface only;
    // nothing in the game changes.
    case TeEffect::kArmyGraph:
    case TeEffect::kEconomyGraph:
      if (thePlayer->IsLocalPlayer()) {
        KDPostToInterface({kkdipShowStatisticGraph, TeEffectOf(inTechnologyID) == TeEffect::kEconomyGraph ? 1 : 0});
      }
      break;
  }
  // Also reached for a graph technology of a player who is not local, so the answer does not
  // depend on whose machine runs it.
  return true;
}
