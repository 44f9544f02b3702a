// Computer-player effects: military targets and groups, build requests,
// switches, behaviour settings and favourite unit types of the scenario's
// computer players. Run by the executor on the simulation thread under the
// world write lock; every draw uses the synchronized generator.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPUnitRequirement.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDComputerPlayerFields.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Values of mAISubtype, which is a saved field, so renumbering them would change what stored
// effects do. kCoMaintain is accepted and does nothing.
enum CoAISubtype : int32_t {
  kCoMilitaryTarget = 0,
  kCoMilitaryGroup = 1,
  kCoBuild = 2,
  kCoMaintain = 3,
  kCoSwitch = 4,
  kCoSetAttribute = 5,
  kCoFavourites = 6,
};

constexpr int32_t kCoLastClassID = 2048;
/// Type filter categories of a requirement: the type itself, one setting,
/// the second and the third selector.
constexpr int32_t kCoLastSettingCategory = 14;
// The ranges follow on from each other: 1 to 14 a setting, 15 to 94 the second selector, 95 to 136
// the third. KDSMAddUnitRequirement subtracts the end of the range before to get the selector's
// number.
constexpr int32_t kCoLastSecondSelector = 94;
constexpr int32_t kCoLastThirdSelector = 136;
/// Bit of a type's first record word that lets a requirement name it.
constexpr uint32_t kCoRequirableFlag = 8;
constexpr int32_t kCoNamedUnitsKind = 3;
constexpr int32_t kCoOffensiveTargetTask = 7;
constexpr int32_t kCoAreaTask = 2;
constexpr int32_t kCoHoldTask = 1;
constexpr int32_t kCoOffensiveStrategy = 4;
constexpr int32_t kCoDefensiveStrategy = 5;
/// Groups a computer player may hold before build requests are refused.
constexpr int32_t kCoGroupLimit = 500;
/// Player number p is named by selector p + 6.
constexpr int32_t kCoNumberedSelectorOffset = 6;
/// p1 of the "none" settings.
constexpr int32_t kCoNoneValue = 101;

// Ids from effects and objects pass through here, so the class lookup is asked only for 0 to 2048;
// others give null.
KDUnitClass* CoClassOf(int32_t inID) { return inID < 0 || inID > kCoLastClassID ? nullptr : KDGetUnitClass(inID); }

/// The listed computer players, in list order.
std::vector<KDComputerPlayer*> CoComputerPlayers(const KDScenarioManager& inManager, int32_t inSelector) {
  // Drops numbers outside the player slots, empty slots, humans and players without a computer
  // player, so callers need no checks of their own. The range test precedes the cast, as a
  // negative number would turn into a huge unsigned one. The pointers remain owned elsewhere.
  std::vector<int32_t> theNumbers;
  inManager.ResolvePlayerSelector(inSelector, theNumbers, true);
  std::vector<KDComputerPlayer*> thePlayers;
  for (const int32_t p : theNumbers) {
    KDPlayer* const thePlayer =
        p >= 0 && p < static_cast<int32_t>(KDPlayer::kPlayerSlots) ? gWorld.GetKDPlayer(static_cast<uint32_t>(p)) : nullptr;
    if (thePlayer != nullptr && !thePlayer->IsHuman() && thePlayer->mComputerPlayer != nullptr) {
      thePlayers.push_back(thePlayer->mComputerPlayer);
    }
  }
  return thePlayers;
}

