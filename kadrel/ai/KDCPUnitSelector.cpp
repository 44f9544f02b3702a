// The unit selector: the group size, the split between air, sea and land,
// and the choice of units for each requirement of the strategy.
#include "kadrel/ai/KDCPUnitSelector.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {

// Works out which units an attack or defence group gets. Fill first runs SelectUnits, which
// collects buildable classes, fixes the group size, splits it into land, sea and air counters,
// serves the requirements and tops up with favourites. Each step lowers the counters in the shared
// strategy, so the order of steps decides what later ones may still add. Results are existing
// units in mUnitIDs and classes to be supplied in mObjectTypes. If neither list grew, Fill
// restores the strategy as asked and Select draws on the personnel pool instead.
constexpr uint32_t kUsableForAttack = 5;
constexpr uint32_t kUsableForDefence = 6;
constexpr uint32_t kCounterOnceFlag = 28;
constexpr uint32_t kCounterOnceExclusion = 27;
constexpr int64_t kExcludedSetA = 159;
constexpr int64_t kExcludedSetB = 161;
constexpr int64_t kCalamityCasterSet = 160;
constexpr int32_t kSpecialFamily = 3;
constexpr int32_t kSlowAirFamilyA = 33;
constexpr int32_t kSlowAirFamilyB = 14;
constexpr int32_t kSiegeFamilyA = 20;
constexpr int32_t kSiegeFamilyB = 16;
constexpr int32_t kAirFamily = 13;
constexpr uint32_t kLateAirTime = 1080000;
constexpr uint32_t kSeaTime = 840000;
constexpr int32_t kAirEpoch = 8;
constexpr int32_t kMostCommonRounds = 9;
constexpr int32_t kCalamityPowerA = 38;
constexpr int32_t kCalamityPowerB = 56;
constexpr int32_t kCalamityTypeA = 23;

/// The computer player's synchronized draws (0 while no generator is installed).
float Draw() { return KDCPASGRandomFloat(); }
int32_t DrawInt(int32_t inLow, int32_t inHigh) { return KDCPASGRandomInt(inLow, inHigh); }
float DrawInRange(float inLow, float inHigh) { return KDCPASGRandomFloatInRange(inLow, inHigh); }
// The list must not be empty, as the last index is its size less one. Callers test for that before
// they draw.
template <typename T>
const T& DrawFrom(const std::vector<T>& inList) {
  return inList[static_cast<size_t>(DrawInt(0, static_cast<int32_t>(inList.size()) - 1))];
}

bool IsPurpose(const KDCPCombatStrategy& inStrategy, int32_t inA, int32_t inB) {
  return inStrategy.mPurpose == inA || inStrategy.mPurpose == inB;
}
int32_t CurrentEpoch(const KDComputerPlayer& inPlayer) {
  return inPlayer.mTechTree != nullptr ? inPlayer.mTechTree->mCurrentEpoch : 0;
}
// Stops at 0, so serving more units than a domain wanted cannot leave a negative counter: 2
// lowered by 5 gives 0.
void Lower(int32_t& ioCounter, int32_t inBy = 1) { ioCounter = std::max(ioCounter - inBy, 0); }
/// A moving class usable for attack, defence or transport.
bool IsSoldierClass(const KDUnitClass& inClass) {
  return inClass.mMaxVelocity != 0.0f &&
         (inClass.TestFlag(kUsableForAttack) || inClass.TestFlag(kUsableForDefence) || inClass.mIsTransport != 0);
}
/// The class's technology is in the player's tree and available.
bool IsAvailableClass(const KDComputerPlayer& inPlayer, int32_t inClassID) {
  const KDTechTreeNode* const theNode = KDCPClassNode(inPlayer, inClassID);
  return theNode != nullptr && theNode->IsAvailable();
}
bool MovesIn(const KDUnitClass& inClass, uint8_t inBit) { return (inClass.mMovementDomain & inBit) != 0; }
// Returns a reference into the strategy, so lowering the result changes the strategy itself.
int32_t& Counter(KDCPCombatStrategy& ioStrategy, KDCPSelectionDomain inDomain) {
  switch (inDomain) {
    case KDCPSelectionDomain::kAir: return ioStrategy.mAirUnitsWanted;
    case KDCPSelectionDomain::kSea: return ioStrategy.mSeaUnitsWanted;
    default: return ioStrategy.mLandUnitsWanted;
  }
}
/// The counter of a special class: land first, then sea, then air.
int32_t& SpecialCounter(KDCPCombatStrategy& ioStrategy, const KDUnitClass& inClass) {
  // The order differs from KDCPGetSelectionDomain, which tests air and water first. A class that
  // moves on land and water is charged to land here but to sea through Counter.
  if (MovesIn(inClass, kkdmdLand)) return ioStrategy.mLandUnitsWanted;
  if (MovesIn(inClass, kkdmdWater)) return ioStrategy.mSeaUnitsWanted;
  if (MovesIn(inClass, kkdmdAir)) return ioStrategy.mAirUnitsWanted;
  return ioStrategy.mLandUnitsWanted;
}
// One influence as a part of all three: 30 out of 120 gives 0.25. A file with no influence gives
// 0, which avoids a division by zero.
float Share(int32_t inPart, const KDCPIntelligencePlayerFile& inFile) {
  const int32_t theSum = inFile.mSeaInfluence + inFile.mLandInfluence + inFile.mAirInfluence;
  return theSum > 0 ? static_cast<float>(inPart) / static_cast<float>(theSum) : 0.0f;
}
float Clamp01(float inValue) { return inValue >= 1.0f ? 1.0f : (inValue < 0.0f ? 0.0f : inValue); }

/// The civilization-specific defines served for special units, with the
/// record index each uses.
struct SpecialKind {
  int32_t mDefine;
  uint32_t mIndex;
};
// AllocateSpecialUnits serves these in the order written, and kinds served earlier use up counters
// that later ones need. Records 7 and 8 are missing from the list because AllocateCalamityUnits
// uses them.
constexpr SpecialKind kSpecialKinds[] = {{2, 0}, {13, 1}, {14, 2}, {15, 3}, {22, 9},
                                         {24, 12}, {29, 13}, {23, 11}, {25, 10}};
constexpr int32_t kPopulationDefine = 14;
constexpr int32_t kPopulationFamily = 27;
constexpr int32_t kNavalDefine = 15;
constexpr int32_t kNavalFamily = 15;
constexpr int32_t kLargeWater = 100;

}  // namespace

bool KDCPIsFavoriteClass(const KDUnitClass& inClass, KDCPSelectionDomain inDomain) {
  // Indexed by the numeric value of the domain, so the order here must match that of the enum.
  static constexpr uint8_t kBits[] = {kkdmdAir, kkdmdWater, kkdmdLand};
  // Tests the movement bit and not the selection domain, so a class that moves in two elements can
  // be a favourite in both.
  if (inClass.mMaxVelocity == 0.0f || (inClass.mMovementDomain & kBits[static_cast<int>(inDomain)]) == 0) return false;
  if (inClass.mBaseAttack <= 0 || inClass.mIsPriest != 0 || inClass.mIsTransport != 0) return false;
  if (KDCPGetAIFamily(&inClass) == kSpecialFamily) return false;
  return !gUnitSetManager.UnitSetContainsClass(inClass.mClassID, kExcludedSetA) &&
         !gUnitSetManager.UnitSetContainsClass(inClass.mClassID, kExcludedSetB);
}

KDCPSelectionDomain KDCPGetSelectionDomain(const KDUnitClass& inClass) {
  // Helicopters skip the air case although they have the air bit. They count as sea if they also
  // have the water bit, and otherwise as land.
  if (MovesIn(inClass, kkdmdAir) && inClass.mMovementModelType != KDMovementModelType::kHelicopter) {
    return KDCPSelectionDomain::kAir;
  }
  if (MovesIn(inClass, kkdmdWater)) return KDCPSelectionDomain::kSea;
  return KDCPSelectionDomain::kLand;
}

// ---------------------------------------------------------------- records
int32_t KDAIFOPAvailablePersonnelGatherer::Take(int32_t inClassID) {
  const auto theFound = mCounts.find(inClassID);
  if (theFound == mCounts.end()) return 0;
  // An entry is erased with its last unit, so a class found in the map has at least one unit left.
  // Code that walks mCounts must stop after a successful take, since the current entry may be
  // gone.
  if (--theFound->second <= 0) mCounts.erase(theFound);
  return inClassID;
}

// Gives back references still held if the group is destroyed before SelectUnits has reached its
// own release.
KDCPUnitSelectionGroup::~KDCPUnitSelectionGroup() { ReleaseAvailableUnits(); }

