// What the ability, mode and removal orders do when they run: every machine
// applies them alike, and each acts only on the sender's own units and for
// the sender's own player, whatever the message's fields name.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/units/KDUUManaUpdate.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Carries out orders that arrive as messages: improvements, toggles, behaviour, locking, packing,
// destroying, giving units away and casting. An Execute finds the sending player from mSource,
// narrows the order to that player's named or selected units, checks it again against the present
// world, and then changes the world. An order that no longer fits does nothing or gives a refusal
// text, since the world may have changed since it was sent. Messages go to the interface only on
// the machine of the player concerned, while the world changes are made on all machines.
constexpr uint32_t kAbBarrageStateBit = 11;
constexpr uint32_t kAbFlagshipStateBit = 15;
constexpr int32_t kAbFlagshipTaken = 8631;
constexpr int32_t kAbNothingToPack = 10067;
constexpr int32_t kAbFollowBehavior = 2;
/// The behaviour record's flag that keeps a unit's toggled abilities.
constexpr uint32_t kAbKeepTogglesFlag = 0;
constexpr int32_t kAbSelfDestructAbility = 46;
constexpr int32_t kAbNeverSelfDestructs = 1570;
constexpr int32_t kAbDemolitionCategory = 11;
constexpr int32_t kAbDemolitionOrder = 2001;
constexpr int32_t kAbTributeUnitSet = 175;
constexpr int64_t kAbTributeCostEntry = 86;
constexpr int32_t kAbTributeRefused = 6505;
constexpr int32_t kAbTributeNoRoom = 6503;
constexpr int32_t kAbTributeTooDear = 6504;
constexpr int32_t kAbTributeGiven = 6506;
constexpr int32_t kAbTributeReceived = 6507;
constexpr int32_t kAbFirstCostResource = 2;
constexpr int32_t kAbLastCostResource = 6;

void AbPostWhite(const KDPlayer& inSender, int32_t inStringID) {
  // String 0 means that there is nothing to say. The local-player test affects display only; no
  // world state may depend on it, or the machines would drift apart.
  if (inStringID != 0 && inSender.IsLocalPlayer()) KDPostToInterface({kkdipGameMessage, inStringID, -1});
}

bool AbHasOneTimeUse(const KDPlayer& inPlayer, int32_t inTechID) {
  return std::any_of(inPlayer.mOneTimeTechs.begin(), inPlayer.mOneTimeTechs.end(),
                     [inTechID](const KDPOneTimeUseTech& inEntry) { return inEntry.mTechnologyID == inTechID; });
}

/// The player event that marks where an announced power struck.
constexpr int32_t kAbPowerStruckEvent = 19;

/// An announced technology's name goes to every player as a message from
/// the caster; with a tile each also gets the struck-place event there.
void AbAnnounce(const KDPlayer& inCaster, const KDTechTreeNode& inNode, float inValue, const KDEventTile* inTile) {
  if (!inNode.HasFlag(kkdtfAnnouncedCast)) return;
  const UWideString theName = inNode.GetName();
  // Starts at 1 because slot 0 is nature's. The caster is among the listeners.
  for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
    KDPlayer* const theListener = gWorld.GetKDPlayer(p);
    if (theListener == nullptr) continue;
    theListener->AddMessage(theName, inValue, static_cast<int32_t>(inCaster.GetNumber()));
    if (inTile != nullptr) {
      theListener->mEvents.AddEventAtPointByStringID(*inTile, kAbPowerStruckEvent, theListener, -1, false, 0);
    }
  }
}

const KDTechTreeNode* AbClassTechnology(const KDPlayer& inPlayer, const KDUnitClass& inClass) {
  // Gives null for a player without a technology tree, so callers must test before reading costs.
  return inPlayer.mTechTree != nullptr ? inPlayer.mTechTree->GetDatabaseRecord(inClass.mTechTreeID) : nullptr;
}

}  // namespace

void KDMImproveUnit::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  KDComplexUnit* theUnit = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mUnitID) : nullptr;
  // Covers a missing sender, a unit that is dead, gone or another player's, and a unit without a
  // class.
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return;
  const int32_t theClassID = theUnit->mUnitClass->mClassID;
  const auto theAttribute = static_cast<int32_t>(mImprovementID);
  int32_t theText = 0;
  // The improvement is asked for by the unit's class, not for the single unit. On refusal theText
  // receives the reason, which is shown to the sender.
  if (theSender->ImproveUnitAttribute(theClassID, theAttribute, &theText)) {
    theSender->QueueImprovement(theClassID, theAttribute, false, false);
  } else {
    AbPostWhite(*theSender, theText);
  }
}

