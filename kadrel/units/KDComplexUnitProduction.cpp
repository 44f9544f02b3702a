// A building's production queue: training units and researching items of
// its owner's technology tree one at a time, paid when queued and refunded
// exactly what was paid. Counting down the current item belongs to the
// class's per-tick step, which calls StartNextProductionItem. Simulation
// thread, world lock held; times in game ms.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kEpochTechnologyKind = 2;
constexpr int32_t kChargeResearchKind = 3;
constexpr int32_t kSpeedingAbilityKind = 20;
constexpr int32_t kDeckClassID = 507;
constexpr int32_t kDeckAirplaneKind = 3;
constexpr int32_t kExchangingClassID = 32;
constexpr int32_t kNavalBuildingKind = 21;
constexpr int32_t kMobileBuildingKind = 31;
constexpr int32_t kEffectAtRest = 35;
constexpr int32_t kEffectWorking = 54;
constexpr int32_t kRoomEventType = 18;
constexpr int32_t kRoomEventText = 10091;
constexpr float kDeckLowering = 1.0f;

/// What a launcher holds on its deck until it fires it: shots and aircraft,
/// the products a producer carries. Any other unit it trains comes out on
/// the ground when done, like any building's, and needs no deck room.
bool IsDeckProduct(const KDUnitClass* inProduct) {
  // A null product gives false, so the result of ProducedClass can be passed in unchecked, and a
  // research never asks for deck room.
  return inProduct != nullptr && (inProduct->mIsProjectile != 0 || inProduct->mKind == kDeckAirplaneKind);
}

/// Research items that hand out charges when they start.
bool GrantsChargesOnStart(int32_t inItemID) {
  return inItemID == 6365 || inItemID == 7217 || inItemID == 8156 || inItemID == 9518 || inItemID == 10220;
}

// Yields null for a missing player, a player without a tree, or an id the tree does not hold.
// Callers with a non-null node may therefore use the player and its tree without testing them
// again.
KDTechTreeNode* FindNode(const KDPlayer* inPlayer, int32_t inItemID) {
  return inPlayer != nullptr && inPlayer->mTechTree != nullptr ? inPlayer->mTechTree->GetDatabaseRecord(inItemID)
                                                               : nullptr;
}

/// The class a unit item produces; null for a research.
KDUnitClass* ProducedClass(const KDTechTreeNode* inNode) {
  // A missing node also gives null, so null alone does not prove that an item is a research. Code
  // that must tell the two apart tests the node first, as QueueProduction does.
  if (inNode == nullptr || inNode->mData == nullptr || !inNode->HasFlag(kkdtfUnitTechnology)) return nullptr;
  return KDGetUnitClass(inNode->mData->mUnitClass);
}

bool IsLimitedType(const KDUnitClass* inClass) {
  return inClass != nullptr && KDGetPlayerClassValues(inClass).mUnitType == kkdLimitedUnitType;
}

void PostStatusRefresh() {
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshGameStatus();
}

// Element i holds resource kFirstResource + i. RefundPaidCost and ItemCosts rely on this same
// order, so the three must change together.
std::vector<uint32_t> NoteResources(const KDPlayer& inPlayer) {
  std::vector<uint32_t> theValues;
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) {
    theValues.push_back(static_cast<uint32_t>(inPlayer.GetResourceAmount(k)));
  }
  return theValues;
}

/// The sweat-shop factor of a building of inClass: the A value in set A,
/// else the B value in set B, else the default; the default alone without
/// civilization flag 29.
float SweatShopFactor(const KDPlayer& inOwner, const KDUnitClass* inClass, const KDSweatShopPower& inPower, float inA,
                      float inB, float inDefault) {
  constexpr uint32_t kFlagOwnFactors = 29;
  if (!inOwner.TestCivFlag(kFlagOwnFactors) || inClass == nullptr) return inDefault;
  // A negative set number means there is no such set, and it must be ruled out before the cast,
  // where it would turn into a huge unsigned number. A class in both sets takes the A value
  // because A is tested first.
  if (inPower.mUnitSetA >= 0 && inClass->IsInUnitSet(static_cast<uint32_t>(inPower.mUnitSetA))) return inA;
  if (inPower.mUnitSetB >= 0 && inClass->IsInUnitSet(static_cast<uint32_t>(inPower.mUnitSetB))) return inB;
  return inDefault;
}

