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

enum AISubtype : int32_t {
  kMilitaryTarget = 0,
  kMilitaryGroup = 1,
  kBuild = 2,
  kMaintain = 3,
  kSwitch = 4,
  kSetAttribute = 5,
  kFavourites = 6,
};

constexpr int32_t kLastClassID = 2048;
/// Type filter categories of a requirement: the type itself, one setting,
/// the second and the third selector.
constexpr int32_t kLastSettingCategory = 14;
constexpr int32_t kLastSecondSelector = 94;
constexpr int32_t kLastThirdSelector = 136;
/// Bit of a type's first record word that lets a requirement name it.
constexpr uint32_t kRequirableFlag = 8;
constexpr int32_t kNamedUnitsKind = 3;
constexpr int32_t kOffensiveTargetTask = 7;
constexpr int32_t kAreaTask = 2;
constexpr int32_t kHoldTask = 1;
constexpr int32_t kOffensiveStrategy = 4;
constexpr int32_t kDefensiveStrategy = 5;
/// Groups a computer player may hold before build requests are refused.
constexpr int32_t kGroupLimit = 500;
/// Player number p is named by selector p + 6.
constexpr int32_t kNumberedSelectorOffset = 6;
/// p1 of the "none" settings.
constexpr int32_t kNoneValue = 101;

KDUnitClass* ClassOf(int32_t inID) { return inID < 0 || inID > kLastClassID ? nullptr : KDGetUnitClass(inID); }