/// Saturates a wide value at the int range.
int32_t CoSaturate(int64_t inValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(inValue, INT32_MIN, INT32_MAX));
}
/// Saturates a real at the int range, truncating; NaN gives 0.
int32_t CoSaturateTruncated(double inValue) {
  // NaN is tested first because it fails both comparisons below and would reach the cast, which is
  // undefined for it just as for values beyond the int range.
  if (std::isnan(inValue)) return 0;
  if (inValue >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (inValue <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(inValue);
}
// Halves round upwards: 2.5 gives 3 and -2.5 gives -2. NaN is handed on unchanged to give 0.
int32_t CoSaturateRounded(double inValue) { return CoSaturateTruncated(std::isnan(inValue) ? inValue : std::floor(inValue + 0.5)); }

/// Area to AI area: the serial of the last rectangle area made from the
/// scenario area (the key the computer players' locations find areas by),
/// else the continent at its reference tile; 0 when none.
int32_t CoResolveArea(KDScenarioManager& ioManager, int32_t inArea, bool& outContinent) {
  // The result is a plain number whether it is a rectangle's serial or a continent's id, so
  // outContinent is what tells the two apart. It is true only when a continent was returned.
  outContinent = false;
  KDSMArea* const theArea = ioManager.GetArea(inArea);
  if (theArea == nullptr || theArea->HasNoLocation()) return 0;
  const std::vector<KDAIRectangleArea*>& theAreas = gContinentManager.GetRectangleAreas();
  // Searched from the end, so the rectangle listed last wins when several came from the same
  // scenario area.
  for (size_t i = theAreas.size(); i-- > 0;) {
    if (theAreas[i] != nullptr && theAreas[i]->GetSourceValue() == inArea) return theAreas[i]->GetSerial();
  }
  // Such an area can still be found by its rectangle above, but its reference tile is not used to
  // look up a continent.
  if (theArea->HasNegativeLocation()) return 0;
  const KDAIContinent* const theContinent =
      gContinentManager.GetContinentAtTile(static_cast<int32_t>(theArea->mReferenceX), static_cast<int32_t>(theArea->mReferenceY));
  if (theContinent == nullptr) return 0;
  outContinent = true;
  return theContinent->GetId();
}

/// Object to unit: the first live complex unit of the list, else the
/// list's first id, -1 for no units.
int32_t CoResolveUnit(KDScenarioManager& ioManager, int32_t inObject) {
  // Looks only at the ids the object holds now and does not collect units. Since the fallback is
  // the first id as it stands, a result other than -1 does not promise a living unit.
  KDSMObject* const theObject = ioManager.GetObject(inObject);
  if (theObject == nullptr || theObject->mUnitIds.empty()) return -1;
  for (const uint32_t theID : theObject->mUnitIds) {
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mComplexUnit != nullptr) return static_cast<int32_t>(theID);
  }
  return static_cast<int32_t>(theObject->mUnitIds.front());
}

}  // namespace

bool KDSMAddUnitRequirement(KDSMObject& ioObject, const KDComputerPlayer& inPlayer, KDSMRequirementNumbers& ioNumbers,
                            std::vector<KDCPUnitRequirement>& ioRequirements) {
  const int32_t theMinimum = ioObject.GetMinimumCount();
  const int32_t theMaximum = ioObject.GetMaximumCount();
  // Drawn before the checks, so a call that sets the stop mark or returns false has used the
  // generator too; moving the line would change the draws that follow. Ordering the two counts
  // lets an object give them in reverse.
  const int32_t theCount = KDSynchronizedRandomInt(std::min(theMinimum, theMaximum), std::max(theMinimum, theMaximum));
  if (theMinimum < 0 || theMaximum < 0 || (theMinimum == 0 && theMaximum == 0)) {
    ioNumbers.mWanted = ioNumbers.mUpper = 0;
    ioNumbers.mStopped = true;
  } else if (!ioNumbers.mStopped) {
    // Example from zero: an object with count 3 gives wanted 3 and upper 6; a second with count 5
    // gives wanted 3 + 5 = 8 and upper 8 + 5 = 13. The upper number is thus rebuilt from the new
    // wanted one and not summed itself.
    ioNumbers.mWanted = CoSaturate(static_cast<int64_t>(ioNumbers.mWanted) + theCount);
    ioNumbers.mUpper = CoSaturate(static_cast<int64_t>(ioNumbers.mWanted) + theCount);
  }
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = kCoNamedUnitsKind;
  // The requirement takes the drawn count itself, also while the stop mark holds the totals at 0.
  theRequirement.mMinimumCount = theRequirement.mMaximumCount = theCount;
  const int32_t c = ioObject.mCategory;
  if (c == 0) {
    KDUnitClass* const theClass = CoClassOf(ioObject.mClassID);
    // Returning false adds no requirement, but the totals changed above stay changed.
    if (theClass == nullptr || !theClass->TestFlag(kCoRequirableFlag)) return false;
    theRequirement.mObjectType = theClass->mClassID;
  } else if (c <= kCoLastSettingCategory) {
    // The favourite is copied at this moment, so a later change of the player's favourite leaves
    // this requirement as it is.
    theRequirement.mObjectType = inPlayer.mLandFavorite;
  } else if (c <= kCoLastSecondSelector) {
    // Category 20, for example, gives 20 - 14 = 6.
    theRequirement.mAuxCategory = c - kCoLastSettingCategory;
  } else if (c <= kCoLastThirdSelector) {
    // Category 100, for example, gives 100 - 94 = 6.
    theRequirement.mUnitGroup = c - kCoLastSecondSelector;
  } else {
    return false;
  }
  ioRequirements.push_back(theRequirement);
  return true;
}