bool FindSweatShopPower(KDSweatShopPower& outPower) {
  // Cleared first, so that a missing hook leaves default values in the caller's variable and not
  // those of an earlier call.
  outPower = KDSweatShopPower{};
  return KDComplexUnit::sSweatShopPowerInfo != nullptr && KDComplexUnit::sSweatShopPowerInfo(outPower);
}

}  // namespace

// Equal ids match, and 1074 and 1451 match each other in either order. RemoveProductionItems uses
// this looser test, while IsItemQueued and ReplaceProductionItem compare ids exactly.
bool KDTechItemMatches(int32_t inFirst, int32_t inSecond) {
  constexpr int32_t kTwinA = 1074;
  constexpr int32_t kTwinB = 1451;
  if (inFirst == inSecond) return true;
  return (inFirst == kTwinA && inSecond == kTwinB) || (inFirst == kTwinB && inSecond == kTwinA);
}

bool KDComplexUnit::CanProduce() const {
  return mUnitClass != nullptr && (mUnitClass->IsBuilding() || mUnitClass->mClassID == kDeckClassID);
}

// Gives back amounts by position: a list of {100, 0, 40} adds 100 to the first resource, nothing
// to the second and 40 to the third. An empty list refunds nothing. The caller must clear or drop
// the list afterwards, since a second call would pay again.
void KDComplexUnit::RefundPaidCost(const std::vector<uint32_t>& inPaid) {
  KDPlayer* theOwner = GetOwner();
  if (theOwner == nullptr) return;
  for (size_t i = 0; i < inPaid.size(); ++i) {
    theOwner->AddResourceAmount(KDPlayer::kFirstResource + static_cast<int32_t>(i), static_cast<int32_t>(inPaid[i]));
  }
}

// Moves the owner's count of limited-type units in production. Researches, other unit types and
// items without a node leave it alone. An entry is counted when queued and stays counted while it
// is the current item; SetResearchItem takes it off when that item ends or is replaced. The count
// is held at zero or above.
void KDComplexUnit::AddLimitedTypeQueued(int32_t inItemID, int32_t inChange) {
  KDPlayer* theOwner = GetOwner();
  if (theOwner == nullptr || !IsLimitedType(ProducedClass(FindNode(theOwner, inItemID)))) return;
  theOwner->mTypeUnitsQueued = std::max(0, theOwner->mTypeUnitsQueued + inChange);
}

// Undoes the bookkeeping of an entry taken out of the queue, but not its payment, which callers
// refund separately. It is not meant for the current item, whose count SetResearchItem already
// takes off.
void KDComplexUnit::UndoQueuedEntry(int32_t inItemID) {
  if (KDTechTreeNode* theNode = FindNode(GetOwner(), inItemID)) theNode->SetOffered(1);
  AddLimitedTypeQueued(inItemID, -1);
}

// A factor of 1 leaves the price as it is, and that is the answer unless this building's sweat
// shop is on and the power's values can be found. Units then cost the set's factor, or double when
// no set applies: an item of 100 costs 200.
float KDComplexUnit::GetProductionCostScale(const KDTechTreeNode* inNode) const {
  const KDPlayer* theOwner = GetOwner();
  KDSweatShopPower thePower;
  if (inNode == nullptr || theOwner == nullptr || mSweatShop == 0 || !FindSweatShopPower(thePower)) return 1.0f;
  if (ProducedClass(inNode) != nullptr) {
    return SweatShopFactor(*theOwner, mUnitClass, thePower, thePower.mCostFactorA, thePower.mCostFactorB, 2.0f);
  }
  // A charge whose first prerequisite is the sweat-shop power's own technology is free.
  // QueueProduction skips the payment for a scale of 0.
  if (inNode->GetKind() == kChargeResearchKind && inNode->mData->mPrerequisites[0] == thePower.mTechnologyID) return 0.0f;
  return 1.0f;
}