// Each unit in mAvailableUnits carries one reference, taken in CollectBuildableClasses. Clearing
// the list together with the release keeps a second call from giving it back twice.
void KDCPUnitSelectionGroup::ReleaseAvailableUnits() {
  for (KDComplexUnit* theUnit : mAvailableUnits) theUnit->Dereference();
  mAvailableUnits.clear();
}

bool KDCPUSGatherUnitsFromDefendingGroups::Accepts(const KDComplexUnit& inUnit) const {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr || (mAttackUse && !theClass->TestFlag(kUsableForAttack)) ||
      (mDefenceUse && !theClass->TestFlag(kUsableForDefence)))
    return false;
  const KDCPAttackCommander* const theCommander =
      mPlayer != nullptr && mPlayer->mCombatManager != nullptr ? mPlayer->mCombatManager->mAttackCommander.get() : nullptr;
  const KDCPAttackSubGroup* const theSub = theCommander != nullptr ? theCommander->FindSubGroupOfUnit(&inUnit) : nullptr;
  // A unit outside the attack commander's subgroups is free to be taken. One inside must also pass
  // the tests of state, role and disbanding below.
  if (theSub == nullptr) return true;
  const int32_t theState = theSub->GetState();
  const int32_t theRole = theSub->GetDefenseRole();
  return theState != 2006 && theState != 8001 && (theRole == 0 || theRole == 1 || theRole == 3) &&
         (theSub->GetGroup() == nullptr || theSub->GetGroup()->mDisbanded == 0);
}

// ------------------------------------------------------------- selection
void KDCPUnitSelector::SelectUnits(KDCPUnitSelectionGroup& ioSelection) const {
  // Without an owner, combat manager or strategy the selection is left unfilled. The steps below
  // build on one another: sizing needs the gathered units and the target file, the domain split
  // needs the size, and the give-up step needs the counters and the pruned classes.
  if (ioSelection.mOwner == nullptr) ioSelection.mOwner = mPlayer;
  KDComputerPlayer* const thePlayer = ioSelection.mOwner;
  if (thePlayer == nullptr || thePlayer->mCombatManager == nullptr || ioSelection.mStrategy == nullptr) return;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  CollectBuildableClasses(ioSelection);
  KDCPIntelligence* const theIntelligence = thePlayer->mCombatManager->mIntelligence.get();
  if (theIntelligence != nullptr) {
    if (ioSelection.mTargetPlayer != nullptr) {
      // The target file stays null without a target player. Later steps then use a strength of 0,
      // or the player's own file.
      ioSelection.mTargetFile = theIntelligence->GetPlayerFile(thePlayer, ioSelection.mTargetPlayer);
    }
    ioSelection.mOwnFile = theIntelligence->GetPlayerFile(thePlayer, thePlayer);
  }
  ChooseGroupSize(ioSelection);
  ChooseDomainWeights(ioSelection);
  PruneClasses(ioSelection);
  GiveUpEmptyDomains(ioSelection);
  // A requirement may grow the list (never while it is walked here).
  std::vector<KDCPUnitRequirement>& theRequirements = theStrategy.mUnitRequirements;
  for (size_t i = 0; i < theRequirements.size(); ++i) {
    // Works on a copy, because AllocateMostCommonUnits lowers mMaximumCount while it recruits. The
    // strategy's own list keeps the number that was asked for.
    KDCPUnitRequirement theRequirement = theRequirements[i];
    switch (theRequirement.mKind) {
      case 0: ChooseCounterUnits(ioSelection); break;
      case 1: AllocateMostCommonUnits(ioSelection, theRequirement); break;
      case 2: AllocateSpecialUnits(ioSelection, theRequirement); break;
      case 3: AllocateAlreadyDefinedUnits(ioSelection, theRequirement); break;
      case 5: AllocateCalamityUnits(ioSelection, theRequirement); break;
      default: break;
    }
  }
  // Runs after the requirements so that favourites fill only what the counters still hold.
  if (theStrategy.mFillWithFavorites) FillWithFavorites(ioSelection);
  ioSelection.mBuildableClasses.clear();
  ioSelection.ReleaseAvailableUnits();
}

void KDCPUnitSelector::CollectBuildableClasses(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatManager& theCombat = *thePlayer.mCombatManager;
  ioSelection.mPersonnelGatherer.mCounts.clear();
  if (theCombat.mPersonnel != nullptr) {
    for (const auto& [theClass, theUnit] : theCombat.mPersonnel->GetAvailableUnits()) {
      // Counts pooled units by class. The later steps take from these counts and not from the
      // personnel itself.
      if (theUnit != nullptr) ++ioSelection.mPersonnelGatherer.mCounts[theClass];
    }
  }
  ioSelection.mBuildableClasses.clear();
  thePlayer.CollectUnitTypesByAIFamily(ioSelection.mBuildableClasses, KDAIFOCurrentlyBuildableUnitScreener(&thePlayer));
  if (IsPurpose(*ioSelection.mStrategy, 0, 4) && theCombat.mDefenseCommander != nullptr) {
    std::vector<KDComplexUnit*> theUnits;
    theCombat.mDefenseCommander->GatherDefendingUnits(KDCPUSGatherUnitsFromDefendingGroups(&thePlayer, true, false),
                                                       theUnits);
    for (KDComplexUnit* theUnit : theUnits) {
      const auto theID = static_cast<int32_t>(theUnit->mUnitID);
      // Units already chosen for the group are skipped, so the same unit cannot be recruited a
      // second time.
      if (std::find(ioSelection.mUnitIDs.begin(), ioSelection.mUnitIDs.end(), theID) != ioSelection.mUnitIDs.end()) {
        continue;
      }
      // The reference is held as long as the unit is in mAvailableUnits. Recruit gives it back for
      // a chosen unit and ReleaseAvailableUnits for the rest.
      theUnit->Reference();
      ioSelection.mAvailableUnits.push_back(theUnit);
    }
  }
  // Only the newest epoch's classes stay, and the older transports.
  for (auto& [theFamily, theClasses] : ioSelection.mBuildableClasses) {
    const auto EpochOf = [](int32_t inID) {
      const KDUnitClass* const theClass = KDGetUnitClass(inID);
      return theClass != nullptr ? theClass->mEpoch : 0;
    };
    std::stable_sort(theClasses.begin(), theClasses.end(),
                     [&](int32_t inA, int32_t inB) { return EpochOf(inA) > EpochOf(inB); });
    if (theClasses.empty()) continue;
    // The list is sorted with the newest epoch first, so its front gives the epoch to keep.
    // Classes of epochs 5, 5 and 4 plus a transport of epoch 3 leave the two of epoch 5 and the
    // transport.
    const int32_t theNewest = EpochOf(theClasses.front());
    std::vector<int32_t> theKept;
    for (int32_t theID : theClasses) {
      if (EpochOf(theID) == theNewest) theKept.push_back(theID);
    }
    for (int32_t theID : theClasses) {
      const KDUnitClass* const theClass = KDGetUnitClass(theID);
      if (EpochOf(theID) != theNewest && theClass != nullptr && theClass->mIsTransport != 0) theKept.push_back(theID);
    }
    theClasses = std::move(theKept);
  }
}