namespace {

/// Writes the behaviour-table row's fields of one slot: whole-number
/// fields take inWhole, real fields inReal.
void CoSetRow(KDComputerPlayer& ioPlayer, int32_t inRow, int inSlot, int32_t inWhole, float inReal) {
  // Walks the whole table instead of stopping at a match, since a row and slot may feed more than
  // one field. A negative slot matches all slots of the row, and a row without entries changes
  // nothing.
  for (const KDCPTuningRead& theRead : KDCPTuningReads()) {
    if (theRead.mRow != inRow || (inSlot >= 0 && theRead.mSlot != inSlot)) continue;
    if (theRead.mField.mKind == KDCPField::kInt) ioPlayer.*theRead.mField.mInt = inWhole;
    if (theRead.mField.mKind == KDCPField::kFloat) ioPlayer.*theRead.mField.mFloat = inReal;
  }
}
// One value for both kinds of field: 2.7 is stored as 2 in a whole-number field and as 2.7 in a
// real one.
void CoSetRowValue(KDComputerPlayer& ioPlayer, int32_t inRow, int inSlot, double inValue) {
  CoSetRow(ioPlayer, inRow, inSlot, CoSaturateTruncated(inValue), static_cast<float>(inValue));
}

constexpr int kCoAll = -1;
constexpr int kCoA = KDComputerPlayerBehaviorTable::kSlotA;
constexpr int kCoB = KDComputerPlayerBehaviorTable::kSlotB;
constexpr int kCoC = KDComputerPlayerBehaviorTable::kSlotC;

// How an attribute uses the effect's two whole parameters and its real value: which of them are
// read, how they are converted and which slots they go to. The two setter forms, the difficulty,
// the tuning forms and the group kinds bypass the behaviour table.
enum CoForm : int32_t {
  kCoNothing,
  kCoP1,
  kCoPair,
  kCoRange,
  kCoRangeAndRecompute,
  kCoRangeAndCurrent,
  kCoBothEndsAndCurrent,
  kCoTime,
  kCoRangeAndThird,
  kCoV,
  kCoVPercent,
  kCoP1Percent,
  kCoTwoPercents,
  kCoThreeReals,
  kCoP1OrNone,
  kCoDifficulty,
  kCoTuning,
  kCoTuningRate,
  kCoGroupKind,
  kCoSetterP1,
  kCoSetterV,
};

// Both ends of the code range are included.
struct CoAttributeRow {
  int32_t mFirst;
  int32_t mLast;
  CoForm mForm;
};

// In ascending order without overlaps, so the first match is the only one. Codes in the gaps, such
// as 3 or 17, have no form and the effect does nothing. A code given kCoGroupKind also needs a
// case in CoGroupKindOf, and one given a tuning form needs an entry in CoTuningEntryOf.
constexpr CoAttributeRow kCoAttributeForms[] = {
    {1, 1, kCoRange}, {2, 2, kCoDifficulty}, {4, 4, kCoTime}, {5, 5, kCoRangeAndCurrent}, {6, 6, kCoRangeAndRecompute},
    {7, 7, kCoPair}, {8, 10, kCoP1}, {11, 11, kCoBothEndsAndCurrent}, {12, 12, kCoTwoPercents}, {13, 13, kCoRange},
    {14, 15, kCoP1}, {16, 16, kCoRange}, {18, 18, kCoP1}, {19, 19, kCoRange}, {20, 20, kCoV}, {21, 21, kCoRange}, {22, 22, kCoV},
    {23, 23, kCoPair}, {25, 27, kCoP1}, {28, 28, kCoRange}, {29, 29, kCoPair}, {30, 30, kCoGroupKind}, {32, 34, kCoGroupKind},
    {36, 37, kCoGroupKind}, {39, 42, kCoGroupKind}, {43, 43, kCoV}, {44, 44, kCoRangeAndCurrent}, {45, 45, kCoV},
    {46, 47, kCoP1}, {48, 48, kCoV}, {49, 51, kCoTuning}, {52, 52, kCoTuning}, {53, 54, kCoV}, {55, 66, kCoP1},
    {67, 67, kCoVPercent}, {68, 85, kCoV}, {86, 86, kCoP1}, {87, 87, kCoRange}, {88, 88, kCoRangeAndCurrent},
    {89, 89, kCoRange}, {90, 91, kCoV}, {95, 95, kCoGroupKind}, {96, 96, kCoPair}, {97, 98, kCoRangeAndThird},
    {99, 100, kCoP1}, {102, 102, kCoPair}, {103, 104, kCoP1}, {105, 105, kCoP1Percent}, {106, 106, kCoP1},
    {108, 108, kCoGroupKind}, {110, 110, kCoV}, {111, 112, kCoV}, {113, 113, kCoP1}, {114, 116, kCoRangeAndCurrent},
    {118, 118, kCoP1}, {119, 119, kCoV}, {120, 120, kCoP1}, {121, 121, kCoSetterP1}, {122, 123, kCoSetterV},
    {124, 126, kCoP1OrNone}, {128, 128, kCoTuningRate}, {129, 130, kCoTuning}, {131, 131, kCoSetterV},
    {132, 133, kCoSetterP1}, {134, 134, kCoGroupKind}, {136, 136, kCoTuningRate}, {137, 141, kCoTuning},
    {142, 142, kCoThreeReals},
};

CoForm CoFormOf(int32_t inCode) {
  for (const CoAttributeRow& theRow : kCoAttributeForms) {
    if (inCode >= theRow.mFirst && inCode <= theRow.mLast) return theRow.mForm;
  }
  return kCoNothing;
}

/// Code → group kind of the per-kind pairs.
int32_t CoGroupKindOf(int32_t inCode) {
  // Has a case for each code that kCoAttributeForms marks kCoGroupKind, so -1 is not reached from
  // SetAIAttribute.
  switch (inCode) {
    case 30: return 6;
    case 32: return 7;
    case 33: return 11;
    case 34: return 8;
    case 36: return 12;
    case 37: return 38;
    case 39: return 10;
    case 40: return 20;
    case 41: return 21;
    case 42: return 37;
    case 95: return 16;
    case 108: return 9;
    case 134: return 33;
    default: return -1;
  }
}

/// Entry of the per-kind tuning list a code writes.
int32_t CoTuningEntryOf(int32_t inCode) {
  // Codes 49 to 52 give entries 0 to 3, 128 to 130 give 5 to 7, and 136 to 141 give 8 to 13. No
  // code writes entry 4.
  if (inCode >= 49 && inCode <= 51) return inCode - 49;
  if (inCode == 52) return 3;
  if (inCode == 128) return 5;
  if (inCode == 129 || inCode == 130) return inCode - 123;
  if (inCode == 136) return 8;
  if (inCode >= 137 && inCode <= 141) return inCode - 128;
  return -1;
}

}  // namespace