void KDMRemoveImprovement::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  KDComplexUnit* theUnit = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mUnitID) : nullptr;
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return;
  const int32_t theClassID = theUnit->mUnitClass->mClassID;
  bool theSelected = false;
  for (KDComplexUnit* theMember : KDOwnSelectedUnits(*theSender)) {
    // Some living selected unit must share the named unit's class; the named unit itself need not
    // be selected. Otherwise the order is ignored.
    theSelected = theSelected || (theMember->mHitPoints > 0 && theMember->mUnitClass == theUnit->mUnitClass);
  }
  if (theSelected) theSender->RemoveQueuedImprovement(theClassID, static_cast<int32_t>(mImprovementID), false);
}

void KDMStealImprovement::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (theSender != nullptr) KDStealTechnology(mUnitID, static_cast<int32_t>(mOptionIndex), *theSender, true);
}

void KDMToggleAutoCast::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  const auto theTech = static_cast<int32_t>(mTechnologyID);
  const std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  auto Offers = [theTech](const KDComplexUnit* inUnit) {
    const std::vector<int32_t>& theIDs = inUnit->mUnitClass->mTechIDs;
    return std::find(theIDs.begin(), theIDs.end(), theTech) != theIDs.end();
  };
  // The first selected unit that offers the power decides the direction for all of them. If it has
  // the power on and a second unit has it off, both end up off, so a mixed selection becomes
  // uniform instead of swapping states.
  const auto theDecider = std::find_if(theUnits.begin(), theUnits.end(), Offers);
  if (theDecider == theUnits.end()) return;
  const bool theTurnOff = (*theDecider)->HasAutoCast(theTech);
  for (KDComplexUnit* theUnit : theUnits) {
    // Once for each time the class lists the power.
    for (const int32_t theID : std::vector<int32_t>(theUnit->mUnitClass->mTechIDs)) {
      if (theID != theTech) continue;
      if (theTurnOff) {
        theUnit->RemoveAutoCastAbility(theTech);
      } else {
        theUnit->AddAutoCastAbility(theTech);
      }
    }
  }
}

void KDMToggleSuperSiege::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (KDComplexUnit* theUnit = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mUnitID) : nullptr) {
    theUnit->ToggleSuperSiege();
  }
}

void KDMToggleSweatShop::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (KDComplexUnit* theUnit = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mUnitID) : nullptr) {
    theUnit->ToggleSweatShop();
  }
}

void KDMCancelArtilleryBarage::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  if (KDComplexUnit* theUnit = theSender != nullptr ? KDOwnLivingMainUnit(*theSender, mUnitID) : nullptr) {
    // The bit is cleared whether or not it was set, so a repeated cancel does no harm.
    theUnit->SetStateBit(kAbBarrageStateBit, false);
  }
}

void KDMImmediateOneShot::Execute() {
  // Only the sender's own player spends its own uses.
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  // The message names a player of its own, which must match the sender's number; otherwise one
  // player could spend another's use.
  if (theSender == nullptr || theSender->GetNumber() != mPlayerIndex || mPlayerIndex >= gWorld.mNumberOfPlayers) return;
  const auto theTech = static_cast<int32_t>(mTechnologyID);
  if (!AbHasOneTimeUse(*theSender, theTech)) return;
  const KDTechTreeNode* const theNode =
      theSender->mTechTree != nullptr ? theSender->mTechTree->GetDatabaseRecord(theTech) : nullptr;
  // The record is looked up before the use is spent, so an unknown technology costs nothing.
  if (theNode == nullptr) return;
  theSender->UseOneTimeTech(theTech);
  // No tile goes along, so the listeners get the name as a message but no struck-place event.
  AbAnnounce(*theSender, *theNode, 0.0f, nullptr);
}