// Takes the size from the target's strength unless one was given, scales it for attacks, then fits
// it to the room for soldiers. What does not fit is covered by units that already exist, through
// an added requirement of kind 1.
void KDCPUnitSelector::ChooseGroupSize(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  // Room: what culling would free plus the room left for soldiers.
  float theRatio = 0.0f;
  int32_t theCitizens = 0;
  const int32_t theSurplus = KDCitizenSurplus(thePlayer, theRatio, theCitizens);
  KDAIFOUnitsToKillForMilitary theScorer(&thePlayer, std::max(theSurplus, 0), 0, 0);
  // A negative surplus counts as 0, so a shortage of citizens does not turn into a negative number
  // to free.
  theScorer.mPopulationToFree = std::max(theSurplus, 0);
  const int32_t theRoom = thePlayer.CullUnits(theScorer, false) + thePlayer.mCombatManager->GetMilitaryRoom();
  const bool theDefence = IsPurpose(theStrategy, 1, 5);
  const float theMin = static_cast<float>(theDefence ? thePlayer.mDefenseForceMin : thePlayer.mAttackForceMinimum) * 0.01f;
  const float theMax = static_cast<float>(theDefence ? thePlayer.mDefenseForceMax : thePlayer.mAttackForceMaximum) * 0.01f;
  // A random point between the two percentages: 50 and 150 with a draw of 0.5 give 1.0, so a
  // target strength of 24 asks for 24 units.
  const float m = theMin + Draw() * (theMax - theMin);
  int32_t theSize = theStrategy.mGroupSize;
  const bool theOnlyNamed = theStrategy.mUnitRequirements.size() == 1 && theStrategy.mUnitRequirements[0].mKind == 3;
  // A given size is final for purposes 4 and 5 and for a strategy with one named requirement. For
  // the others it skips the strength formula but must still fit the room.
  if (theSize < 1 || !(IsPurpose(theStrategy, 4, 5) || theOnlyNamed)) {
    if (theSize < 1) {
      const float theStrength = ioSelection.mTargetFile != nullptr ? ioSelection.mTargetFile->mStrength : 0.0f;
      theSize = static_cast<int32_t>(m * theStrength);
      // No target file, or a weak target, gives a group of 1, and such a group is not scaled by
      // difficulty.
      if (theSize < 1) {
        theSize = 1;
      } else if (IsPurpose(theStrategy, 0, 4)) {
        const float theFactor = thePlayer.ScaleByDifficulty(
            static_cast<float>(thePlayer.mAttackGroupSizeLevelOfDifficultyEasyModifier),
            static_cast<float>(thePlayer.mAttackGroupSizeLevelOfDifficultyMediumModifier),
            static_cast<float>(thePlayer.mAttackGroupSizeLevelOfDifficultyHardModifier));
        // Without a slider the scale answers 0: the level's own value holds.
        const float thePercent =
            thePlayer.mDifficultySlider != 0
                ? theFactor
                : static_cast<float>(thePlayer.mDifficultyLevel == 0
                                         ? thePlayer.mAttackGroupSizeLevelOfDifficultyEasyModifier
                                         : (thePlayer.mDifficultyLevel == 2
                                                ? thePlayer.mAttackGroupSizeLevelOfDifficultyHardModifier
                                                : thePlayer.mAttackGroupSizeLevelOfDifficultyMediumModifier));
        // The modifier is a percentage and the result is cut down: 15 units at 50 percent give 7.
        // A modifier of 0 or less leaves the size as it is.
        if (thePercent > 0.0f) theSize = static_cast<int32_t>(static_cast<float>(theSize) * thePercent * 0.01f);
        if (KDIsDeathMatchGame() &&
            KDGetGameClock() <= static_cast<uint32_t>(std::max(thePlayer.mDeathMatchAttackForceSizeBonusEndTimeInMilliseconds, 0))) {
          // Rounded up, unlike the difficulty step: 7 units with a multiplier of 1.5 become 11.
          theSize = static_cast<int32_t>(
              std::ceil(static_cast<float>(theSize) * thePlayer.mDeathMatchAttackForceSizeBonusMultiplier));
        }
      }
    }
    const auto theAvailable = static_cast<int32_t>(ioSelection.mAvailableUnits.size());
    if (theRoom < theSize) {
      if (theRoom < 1) {
        // Without room nothing new can be added, so the requirements and the favourites are
        // switched off. SelectUnits then chooses no units, and Fill goes on to its pool form.
        theSize = std::min(theSize, theAvailable);
        theStrategy.mUnitRequirements.clear();
        theStrategy.mFillWithFavorites = false;
      } else {
        // v is the part that training has no room for. A size of 20 with room for 12 leaves 8; if
        // 5 units are available, the size falls to 17 and the new requirement asks for those 5.
        // With 10 available the size stays 20 and the requirement asks for 8.
        int32_t v = theSize - theRoom;
        if (theAvailable < v) {
          theSize -= v - theAvailable;
          v = theAvailable;
        }
        if (v >= 1) {
          KDCPUnitRequirement& theRequirement = theStrategy.mUnitRequirements.emplace_back();
          theRequirement.mKind = 1;
          theRequirement.mMinimumCount = theRequirement.mMaximumCount = v;
        }
      }
    }
  }
  theStrategy.mGroupSize = theSize;
  // Starts equal to the group size. The named units and the most common units count it down as
  // they are served.
  theStrategy.mUnitsStillWanted = theSize;
}

// Splits the group into air first, then sea from what is left, and gives land the remainder. A
// percentage set for the player replaces the estimate; -1 means that none is set. The shares are
// then turned into the unit counters.
void KDCPUnitSelector::ChooseDomainWeights(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  // Weights that already add up to 100 are kept, and the code goes straight to the unit counts.
  if (theStrategy.mAirWeight + theStrategy.mSeaWeight + theStrategy.mLandWeight != 100.0f) {
    const KDCPIntelligencePlayerFile* const theTarget = ioSelection.mTargetFile;
    const KDCPIntelligencePlayerFile* const theOwn = ioSelection.mOwnFile;
    // d is the share left after air. It stays 1 before epoch 8, when no air share is worked out.
    float d = 1.0f;
    if (CurrentEpoch(thePlayer) >= kAirEpoch) {
      float a = 0.0f;
      if (thePlayer.mMilitaryAirPercent != -1) {
        a = static_cast<float>(thePlayer.mMilitaryAirPercent) * 0.01f;
      } else {
        // e gathers the reasons for air units. Another continent, a costlier enemy town and a
        // larger enemy air family each add a random amount, and if none applies a base of 0.2 or
        // more is used.
        float e = 0.0f;
        KDPlayer* const theEnemy = ioSelection.mTargetPlayer;
        const KDTown* const theirs = theEnemy != nullptr ? theEnemy->GetTown(0) : nullptr;
        const KDTown* const ours = thePlayer.GetTown(0);
        if (theirs != nullptr && ours != nullptr &&
            gContinentManager.GetContinentAtPoint(theirs->GetCentrePoint()) !=
                gContinentManager.GetContinentAtPoint(ours->GetCentrePoint())) {
          e = DrawInRange(0.1f, 0.3f);
          // The enemy must have no more towns than we do, yet a first town worth more than one and
          // a half times ours.
          if (theEnemy->GetTownCount() <= thePlayer.GetTownCount() &&
              static_cast<float>(theirs->mTownCost) > 1.5f * static_cast<float>(ours->mTownCost)) {
            e += 0.2f + 0.2f * Draw();
          }
        }
        if (theTarget != nullptr && theOwn != nullptr &&
            theTarget->GetAIFamilyCount(kAirFamily) > theOwn->GetAIFamilyCount(kAirFamily)) {
          e += 0.05f + 0.15f * Draw();
        }
        if (e <= 0.0f) e = 0.2f + 0.15f * Draw();
        a = (0.9f + 0.45f * Draw()) * e;
        // With all reasons at their highest e is about 0.9, and the factor of up to 1.35 would
        // take it past 1. The cut to 0.95 leaves something for sea and land.
        if (a > 1.0f) a = 0.95f;
        if (a < 0.001f) a = 0.0f;
        if (a != 0.0f && thePlayer.mDifficultySlider == 10) a *= thePlayer.mPersonalityFactorA;
        const float t = theTarget != nullptr ? Share(theTarget->mAirInfluence, *theTarget) : 0.0f;
        // Moves our share towards the target's by the given fraction: 0.3 against 0.5 with a
        // fraction of 0.5 gives 0.4. A share of 0 is left alone, so this step does not start an
        // air force by itself.
        if (t > 0.0f && a > 0.0f) a = Clamp01(a + (t - a) * thePlayer.mAIUnitChoosingAirUnitsDifferencePercent);
      }
      theStrategy.mAirWeight = a;
      d = 1.0f - a;
    }
    float s = 0.0f;
    // Sea units wait for the clock to pass kSeaTime, except in a death match or game variant one.
    const uint32_t theSeaTime = KDIsDeathMatchGame() || KDIsGameVariantOne() ? 0 : kSeaTime;
    if (gContinentManager.GetWaterGroupCount() > 0 && KDGetGameClock() > theSeaTime) {
      if (thePlayer.mMilitarySeaPercent != -1) {
        s = static_cast<float>(thePlayer.mMilitarySeaPercent) * 0.01f;
      } else if (thePlayer.mMilitaryLandPercent != -1) {
        // A fixed land share leaves the rest to the sea: with 0.7 left after air and land at 50
        // percent, s is 0.2. The clamp below catches a land share larger than d.
        s = d - static_cast<float>(thePlayer.mMilitaryLandPercent) * 0.01f;
      } else {
        const auto W = static_cast<float>(gContinentManager.GetWaterTileTotal());
        const auto L = static_cast<float>(gContinentManager.GetOtherTileTotal());
        if (W + L > 0.0f) {
          const float t = theTarget != nullptr ? Share(theTarget->mSeaInfluence, *theTarget) : 0.0f;
          const int32_t theirSea = theTarget != nullptr ? theTarget->mSeaInfluence : 0;
          const int32_t ourSea = theOwn != nullptr ? theOwn->mSeaInfluence : 0;
          // q measures our sea strength against the target's and decides below how far the sea
          // share is cut. If neither or only we have influence, q is our number of sea units plus
          // 2, so the share is at least halved.
          float q = 0.0f;
          if (ourSea > 0 && theirSea > 0) {
            q = static_cast<float>(ourSea) / static_cast<float>(theirSea);
          } else if (theirSea > 0) {
            // The target alone has sea influence here. A target share of 0.4 makes q 0.6, and the
            // factor 1 - q below then scales s by that same 0.4.
            q = 1.0f - t;
          } else {
            q = static_cast<float>(theOwn != nullptr ? theOwn->mSeaUnitCount : 0) + 2.0f;
          }
          // The part of the tiles that is water: 300 water and 100 other tiles give 0.75. A map
          // with almost no water leaves s at 0.
          const float v = 1.0f - L / (W + L);
          if (v > 0.01f) {
            const float w = (0.85f + 0.3f * Draw()) * v;
            // If the random factor pushes the share past 1, the plain water share is used instead.
            s = w > 1.0f ? v : w;
            if (s > 0.01f) {
              if (q > 1.0f) {
                // The stronger we already are at sea, the less is added: influence of 60 against
                // 30 makes q 2 and halves the share.
                s /= q;
              } else if (q > 0.01f) {
                s *= 1.0f - q;
              } else {
                s *= Draw();
              }
            }
          }
          if (t > 0.0f && s > 0.0f) s = Clamp01(s + (t - s) * thePlayer.mAIUnitChoosingSeaUnitsDifferencePercent);
        }
      }
      // The sea cannot take more than air has left, which keeps the land weight from going
      // negative. The upper bound is held at 0 or more because std::clamp needs its low bound not
      // to exceed the high one.
      s = std::clamp(s, 0.0f, std::max(d, 0.0f));
    }
    theStrategy.mSeaWeight = s;
    // A remainder that is just rounding error becomes exactly 0, because later steps compare the
    // land weight with 0 to see whether land is wanted.
    theStrategy.mLandWeight = d - s < 0.0001f ? 0.0f : d - s;
  }
  // The counters come from the own file, which also stands in for a missing target file. With no
  // own file the whole group is wanted as land units.
  if (ioSelection.mOwnFile != nullptr) {
    theStrategy.ComputeUnitCounts(*ioSelection.mOwnFile,
                                  ioSelection.mTargetFile != nullptr ? *ioSelection.mTargetFile : *ioSelection.mOwnFile);
  } else {
    theStrategy.mLandUnitsWanted = theStrategy.mGroupSize;
  }
}