void KDSMEffect::RunComputerPlayerEffect(KDScenarioManager& ioManager) const {
  // On loading only the recorded settings are applied again; targets and
  // groups are in the saved computer players.
  if (ioManager.mApplyingRecorded != 0 && mAISubtype != kCoSetAttribute) return;
  // Subtypes not listed are ignored, so a stored effect with another number does no harm to the
  // run.
  switch (mAISubtype) {
    case kCoMilitaryTarget: SetAIMilitaryTarget(ioManager); break;
    case kCoMilitaryGroup: CreateAIMilitaryGroup(ioManager); break;
    case kCoBuild: AddAIBuildRequirement(ioManager); break;
    case kCoSwitch: SwitchAIPart(ioManager); break;
    case kCoSetAttribute: SetAIAttribute(ioManager); break;
    case kCoFavourites: SetAIFavouriteUnits(ioManager); break;
    case kCoMaintain:
    default: break;
  }
}

void KDSMEffect::SetAIMilitaryTarget(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = CoComputerPlayers(ioManager, mTargetPlayers);
  bool theContinent = false;
  // Area and unit are resolved once, before the loop, so all the players get the same target.
  const int32_t theArea = CoResolveArea(ioManager, mTargetArea, theContinent);
  const int32_t theUnit = CoResolveUnit(ioManager, mAIObject);
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDCPCombatManager* const theManager = (*p)->mCombatManager.get();
    if (theManager == nullptr) continue;
    // With validation on, a player whose combat manager refuses the target is passed over and
    // keeps what it had; the others still get theirs.
    if (mValidateFirst != 0 && !theManager->CanTakeTarget(theArea, theUnit, mOffensive != 0)) continue;
    if (mValidateFirst != 0) {
      if (mOffensive != 0) {
        // The validated calls take unit and area together. Without validation only one of them is
        // used: the unit if there is one, else the area.
        theManager->SetAttackTarget(theUnit, theArea);
      } else {
        theManager->SetDefenseTarget(theUnit, theArea);
      }
    } else if (theUnit == -1) {
      // For an area alone the offensive flag makes no difference.
      theManager->SetTargetArea(theArea, 0);
    } else if (mOffensive != 0) {
      theManager->SetAttackUnit(theUnit, 1);
    } else {
      theManager->SetDefendUnit(theUnit, 1);
    }
  }
}