void KDMDesignateFlagShip::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  // This text stands for an empty selection and for a selection without a suitable unit.
  int32_t theText = kkdFlagshipRefused;
  const std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  if (!theUnits.empty()) {
    // A player with a flagship gets no second one, whatever is selected.
    if (theSender->mFlagshipCount > 0) {
      theText = kAbFlagshipTaken;
    } else {
      KDComplexUnit* theBest = nullptr;
      for (KDComplexUnit* theUnit : theUnits) {
        const KDUnitClass* theClass = theUnit->mUnitClass;
        // A negative bit means that the class can't be a flagship. It is tested before the cast to
        // unsigned, which would turn it into a huge index.
        if (theUnit->mHitPoints <= 0 || theClass->mFlagshipPropertyBit < 0 ||
            !theClass->IsInUnitSet(static_cast<uint32_t>(theClass->mFlagshipPropertyBit)) ||
            theUnit->TestStateBit(kAbFlagshipStateBit)) {
          continue;
        }
        // The unit with the most hit points wins; on a tie the earlier one in the selection stays.
        // Of 80, 120 and 120 the second is taken.
        if (theBest == nullptr || theUnit->mHitPoints > theBest->mHitPoints) theBest = theUnit;
      }
      // The call's result replaces the refusal as the text to show, and AbPostWhite stays silent
      // on 0.
      if (theBest != nullptr) theText = KDDesignateFlagShip(theBest);
    }
  }
  AbPostWhite(*theSender, theText);
}

void KDMSetUnitBehavior::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  // An index outside the behaviour table is ignored on every machine.
  KDUnitBehavior* theBehavior = KDUnitBehavior::Get(mBehaviorIndex);
  if (theSender == nullptr || theBehavior == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    // Units whose class has no behaviour of its own are left as they are.
    if (theUnit->mUnitClass->mUnitBehavior == nullptr) continue;
    theUnit->mBehavior = theBehavior;
    // A followed unit has meaning under the follow behaviour alone, so any other behaviour lets go
    // of it.
    if (mBehaviorIndex != kAbFollowBehavior) theUnit->SetFollowedUnit(nullptr);
    if (theBehavior->GetFlag(kAbKeepTogglesFlag) == 0) {
      // A copy is walked because removing an ability may change the very list being read.
      for (const int32_t theID : std::vector<int32_t>(theUnit->mAutoCastAbilities)) theUnit->RemoveAutoCastAbility(theID);
    }
  }
}

void KDMDefaultUnitBehavior::Execute() {
  KDPlayer* theSender = gWorld.FindPlayerByID(mSource);
  // A player can set the default for its own number only.
  if (theSender == nullptr || theSender->GetNumber() != mPlayerIndex) return;
  if (KDUnitBehavior::Get(mBehaviorIndex) == nullptr) return;
  theSender->mDefaultBehavior = static_cast<int32_t>(mBehaviorIndex);
  // A joining machine answers the host's announcement with its own default.
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Only a client answers, so the host does not answer the clients in turn and the exchange comes
  // to an end.
  if (mReply && gCommunications != nullptr && gCommunications->IsClient() && theLocal != nullptr) {
    auto* theAnswer = new KDMDefaultUnitBehavior(theLocal->GetNumber(), static_cast<uint32_t>(theLocal->mDefaultBehavior),
                                                 false);
    gCommunications->SendLocalInput(theAnswer, kNEAddressAll);
    // The message was created here with its own reference, which is given back once it has been
    // handed over for sending.
    theAnswer->Dereference();
  }
}

void KDMLockUnlock::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    // Units that are not gates are skipped, so a mixed selection can be locked without sorting it
    // first.
    if (dynamic_cast<KDUCGate*>(theUnit->mUnitClass) == nullptr) continue;
    theUnit->mLocked = mLockState;
    for (int32_t thePart : {1, 2}) {
      // A gate's linked parts take the same state, or one gate would be locked in one part and
      // open in another. A part that does not exist is passed over.
      if (KDComplexUnit* theLinked = KDUCGate::GetPart(theUnit, thePart)) theLinked->mLocked = mLockState;
    }
  }
}

void KDMPackUnpack::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  // Class 0 names every class.
  if (!KDPackUnpackUnits(KDOwnSelectedUnits(*theSender), static_cast<int32_t>(mUnitClassID), mPack)) {
    AbPostWhite(*theSender, kAbNothingToPack);
  }
}