// Drops classes that lack the flag for the group's purpose, for purposes 0 and 1 only. Transports
// stay whatever their flags, since they are needed to carry the others.
void KDCPUnitSelector::PruneClasses(KDCPUnitSelectionGroup& ioSelection) const {
  const int32_t thePurpose = ioSelection.mStrategy->mPurpose;
  if (thePurpose != 0 && thePurpose != 1) return;
  const uint32_t theFlag = thePurpose == 0 ? kUsableForAttack : kUsableForDefence;
  for (auto theFamily = ioSelection.mBuildableClasses.begin(); theFamily != ioSelection.mBuildableClasses.end();) {
    std::vector<int32_t>& theClasses = theFamily->second;
    theClasses.erase(std::remove_if(theClasses.begin(), theClasses.end(),
                                    [theFlag](int32_t inID) {
                                      const KDUnitClass* const theClass = KDGetUnitClass(inID);
                                      return theClass == nullptr ||
                                             (theClass->mIsTransport == 0 && !theClass->TestFlag(theFlag));
                                    }),
                     theClasses.end());
    // An emptied family is erased, so that a later test for the family in the map does not find
    // one without classes. The erase returns the next family, which keeps the loop valid.
    theFamily = theClasses.empty() ? ioSelection.mBuildableClasses.erase(theFamily) : std::next(theFamily);
  }
}

// Sorts the buildable classes into the three domains, leaving out transports and the two excluded
// sets. A class goes into one list only, the one KDCPGetSelectionDomain names.
void KDCPUnitSelector::BuildCandidates(const KDCPUnitSelectionGroup& inSelection, std::vector<int32_t>& outAir,
                                       std::vector<int32_t>& outSea, std::vector<int32_t>& outLand) const {
  const KDComputerPlayer& thePlayer = *inSelection.mOwner;
  const bool theLateAirRule = !KDIsDeathMatchGame() && thePlayer.mDifficultySlider == 10;
  // At slider 10 outside a death match the two slow air families wait until the clock passes
  // kLateAirTime. Otherwise any clock above 0 lets them in.
  const bool theSlowAirAllowed = KDGetGameClock() > (theLateAirRule ? kLateAirTime : 0u);
  std::vector<int32_t> theAll;
  for (const auto& [theFamily, theClasses] : inSelection.mBuildableClasses) {
    theAll.insert(theAll.end(), theClasses.begin(), theClasses.end());
  }
  // The lists are filled back to front. ChooseCounterUnits reads them in reverse and so sees the
  // families in the map's order again.
  for (auto i = theAll.rbegin(); i != theAll.rend(); ++i) {
    const KDUnitClass* const theClass = KDGetUnitClass(*i);
    if (theClass == nullptr || theClass->mIsTransport != 0 || gUnitSetManager.UnitSetContainsClass(*i, kExcludedSetA) ||
        gUnitSetManager.UnitSetContainsClass(*i, kExcludedSetB)) {
      continue;
    }
    switch (KDCPGetSelectionDomain(*theClass)) {
      case KDCPSelectionDomain::kAir: {
        const int32_t theFamily = KDCPGetAIFamily(theClass);
        if ((theFamily != kSlowAirFamilyA && theFamily != kSlowAirFamilyB) || theSlowAirAllowed) outAir.push_back(*i);
        break;
      }
      case KDCPSelectionDomain::kSea: outSea.push_back(*i); break;
      default: outLand.push_back(*i); break;
    }
  }
}

// Moves units wanted in a domain with no usable class to a domain that has one, so the group does
// not shrink. With 6 land, 4 sea and 2 air units wanted and no sea class, the 4 go to land or air
// as a whole.
void KDCPUnitSelector::GiveUpEmptyDomains(KDCPUnitSelectionGroup& ioSelection) const {
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  std::vector<int32_t> theAir, theSea, theLand;
  BuildCandidates(ioSelection, theAir, theSea, theLand);
  int32_t theGivenUp = 0;
  for (auto [theCounter, theList] : {std::pair{&theStrategy.mLandUnitsWanted, &theLand},
                                     std::pair{&theStrategy.mSeaUnitsWanted, &theSea},
                                     std::pair{&theStrategy.mAirUnitsWanted, &theAir}}) {
    if (*theCounter > 0 && theList->empty()) {
      theGivenUp += *theCounter;
      *theCounter = 0;
    }
  }
  if (theGivenUp == 0) return;
  std::vector<int32_t*> theTakers;
  // A taker needs both classes and a weight above 0, so a domain the strategy left out does not
  // come back this way. The sea also needs more than kLargeWater water tiles.
  if (!theAir.empty() && theStrategy.mAirWeight > 0.0f) theTakers.push_back(&theStrategy.mAirUnitsWanted);
  if (!theSea.empty() && theStrategy.mSeaWeight > 0.0f && gContinentManager.GetWaterTileTotal() > kLargeWater) {
    theTakers.push_back(&theStrategy.mSeaUnitsWanted);
  }
  if (!theLand.empty() && theStrategy.mLandWeight > 0.0f) theTakers.push_back(&theStrategy.mLandUnitsWanted);
  // With no taker the units go to land even if it has no candidates, so the total of the three
  // counters stays the same.
  int32_t* const theTaker = theTakers.empty() ? &theStrategy.mLandUnitsWanted : DrawFrom(theTakers);
  *theTaker += theGivenUp;
}