void KDSMEffect::CreateAIMilitaryGroup(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = CoComputerPlayers(ioManager, mTargetPlayers);
  bool theContinent = false;
  // In object mode the area stays 0 and is not used; the target is then looked up from mAIObject
  // for each player.
  const int32_t theArea = mAlternateMode != 0 ? CoResolveArea(ioManager, mTargetArea, theContinent) : 0;
  KDSMRequirementNumbers theNumbers;
  // Backwards, and the order matters: the loop draws random numbers for each player, so another
  // order would hand the same draws to other players.
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDComputerPlayer& thePlayer = **p;
    // The numbers start again for every player; the stop mark stays.
    theNumbers.mWanted = theNumbers.mUpper = 0;
    KDCPCombatManager* const theManager = thePlayer.mCombatManager.get();
    KDCPAGTask theTask;
    KDPlayer* theOpponent = nullptr;
    if (mAlternateMode != 0) {
      theTask.mLocation.mAreaID = theArea;
      // Must agree with the id above, because a rectangle's serial and a continent's id can be the
      // same number.
      theTask.mLocation.mAreaType = theContinent ? KDCPILocation::kContinent : KDCPILocation::kRectangle;
      // The group marches to a tile of its area; a continent found at the
      // area's reference tile is reached at that tile.
      if (theContinent) {
        // Cannot be null here: theContinent is set only after CoResolveArea has found this area.
        const KDSMArea* const theTarget = ioManager.GetArea(mTargetArea);
        theTask.mLocation.mPoint = U2DPoint{theTarget->mReferenceX, theTarget->mReferenceY};
      } else if (theArea != 0) {
        theTask.mLocation.SetPointToAreaTile();
      }
      theOpponent = KDPickRandomEnemyPlayer(&thePlayer);
    } else {
      KDSMObject* const theObject = ioManager.GetObject(mAIObject);
      KDComplexUnit* theTarget = nullptr;
      if (theObject != nullptr) {
        // The first living complex unit in the object's list becomes the target, and the rest are
        // not looked at.
        for (const uint32_t theID : theObject->mUnitIds) {
          auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
          if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mComplexUnit != nullptr) {
            theTarget = theUnit->mComplexUnit;
            break;
          }
        }
      }
      if (theTarget != nullptr) {
        theOpponent = theTarget->GetOwner();
        // A target inside a container is sought at the container's tile.
        const KDComplexUnit* const theWhere = theTarget->mContainer != nullptr ? theTarget->mContainer : theTarget;
        theTask.mLocation.mPoint = U2DPoint{theWhere->mTileX, theWhere->mTileY};
        theTask.SetTargetUnit(theTarget);
      } else {
        theOpponent = KDPickRandomEnemyPlayer(&thePlayer);
      }
    }
    // False with no opponent and also when the target belongs to the player itself; player 0 then
    // stands in as the target player.
    const bool theOther = theOpponent != nullptr && theOpponent != &thePlayer;
    theTask.mTargetPlayer = theOther ? theOpponent : gWorld.GetKDPlayer(0);
    // Three outcomes: defensive groups hold, offensive ones in area mode take the area task, and
    // offensive ones in object mode attack only an owner the player is hostile toward. Otherwise
    // they hold as well, although the strategy's purpose below stays offensive.
    if (mOffensive == 0) {
      theTask.mKind = kCoHoldTask;
    } else if (mAlternateMode != 0) {
      theTask.mKind = kCoAreaTask;
    } else {
      theTask.mKind = theOther && thePlayer.IsHostileToward(theOpponent) ? kCoOffensiveTargetTask : kCoHoldTask;
    }
    KDCPCombatStrategy theStrategy;
    theStrategy.mPurpose = mOffensive != 0 ? kCoOffensiveStrategy : kCoDefensiveStrategy;
    theStrategy.mFillWithFavorites = mSecondarySwitch != 0;
    std::vector<int32_t> theMembers;
    // Each group object is used in one of two ways: units it already has on the map join the group
    // as members, or it becomes a requirement for units still to be found. The reverse order also
    // fixes the order of the draws.
    for (auto o = mGroupObjects.rbegin(); o != mGroupObjects.rend(); ++o) {
      KDSMObject* const theObject = ioManager.GetObject(*o);
      if (theObject == nullptr) continue;
      // An object in the middle of collecting is not asked again and is taken as a requirement.
      if (!theObject->IsCollecting() && theObject->CollectUnits(false, false) && !theObject->mUnitIds.empty()) {
        for (const uint32_t theID : theObject->mUnitIds) {
          auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
          KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
          // Leaves only the player's own living complex units. An object whose units are all
          // refused here adds neither members nor a requirement.
          if (theComplex == nullptr || theComplex->GetOwner() != &thePlayer || theComplex->mHitPoints <= 0) continue;
          if (theComplex->mContainer != nullptr) continue;
          theMembers.push_back(static_cast<int32_t>(theID));
        }
      } else {
        // The result can be ignored: false means no requirement was appended.
        KDSMAddUnitRequirement(*theObject, thePlayer, theNumbers, theStrategy.mUnitRequirements);
      }
    }
    // These totals come from the requirements alone; members found on the map are not counted in
    // them.
    theStrategy.mGroupSize = theNumbers.mWanted;
    theStrategy.mUnitsStillWanted = theNumbers.mUpper;
    // Tested only after the draws, so a player without a combat manager has used the generator
    // like the others.
    if (theManager == nullptr ||
        !theManager->CanFormAttackGroup(theTask.mLocation, theStrategy.mUnitRequirements, theMembers)) {
      continue;
    }
    theManager->AddAttackGroup(theTask, theStrategy, theMembers);
  }
}