void KDMSelfDestruct::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  if (theSender->mSelection != nullptr) {
    // The selection's demolition units go for the first of them before the
    // self-destructing ones blow up.
    auto* theGroup = new KDActiveGroup(theSender);
    theGroup->FillFromSelection(*theSender->mSelection, 0, kAbDemolitionCategory, 3);
    // The count must be tested first, because the first member serves as the target of the attack
    // goal.
    if (theGroup->GetMemberCount() > 0) {
      theGroup->SetGoal(std::make_unique<KDUGAttackUnit>(nullptr, theGroup->GetMember(0), uint8_t{1}), false);
      theGroup->SetOrderAction(kAbDemolitionOrder);
      theGroup->AssignOrder();
    }
    theGroup->Dereference();
  }
  // Read after the demolition order has been given.
  const std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  for (KDComplexUnit* theUnit : theUnits) {
    const KDUnitClass* theClass = theUnit->mUnitClass;
    // The excluded class stays even where it has the ability, as do units already dead.
    if (theUnit->mHitPoints <= 0 || !theClass->TestAbility(kAbSelfDestructAbility) ||
        theClass->mClassID == kAbNeverSelfDestructs) {
      continue;
    }
    theUnit->Kill(true, false, false, false, nullptr);
  }
  if (!theUnits.empty()) theSender->AcknowledgeOrder(theUnits.front());
}

void KDMKillUnit::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  // Without the all-selected flag only the first selected unit is removed. The size test keeps an
  // empty selection empty, where resizing to 1 would add a null unit.
  if (!mAllSelected && theUnits.size() > 1) theUnits.resize(1);
  for (KDComplexUnit* theUnit : theUnits) {
    // A side's last finished town centre (and the like) stays: deleting it
    // would put the side out of a standard game by its own hand.
    if (theUnit->mHitPoints <= 0 || !theUnit->CanBeDeleted()) continue;
    if (KDIsRefundableBuilding(*theUnit)) {
      if (const KDTechTreeNode* theNode = AbClassTechnology(*theSender, *theUnit->mUnitClass)) {
        // The refund is paid before the unit is killed, since its factor is worked out from the
        // unit as it stands.
        theSender->AddCostToResources(theNode, theUnit->mUnitClass->mClassID, KDRefundFactor(*theUnit));
      }
    }
    theUnit->Kill(true, false, false, true, theUnit);
  }
}