// Looks up which families counter the target's unit types, then fills a part of each domain with
// classes of those families, drawn by weight. What is left in the counters is for the later
// requirements and the favourites.
void KDCPUnitSelector::ChooseCounterUnits(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  // Families that counter the target's units, by weight.
  std::map<int32_t, int32_t> theWeights;
  if (ioSelection.mTargetFile != nullptr) {
    const auto& theRecords = ioSelection.mTargetFile->mUnitTypeRecords;
    for (auto r = theRecords.rbegin(); r != theRecords.rend(); ++r) {
      const KDUnitClass* const theClass = KDGetUnitClass(r->mUnitType);
      if (theClass == nullptr) continue;
      const std::array<int32_t, 3> theCounters = KDCPGetCounterFamilies(theClass);
      for (size_t k = 0; k < theCounters.size(); ++k) {
        if (ioSelection.mBuildableClasses.count(theCounters[k]) != 0) {
          // The first counter family of an enemy type weighs 3, the second 2 and the third 1. A
          // family that is first against one type and third against another gets 4. Families with
          // no buildable class are not weighed.
          theWeights[theCounters[k]] += 3 - static_cast<int32_t>(k);
        }
      }
    }
  }
  std::vector<std::pair<int32_t, int32_t>> theOrder(theWeights.begin(), theWeights.end());
  std::stable_sort(theOrder.begin(), theOrder.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<int32_t> theAir, theSea, theLand;
  BuildCandidates(ioSelection, theAir, theSea, theLand);
  const std::pair<KDCPSelectionDomain, std::vector<int32_t>*> theDomains[] = {
      {KDCPSelectionDomain::kAir, &theAir}, {KDCPSelectionDomain::kSea, &theSea}, {KDCPSelectionDomain::kLand, &theLand}};
  for (const auto& [theDomain, theCandidates] : theDomains) {
    int32_t& c = Counter(theStrategy, theDomain);
    // Without a target file, or with no buildable counter family, theOrder is empty and no counter
    // units are chosen.
    if (c <= 0 || theOrder.empty()) continue;
    const bool theLandDomain = theDomain == KDCPSelectionDomain::kLand;
    // n limits how many classes are listed by weight, not how many units are chosen.
    const int32_t n = theLandDomain ? DrawInt(2, 6) : DrawInt(3, 5);
    // The largest weight that a siege family may gather in the land list: 10 units with a limit of
    // 0.25 give 3, rounded up.
    const auto theSiegeCap = static_cast<int32_t>(std::ceil(static_cast<float>(c) * thePlayer.mMaxSiegePercentForAttackGroup));
    std::map<int32_t, int32_t> theSiegeTally;
    std::vector<int32_t> theCounterList, theSpecialList;
    int32_t theCounted = 0;
    for (auto i = theCandidates->rbegin(); i != theCandidates->rend(); ++i) {
      const KDUnitClass* const theClass = KDGetUnitClass(*i);
      const int32_t theFamily = KDCPGetAIFamily(theClass);
      // Classes of the special family go into a list of their own and do not count towards n.
      if (theFamily == kSpecialFamily) {
        theSpecialList.push_back(*i);
        continue;
      }
      if (theCounted < n) {
        const auto theWeight = std::find_if(theOrder.begin(), theOrder.end(),
                                            [theFamily](const auto& p) { return p.first == theFamily; });
        if (theWeight != theOrder.end()) {
          // The class is entered as many times as its family weighs, so a draw from the list picks
          // it in that proportion: weight 4 is drawn twice as often as weight 2.
          theCounterList.insert(theCounterList.end(), static_cast<size_t>(theWeight->second), *i);
          ++theCounted;
          if (theLandDomain && (theFamily == kSiegeFamilyA || theFamily == kSiegeFamilyB) &&
              (theSiegeTally[theFamily] += theWeight->second) >= theSiegeCap) {
            theOrder.erase(theWeight);
          }
          continue;
        }
      }
      // A class that was not listed by weight can still enter once through its flags, even after n
      // classes have been counted.
      if (theLandDomain && theClass->TestFlag(kCounterOnceFlag) && !theClass->TestFlag(kCounterOnceExclusion)) {
        theCounterList.push_back(*i);
      }
    }
    if (theCounterList.empty()) continue;
    const float theShare = thePlayer.IsWaterMap() ? thePlayer.mAttackGroupPercentageToBeRPSUnitsOnIslands
                                                  : thePlayer.mAttackGroupPercentageToBeRPSUnits;
    // Only a share of the domain goes to counter units, rounded up: 10 units at 0.25 give 3. The
    // number is fixed before the loop, because c falls with each unit.
    const auto k = static_cast<int32_t>(std::ceil(static_cast<float>(c) * theShare));
    for (int32_t j = 0; j < k; ++j) {
      int32_t theChoice = 0;
      if (theSpecialList.empty() || Draw() > thePlayer.mAttackGroupUseSpecialRPSUnitsPercentage) {
        // The pool is asked only for the first class in the list. As long as it holds one, that
        // class is chosen; after that the choice is random among all entries.
        theChoice = ioSelection.mPersonnelGatherer.Take(theCounterList.front());
        if (theChoice == 0) theChoice = DrawFrom(theCounterList);
      } else {
        theChoice = DrawFrom(theSpecialList);
      }
      ioSelection.mObjectTypes.push_back(theChoice);
      Lower(c);
    }
  }
}

// Recruits existing units, starting with the class that has the most of them. The classes are
// first noted against a copy of the strategy, and the units are then fetched from mAvailableUnits.
// The real counters fall only for units that were found.
void KDCPUnitSelector::AllocateMostCommonUnits(KDCPUnitSelectionGroup& ioSelection,
                                               KDCPUnitRequirement& ioRequirement) const {
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  std::map<int32_t, int32_t> theCounts;
  for (const KDComplexUnit* theUnit : ioSelection.mAvailableUnits) {
    const int32_t theID = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mClassID : 0;
    if (!gUnitSetManager.UnitSetContainsClass(theID, kExcludedSetB)) ++theCounts[theID];
  }
  int32_t N = ioRequirement.mMaximumCount;
  // The noting loop uses up the counters of this copy. If it worked on the strategy itself, every
  // recruited unit would be charged twice.
  KDCPCombatStrategy theCopy = theStrategy;
  std::vector<int32_t> theNoted;
  // One class is handled per round and then removed. With 5 of one class and 3 of another, 6
  // wanted and room in the domain, the first round notes 5 and the second 1.
  for (int32_t theRound = 0; theRound < kMostCommonRounds && N > 0 && !theCounts.empty(); ++theRound) {
    // The highest count; the map's order keeps the lowest id on ties.
    auto theBest = theCounts.begin();
    for (auto i = theCounts.begin(); i != theCounts.end(); ++i) {
      if (i->second > theBest->second) theBest = i;
    }
    const KDUnitClass* const theClass = KDGetUnitClass(theBest->first);
    const int32_t f = std::min(theBest->second, N);
    int32_t theNotedNow = 0;
    for (int32_t j = 0; j < f && theClass != nullptr; ++j) {
      int32_t& theCounter = Counter(theCopy, KDCPGetSelectionDomain(*theClass));
      // The domain is full, so the rest of this class is skipped; a later round may still note a
      // class of another domain.
      if (theCounter < 1) break;
      --theCounter;
      theNoted.push_back(theBest->first);
      ++theNotedNow;
    }
    N = std::max(N - theNotedNow, 0);
    theCounts.erase(theBest);
  }
  for (auto theClassID = theNoted.rbegin(); theClassID != theNoted.rend(); ++theClassID) {
    // Searches from the end and stops after one recruit, because Recruit erases the entry and
    // shifts those behind it.
    for (size_t i = ioSelection.mAvailableUnits.size(); i-- > 0;) {
      // The class is read before Recruit, which removes the entry and gives back the reference to
      // the unit.
      const KDUnitClass* const theClass = ioSelection.mAvailableUnits[i]->mUnitClass;
      if (theClass == nullptr || theClass->mClassID != *theClassID || !IsSoldierClass(*theClass)) continue;
      Recruit(ioSelection, i);
      Lower(Counter(theStrategy, KDCPGetSelectionDomain(*theClass)));
      Lower(theStrategy.mUnitsStillWanted);
      --ioRequirement.mMaximumCount;
      break;
    }
  }
  // Units that were asked for but not found leave the wanted number too. With 5 asked and 3
  // recruited, it falls by 3 in the loop and by 2 here.
  if (ioRequirement.mMaximumCount > 0) Lower(theStrategy.mUnitsStillWanted, ioRequirement.mMaximumCount);
}

// Serves a requirement that names its units by group, class or category, tested in that order with
// the first one set deciding. Pooled classes come before buildable ones for groups and categories.
// The result counts soldiers only; buildings are handed to the build manager.
int32_t KDCPUnitSelector::AllocateAlreadyDefinedUnits(KDCPUnitSelectionGroup& ioSelection,
                                                      KDCPUnitRequirement& ioRequirement) const {
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  if (thePlayer == nullptr || ioSelection.mStrategy == nullptr) return 0;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  int32_t theAdded = 0;
  // Read once before the loop, since each pass lowers mUnitsStillWanted. A pass that finds nothing
  // lowers it as well.
  const int32_t theWanted = theStrategy.mUnitsStillWanted;
  for (int32_t n = 0; n < theWanted; ++n) {
    int32_t theClassID = 0;
    if (ioRequirement.mUnitGroup != 0) {
      for (const auto& [theID, theCount] : ioSelection.mPersonnelGatherer.mCounts) {
        if (KDCPGetAIFamily(KDGetUnitClass(theID)) == ioRequirement.mUnitGroup) {
          // The break must follow at once: taking the last unit erases the very entry the loop
          // stands on.
          theClassID = ioSelection.mPersonnelGatherer.Take(theID);
          break;
        }
      }
      if (theClassID == 0) theClassID = DrawClassOfFamily(ioSelection, ioRequirement.mUnitGroup);
    } else if (ioRequirement.mObjectType != 0) {
      const int32_t theID = ioRequirement.mObjectType;
      const KDTechTreeNode* const theNode = KDCPClassNode(*thePlayer, theID);
      // A named class is accepted if its technology is available, if the pool holds one, or if it
      // is buildable. Nothing is taken from the pool counts in this case.
      if ((theNode != nullptr && theNode->IsAvailable()) || ioSelection.mPersonnelGatherer.Holds(theID) ||
          IsBuildable(ioSelection, theID)) {
        theClassID = theID;
      }
    } else if (ioRequirement.mCategory != KDCPUnitRequirement::kNoCategory) {
      for (const auto& [theID, theCount] : ioSelection.mPersonnelGatherer.mCounts) {
        const KDUnitClass* const theClass = KDGetUnitClass(theID);
        if (theClass != nullptr && theClass->mKind == ioRequirement.mCategory) {
          theClassID = ioSelection.mPersonnelGatherer.Take(theID);
          break;
        }
      }
      // No pooled unit of this kind, so one class is drawn from all buildable classes of the
      // category, whatever their family.
      if (theClassID == 0) {
        std::vector<int32_t> theOfKind;
        for (const auto& [theFamily, theClasses] : ioSelection.mBuildableClasses) {
          for (int32_t theID : theClasses) {
            const KDUnitClass* const theClass = KDGetUnitClass(theID);
            if (theClass != nullptr && theClass->mKind == ioRequirement.mCategory) theOfKind.push_back(theID);
          }
        }
        if (!theOfKind.empty()) theClassID = DrawFrom(theOfKind);
      }
    }
    KDUnitClass* const theClass = KDGetUnitClass(theClassID);
    if (theClass != nullptr && IsSoldierClass(*theClass)) {
      Lower(DomainCounter(theStrategy, *theClass));
      ioSelection.mObjectTypes.push_back(theClassID);
      ++theAdded;
    } else if (theClass != nullptr && theClass->IsBuilding() && thePlayer->mCivilizationManager != nullptr) {
      KDCPBuildManager& theBuild = *thePlayer->mCivilizationManager->mBuildManager;
      // A location on the map fixes where the building goes; without one the build manager gets
      // the class alone.
      if (ioSelection.mLocation.IsOnMap()) {
        theBuild.RequestBuildingAt(theClassID, ioSelection.mLocation.mPoint.mX, ioSelection.mLocation.mPoint.mY);
      } else {
        theBuild.RequestBuilding(theClassID, false, false);
      }
    }
    Lower(theStrategy.mUnitsStillWanted);
  }
  return theAdded;
}

// ---------------------------------------------------------- special units
void KDCPUSSpecialUnitSelector::Setup(const KDCPSpecialUnitInformation& inInformation, int32_t inClassID,
                                      int32_t inAIFamily, int32_t inDefine, int32_t inPopulationLimit) {
  // Sets all bits and then clears those whose value in the record is 0. Bit 1 is the population
  // share, 5 the maximum count, 6 the count fraction and 7 the absolute maximum.
  // AllocateSpecialUnits uses one selector for all kinds, so nothing may remain from the kind
  // before.
  mBits.set();
  mInformation = inInformation;
  mClassID = inClassID;
  mAIFamily = inAIFamily;
  mDefine = inDefine;
  mPopulationLimit = inPopulationLimit;
  if (inInformation.mPopulationShare == 0.0f) mBits.reset(1);
  if (inInformation.mMaximumCount == 0) mBits.reset(5);
  if (inInformation.mCountFraction == 0.0f) mBits.reset(6);
  if (inInformation.mAbsoluteMaximum == 0) mBits.reset(7);
}

// Counts what the player has and what is pending, by class and family. Serve subtracts both from
// its limit, so units still on their way are not asked for again. Without a civilization manager
// both counts are 0.
void KDCPUSSpecialUnitSelector::CountUnits(const KDComputerPlayer& inPlayer, int32_t& outExisting,
                                           int32_t& outPending) const {
  outExisting = outPending = 0;
  if (inPlayer.mCivilizationManager == nullptr) return;
  KDCPUGatherSpecialUnitsCount theScreen(mClassID, mAIFamily, true, true);
  inPlayer.mCivilizationManager->mTrainingManager->ApplyGatherScreen(theScreen);
  outExisting = theScreen.mCount;
  outPending = theScreen.mPendingCount;
}

// Decides how many units of one kind join the group: a random number within the record's limits,
// less what the player already has. Existing units are recruited first and the rest are entered as
// classes. The kind is skipped if the chance, the purpose or a limit rules it out.
void KDCPUSSpecialUnitSelector::Serve(KDCPUnitSelectionGroup& ioSelection, const KDCPUnitRequirement& inRequirement) {
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  if (Draw() > mInformation.mChance) return;
  const KDUnitClass* theClass = KDGetUnitClass(mClassID);
  if (theClass == nullptr) return;
  const int32_t thePurpose = theStrategy.mPurpose;
  // Purposes 4 and 5 accept any class. Purpose 0 needs the attack flag and purpose 1 the defence
  // flag, and other purposes get no special units.
  if (thePurpose != 4 && thePurpose != 5 &&
      !((thePurpose == 0 && theClass->TestFlag(kUsableForAttack)) ||
        (thePurpose == 1 && theClass->TestFlag(kUsableForDefence)))) {
    return;
  }
  // One less than the domain wants, so that the upper bound from t leaves a place for an ordinary
  // unit.
  const int32_t t = SpecialCounter(theStrategy, *theClass) - 1;
  int32_t v = 1;
  if (mBits.test(6)) {
    const bool theRange = inRequirement.mMinimumCount != -1 && inRequirement.mMaximumCount >= inRequirement.mMinimumCount &&
                          inRequirement.mMaximumCount > 0;
    // The requirement's own range is used when it is valid. Otherwise a fraction of t is drawn and
    // rounded up: 0.2 of 9 is 1.8 and gives 2.
    v = theRange ? DrawInt(inRequirement.mMinimumCount, inRequirement.mMaximumCount)
                 : static_cast<int32_t>(std::ceil(DrawInRange(0.01f, mInformation.mCountFraction) * static_cast<float>(t)));
  }
  const int32_t u = mBits.test(5) ? mInformation.mMaximumCount : v;
  // v is the least and the record's maximum the most, held to t. With v 2, a maximum of 5 and t 9
  // the draw is from 2 to 5. The outer maximum keeps the range valid when t is smaller than v.
  int32_t w = DrawInt(v, std::max(v, std::min(u, t)));
  int32_t e = 0, p = 0;
  CountUnits(*ioSelection.mOwner, e, p);
  if (mBits.test(1)) {
    // The share of the population limit is rounded up: 0.25 of 50 gives 13. With 8 existing and 3
    // pending, at most 2 more are added.
    const auto b = static_cast<int32_t>(std::ceil(static_cast<float>(mPopulationLimit) * mInformation.mPopulationShare));
    w = std::min(w, b - e - p);
    if (e + p >= b) return;
  } else if (mBits.test(7)) {
    const int32_t b = mInformation.mAbsoluteMaximum;
    w = std::max(std::min(w, b - e - p), 0);
    if (e + p >= b) return;
  }
  if (w <= 0) return;
  // If the pool holds a unit of the class, recruiting and the test for buildable classes are both
  // skipped, and all w units are entered by class below.
  if (ioSelection.mPersonnelGatherer.Take(mClassID) == 0) {
    // Runs from the end, so that erasing an entry in Recruit does not move those still to be
    // looked at.
    for (size_t i = ioSelection.mAvailableUnits.size(); i-- > 0 && w >= 1;) {
      const KDUnitClass* const theUnitClass = ioSelection.mAvailableUnits[i]->mUnitClass;
      if (theUnitClass == nullptr) continue;
      if ((mAIFamily != 0 && KDCPGetAIFamily(theUnitClass) == mAIFamily) || theUnitClass->mClassID == mClassID) {
        KDCPUnitSelector::Recruit(ioSelection, i);
        Lower(SpecialCounter(theStrategy, *theClass));
        --w;
      }
    }
    // What could not be recruited must be buildable, either through the family or as the class
    // itself. If not, the units recruited so far are kept and no more are asked for.
    if (w >= 1 && !(mAIFamily != 0 && ioSelection.mBuildableClasses.count(mAIFamily) != 0) &&
        !KDCPUnitSelector::IsBuildable(ioSelection, mClassID)) {
      return;
    }
  }
  if (w <= 0) return;
  if (mAIFamily != 0) {
    if (const int32_t theDrawn = KDCPUnitSelector::DrawClassOfFamily(ioSelection, mAIFamily); theDrawn != 0) {
      mClassID = theDrawn;
      // The drawn class may move in another element, so theClass must follow for the right counter
      // to be lowered below.
      theClass = KDGetUnitClass(theDrawn);
    }
  }
  ioSelection.mObjectTypes.insert(ioSelection.mObjectTypes.end(), static_cast<size_t>(w), mClassID);
  Lower(SpecialCounter(theStrategy, *theClass), w);
}

// Runs one selector over the fixed list of special kinds. Two kinds are matched by family, the
// others by class alone, and each has its own record of limits.
void KDCPUnitSelector::AllocateSpecialUnits(KDCPUnitSelectionGroup& ioSelection,
                                            const KDCPUnitRequirement& inRequirement) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  const int32_t theLimit = thePlayer.GetPopulationLimit(false);
  KDCPUSSpecialUnitSelector theSelector(this);
  for (const SpecialKind& theKind : kSpecialKinds) {
    // This kind is passed over once the population reaches its limit, except in game variant one.
    if (theKind.mDefine == kPopulationDefine &&
        !(KDIsGameVariantOne() || thePlayer.GetPopulation(false, false) < theLimit)) {
      continue;
    }
    if (theKind.mDefine == kNavalDefine && gContinentManager.GetWaterTileTotal() <= kLargeWater) continue;
    // A negative answer becomes 0, the value used in this file for no class.
    const int32_t theClassID = std::max(thePlayer.GetCivSpecificUnitClassID(theKind.mDefine), 0);
    const int32_t theFamily =
        theKind.mDefine == kPopulationDefine ? kPopulationFamily : (theKind.mDefine == kNavalDefine ? kNavalFamily : 0);
    theSelector.Setup(thePlayer.mSpecialUnitInformation[theKind.mIndex], theClassID, theFamily, theKind.mDefine,
                      theLimit);
    theSelector.Serve(ioSelection, inRequirement);
  }
}