// The share of the current item's time still to run: 3000 ms left of 12000 gives 0.25. The total
// is worked out anew on each call, so a factor that changed since the start can make the time left
// exceed it; the clamp keeps the result within 0 to 1.
float KDComplexUnit::GetResearchRemainingFraction() const {
  const KDPlayer* const theOwner = GetOwner();
  if (mResearchItem == kkdNoTechnology || mProductionTimeLeft <= 0 || theOwner == nullptr || theOwner->mTechTree == nullptr) {
    return 0.0f;
  }
  const int32_t theTotal = GetProductionTime(theOwner->mTechTree->GetDatabaseRecord(mResearchItem));
  return theTotal > 0 ? std::clamp(static_cast<float>(mProductionTimeLeft) / static_cast<float>(theTotal), 0.0f, 1.0f) : 0.0f;
}

// Multiplies the node's base time by the product's upgrade factor, the sweat-shop factor and a
// special ability's factor, each 1 when it does not apply. A null node takes 0 ms.
int32_t KDComplexUnit::GetProductionTime(const KDTechTreeNode* inNode) const {
  if (inNode == nullptr) return 0;
  const KDPlayer* theOwner = GetOwner();
  float theFactor = 1.0f;
  // Only units have a build-time factor from their class upgrade; a research keeps 1 here.
  if (const KDUnitClass* theProduct = ProducedClass(inNode)) {
    const KDUnitClassUpgrade* theUpgrade = theOwner != nullptr ? theOwner->GetClassUpgrade(theProduct->mClassID) : nullptr;
    if (theUpgrade != nullptr) theFactor = theUpgrade->mBuildTimeFactor;
  }
  KDSweatShopPower thePower;
  if (mSweatShop != 0 && theOwner != nullptr && FindSweatShopPower(thePower)) {
    theFactor *= SweatShopFactor(*theOwner, mUnitClass, thePower, thePower.mTimeFactorA, thePower.mTimeFactorB, 0.5f);
  }
  float theSpecial = 1.0f;
  // The ability counts only while the owner has exactly one ability unit. With none, or with two
  // or more, the factor stays 1.
  if (theOwner != nullptr && theOwner->mAbilityUnits.size() == 1) {
    const KDComplexUnit* theUnit = theOwner->mAbilityUnits.front().first;
    const KDUnitClass* theClass = theUnit != nullptr ? theUnit->mUnitClass : nullptr;
    if (theClass != nullptr && theClass->mContainerValues.mSpecialAbility.mKind == kSpeedingAbilityKind) {
      theSpecial = theClass->mContainerValues.mSpecialAbility.mProductionFactor;
    }
  }
  // Adding 0.5 before the floor rounds to the nearest millisecond: 25001 ms at a factor of 0.5 is
  // 12500.5, which becomes 12501.
  return static_cast<int32_t>(std::floor(static_cast<float>(inNode->GetResearchTime()) * theSpecial * theFactor + 0.5f));
}