// Gives selected units, with their cargo, to another player. Each unit is judged by itself: it
// must be giveable, fit the receiver's population limit and be paid for by the sender. A refused
// unit is skipped and the rest go on, so one order can both hand over units and report a refusal.
void KDMTributeUnit::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  // The receiver must be another existing player (slot 0 is nature's).
  KDPlayer* theReceiver = mPlayerIndex != 0 && mPlayerIndex < gWorld.mNumberOfPlayers ? gWorld.GetKDPlayer(mPlayerIndex)
                                                                                       : nullptr;
  // Giving to oneself is turned away too, since it would charge the cost for no change.
  if (theSender == nullptr || theReceiver == nullptr || theReceiver == theSender) return;
  const std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  if (theUnits.empty()) return;
  const float theFactor = KDWorldTable::GetValue(kAbTributeCostEntry);
  const int32_t theLimit = theReceiver->GetPopulationLimit(false);
  // Read once and then carried forward in the loop. With limit 100, population 95 and two units of
  // 3, the first brings it to 98 and the second is refused at 101.
  int32_t thePopulation = theReceiver->GetPopulation(false, false);
  int32_t theGiven = 0;
  int32_t theRefusal = 0;
  int32_t theReason = 0;
  for (KDComplexUnit* theUnit : theUnits) {
    const KDUnitClass* theClass = theUnit->mUnitClass;
    // Dead units, unfinished buildings and classes outside the set can't be given.
    if (!theClass->IsInUnitSet(kAbTributeUnitSet) || theUnit->mHitPoints <= 0 ||
        (theUnit->IsBuildingClass() && theUnit->mIsComplete == 0)) {
      theRefusal = kAbTributeRefused;
      continue;
    }
    int32_t theRoom = theReceiver->GetPopulationCost(theClass);
    // An early test with the unit alone; it is repeated below once the cargo's room is known.
    if (thePopulation + theRoom > theLimit) {
      theRefusal = kAbTributeNoRoom;
      continue;
    }
    // The unit with its cargo: every cost resource and every room.
    std::array<int32_t, kAbLastCostResource + 1> theCost{};
    bool theCargoRefused = false;
    std::vector<const KDComplexUnit*> theParts{theUnit};
    for (const KDComplexUnit* thePassenger : theUnit->mPassengers) theParts.push_back(thePassenger);
    for (const KDComplexUnit* thePart : theParts) {
      if (thePart != theUnit) {
        // One passenger that can't be given holds back the whole carrier.
        if (!thePart->mUnitClass->IsInUnitSet(kAbTributeUnitSet)) theCargoRefused = true;
        // The carrier's own room is already counted, so only passengers add to it here. A carrier
        // of 2 with three passengers of 1 needs 5.
        theRoom += theReceiver->GetPopulationCost(thePart->mUnitClass);
      }
      const KDTechTreeNode* theNode = AbClassTechnology(*theSender, *thePart->mUnitClass);
      // A part without a technology record adds no cost, though its room still counts.
      for (int32_t k = kAbFirstCostResource; theNode != nullptr && k <= kAbLastCostResource; ++k) {
        theCost[static_cast<size_t>(k)] += theNode->GetCost(k, thePart->mUnitClass->mClassID, theFactor);
      }
    }
    if (theCargoRefused) {
      theRefusal = kAbTributeRefused;
      continue;
    }
    bool theAffordable = true;
    for (int32_t k = kAbFirstCostResource; k <= kAbLastCostResource; ++k) {
      if (theSender->GetResourceAmount(k) < theCost[static_cast<size_t>(k)]) {
        theAffordable = false;
        // When several resources fall short the last one is kept, and it chooses the event shown
        // to the sender.
        theReason = k;
      }
    }
    if (!theAffordable) {
      theRefusal = kAbTributeTooDear;
      continue;
    }
    // This check comes before any payment, so a unit refused for room costs nothing.
    if (thePopulation + theRoom > theLimit) {
      theRefusal = kAbTributeNoRoom;
      continue;
    }
    for (int32_t k = kAbFirstCostResource; k <= kAbLastCostResource; ++k) {
      // Paid at once, so the next unit in the loop is measured against what is left and the total
      // can't exceed what the sender has.
      theSender->SubtractResourceAmount(k, theCost[static_cast<size_t>(k)]);
    }
    thePopulation += theRoom;
    // Passengers are counted as well: a carrier with four aboard adds 5 to the number in the
    // message.
    theGiven += static_cast<int32_t>(theParts.size());
    // Read before the conversion, while the unit still belongs to the sender; the count then moves
    // from one player's statistics to the other's.
    const int32_t theKind = KDGetUnitSpecialKindCode(theUnit);
    KDConvertUnitToPlayer(theUnit, theReceiver->GetNumber(), false, false, false);
    if (theKind != 0) {
      theSender->mStatistics.SubtractFromStat(static_cast<uint32_t>(theKind), 1);
      theReceiver->mStatistics.AddToStat(static_cast<uint32_t>(theKind), 1);
    }
  }
  if (theSender->IsLocalPlayer()) {
    // One refusal is shown, that of the last refused unit. A shortage goes out as an event for the
    // missing resource, the others as plain text; 0 shows nothing.
    if (theRefusal == kAbTributeTooDear) {
      theSender->mEvents.AddEventByStringID(KDRefusalEventType(theReason), theSender, kAbTributeTooDear, -1, false, 0);
    } else {
      AbPostWhite(*theSender, theRefusal);
    }
    if (theGiven > 0) {
      KDPostToInterface({kkdipGameMessage, kAbTributeGiven, -1, UWideString(std::to_string(theGiven)), theReceiver->mName});
    }
  }
  // The receiver hears only of units that really changed hands, never of refusals.
  if (theReceiver->IsLocalPlayer() && theGiven > 0) {
    KDPostToInterface({kkdipGameMessage, kAbTributeReceived, -1, UWideString(std::to_string(theGiven)), theSender->mName});
  }
}