// Chooses a caster class through one of two powers and adds it within the limits of its record.
// Power A is tried first; if the player holds it, B is not looked at, even when A yields no class.
void KDCPUnitSelector::AllocateCalamityUnits(KDCPUnitSelectionGroup& ioSelection,
                                             const KDCPUnitRequirement& inRequirement) const {
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  // A power counts as held only if the player's flag is set, its record can be read and its
  // technology is available. The flags are numbered from the first power, hence the subtraction.
  const auto HoldsPower = [&thePlayer](int32_t inPower) {
    KDCivPowerRecord theRecord;
    if (!thePlayer.TestCivFlag(static_cast<uint32_t>(inPower - KDCivPowersManager::kFirstPower)) ||
        !gCivPowersManager.GetPowerInfo(inPower, theRecord) || thePlayer.mTechTree == nullptr) {
      return false;
    }
    const KDTechTreeNode* const theNode = thePlayer.mTechTree->GetDatabaseRecord(theRecord.mTechnology);
    return theNode != nullptr && theNode->IsAvailable();
  };
  const int32_t thePopulation = thePlayer.GetPopulationLimit(false);
  int32_t theClassID = 0;
  uint32_t theIndex = 0;
  if (HoldsPower(kCalamityPowerA)) {
    std::vector<int32_t> theCasters;
    const KDUnitClassGathererHasCalamityTypeScreen theScreen(kCalamityTypeA, thePlayer.mTechTree.get());
    // Collects all fitting classes in rising order of id, so that one can be drawn at random.
    for (int32_t theID = 0; theID < kkdMaxUnitClassID; ++theID) {
      const KDUnitClass* const theClass = KDGetUnitClass(theID);
      if (theClass != nullptr && theScreen.Accept(theClass) &&
          IsAvailableClass(thePlayer, theID)) {
        theCasters.push_back(theID);
      }
    }
    if (!theCasters.empty()) theClassID = DrawFrom(theCasters);
    theIndex = 8;
  } else if (HoldsPower(kCalamityPowerB)) {
    // Unlike the first power, this takes no draw: the search runs down from the highest id and
    // stops at the first fitting class.
    for (int32_t theID = kkdMaxUnitClassID - 1; theID >= 0 && theClassID == 0; --theID) {
      if (KDGetUnitClass(theID) != nullptr && gUnitSetManager.UnitSetContainsClass(theID, kCalamityCasterSet) &&
          IsAvailableClass(thePlayer, theID)) {
        theClassID = theID;
      }
    }
    theIndex = 7;
  }
  const KDUnitClass* const theClass = KDGetUnitClass(theClassID);
  if (theClass == nullptr) return;
  const KDCPSpecialUnitInformation& theRecord = thePlayer.mSpecialUnitInformation[theIndex];
  auto theLimit = static_cast<int32_t>(std::ceil(theRecord.mPopulationShare * static_cast<float>(thePopulation)));
  int32_t w = 0;
  if (inRequirement.mMinimumCount != -1 && inRequirement.mMaximumCount > 0 &&
      inRequirement.mMaximumCount >= inRequirement.mMinimumCount) {
    w = DrawInt(inRequirement.mMinimumCount, inRequirement.mMaximumCount);
    // If the requirement names this very class, the number drawn from it may exceed the limit of
    // the population share.
    if (inRequirement.mObjectType == theClassID) theLimit = std::max(theLimit, w);
  } else {
    // At most one less than the land units wanted, so that casters do not make up the whole group.
    // If that leaves nothing to draw from, 1 is used.
    const int32_t theTop = std::min(theRecord.mMaximumCount, theStrategy.mLandUnitsWanted - 1);
    w = theTop > 0 ? DrawInt(1, theTop) : 1;
  }
  KDCPUSSpecialUnitSelector theSelector(this);
  // The selector serves only to count units here, so it is set up with the class and no family.
  theSelector.Setup(theRecord, theClassID, 0, KDCPUSSpecialUnitSelector::kNoDefine, thePopulation);
  int32_t e = 0, p = 0;
  theSelector.CountUnits(thePlayer, e, p);
  // With a limit of 6, 3 existing and 1 pending, a wish for 4 is cut to 2.
  w = std::min(w, theLimit - e - p);
  if (w <= 0) return;
  // As in Serve, a pooled unit of the class skips recruiting; here the match is by class alone.
  if (ioSelection.mPersonnelGatherer.Take(theClassID) == 0) {
    for (size_t i = ioSelection.mAvailableUnits.size(); i-- > 0 && w >= 1;) {
      const KDUnitClass* const theUnitClass = ioSelection.mAvailableUnits[i]->mUnitClass;
      if (theUnitClass == nullptr || theUnitClass->mClassID != theClassID) continue;
      Recruit(ioSelection, i);
      Lower(SpecialCounter(theStrategy, *theClass));
      --w;
    }
  }
  if (w <= 0) return;
  ioSelection.mObjectTypes.insert(ioSelection.mObjectTypes.end(), static_cast<size_t>(w), theClassID);
  Lower(SpecialCounter(theStrategy, *theClass), w);
}