/// The listed computer players, in list order.
std::vector<KDComputerPlayer*> ComputerPlayers(const KDScenarioManager& inManager, int32_t inSelector) {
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
int32_t Saturate(int64_t inValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(inValue, INT32_MIN, INT32_MAX));
}
/// Saturates a real at the int range, truncating; NaN gives 0.
int32_t SaturateTruncated(double inValue) {
  if (std::isnan(inValue)) return 0;
  if (inValue >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (inValue <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(inValue);
}
int32_t SaturateRounded(double inValue) { return SaturateTruncated(std::isnan(inValue) ? inValue : std::floor(inValue + 0.5)); }

/// Area to AI area: the id of the last rectangle area made from the
/// scenario area, else the continent at its reference tile; 0 when none.
int32_t ResolveArea(KDScenarioManager& ioManager, int32_t inArea, bool& outContinent) {
  outContinent = false;
  KDSMArea* const theArea = ioManager.GetArea(inArea);
  if (theArea == nullptr || theArea->HasNoLocation()) return 0;
  const std::vector<KDAIRectangleArea*>& theAreas = gContinentManager.GetRectangleAreas();
  for (size_t i = theAreas.size(); i-- > 0;) {
    if (theAreas[i] != nullptr && theAreas[i]->GetSourceValue() == inArea) return theAreas[i]->GetRectangleId();
  }
  if (theArea->HasNegativeLocation()) return 0;
  const KDAIContinent* const theContinent =
      gContinentManager.GetContinentAtTile(static_cast<int32_t>(theArea->mReferenceX), static_cast<int32_t>(theArea->mReferenceY));
  if (theContinent == nullptr) return 0;
  outContinent = true;
  return theContinent->GetId();
}

/// Object to unit: the first live complex unit of the list, else the
/// list's first id, -1 for no units.
int32_t ResolveUnit(KDScenarioManager& ioManager, int32_t inObject) {
  KDSMObject* const theObject = ioManager.GetObject(inObject);
  if (theObject == nullptr || theObject->mUnitIds.empty()) return -1;
  for (const uint32_t theID : theObject->mUnitIds) {
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mComplexUnit != nullptr) return static_cast<int32_t>(theID);
  }
  return static_cast<int32_t>(theObject->mUnitIds.front());
}

/// The wanted and upper numbers of one effect's run, with its stop mark,
/// which stays for the rest of the run.
struct GroupNumbers {
  int32_t mWanted = 0;
  int32_t mUpper = 0;
  bool mStopped = false;
};

/// Adds the requirement of one object; false when the object names none.
bool AddRequirement(KDSMObject& ioObject, KDComputerPlayer& inPlayer, GroupNumbers& ioNumbers,
                    std::vector<KDCPUnitRequirement>& ioRequirements) {
  const int32_t theMinimum = ioObject.GetMinimumCount();
  const int32_t theMaximum = ioObject.GetMaximumCount();
  const int32_t theCount = KDSynchronizedRandomInt(std::min(theMinimum, theMaximum), std::max(theMinimum, theMaximum));
  if (theMinimum < 0 || theMaximum < 0 || (theMinimum == 0 && theMaximum == 0)) {
    ioNumbers.mWanted = ioNumbers.mUpper = 0;
    ioNumbers.mStopped = true;
  } else if (!ioNumbers.mStopped) {
    ioNumbers.mWanted = Saturate(static_cast<int64_t>(ioNumbers.mWanted) + theCount);
    ioNumbers.mUpper = Saturate(static_cast<int64_t>(ioNumbers.mWanted) + theCount);
  }
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = kNamedUnitsKind;
  theRequirement.mMinimumCount = theRequirement.mMaximumCount = theCount;
  const int32_t c = ioObject.mCategory;
  if (c == 0) {
    KDUnitClass* const theClass = ClassOf(ioObject.mClassID);
    if (theClass == nullptr || !theClass->TestFlag(kRequirableFlag)) return false;
    theRequirement.mObjectType = theClass->mClassID;
  } else if (c <= kLastSettingCategory) {
    theRequirement.mObjectType = inPlayer.mLandFavorite;
  } else if (c <= kLastSecondSelector) {
    theRequirement.mAuxCategory = c - kLastSettingCategory;
  } else if (c <= kLastThirdSelector) {
    theRequirement.mUnitGroup = c - kLastSecondSelector;
  } else {
    return false;
  }
  ioRequirements.push_back(theRequirement);
  return true;
}

/// Writes the behaviour-table row's fields of one slot: whole-number
/// fields take inWhole, real fields inReal.
void SetRow(KDComputerPlayer& ioPlayer, int32_t inRow, int inSlot, int32_t inWhole, float inReal) {
  for (const KDCPTuningRead& theRead : KDCPTuningReads()) {
    if (theRead.mRow != inRow || (inSlot >= 0 && theRead.mSlot != inSlot)) continue;
    if (theRead.mField.mKind == KDCPField::kInt) ioPlayer.*theRead.mField.mInt = inWhole;
    if (theRead.mField.mKind == KDCPField::kFloat) ioPlayer.*theRead.mField.mFloat = inReal;
  }
}
void SetRowValue(KDComputerPlayer& ioPlayer, int32_t inRow, int inSlot, double inValue) {
  SetRow(ioPlayer, inRow, inSlot, SaturateTruncated(inValue), static_cast<float>(inValue));
}

constexpr int kAll = -1;
constexpr int kA = KDComputerPlayerBehaviorTable::kSlotA;
constexpr int kB = KDComputerPlayerBehaviorTable::kSlotB;
constexpr int kC = KDComputerPlayerBehaviorTable::kSlotC;

enum Form : int32_t {
  kNothing,
  kP1,
  kPair,
  kRange,
  kRangeAndRecompute,
  kRangeAndCurrent,
  kBothEndsAndCurrent,
  kTime,
  kRangeAndThird,
  kV,
  kVPercent,
  kP1Percent,
  kTwoPercents,
  kThreeReals,
  kP1OrNone,
  kDifficulty,
  kTuning,
  kTuningRate,
  kGroupKind,
  kSetterP1,
  kSetterV,
};

struct AttributeRow {
  int32_t mFirst;
  int32_t mLast;
  Form mForm;
};

constexpr AttributeRow kAttributeForms[] = {
    {1, 1, kRange}, {2, 2, kDifficulty}, {4, 4, kTime}, {5, 5, kRangeAndCurrent}, {6, 6, kRangeAndRecompute},
    {7, 7, kPair}, {8, 10, kP1}, {11, 11, kBothEndsAndCurrent}, {12, 12, kTwoPercents}, {13, 13, kRange},
    {14, 15, kP1}, {16, 16, kRange}, {18, 18, kP1}, {19, 19, kRange}, {20, 20, kV}, {21, 21, kRange}, {22, 22, kV},
    {23, 23, kPair}, {25, 27, kP1}, {28, 28, kRange}, {29, 29, kPair}, {30, 30, kGroupKind}, {32, 34, kGroupKind},
    {36, 37, kGroupKind}, {39, 42, kGroupKind}, {43, 43, kV}, {44, 44, kRangeAndCurrent}, {45, 45, kV},
    {46, 47, kP1}, {48, 48, kV}, {49, 51, kTuning}, {52, 52, kTuning}, {53, 54, kV}, {55, 66, kP1},
    {67, 67, kVPercent}, {68, 85, kV}, {86, 86, kP1}, {87, 87, kRange}, {88, 88, kRangeAndCurrent},
    {89, 89, kRange}, {90, 91, kV}, {95, 95, kGroupKind}, {96, 96, kPair}, {97, 98, kRangeAndThird},
    {99, 100, kP1}, {102, 102, kPair}, {103, 104, kP1}, {105, 105, kP1Percent}, {106, 106, kP1},
    {108, 108, kGroupKind}, {110, 110, kV}, {111, 112, kV}, {113, 113, kP1}, {114, 116, kRangeAndCurrent},
    {118, 118, kP1}, {119, 119, kV}, {120, 120, kP1}, {121, 121, kSetterP1}, {122, 123, kSetterV},
    {124, 126, kP1OrNone}, {128, 128, kTuningRate}, {129, 130, kTuning}, {131, 131, kSetterV},
    {132, 133, kSetterP1}, {134, 134, kGroupKind}, {136, 136, kTuningRate}, {137, 141, kTuning},
    {142, 142, kThreeReals},
};

Form FormOf(int32_t inCode) {
  for (const AttributeRow& theRow : kAttributeForms) {
    if (inCode >= theRow.mFirst && inCode <= theRow.mLast) return theRow.mForm;
  }
  return kNothing;
}

/// Code → group kind of the per-kind pairs.
int32_t GroupKindOf(int32_t inCode) {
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
int32_t TuningEntryOf(int32_t inCode) {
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
  if (ioManager.mReplaying != 0 && mAISubtype != kSetAttribute) return;
  switch (mAISubtype) {
    case kMilitaryTarget: SetAIMilitaryTarget(ioManager); break;
    case kMilitaryGroup: CreateAIMilitaryGroup(ioManager); break;
    case kBuild: AddAIBuildRequirement(ioManager); break;
    case kSwitch: SwitchAIPart(ioManager); break;
    case kSetAttribute: SetAIAttribute(ioManager); break;
    case kFavourites: SetAIFavouriteUnits(ioManager); break;
    case kMaintain:
    default: break;
  }
}

void KDSMEffect::SetAIMilitaryTarget(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = ComputerPlayers(ioManager, mTargetPlayers);
  bool theContinent = false;
  const int32_t theArea = ResolveArea(ioManager, mTargetArea, theContinent);
  const int32_t theUnit = ResolveUnit(ioManager, mAIObject);
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDCPCombatManager* const theManager = (*p)->mCombatManager.get();
    if (theManager == nullptr) continue;
    if (mValidateFirst != 0 && !theManager->CanTakeTarget(theArea, theUnit, mOffensive != 0)) continue;
    if (mValidateFirst != 0) {
      if (mOffensive != 0) {
        theManager->SetAttackTarget(theUnit, theArea);
      } else {
        theManager->SetDefenseTarget(theUnit, theArea);
      }
    } else if (theUnit == -1) {
      theManager->SetTargetArea(theArea, 0);
    } else if (mOffensive != 0) {
      theManager->SetAttackUnit(theUnit, 1);
    } else {
      theManager->SetDefendUnit(theUnit, 1);
    }
  }
}

void KDSMEffect::CreateAIMilitaryGroup(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = ComputerPlayers(ioManager, mTargetPlayers);
  bool theContinent = false;
  const int32_t theArea = mAlternateMode != 0 ? ResolveArea(ioManager, mTargetArea, theContinent) : 0;
  GroupNumbers theNumbers;
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDComputerPlayer& thePlayer = **p;
    // The numbers start again for every player; the stop mark stays.
    theNumbers.mWanted = theNumbers.mUpper = 0;
    KDCPCombatManager* const theManager = thePlayer.mCombatManager.get();
    KDCPAGTask theTask;
    KDPlayer* theOpponent = nullptr;
    if (mAlternateMode != 0) {
      theTask.mLocation.mAreaID = theArea;
      theTask.mLocation.mAreaType = theContinent ? KDCPILocation::kContinent : KDCPILocation::kRectangle;
      theOpponent = KDPickRandomEnemyPlayer(&thePlayer);
    } else {
      KDSMObject* const theObject = ioManager.GetObject(mAIObject);
      KDComplexUnit* theTarget = nullptr;
      if (theObject != nullptr) {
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
        const KDComplexUnit* const theWhere = theTarget->mContainer != nullptr ? theTarget->mContainer : theTarget;
        theTask.mLocation.mPoint = U2DPoint{theWhere->mTileX, theWhere->mTileY};
        theTask.SetTargetUnit(theTarget);
      } else {
        theOpponent = KDPickRandomEnemyPlayer(&thePlayer);
      }
    }
    const bool theOther = theOpponent != nullptr && theOpponent != &thePlayer;
    theTask.mTargetPlayer = theOther ? theOpponent : gWorld.GetKDPlayer(0);
    if (mOffensive == 0) {
      theTask.mKind = kHoldTask;
    } else if (mAlternateMode != 0) {
      theTask.mKind = kAreaTask;
    } else {
      theTask.mKind = theOther && thePlayer.IsHostileToward(theOpponent) ? kOffensiveTargetTask : kHoldTask;
    }
    KDCPCombatStrategy theStrategy;
    theStrategy.mPurpose = mOffensive != 0 ? kOffensiveStrategy : kDefensiveStrategy;
    theStrategy.mFillWithFavorites = mSecondarySwitch != 0;
    std::vector<int32_t> theMembers;
    for (auto o = mGroupObjects.rbegin(); o != mGroupObjects.rend(); ++o) {
      KDSMObject* const theObject = ioManager.GetObject(*o);
      if (theObject == nullptr) continue;
      if (!theObject->IsCollecting() && theObject->CollectUnits(false, false) && !theObject->mUnitIds.empty()) {
        for (const uint32_t theID : theObject->mUnitIds) {
          auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
          KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
          if (theComplex == nullptr || theComplex->GetOwner() != &thePlayer || theComplex->mHitPoints <= 0) continue;
          if (theComplex->mContainer != nullptr) continue;
          theMembers.push_back(static_cast<int32_t>(theID));
        }
      } else {
        AddRequirement(*theObject, thePlayer, theNumbers, theStrategy.mUnitRequirements);
      }
    }
    theStrategy.mGroupSize = theNumbers.mWanted;
    theStrategy.mUnitsStillWanted = theNumbers.mUpper;
    if (theManager == nullptr ||
        !theManager->CanFormAttackGroup(theTask.mLocation, theStrategy.mUnitRequirements, theMembers)) {
      continue;
    }
    theManager->AddAttackGroup(theTask, theStrategy, theMembers);
  }
}