namespace {
constexpr int32_t kAbPlayerCastKind = 8;
constexpr int32_t kAbSpecialOrderTech = 1816;
constexpr int32_t kAbListedCastersTech = 1916;
constexpr int32_t kAbSpecialOrderCategory = 14;
constexpr int32_t kAbSkippedWithSpecialOrder = 749;
constexpr int32_t kAbAnyTargetType = 5;

/// The unit may cast the technology: its class offers it or the record
/// lists the class.
bool AbOffersTech(const KDComplexUnit& inUnit, const KDTechTreeNode& inNode) {
  const std::vector<int32_t>& theIDs = inUnit.mUnitClass->mTechIDs;
  return inNode.HasListedID(inUnit.mUnitClass->mClassID) ||
         std::find(theIDs.begin(), theIDs.end(), inNode.GetID()) != theIDs.end();
}

constexpr std::array<int32_t, 3> kAbAtOnceTechs = {1728, 1807, 1808};
constexpr int32_t kAbAtOnceType = 106;
constexpr std::array<int32_t, 2> kAbSharedEnergyTypes = {33, 110};
/// The technology whose energy comes from the pool of civilization power 68.
constexpr int32_t kAbPoolTech = 1962;
constexpr int32_t kAbPoolPower = 68;
constexpr uint32_t kAbCastsStatistic = 6;

/// Whether the unit casts where it stands instead of walking to cast.
bool AbCastsAtOnce(const KDComplexUnit& inUnit, const KDCalamityClassInfo& inClass, int32_t inTech, int32_t inType) {
  // A global power has no place to walk to and a building can't walk, so both cast from where they
  // are.
  return inClass.mTargetKind == 1 || inType == kAbAtOnceType || inUnit.IsBuildingClass() ||
         std::find(kAbAtOnceTechs.begin(), kAbAtOnceTechs.end(), inTech) != kAbAtOnceTechs.end();
}

/// The caster pays the energy of a cast that took place: from the pool of
/// its power's unit set, from every unit of its class (shared energy), or
/// from itself.
void AbPayForCast(KDPlayer& ioOwner, KDComplexUnit& ioCaster, int32_t inCost, int32_t inTech, int32_t inType) {
  // Energy never falls below 0: 30 left and a cost of 50 gives 0.
  const int32_t theLeft = std::max(0, ioCaster.mSpecialEnergy - inCost);
  if (inTech == kAbPoolTech) {
    KDCivPowerRecord thePower;
    // Both the player's civilization flag and the power's record are needed; without either
    // nothing is charged.
    if (!ioOwner.TestCivFlag(static_cast<uint32_t>(kAbPoolPower - KDCivPowersManager::kFirstPower)) ||
        !gCivPowersManager.GetPowerInfo(kAbPoolPower, thePower)) {
      return;
    }
    const KDUUManaUpdate theUpdate(ioOwner.GetNumber(), theLeft);
    // The caster's remaining energy is the value applied over all classes of the power's unit set.
    gUnitSetManager.ApplyToUnitSet(thePower.mUnitSet, [&theUpdate](int32_t inClassID) { return theUpdate(inClassID); });
    return;
  }
  if (std::find(kAbSharedEnergyTypes.begin(), kAbSharedEnergyTypes.end(), inType) == kAbSharedEnergyTypes.end()) {
    // The ordinary case: only the caster pays.
    ioCaster.mSpecialEnergy = theLeft;
    return;
  }
  std::vector<KDUnit*> theClassmates;
  KDCollectPlayerUnitsOfClass(ioCaster.mUnitClass->mClassID, ioOwner.GetNumber(), theClassmates, false, false);
  for (KDUnit* theUnit : theClassmates) {
    if (KDComplexUnit* const theMate = KDComplexOf(theUnit)) {
      // Each classmate pays from its own energy, down to 0 at the least. The caster is one of its
      // class and pays in this loop, so it must not be charged separately.
      theMate->mSpecialEnergy = std::max(0, theMate->mSpecialEnergy - inCost);
    }
  }
}

/// The unit casts where it stands, by the class's casting mode; true when
/// the cast took place.
bool AbCastNow(KDComplexUnit& ioCaster, const KDCalamityClassInfo& inClass, int32_t inType, const GE3DPoint& inPoint,
               const KDUnit* inTarget, uint32_t inPlayer) {
  // Kind 1 needs no place, kind 2 needs a point and kind 3 a target. A missing target or an
  // unknown kind gives false, and the caller then takes no energy.
  switch (inClass.mTargetKind) {
    case 1: return gCalamityServices->CastGlobal(inType, ioCaster.mUnitID, inPlayer);
    case 2: return gCalamityServices->CastLocation(inType, ioCaster.mUnitID, inPoint, inPlayer);
    case 3: return inTarget != nullptr && gCalamityServices->CastUnit(inType, ioCaster.mUnitID, inTarget->mUnitID, inPlayer);
    default: return false;
  }
}

/// The unit walks to cast: the cast goal first, then the order's dispatch.
void AbGiveCastGoal(KDComplexUnit& ioUnit, KDUnit* inTarget, const GE3DPoint& inPoint, int32_t inTech, int32_t inType) {
  KDPushGoalAndAct(ioUnit, std::make_unique<KDUGCastCalamity>(&ioUnit, inTarget, inPoint, inTech, uint8_t{1}, inType),
                   8000);
}
}  // namespace