// -------------------------------------------------------------- favourites
void KDCPUnitSelector::FillWithFavorites(KDCPUnitSelectionGroup& ioSelection) const {
  // Spends what the counters still hold, one domain after another. The player's favourite comes
  // first, then a class drawn from the fitting candidates. Afterwards all three counters are 0,
  // whether or not units were found.
  KDComputerPlayer& thePlayer = *ioSelection.mOwner;
  KDCPCombatStrategy& theStrategy = *ioSelection.mStrategy;
  std::vector<int32_t> theAir, theSea, theLand;
  BuildCandidates(ioSelection, theAir, theSea, theLand);
  struct Domain {
    int32_t* mCounter;
    int32_t mFavorite;
    uint8_t mBit;
    KDCPSelectionDomain mDomain;
    std::vector<int32_t>* mCandidates;
  };
  // Land must stay last: unfilled air and sea units may be added to its counter, and they would be
  // lost if land had been served before them.
  const Domain theDomains[] = {
      {&theStrategy.mAirUnitsWanted, thePlayer.mAirFavorite, kkdmdAir, KDCPSelectionDomain::kAir, &theAir},
      {&theStrategy.mSeaUnitsWanted, thePlayer.mSeaFavorite, kkdmdWater, KDCPSelectionDomain::kSea, &theSea},
      {&theStrategy.mLandUnitsWanted, thePlayer.mLandFavorite, kkdmdLand, KDCPSelectionDomain::kLand, &theLand}};
  for (const Domain& d : theDomains) {
    int32_t& c = *d.mCounter;
    if (c <= 0) continue;
    const KDUnitClass* const theFavorite = KDGetUnitClass(d.mFavorite);
    // The favourite must exist, move in this domain and have its technology available. It then
    // takes all the remaining places.
    if (theFavorite != nullptr && MovesIn(*theFavorite, d.mBit) && IsAvailableClass(thePlayer, d.mFavorite)) {
      ioSelection.mObjectTypes.insert(ioSelection.mObjectTypes.end(), static_cast<size_t>(c), d.mFavorite);
      c = 0;
    } else {
      std::vector<int32_t> theFit;
      for (int32_t theID : *d.mCandidates) {
        const KDUnitClass* const theClass = KDGetUnitClass(theID);
        if (theClass != nullptr && IsAvailableClass(thePlayer, theID) && KDCPIsFavoriteClass(*theClass, d.mDomain)) {
          theFit.push_back(theID);
        }
      }
      if (!theFit.empty()) {
        // One class is drawn once for the whole remainder, so 6 open places become 6 units of the
        // same class.
        ioSelection.mObjectTypes.insert(ioSelection.mObjectTypes.end(), static_cast<size_t>(c), DrawFrom(theFit));
        c = 0;
      }
    }
    if (d.mDomain == KDCPSelectionDomain::kLand) {
      c = 0;
    } else {
      // Here c is 0 if the domain was filled. Otherwise its places pass to land, provided the
      // strategy wants land units or the slider is at 6 or more; if not, they lapse.
      if (theStrategy.mLandWeight != 0.0f || thePlayer.mDifficultySlider >= 6) theStrategy.mLandUnitsWanted += c;
      c = 0;
    }
  }
}