// Like CreateAIMilitaryGroup, but for one object, without existing members and with a group that
// holds at the player's home.
void KDSMEffect::AddAIBuildRequirement(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = CoComputerPlayers(ioManager, mTargetPlayers);
  KDSMRequirementNumbers theNumbers;
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDComputerPlayer& thePlayer = **p;
    // The numbers start again for every player; the stop mark stays.
    theNumbers.mWanted = theNumbers.mUpper = 0;
    KDCPAGTask theTask;
    // The first town is the place of the request, with its own id as the area id.
    if (const KDTown* const theTown = thePlayer.GetTown(0)) {
      theTask.mLocation.mPoint = theTown->GetCentrePoint();
      theTask.mLocation.mAreaID = theTown->GetTownID();
      theTask.mLocation.mAreaType = KDCPILocation::kTown;
    } else {
      // The fallback: the continent the player's first unit stands on.
      const RTSUnit* const theFirst = thePlayer.GetFirstUnit();
      // The cast gives null for a null unit, so a player with neither town nor units ends with no
      // continent and is skipped.
      const auto* const theUnit = dynamic_cast<const KDUnit*>(theFirst);
      const KDAIContinent* const theContinent =
          theUnit != nullptr ? gContinentManager.GetContinentAtTile(theUnit->mTileX, theUnit->mTileY) : nullptr;
      // Leaves before any draw, so a skipped player does not advance the generator.
      if (theContinent == nullptr) continue;
      theTask.mLocation.mPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
      theTask.mLocation.mAreaID = theContinent->GetId();
      theTask.mLocation.mAreaType = KDCPILocation::kContinent;
    }
    KDCPCombatStrategy theStrategy;
    KDSMObject* const theObject = ioManager.GetObject(mAIObject);
    // The object's units are not collected here: its counts are always taken as a request, even if
    // such units already exist. Without an object the group has no requirements and both totals
    // are 0.
    if (theObject != nullptr) KDSMAddUnitRequirement(*theObject, thePlayer, theNumbers, theStrategy.mUnitRequirements);
    theStrategy.mGroupSize = theNumbers.mWanted;
    theStrategy.mUnitsStillWanted = theNumbers.mUpper;
    KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(&thePlayer);
    theTask.mTargetPlayer = theEnemy != nullptr ? theEnemy : gWorld.GetKDPlayer(0);
    theTask.mKind = kCoHoldTask;
    KDCPCombatManager* const theManager = thePlayer.mCombatManager.get();
    if (theManager == nullptr || !theManager->CanFormAttackGroup(theTask.mLocation, theStrategy.mUnitRequirements, {})) {
      continue;
    }
    // A player already holding 500 groups gets no more from build requests.
    if (theManager->GetAttackGroupCount() >= kCoGroupLimit) continue;
    theManager->AddAttackGroup(theTask, theStrategy, {});
  }
}

void KDSMEffect::SwitchAIPart(KDScenarioManager& ioManager) const {
  // The seven part switches, in the order of the behaviour record.
  static constexpr uint8_t KDComputerPlayer::* kParts[] = {
      &KDComputerPlayer::mFavorFishingOverFarming, &KDComputerPlayer::mCostDiscountApplies,
      &KDComputerPlayer::mBuildRepairEnabled,      &KDComputerPlayer::mExplorationEnabled,
      &KDComputerPlayer::mEnslavementEnabled,      &KDComputerPlayer::mGatheringEnabled,
      &KDComputerPlayer::mDefenseEnabled};
  for (KDComputerPlayer* const thePlayer : CoComputerPlayers(ioManager, mTargetPlayers)) {
    // Part 0 is the computer player as a whole and goes through its setter; the parts below are
    // plain flags.
    if (mAIPart == 0) {
      thePlayer->SetActiveComputerPlayer(mSwitch != 0);
    } else if (mAIPart >= 1 && mAIPart <= static_cast<int32_t>(std::size(kParts))) {
      // Part numbers start at 1, so part 3 writes kParts[2], the build repair flag. The list must
      // keep its order because stored effects refer to it by position; other numbers change
      // nothing.
      thePlayer->*kParts[mAIPart - 1] = mSwitch != 0 ? 1 : 0;
    }
  }
}