// Tests everything before it changes anything, so a refused item costs nothing and leaves the
// queue as it was. The caller is not told of a refusal. Queuing does not start the item;
// StartNextProductionItem does that.
void KDComplexUnit::QueueProduction(int32_t inItemID, bool inAtFront, bool inPay) {
  KDPlayer* theOwner = GetOwner();
  KDTechTreeNode* theNode = FindNode(theOwner, inItemID);
  // An item the owner's tree does not hold is refused.
  if (theNode == nullptr || mUnitClass == nullptr) return;
  const int32_t theClassID = mUnitClass->mClassID;
  KDUnitClass* theProduct = ProducedClass(theNode);
  const float theScale = GetProductionCostScale(theNode);
  // Without inPay only the price test is skipped; the offer and the unit cap below still apply.
  if (inPay && !theOwner->CanAffordItem(theNode, theClassID, 1, theScale, nullptr)) return;
  if (theNode->mIsOffered == 0) return;
  // The sum must still be below the cap: with a cap of 5, a sum of 4 lets one more in and a sum of
  // 5 refuses it.
  if (IsLimitedType(theProduct) && theOwner->GetCounterSum(true, true) >= theOwner->mLimitedUnitCap) return;

  // The payment is measured as the drop in each resource between two snapshots, so the entry
  // records what was really taken, whatever scale or rule PayItemCost applied. A resource going
  // from 500 to 350 records 150.
  const std::vector<uint32_t> theBefore = NoteResources(*theOwner);
  if (inPay && theScale > 0.0f) theOwner->PayItemCost(theNode, theClassID, theScale);
  const std::vector<uint32_t> theAfter = NoteResources(*theOwner);
  KDProductionEntry theEntry;
  theEntry.mItemID = inItemID;
  // An unpaid item records zeros and not an empty list. The difference matters after loading:
  // RepairProduction fills an empty list with the full costs, while zeros go on refunding nothing.
  for (size_t i = 0; i < theBefore.size(); ++i) theEntry.mPaidCost.push_back(theBefore[i] - theAfter[i]);
  if (inAtFront) {
    mProductionQueue.insert(mProductionQueue.begin(), std::move(theEntry));
  } else {
    mProductionQueue.push_back(std::move(theEntry));
  }
  if (IsLimitedType(theProduct)) ++theOwner->mTypeUnitsQueued;
  // Withdrawing the offer makes the mIsOffered test above refuse the same research a second time,
  // until a cancel offers it again. Units and charges stay on offer and can be queued repeatedly.
  if (theProduct == nullptr && theNode->GetKind() != kChargeResearchKind) {
    theNode->SetOffered(0);
    PostStatusRefresh();
  }
}