// Routes a cast by what kind of power it is. A player's own power needs no unit and spends a
// one-time use. One technology may first send special units on an order of their own, and another
// sets every listed caster walking. The rest look through the selection for units able to cast,
// which cast on the spot or receive a goal.
void KDMCastCalamity::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr || theSender->mTechTree == nullptr || gCalamityServices == nullptr) return;
  // Infinite or undefined coordinates end the order here, because converting them to tile numbers
  // below has no defined result.
  if (!std::isfinite(mPoint[0]) || !std::isfinite(mPoint[1]) || !std::isfinite(mPoint[2])) return;
  const auto theTech = static_cast<int32_t>(mCalamityID);
  const KDTechTreeNode* theNode = theSender->mTechTree->GetDatabaseRecord(theTech);
  if (theNode == nullptr) return;
  const int32_t theType = gCalamityServices->GetTechCalamityType(*theSender, theTech);
  const KDCalamityClassInfo* theClass = gCalamityServices->GetCalamityClass(theType);
  if (theClass == nullptr) return;
  const GE3DPoint thePoint{mPoint[0], mPoint[1], mPoint[2]};
  // Rounds to the nearest tile, halves upward: 12.4 gives 12, 12.5 gives 13 and -0.6 gives -1.
  const int32_t theColumn = static_cast<int32_t>(std::floor(mPoint[0] + 0.5f));
  const int32_t theRow = static_cast<int32_t>(std::floor(mPoint[1] + 0.5f));
  // All bits set means that no target was named. A number that finds no unit also gives null, and
  // the order goes on without a target.
  auto* theFound = mTargetID != 0xFFFFFFFFu ? dynamic_cast<KDUnit*>(gWorld.FindUnit(mTargetID)) : nullptr;
  KDUnit* theTarget = theFound;
  // A dead target ends the order unless the power takes any target or the remains still hold
  // resources and are attached to nothing.
  if (theTarget != nullptr && theTarget->mHitPoints <= 0 && theType != kAbAnyTargetType &&
      !(theTarget->mComplexUnit != nullptr && theTarget->mComplexUnit->mAttachedTo == nullptr &&
        theTarget->mComplexUnit->mResourceAmount > 0)) {
    return;
  }
  std::vector<KDComplexUnit*> theUnits = KDOwnSelectedUnits(*theSender);
  // Taken from the unit found and not from the message, so a target that has gone counts as none.
  const uint32_t theTargetID = theTarget != nullptr ? theTarget->mUnitID : 0xFFFFFFFFu;
  if (theClass->mKind == kAbPlayerCastKind) {
    // The player's own power: one use of its one-time technology.
    if (!AbHasOneTimeUse(*theSender, theTech)) return;
    bool theCast = false;
    switch (theClass->mTargetKind) {
      // The all-bits-set unit number tells the service that no unit casts; the player's number
      // goes along instead.
      case 1: theCast = gCalamityServices->CastGlobal(theType, 0xFFFFFFFFu, theSender->GetNumber()); break;
      case 2: theCast = gCalamityServices->CastLocation(theType, 0xFFFFFFFFu, thePoint, theSender->GetNumber()); break;
      case 3:
        theCast = theTarget != nullptr && gCalamityServices->CastUnit(theType, 0xFFFFFFFFu, theTargetID, theSender->GetNumber());
        break;
      default: break;
    }
    if (!theCast) return;
    theSender->UseOneTimeTech(theTech);
    const KDEventTile theTile{theColumn, theRow};
    // A global power has no place, so its announcement is the name alone; the others also mark the
    // tile.
    AbAnnounce(*theSender, *theNode, theClass->mDisplayValue, theClass->mTargetKind != 1 ? &theTile : nullptr);
    return;
  }
  // This technology also sends the selection's special units on their
  // special order at the target; they take no part in the cast then.
  bool theSpecialOrder = false;
  if (theTech == kAbSpecialOrderTech && theSender->mSelection != nullptr) {
    auto* theGroup = new KDActiveGroup(theSender);
    theGroup->FillFromSelection(*theSender->mSelection, 0, kAbSpecialOrderCategory, 3);
    if (theGroup->GetMemberCount() > 0) {
      // Set only when units really joined the group. Otherwise the cast loop below keeps the class
      // it would skip.
      theSpecialOrder = true;
      theGroup->OrderSpecialUnits(theTarget, thePoint);
    }
    theGroup->Dereference();
  }
  if (theTech == kAbListedCastersTech) {
    for (KDComplexUnit* theUnit : theUnits) {
      // Unlike the general loop, this one checks no energy and does not stop at the first unit:
      // all fitting casters get the goal.
      if (theUnit->mHitPoints <= 0 || !theNode->HasListedID(theUnit->mUnitClass->mClassID) ||
          !gCalamityServices->CheckTarget(theType, *theUnit, theColumn, theRow, theTarget)) {
        continue;
      }
      AbGiveCastGoal(*theUnit, theTarget, thePoint, theTech, theType);
    }
    return;
  }
  // The first selected unit able to cast casts (every able one for a power
  // of several casters): a global power, a building and a few powers at
  // once, where the unit stands; the others walk to cast, and their goal
  // pays the energy when the cast takes place.
  for (KDComplexUnit* theUnit : theUnits) {
    if (theSpecialOrder && theUnit->mUnitClass->mClassID == kAbSkippedWithSpecialOrder) continue;
    const KDUnitGoal* thePrimary = theUnit->mPrimaryGoal;
    // In a selection of several, a unit already on its way to cast is passed over, so giving the
    // order again brings in the next one. A unit selected alone takes the new order.
    if (theUnits.size() > 1 && thePrimary != nullptr && thePrimary->mGoalType == kkdugtCastCalamity) continue;
    GE3DPoint theUnitPoint = thePoint;
    KDUnit* theUnitTarget = theTarget;
    int32_t theUnitColumn = theColumn, theUnitRow = theRow;
    // A power centred on its caster ignores the point and target in the message. The tile is
    // worked out again from the unit's position, so that the target check looks at the right
    // place.
    if (theClass->mCentredOnCaster != 0) {
      theUnitPoint = theUnit->mPosition;
      theUnitTarget = nullptr;
      theUnitColumn = static_cast<int32_t>(std::floor(theUnitPoint.x + 0.5f));
      theUnitRow = static_cast<int32_t>(std::floor(theUnitPoint.y + 0.5f));
    }
    // A unit that fails a test is skipped without ending the search, so a tired first caster
    // leaves the cast to the next.
    if (theUnit->mHitPoints <= 0 || !AbOffersTech(*theUnit, *theNode) || theUnit->mSpecialEnergy < theClass->mManaCost ||
        !gCalamityServices->CheckTarget(theType, *theUnit, theUnitColumn, theUnitRow, theUnitTarget)) {
      continue;
    }
    if (!AbCastsAtOnce(*theUnit, *theClass, theTech, theType)) {
      AbGiveCastGoal(*theUnit, theUnitTarget, theUnitPoint, theTech, theType);
    } else {
      // Each of several casters casts a location power where it stands.
      const bool theOwnPlace = theClass->mSeveralCasters != 0 && theClass->mTargetKind == 2;
      // A cast that did not take place costs nothing and is not counted.
      if (AbCastNow(*theUnit, *theClass, theType, theOwnPlace ? theUnit->mPosition : theUnitPoint,
                    theOwnPlace ? nullptr : theUnitTarget, theSender->GetNumber())) {
        theSender->mStatistics.AddToStat(kAbCastsStatistic, 1);
        // Only casts made on the spot are counted and paid here; charging a walking unit as well
        // would take its energy twice.
        AbPayForCast(*theSender, *theUnit, theClass->mManaCost, theTech, theType);
      }
    }
    // Reached only by a unit that passed the tests. For a power of one caster the search ends
    // there, even when a cast on the spot did not take place.
    if (theClass->mSeveralCasters == 0) break;
  }
}