// ------------------------------------------------------- pool-first form
void KDCPUnitSelector::Fill(KDCPUnitSelectionGroup& ioSelection) const {
  // The sizes are noted because the lists may already hold entries from the caller; growth, not
  // content, shows whether SelectUnits found something.
  const size_t theUnits = ioSelection.mUnitIDs.size();
  const size_t theTypes = ioSelection.mObjectTypes.size();
  // Copied before SelectUnits, which overwrites the group size and counters and may clear the
  // requirements. Select must see what was asked for at first.
  std::unique_ptr<KDCPCombatStrategy> theAsked =
      ioSelection.mStrategy != nullptr ? ioSelection.mStrategy->Clone() : nullptr;
  SelectUnits(ioSelection);
  // One unit or class more is enough to count as success, even if the group is smaller than
  // wanted.
  if (ioSelection.mUnitIDs.size() != theUnits || ioSelection.mObjectTypes.size() != theTypes) return;
  // A player that can train nothing for the group still leads its pooled
  // soldiers, as many as the group asked for, rather than raising a group
  // of no one.
  ioSelection.mStrategy = std::move(theAsked);
  Select(ioSelection);
}

// The simpler form: named requirements first, then any pooled units, then the land favourite until
// the size is reached. It does not look at domains, weights or counters.
void KDCPUnitSelector::Select(KDCPUnitSelectionGroup& ioSelection) const {
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  if (thePlayer == nullptr || thePlayer->mCombatManager == nullptr) return;
  int32_t theSize = ioSelection.mStrategy != nullptr ? ioSelection.mStrategy->mGroupSize : 0;
  // Without a size from the strategy the attack minimum is used, or the default if that is not
  // above 0.
  if (theSize <= 0) theSize = thePlayer->mAttackForceMinimum > 0 ? thePlayer->mAttackForceMinimum : kDefaultGroupSize;
  const int32_t theRoom = thePlayer->mCombatManager->GetMilitaryAllowance();
  // Only a positive allowance cuts the size; at 0 or below the size stays as it is.
  if (theRoom > 0) theSize = std::min(theSize, theRoom);
  // Units already in the group count towards its size.
  int32_t theChosen = static_cast<int32_t>(ioSelection.mUnitIDs.size());
  if (ioSelection.mStrategy != nullptr) {
    for (const KDCPUnitRequirement& theRequirement : ioSelection.mStrategy->mUnitRequirements) {
      if (theRequirement.mKind == 3) theChosen += AllocateNamedFromPool(ioSelection, theRequirement);
    }
  }
  for (const auto& [theClass, theUnit] : thePlayer->mCombatManager->mPersonnel->GetAvailableUnits()) {
    if (theChosen >= theSize) break;
    const auto theID = static_cast<int32_t>(theUnit->mUnitID);
    // The named requirements may have taken this unit from the same pool just before, so it must
    // not be entered twice.
    if (std::find(ioSelection.mUnitIDs.begin(), ioSelection.mUnitIDs.end(), theID) != ioSelection.mUnitIDs.end()) {
      continue;
    }
    ioSelection.mUnitIDs.push_back(theID);
    ++theChosen;
  }
  const int32_t theFavorite = thePlayer->mLandFavorite;
  // Without a land favourite the group stays at the units found, even if that is fewer than its
  // size.
  if (KDGetUnitClass(theFavorite) == nullptr) return;
  for (; theChosen < theSize; ++theChosen) ioSelection.mObjectTypes.push_back(theFavorite);
}

// Serves one requirement by class from the pool, and enters a class to be supplied for each unit
// the pool lacks. With 4 asked and 3 pooled, one of them already chosen, it adds 2 units and 2
// classes and returns 4. Buildings are requested and not counted.
int32_t KDCPUnitSelector::AllocateNamedFromPool(KDCPUnitSelectionGroup& ioSelection,
                                                const KDCPUnitRequirement& inRequirement) const {
  KDComputerPlayer* const thePlayer = ioSelection.mOwner != nullptr ? ioSelection.mOwner : mPlayer;
  KDUnitClass* const theClass = KDGetUnitClass(inRequirement.mObjectType);
  if (thePlayer == nullptr || theClass == nullptr) return 0;
  const bool theSoldier = theClass->mMaxVelocity != 0.0f && (theClass->TestFlag(kUsableForAttack) ||
                                                              theClass->TestFlag(kUsableForDefence) ||
                                                              theClass->mIsTransport != 0);
  const auto& thePool = thePlayer->mCombatManager->mPersonnel->GetAvailableUnits();
  // The pool is ordered by class id, so units of one class stand together. The iterator is kept
  // from one wanted unit to the next, and no pooled unit is tried twice.
  auto thePooled = thePool.lower_bound(inRequirement.mObjectType);
  int32_t theAdded = 0;
  for (int32_t n = 0; n < inRequirement.mMaximumCount; ++n) {
    if (theSoldier) {
      // Pooled units of the class serve first, as the personnel would.
      bool theTaken = false;
      for (; !theTaken && thePooled != thePool.end() && thePooled->first == inRequirement.mObjectType; ++thePooled) {
        const auto theID = static_cast<int32_t>(thePooled->second->mUnitID);
        if (std::find(ioSelection.mUnitIDs.begin(), ioSelection.mUnitIDs.end(), theID) != ioSelection.mUnitIDs.end())
          continue;
        ioSelection.mUnitIDs.push_back(theID);
        theTaken = true;
      }
      if (!theTaken) ioSelection.mObjectTypes.push_back(inRequirement.mObjectType);
      ++theAdded;
    } else if (theClass->IsBuilding() && thePlayer->mCivilizationManager != nullptr) {
      thePlayer->mCivilizationManager->RequestBuilding(inRequirement.mObjectType, 0, 0);
    }
  }
  return theAdded;
}


// ----------------------------------------------------------------- helpers
int32_t& KDCPUnitSelector::DomainCounter(KDCPCombatStrategy& ioStrategy, const KDUnitClass& inClass) {
  return Counter(ioStrategy, KDCPGetSelectionDomain(inClass));
}

// Draws one buildable class of the family, or returns 0 if it has none. Callers must treat 0 as no
// class.
int32_t KDCPUnitSelector::DrawClassOfFamily(const KDCPUnitSelectionGroup& inSelection, int32_t inAIFamily) {
  const auto theFound = inSelection.mBuildableClasses.find(inAIFamily);
  if (theFound == inSelection.mBuildableClasses.end() || theFound->second.empty()) return 0;
  return DrawFrom(theFound->second);
}

bool KDCPUnitSelector::IsBuildable(const KDCPUnitSelectionGroup& inSelection, int32_t inClassID) {
  for (const auto& [theFamily, theClasses] : inSelection.mBuildableClasses) {
    if (std::find(theClasses.begin(), theClasses.end(), inClassID) != theClasses.end()) return true;
  }
  return false;
}

// Moves a unit from the available list into the group. Entries behind it shift down by one, so
// callers walk the list from its end or stop after the call.
void KDCPUnitSelector::Recruit(KDCPUnitSelectionGroup& ioSelection, size_t inIndex) {
  KDComplexUnit* const theUnit = ioSelection.mAvailableUnits[inIndex];
  ioSelection.mUnitIDs.push_back(static_cast<int32_t>(theUnit->mUnitID));
  ioSelection.mAvailableUnits.erase(ioSelection.mAvailableUnits.begin() + static_cast<std::ptrdiff_t>(inIndex));
  // Given back last, after the id has been read and the entry removed, because the list's
  // reference may be what keeps the unit alive.
  theUnit->Dereference();
}