// Moves the front entry into the current item. It does not test for an item already under way, so
// it is to be called when there is none. An entry that is only blocked for now stays in front and
// holds up those behind it; one that cannot be researched at all is dropped and the loop goes on.
void KDComplexUnit::StartNextProductionItem() {
  KDPlayer* theOwner = GetOwner();
  // Nothing starts in an unfinished building or from an empty queue.
  while (mIsComplete != 0 && theOwner != nullptr && !mProductionQueue.empty()) {
    // A reference into the queue, valid only until the erase. The paid cost is therefore copied,
    // and the refund further down comes before its erase.
    const KDProductionEntry& theFront = mProductionQueue.front();
    mPaidCost = theFront.mPaidCost;
    int32_t theItem = theFront.mItemID;
    KDTechTreeNode* theNode = FindNode(theOwner, theItem);
    if (theNode != nullptr && theNode->CanResearch()) {
      const int32_t theClassID = mUnitClass != nullptr ? mUnitClass->mClassID : 0;
      bool theOk = theOwner->CanResearchTech(theItem, theClassID, 1, false, 2, false, false, nullptr, nullptr);
      const KDUnitClass* theProduct = ProducedClass(theNode);
      // Only products carried on the deck need free capacity; other units from this class pass
      // without it.
      if (theClassID == kDeckClassID && IsDeckProduct(theProduct)) {
        theOk = theOk && mFreePassengerCapacity >= theProduct->mPassengerSize;
      }
      // The air-traffic room of aircraft comes with the airports.
      if (!theOk) return;  // the entry waits at the front
      // A product of this class may be exchanged for its alternate. The random number is drawn
      // only when an alternate exists, and a draw of 0.5 or more makes the exchange. The first
      // available node producing the alternate is taken; if there is none, the queued item stands.
      if (theProduct != nullptr && theProduct->mClassID == kExchangingClassID) {
        float theDraw = 0.0f;
        const int32_t theAlternate = theProduct->mContainerValues.mAlternateClassID;
        if (theAlternate != 0 && KDDrawSynchronizedRandom(theDraw) && theDraw >= 0.5f) {
          std::vector<int32_t> theIDs;
          theOwner->mTechTree->CollectTechIDs(theIDs);
          for (int32_t theID : theIDs) {
            const KDTechTreeNode* theOther = theOwner->mTechTree->GetDatabaseRecord(theID);
            const KDUnitClass* theOtherProduct = ProducedClass(theOther);
            if (theOtherProduct != nullptr && theOtherProduct->mClassID == theAlternate && theOther->IsAvailable()) {
              theItem = theID;
              break;
            }
          }
        }
      }
      SetResearchItem(theItem);
      // The time comes from the node that was queued, even after an exchange, just as mPaidCost
      // stays what was paid for that entry. Instant mode leaves a single millisecond to count
      // down.
      mProductionTimeLeft = theOwner->mInstantMode != 0 ? 1 : GetProductionTime(theNode);
      if (theProduct == nullptr) PostStatusRefresh();
      mProductionQueue.erase(mProductionQueue.begin());
      return;
    }
    // An entry that can no longer start is refunded and dropped; the next
    // one is tried.
    RefundPaidCost(theFront.mPaidCost);
    const bool theResearch = ProducedClass(theNode) == nullptr;
    mProductionQueue.erase(mProductionQueue.begin());
    mPaidCost.clear();
    if (theResearch) PostStatusRefresh();
  }
}

// Changes the current item with its effects, media and count, but not mProductionTimeLeft or
// mPaidCost, which callers set themselves. Working effects start when going from idle to an item,
// resting effects when going back to idle; a direct change from one item to another leaves the
// effects running.
void KDComplexUnit::SetResearchItem(int32_t inItemID) {
  KDPlayer* theOwner = GetOwner();
  const uint32_t theNumber = theOwner != nullptr ? theOwner->GetNumber() : 0;
  if (mResearchItem != kkdNoTechnology) {
    AddLimitedTypeQueued(mResearchItem, -1);
    // The researching building of an epoch technology comes with the
    // interface's research display.
    KDPostUnloadTechnologyData(theNumber, mResearchItem);
    if (inItemID == kkdNoTechnology && mIsComplete != 0 && mUnitClass != nullptr) {
      mUnitClass->StopUnitEffects(kEffectWorking, this);
      mUnitClass->StartUnitEffects(kEffectAtRest, 0, this, nullptr, true);
    }
  } else if (inItemID != kkdNoTechnology) {
    if (mIsComplete != 0 && mUnitClass != nullptr) {
      mUnitClass->StopUnitEffects(kEffectAtRest, this);
      mUnitClass->StartUnitEffects(kEffectWorking, 0, this, nullptr, true);
    }
    // Reached only from idle, so replacing one current item by another puts no new product on the
    // deck.
    if (mUnitClass != nullptr && mUnitClass->mClassID == kDeckClassID) ProduceOnDeck(inItemID);
  }
  // Assigned only now because the steps above still need the old item for its count, its unloading
  // and the choice of effects.
  mResearchItem = inItemID;
  if (inItemID == kkdNoTechnology) return;
  KDPostLoadTechnologyData(theNumber, inItemID);
  const KDTechTreeNode* theNode = FindNode(theOwner, inItemID);
  if (theNode != nullptr && GrantsChargesOnStart(inItemID)) {
    // One grant for each count the node gives, so a count of 3 grants the item three times. A
    // non-null node implies a non-null owner.
    for (int32_t i = theNode->GetGrantCount(); i > 0; --i) theOwner->GrantOneTimeTech(inItemID);
  }
}