void KDSMEffect::SetAIAttribute(KDScenarioManager& ioManager) const {
  const int32_t p1 = mParam1;
  const int32_t p2 = mParam2;
  const double v = mValue;
  const int32_t theCode = mAIAttribute;
  // Depends only on the code, so it is found once for all the players.
  const CoForm theForm = CoFormOf(theCode);
  if (theForm == kCoNothing) return;
  for (KDComputerPlayer* const thePlayer : CoComputerPlayers(ioManager, mTargetPlayers)) {
    KDComputerPlayer& P = *thePlayer;
    switch (theForm) {
      case kCoP1: CoSetRowValue(P, theCode, kCoAll, p1); break;
      case kCoPair:
        // Stored as given, without sorting, unlike the range forms below.
        CoSetRowValue(P, theCode, kCoA, p1);
        CoSetRowValue(P, theCode, kCoB, p2);
        break;
      case kCoRange:
      case kCoRangeAndRecompute:
        // The ends may come in either order: 8 and 3 give 3 in slot A and 8 in slot B.
        CoSetRowValue(P, theCode, kCoA, std::min(p1, p2));
        CoSetRowValue(P, theCode, kCoB, std::max(p1, p2));
        // Called after both ends are written, so it works with the new range.
        if (theForm == kCoRangeAndRecompute) P.SetNextCombatTime(KDGetGameClock());
        break;
      case kCoRangeAndCurrent:
        CoSetRowValue(P, theCode, kCoA, p1);
        CoSetRowValue(P, theCode, kCoB, p2);
        // The third slot takes a whole number even in a real field: 7.9 becomes 7, where
        // CoSetRowValue would keep the fraction.
        CoSetRow(P, theCode, kCoC, CoSaturateTruncated(v), static_cast<float>(CoSaturateTruncated(v)));
        break;
      case kCoBothEndsAndCurrent:
        CoSetRowValue(P, theCode, kCoA, p1);
        // Both ends get the first parameter, so the range shrinks to one value and the second
        // parameter is not used.
        CoSetRowValue(P, theCode, kCoB, p1);
        CoSetRow(P, theCode, kCoC, CoSaturateTruncated(v), static_cast<float>(CoSaturateTruncated(v)));
        break;
      case kCoTime: {
        // Minutes to ms, computed wide: file values may leave the int range.
        const int32_t theEnds = CoSaturate(static_cast<int64_t>(p1) * 60000);
        // 5 minutes give 300000 for both ends; 40000 minutes would be 2400000000 and are held at
        // the int limit.
        CoSetRow(P, theCode, kCoA, theEnds, static_cast<float>(theEnds));
        CoSetRow(P, theCode, kCoB, theEnds, static_cast<float>(theEnds));
        // Multiplied before truncating, so parts of a minute count: 1.5 gives 90000.
        const int32_t theCurrent = CoSaturateTruncated(v * 60000.0);
        CoSetRow(P, theCode, kCoC, theCurrent, static_cast<float>(theCurrent));
        break;
      }
      case kCoRangeAndThird:
        CoSetRowValue(P, theCode, kCoA, p1);
        CoSetRowValue(P, theCode, kCoB, p2);
        // Rounded where the other range forms truncate: 7.6 gives 8.
        CoSetRow(P, theCode, kCoC, CoSaturateRounded(v), static_cast<float>(CoSaturateRounded(v)));
        break;
      case kCoV: CoSetRowValue(P, theCode, kCoAll, v); break;
      case kCoVPercent: CoSetRowValue(P, theCode, kCoAll, static_cast<float>(v) * 0.01f); break;
      case kCoP1Percent: CoSetRowValue(P, theCode, kCoAll, static_cast<float>(p1) * 0.01f); break;
      case kCoTwoPercents:
        // Both values go to the one setting; the second stays.
        CoSetRowValue(P, theCode, kCoAll, static_cast<float>(p1) * 0.01f);
        CoSetRowValue(P, theCode, kCoAll, static_cast<float>(p2) * 0.01f);
        break;
      case kCoThreeReals:
        CoSetRow(P, theCode, kCoA, p1, static_cast<float>(p1));
        CoSetRow(P, theCode, kCoB, p2, static_cast<float>(p2));
        CoSetRowValue(P, theCode, kCoC, v);
        break;
      // 101 is stored as -1, other values as they are.
      case kCoP1OrNone: CoSetRowValue(P, theCode, kCoAll, p1 == kCoNoneValue ? -1 : p1); break;
      case kCoDifficulty:
        // The band's middle slider position gives the band's level.
        P.SetDifficulty(p1 <= 0 ? 3 : p1 == 1 ? 6 : 9);
        break;
      case kCoTuning:
      case kCoTuningRate: {
        const int32_t theEntry = CoTuningEntryOf(theCode);
        if (theEntry < 0 || static_cast<size_t>(theEntry) >= P.mUnitKindTuning.size()) break;
        KDCPUnitKindTuning& theTuning = P.mUnitKindTuning[static_cast<size_t>(theEntry)];
        // The form decides where the first parameter goes: as a plain count, or as a percentage.
        // Code 128 with 50 and 25 sets entry 5 to a second percent of 0.5 and a percent of 0.25.
        if (theForm == kCoTuning) {
          theTuning.mCount = p1;
        } else {
          theTuning.mSecondPercent = static_cast<float>(p1) * 0.01f;
        }
        theTuning.mPercent = static_cast<float>(p2) * 0.01f;
        theTuning.mValue = static_cast<float>(v);
        break;
      }
      case kCoGroupKind: {
        const int32_t theKind = CoGroupKindOf(theCode);
        P.SetGroupKindNumber(theKind, p1);
        P.SetGroupKindValue(theKind, CoSaturateRounded(v));
        // Recorded so that a saved game sets the pair again, for this
        // player alone.
        KDSMEffect theCopy(*this);
        // The copy names just this player, for example selector 9 for player 3, because the
        // effect's own selector may stand for several. On loading, RunComputerPlayerEffect lets
        // recorded effects of this subtype through, and they come back to this case.
        theCopy.mTargetPlayers = static_cast<int32_t>(P.GetNumber()) + kCoNumberedSelectorOffset;
        ioManager.RecordAppliedEffect(theCopy);
        break;
      }
      case kCoSetterP1:
        // These codes have setters of their own on the player and do not go through the behaviour
        // table.
        if (theCode == 121) P.SetIslandExpansionInterval(p1);
        if (theCode == 132) P.SetBoobyTrapRange(p1);
        if (theCode == 133) P.SetBoobyTrapClumpFactor(p1);
        break;
      case kCoSetterV:
        if (theCode == 122) P.SetDeathMatchAttackFrequencyModifier(static_cast<float>(v));
        if (theCode == 123) P.SetDeathMatchInitialAttackModifier(static_cast<float>(v));
        if (theCode == 131) P.SetPriestTowerPercent(static_cast<float>(v));
        break;
      case kCoNothing: break;
    }
  }
}