void KDSMEffect::AddAIBuildRequirement(KDScenarioManager& ioManager) const {
  std::vector<KDComputerPlayer*> thePlayers = ComputerPlayers(ioManager, mTargetPlayers);
  GroupNumbers theNumbers;
  for (auto p = thePlayers.rbegin(); p != thePlayers.rend(); ++p) {
    KDComputerPlayer& thePlayer = **p;
    // The numbers start again for every player; the stop mark stays.
    theNumbers.mWanted = theNumbers.mUpper = 0;
    KDCPAGTask theTask;
    if (const KDTown* const theTown = thePlayer.GetTown(0)) {
      theTask.mLocation.mPoint = theTown->GetCentrePoint();
      theTask.mLocation.mAreaID = theTown->GetTownID();
      theTask.mLocation.mAreaType = KDCPILocation::kTown;
    } else {
      // The fallback: the continent the player's first unit stands on.
      const RTSUnit* const theFirst = thePlayer.GetFirstUnit();
      const auto* const theUnit = dynamic_cast<const KDUnit*>(theFirst);
      const KDAIContinent* const theContinent =
          theUnit != nullptr ? gContinentManager.GetContinentAtTile(theUnit->mTileX, theUnit->mTileY) : nullptr;
      if (theContinent == nullptr) continue;
      theTask.mLocation.mPoint = U2DPoint{theUnit->mTileX, theUnit->mTileY};
      theTask.mLocation.mAreaID = theContinent->GetId();
      theTask.mLocation.mAreaType = KDCPILocation::kContinent;
    }
    KDCPCombatStrategy theStrategy;
    KDSMObject* const theObject = ioManager.GetObject(mAIObject);
    if (theObject != nullptr) AddRequirement(*theObject, thePlayer, theNumbers, theStrategy.mUnitRequirements);
    theStrategy.mGroupSize = theNumbers.mWanted;
    theStrategy.mUnitsStillWanted = theNumbers.mUpper;
    KDPlayer* const theEnemy = KDPickRandomEnemyPlayer(&thePlayer);
    theTask.mTargetPlayer = theEnemy != nullptr ? theEnemy : gWorld.GetKDPlayer(0);
    theTask.mKind = kHoldTask;
    KDCPCombatManager* const theManager = thePlayer.mCombatManager.get();
    if (theManager == nullptr || !theManager->CanFormAttackGroup(theTask.mLocation, theStrategy.mUnitRequirements, {})) {
      continue;
    }
    if (theManager->GetAttackGroupCount() >= kGroupLimit) continue;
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
  for (KDComputerPlayer* const thePlayer : ComputerPlayers(ioManager, mTargetPlayers)) {
    if (mAIPart == 0) {
      thePlayer->SetActiveComputerPlayer(mSwitch != 0);
    } else if (mAIPart >= 1 && mAIPart <= static_cast<int32_t>(std::size(kParts))) {
      thePlayer->*kParts[mAIPart - 1] = mSwitch != 0 ? 1 : 0;
    }
  }
}

void KDSMEffect::SetAIAttribute(KDScenarioManager& ioManager) const {
  const int32_t p1 = mParam1;
  const int32_t p2 = mParam2;
  const double v = mValue;
  const int32_t theCode = mAIAttribute;
  const Form theForm = FormOf(theCode);
  if (theForm == kNothing) return;
  for (KDComputerPlayer* const thePlayer : ComputerPlayers(ioManager, mTargetPlayers)) {
    KDComputerPlayer& P = *thePlayer;
    switch (theForm) {
      case kP1: SetRowValue(P, theCode, kAll, p1); break;
      case kPair:
        SetRowValue(P, theCode, kA, p1);
        SetRowValue(P, theCode, kB, p2);
        break;
      case kRange:
      case kRangeAndRecompute:
        SetRowValue(P, theCode, kA, std::min(p1, p2));
        SetRowValue(P, theCode, kB, std::max(p1, p2));
        if (theForm == kRangeAndRecompute) P.SetNextCombatTime(KDGetGameClock());
        break;
      case kRangeAndCurrent:
        SetRowValue(P, theCode, kA, p1);
        SetRowValue(P, theCode, kB, p2);
        SetRow(P, theCode, kC, SaturateTruncated(v), static_cast<float>(SaturateTruncated(v)));
        break;
      case kBothEndsAndCurrent:
        SetRowValue(P, theCode, kA, p1);
        SetRowValue(P, theCode, kB, p1);
        SetRow(P, theCode, kC, SaturateTruncated(v), static_cast<float>(SaturateTruncated(v)));
        break;
      case kTime: {
        // Minutes to ms, computed wide: file values may leave the int range.
        const int32_t theEnds = Saturate(static_cast<int64_t>(p1) * 60000);
        SetRow(P, theCode, kA, theEnds, static_cast<float>(theEnds));
        SetRow(P, theCode, kB, theEnds, static_cast<float>(theEnds));
        const int32_t theCurrent = SaturateTruncated(v * 60000.0);
        SetRow(P, theCode, kC, theCurrent, static_cast<float>(theCurrent));
        break;
      }
      case kRangeAndThird:
        SetRowValue(P, theCode, kA, p1);
        SetRowValue(P, theCode, kB, p2);
        SetRow(P, theCode, kC, SaturateRounded(v), static_cast<float>(SaturateRounded(v)));
        break;
      case kV: SetRowValue(P, theCode, kAll, v); break;
      case kVPercent: SetRowValue(P, theCode, kAll, static_cast<float>(v) * 0.01f); break;
      case kP1Percent: SetRowValue(P, theCode, kAll, static_cast<float>(p1) * 0.01f); break;
      case kTwoPercents:
        // Both values go to the one setting; the second stays.
        SetRowValue(P, theCode, kAll, static_cast<float>(p1) * 0.01f);
        SetRowValue(P, theCode, kAll, static_cast<float>(p2) * 0.01f);
        break;
      case kThreeReals:
        SetRow(P, theCode, kA, p1, static_cast<float>(p1));
        SetRow(P, theCode, kB, p2, static_cast<float>(p2));
        SetRowValue(P, theCode, kC, v);
        break;
      case kP1OrNone: SetRowValue(P, theCode, kAll, p1 == kNoneValue ? -1 : p1); break;
      case kDifficulty: {
        SetRowValue(P, theCode, kAll, p1);
        P.SetDifficulty(p1 <= 0 ? 3 : p1 == 1 ? 6 : 9);
        break;
      }
      case kTuning:
      case kTuningRate: {
        const int32_t theEntry = TuningEntryOf(theCode);
        if (theEntry < 0 || static_cast<size_t>(theEntry) >= P.mUnitKindTuning.size()) break;
        KDCPUnitKindTuning& theTuning = P.mUnitKindTuning[static_cast<size_t>(theEntry)];
        if (theForm == kTuning) {
          theTuning.mCount = p1;
        } else {
          theTuning.mSecondPercent = static_cast<float>(p1) * 0.01f;
        }
        theTuning.mPercent = static_cast<float>(p2) * 0.01f;
        theTuning.mValue = static_cast<float>(v);
        break;
      }
      case kGroupKind: {
        const int32_t theKind = GroupKindOf(theCode);
        P.SetGroupKindNumber(theKind, p1);
        P.SetGroupKindValue(theKind, SaturateRounded(v));
        // Recorded so that a saved game sets the pair again, for this
        // player alone.
        KDSMEffect theCopy(*this);
        theCopy.mTargetPlayers = static_cast<int32_t>(P.GetNumber()) + kNumberedSelectorOffset;
        ioManager.RecordAppliedEffect(theCopy);
        break;
      }
      case kSetterP1:
        if (theCode == 121) P.SetIslandExpansionInterval(p1);
        if (theCode == 132) P.SetBoobyTrapRange(p1);
        if (theCode == 133) P.SetBoobyTrapClumpFactor(p1);
        break;
      case kSetterV:
        if (theCode == 122) P.SetDeathMatchAttackFrequencyModifier(static_cast<float>(v));
        if (theCode == 123) P.SetDeathMatchInitialAttackModifier(static_cast<float>(v));
        if (theCode == 131) P.SetPriestTowerPercent(static_cast<float>(v));
        break;
      case kNothing: break;
    }
  }
}

void KDSMEffect::SetAIFavouriteUnits(KDScenarioManager& ioManager) const {
  for (KDComputerPlayer* const thePlayer : ComputerPlayers(ioManager, mTargetPlayers)) {
    KDUnitClass* const theBuilding = mObject != 0 ? ClassOf(mObject) : nullptr;
    if (theBuilding != nullptr && theBuilding->IsBuilding() && theBuilding->mBaseHitPoints > 0) {
      thePlayer->mBuildingFavorite = theBuilding->mClassID;
    }
    KDUnitClass* const theLand = mParam1 != 0 ? ClassOf(mParam1) : nullptr;
    if (theLand != nullptr && !theLand->IsWaterClass() && (!theLand->IsBuilding() || theLand->mMaxVelocity > 0.0f) &&
        theLand->mBaseHitPoints > 0) {
      const int32_t k = theLand->mKind;
      const bool theExcluded = (k >= 0 && k <= 4) || (k >= 9 && k <= 12) || k == 14 || (k >= 17 && k <= 22) ||
                               k == 24 || k == 25;
      if (!theExcluded) thePlayer->mLandFavorite = theLand->mClassID;
    }
    KDUnitClass* const theShip = mParam2 != 0 ? ClassOf(mParam2) : nullptr;
    if (theShip != nullptr && theShip->IsWaterClass() && theShip->mBaseHitPoints > 0) {
      thePlayer->mSeaFavorite = theShip->mClassID;
    }
  }
}