// Creates the product as soon as its production starts, placed at the launcher's own
// transformation but lowered by kDeckLowering. The matrix is a copy, so the launcher itself does
// not move.
void KDComplexUnit::ProduceOnDeck(int32_t inItemID) {
  KDUnitClass* theProduct = ProducedClass(FindNode(GetOwner(), inItemID));
  if (!IsDeckProduct(theProduct)) return;
  UMMatrix theTransformation = mModelTransformation;
  theTransformation(3, 2) -= kDeckLowering;
  KDUnit* theUnit = theProduct->CreateUnitWithTransformation(GetOwner(), theTransformation);
  KDComplexUnit* theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  if (theComplex == nullptr) return;
  // The product points back to its launcher by plain assignment, while the launcher's link to it
  // goes through ReplaceReference, which also replaces any earlier deck unit.
  theComplex->mSourceUnit = this;
  ReplaceReference(mDeckUnit, theComplex);
  // Held until the deck releases it.
  theComplex->mIsDisabled = 1;
  theComplex->mCanAct = 0;
}

// Stops the current item and leaves the queue alone; nothing else is started here. The refund must
// come before mPaidCost is cleared.
void KDComplexUnit::CancelResearch() {
  if (mResearchItem == kkdNoTechnology || !CanProduce()) return;
  KDPlayer* theOwner = GetOwner();
  KDTechTreeNode* theNode = FindNode(theOwner, mResearchItem);
  if (theNode != nullptr) theNode->SetOffered(1);
  // SetResearchItem below takes the limited-type count off, once.
  const KDUnitClassUpgrade* theUpgrade =
      theOwner != nullptr && mUnitClass != nullptr ? theOwner->GetClassUpgrade(mUnitClass->mClassID) : nullptr;
  // The refund is withheld only when both hold: the first value in the node's list names this
  // unit's class, and that class's upgrade sets mNoRefund.
  const bool theOwnProducer = theNode != nullptr && mUnitClass != nullptr &&
                              theNode->mData->GetListValue(0) == mUnitClass->mClassID;
  if (!(theOwnProducer && theUpgrade != nullptr && theUpgrade->mNoRefund != 0)) RefundPaidCost(mPaidCost);
  SetResearchItem(kkdNoTechnology);
  mPaidCost.clear();
  mProductionTimeLeft = 0;
}

// Empties the waiting entries with a full refund of each recorded payment; the current item goes
// on. Each entry is copied and taken out before its bookkeeping is undone.
void KDComplexUnit::CancelProductionQueue() {
  while (!mProductionQueue.empty()) {
    const KDProductionEntry theEntry = mProductionQueue.front();
    mProductionQueue.erase(mProductionQueue.begin());
    UndoQueuedEntry(theEntry.mItemID);
    RefundPaidCost(theEntry.mPaidCost);
  }
}

// Takes out matching entries, the waiting ones before the current item. With A under way and A, B,
// A queued, removing one A leaves B, A and the current A untouched. The current item is cancelled
// only if no entry matched or all are to go.
void KDComplexUnit::RemoveProductionItems(int32_t inItemID, bool inRemoveAll, bool inRefund) {
  std::vector<KDProductionEntry> theKept;
  std::vector<KDProductionEntry> theRemoved;
  for (KDProductionEntry& theEntry : mProductionQueue) {
    const bool theMayRemove = inRemoveAll || theRemoved.empty();
    if (theMayRemove && KDTechItemMatches(theEntry.mItemID, inItemID)) {
      theRemoved.push_back(std::move(theEntry));
    } else {
      theKept.push_back(std::move(theEntry));
    }
  }
  // The moved-from queue is replaced by the kept entries, in their old order, before anything is
  // undone.
  mProductionQueue = std::move(theKept);
  for (const KDProductionEntry& theEntry : theRemoved) {
    UndoQueuedEntry(theEntry.mItemID);
    if (inRefund) RefundPaidCost(theEntry.mPaidCost);
  }
  if ((theRemoved.empty() || inRemoveAll) && CanProduce() && KDTechItemMatches(mResearchItem, inItemID)) {
    CancelResearch();
  }
}