void KDSMEffect::SetAIFavouriteUnits(KDScenarioManager& ioManager) const {
  // The building, the land unit and the ship are handled separately: an id of 0 or a type that
  // fails its test leaves that favourite as it was and does not stop the other two.
  for (KDComputerPlayer* const thePlayer : CoComputerPlayers(ioManager, mTargetPlayers)) {
    KDUnitClass* const theBuilding = mObject != 0 ? CoClassOf(mObject) : nullptr;
    if (theBuilding != nullptr && theBuilding->IsBuilding() && theBuilding->mBaseHitPoints > 0) {
      thePlayer->mBuildingFavorite = theBuilding->mClassID;
    }
    KDUnitClass* const theLand = mParam1 != 0 ? CoClassOf(mParam1) : nullptr;
    // A building is accepted as a land favourite only if it can move.
    if (theLand != nullptr && !theLand->IsWaterClass() && (!theLand->IsBuilding() || theLand->mMaxVelocity > 0.0f) &&
        theLand->mBaseHitPoints > 0) {
      const int32_t k = theLand->mKind;
      // Types of these kinds are refused even when they pass the tests above: kind 14 is refused,
      // for example, while 13 and 15 are accepted.
      const bool theExcluded = (k >= 0 && k <= 4) || (k >= 9 && k <= 12) || k == 14 || (k >= 17 && k <= 22) ||
                               k == 24 || k == 25;
      // This is the type KDSMAddUnitRequirement later names for categories 1 to 14, so the choice
      // affects groups and build requests made after it.
      if (!theExcluded) thePlayer->mLandFavorite = theLand->mClassID;
    }
    KDUnitClass* const theShip = mParam2 != 0 ? CoClassOf(mParam2) : nullptr;
    if (theShip != nullptr && theShip->IsWaterClass() && theShip->mBaseHitPoints > 0) {
      thePlayer->mSeaFavorite = theShip->mClassID;
    }
  }
}