// Swaps one item id for another in place. Entries keep their position and their recorded payment,
// so a later refund returns what was paid for the old item. With kkdNoTechnology as the new item,
// matching entries are erased without a refund.
void KDComplexUnit::ReplaceProductionItem(int32_t inOldItem, int32_t inNewItem) {
  if (mResearchItem == inOldItem) {
    SetResearchItem(inNewItem);
    if (inNewItem == kkdNoTechnology) mProductionTimeLeft = 0;
  }
  // Runs from the back so that an erase does not shift the entries still to be visited.
  for (size_t i = mProductionQueue.size(); i-- > 0;) {
    if (mProductionQueue[i].mItemID != inOldItem) continue;
    AddLimitedTypeQueued(inOldItem, -1);
    if (inNewItem == kkdNoTechnology) {
      mProductionQueue.erase(mProductionQueue.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      mProductionQueue[i].mItemID = inNewItem;
      AddLimitedTypeQueued(inNewItem, 1);
    }
  }
}

// Brings the first waiting research to the front and puts the current item right behind it. With
// U1 under way and U2, R, U3 queued, the queue becomes R, U1, U2, U3 and nothing is under way, so
// StartNextProductionItem has to follow. outResult becomes 0 only when a research was moved and is
// otherwise left unchanged.
void KDComplexUnit::PutResearchFirst(int32_t& outResult) {
  KDPlayer* theOwner = GetOwner();
  auto theResearch = std::find_if(mProductionQueue.begin(), mProductionQueue.end(), [&](const KDProductionEntry& e) {
    return ProducedClass(FindNode(theOwner, e.mItemID)) == nullptr;
  });
  if (theResearch == mProductionQueue.end()) return;
  // Moved out first, because the erase makes the iterator invalid.
  KDProductionEntry theFirst = std::move(*theResearch);
  mProductionQueue.erase(theResearch);
  const int32_t theCurrent = mResearchItem;
  if (theCurrent != kkdNoTechnology) {
    // The interrupted item returns with its payment but not its progress; its time is worked out
    // afresh when it starts again.
    mProductionQueue.insert(mProductionQueue.begin(), KDProductionEntry{theCurrent, mPaidCost});
  }
  mProductionQueue.insert(mProductionQueue.begin(), std::move(theFirst));
  // This takes the current item off the limited-type count, which is why the block below adds it
  // back.
  SetResearchItem(kkdNoTechnology);
  mProductionTimeLeft = 0;
  if (theCurrent != kkdNoTechnology) {
    // The item put back keeps its place in the bookkeeping while it waits.
    AddLimitedTypeQueued(theCurrent, 1);
    KDTechTreeNode* theNode = FindNode(theOwner, theCurrent);
    if (theNode != nullptr && ProducedClass(theNode) == nullptr && theNode->GetKind() != kChargeResearchKind) {
      theNode->SetOffered(0);
      PostStatusRefresh();
    }
  }
  // The payment now belongs to the entry put back; keeping it here too would record it twice.
  mPaidCost.clear();
  outResult = 0;
}

// An index past the end gives kkdNoTechnology, so callers can walk the queue until they meet it.
int32_t KDComplexUnit::GetProductionItem(size_t inIndex) const {
  return inIndex < mProductionQueue.size() ? mProductionQueue[inIndex].mItemID : kkdNoTechnology;
}

// Looks at waiting entries only; the item under way is not counted.
bool KDComplexUnit::IsItemQueued(int32_t inItemID) const {
  return std::any_of(mProductionQueue.begin(), mProductionQueue.end(),
                     [&](const KDProductionEntry& e) { return e.mItemID == inItemID; });
}

// The finished share of the current item: 3000 ms left of 12000 gives 0.75. The base time is read
// from the local player's node, while GetProductionTime applies the factors of this unit's owner.
float KDComplexUnit::GetProductionProgress() const {
  if (mResearchItem == kkdNoTechnology) return 0.0f;
  // The local player's tree may lack the node (another civilization's item,
  // a player without a tree): no progress is shown then.
  const KDTechTreeNode* theNode = FindNode(gWorld.GetLocalPlayer(), mResearchItem);
  if (theNode == nullptr) return 0.0f;
  const int32_t theTotal = GetProductionTime(theNode);
  // A zero total would divide by zero, and more time left than the total would give a negative
  // share.
  if (theTotal <= 0 || mProductionTimeLeft >= theTotal) return 0.0f;
  return static_cast<float>(theTotal - mProductionTimeLeft) / static_cast<float>(theTotal);
}

namespace {

/// Items from this id on are not technologies of the tree.
constexpr int32_t kFirstNonTreeItem = 200000;

/// The five costs of an item, for an entry saved without what was paid.
std::vector<uint32_t> ItemCosts(const KDTechTreeNode& inNode, int32_t inClassID) {
  std::vector<uint32_t> theCosts;
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) {
    // Negative costs become 0, since the cast would otherwise turn them into huge amounts. The
    // scale is 1, so a sweat-shop factor in force when the item was queued is not reflected.
    theCosts.push_back(static_cast<uint32_t>(std::max(0, inNode.GetCost(k, inClassID, 1.0f))));
  }
  return theCosts;
}

/// A research under way is not offered again; a unit item or a charge stays.
void MarkUnderWay(KDTechTreeNode& inNode) {
  if (ProducedClass(&inNode) == nullptr && inNode.GetKind() != kChargeResearchKind) inNode.SetOffered(0);
}

}  // namespace

// Makes loaded production data consistent with the owner's tree: missing payments are filled in,
// running researches are withdrawn from offer, and items without a node are dropped without a
// refund.
void KDComplexUnit::RepairProduction() {
  KDPlayer* const theOwner = GetOwner();
  const int32_t theClassID = mUnitClass != nullptr ? mUnitClass->mClassID : 0;
  KDTechTreeNode* theNode = nullptr;
  // Without research the countdown is idle; it keeps the value saved with it
  // (a building's 1000), so that the loaded game sums as the saved one did.
  if (mResearchItem == kkdNoTechnology) {
  } else if (mResearchItem < kFirstNonTreeItem && (theNode = FindNode(theOwner, mResearchItem)) != nullptr) {
    if (mPaidCost.empty()) mPaidCost = ItemCosts(*theNode, theClassID);
    if (IsBuildingClass()) MarkUnderWay(*theNode);
    // The item's media, as when the research began: its end lets them go.
    KDPostLoadTechnologyData(theOwner->GetNumber(), mResearchItem);
  } else {
    // Set directly and not through SetResearchItem, so no count is taken off, no unload is posted
    // and no effects change for an item that has no node.
    mResearchItem = kkdNoTechnology;
    mProductionTimeLeft = 0;
  }
  std::vector<KDProductionEntry> theKept;
  for (KDProductionEntry& theEntry : mProductionQueue) {
    KDTechTreeNode* const theEntryNode =
        theEntry.mItemID < kFirstNonTreeItem ? FindNode(theOwner, theEntry.mItemID) : nullptr;
    if (theEntryNode == nullptr) continue;  // an item the tree no longer holds
    // Waiting researches are withdrawn as QueueProduction did, so that they cannot be queued a
    // second time after loading.
    MarkUnderWay(*theEntryNode);
    if (theEntry.mPaidCost.empty()) theEntry.mPaidCost = ItemCosts(*theEntryNode, theClassID);
    theKept.push_back(std::move(theEntry));
  }
  mProductionQueue = std::move(theKept);
}
