// The computer player's screeners of buildable and explorer classes.
#include "kadrel/ai/KDAIFOUnitScreeners.h"

#include <algorithm>
#include <initializer_list>

#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Decides which unit classes the computer player may build, explore with, gather for a death-match
// defence or take as a favourite. Each Screen is a chain of early refusals over the class record,
// the player's tech tree and the count of standing producers, and it keeps no result between
// calls. The explorer screen runs the buildable screen first and narrows its answer, while the
// defence and favourite screens make their own variants of the technology and producer tests. The
// favourite screen settles on one domain, air before sea before land, and leaves the last word to
// that domain's test.
constexpr uint32_t kScreenTrainableA = 5;
constexpr uint32_t kScreenTrainableB = 6;
constexpr uint32_t kScreenScout = 24;
constexpr uint32_t kScreenHealer = 23;
constexpr uint32_t kScreenConverter = 28;
constexpr int32_t kScreenExploreAction = 11002;

// An allow list: a kind not named here, 6 and 22 among them, is refused even when its technology
// and producer are in order.
bool ScreenIsBuildableKind(int32_t inKind) {
  switch (inKind) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
    case 21: case 23: case 28:
      return true;
    default:
      return false;
  }
}

// A deny list, the reverse of the kind list above: a family number not named here counts as
// exploring, so a new family explores until it is added.
bool ScreenIsExploringFamily(int32_t inFamily) {
  switch (inFamily) {
    case 1: case 3: case 10: case 13: case 14: case 15: case 16: case 20: case 25: case 26: case 27:
      return false;
    default:
      return true;
  }
}

// The favourite screens.
constexpr uint32_t kFavoriteConverterFlag = 28;
constexpr int32_t kFavoriteHeroFamily = 27;
constexpr int32_t kFavoriteSpecialFamily = 3;
constexpr int32_t kFavoriteExcludedCategory = 22;
constexpr int64_t kFavoriteNoLandSet = 115;
constexpr int64_t kFavoriteNoSeaSet = 116;
constexpr int64_t kFavoriteNoAirSet = 117;

bool FavoriteIsOneOf(int32_t inFamily, std::initializer_list<int32_t> inFamilies) {
  return std::find(inFamilies.begin(), inFamilies.end(), inFamily) != inFamilies.end();
}

/// What every domain refuses: a class that does not move or is unarmed.
bool FavoriteMovesAndFights(const KDUnitClass& inClass) {
  // Speed only has to differ from 0, while the attack must be above 0.
  return inClass.mMaxVelocity != 0.0f && inClass.mBaseAttack > 0;
}

/// A converting class (its conversion rate is the record's whole percentage
/// × 0.01), one marked as a converter, a transport or of the excluded
/// category.
bool FavoriteIsSpecial(const KDUnitClass& inClass) {
  // The rate is compared with exactly 0, so even one percent, stored as 0.01, marks the class as
  // special. The class value lookup comes last and runs only when the three tests of the record
  // itself have failed.
  return inClass.mConversionRate != 0.0f || inClass.TestFlag(kFavoriteConverterFlag) || inClass.mIsTransport != 0 ||
         KDGetPlayerClassValues(&inClass).mCategory == kFavoriteExcludedCategory;
}

// Mind the sense: membership in the set bars the class, so true means it may still be favoured.
bool FavoriteOutsideSet(const KDUnitClass& inClass, int64_t inSet) {
  return !gUnitSetManager.UnitSetContainsClass(inClass.mClassID, inSet);
}
}  // namespace

int32_t KDAIFOCurrentlyBuildableUnitScreener::GetCurrentEpoch() const {
  return mPlayer != nullptr && mPlayer->mTechTree != nullptr ? mPlayer->mTechTree->mCurrentEpoch : 0;
}

bool KDAIFOCurrentlyBuildableUnitScreener::Screen(const KDUnitClass* inClass) const {
  // Must stay first, since the lines below read the class and the tree without asking again.
  if (inClass == nullptr || mPlayer == nullptr || mPlayer->mTechTree == nullptr) return false;
  if (inClass->mEpoch > GetCurrentEpoch() || inClass->mMaxVelocity == 0.0f) return false;
  // One mark is enough: flag 5, flag 6, flag 24 or being a transport.
  if (!inClass->TestFlag(kScreenTrainableA) && !inClass->TestFlag(kScreenTrainableB) && inClass->mIsTransport == 0 &&
      !inClass->TestFlag(kScreenScout)) {
    return false;
  }
  const KDTechTreeNode* const theNode = mPlayer->mTechTree->GetDatabaseRecord(inClass->mTechTreeID);
  if (theNode == nullptr || !theNode->IsAvailable() || theNode->IsObsolete() || theNode->mData == nullptr) return false;
  // A producer whose own technology is not there must stand already.
  bool theProducer = false;
  // One usable producer is enough, so the loop stops at the first. With producers A and B, where A
  // is closed and not standing and B is closed but standing, B lets the class through. Ids without
  // a class or without a record in the tree are skipped before the count, so a standing building
  // cannot make up for them.
  for (const int32_t theProducerID : theNode->mData->mLocations) {
    const KDUnitClass* const theClass = KDGetUnitClass(theProducerID);
    if (theClass == nullptr) continue;
    const KDTechTreeNode* const theProducerNode = mPlayer->mTechTree->GetDatabaseRecord(theClass->mTechTreeID);
    if (theProducerNode == nullptr) continue;
    const bool theBuilt = mPlayer->mCivilizationManager != nullptr &&
                          mPlayer->mCivilizationManager->mTrainingManager->CountUnitsOfClass(theProducerID) > 0;
    // An obsolete or unavailable producer counts only through a standing building; an open one
    // counts even before the first is built.
    if ((!theProducerNode->IsObsolete() && theProducerNode->IsAvailable()) || theBuilt) {
      theProducer = true;
      break;
    }
  }
  // An empty producer list leaves the flag false, so such a class is refused.
  return theProducer && ScreenIsBuildableKind(inClass->mKind);
}

bool KDAIFOAcceptableComputerPlayerExplorerUnitScreener::Screen(const KDUnitClass* inClass) const {
  // Runs first because it also proves that the class, the player and the tree exist, which the
  // lines below take for granted.
  if (!KDAIFOCurrentlyBuildableUnitScreener::Screen(inClass)) return false;
  if (inClass->mKind == 6 || inClass->mKind == 22) return false;
  // In epoch 5 this keeps classes of epochs 4 and 5; one of epoch 3 passes only with the scout
  // flag.
  if (!inClass->TestFlag(kScreenScout) && inClass->mEpoch < GetCurrentEpoch() - 1) return false;
  if (inClass->mBehaviorScript == nullptr || inClass->mBehaviorScript->count(kScreenExploreAction) == 0) return false;
  if (inClass->TestFlag(kScreenHealer) || inClass->TestFlag(kScreenConverter) || inClass->mConversionRate != 0.0f)
    return false;
  // The scout flag overrides the family list and the age limit, but not the kind, action and
  // healer or converter refusals above.
  return ScreenIsExploringFamily(KDCPGetAIFamily(inClass)) || inClass->TestFlag(kScreenScout);
}

bool KDAIFOGatherAllDeathMatchDefenseBuildUpUnits::Screen(const KDUnitClass* inClass) const {
  static constexpr uint32_t kGroundAttackAbility = 6;
  static constexpr uint32_t kExcludedFlag = 28;
  static constexpr int32_t kFootSoldierKind = 5;
  static constexpr int32_t kAttackAction = 2016;
  if (inClass == nullptr || mPlayer == nullptr || mPlayer->mTechTree == nullptr) return false;
  // Level 2 takes the hard bonus and level 1 the medium one; any other level, 0 included, falls to
  // the easy bonus.
  const int32_t theBonus = mPlayer->mDifficultyLevel == 2   ? mPlayer->mMilitaryBuildingBonusDeathMatchHard
                           : mPlayer->mDifficultyLevel == 1 ? mPlayer->mMilitaryBuildingBonusDeathMatchMedium
                                                            : mPlayer->mMilitaryBuildingBonusDeathMatchEasy;
  // The bonus is used only as a switch here: at 0 no class passes, whatever its merits, and its
  // size does not matter.
  if (theBonus == 0) return false;
  if (inClass->mEpoch > GetCurrentEpoch() || inClass->mMaxVelocity == 0.0f || !inClass->TestAbility(kGroundAttackAbility))
    return false;
  const KDTechTreeNode* const theNode = mPlayer->mTechTree->GetDatabaseRecord(inClass->mTechTreeID);
  // The test for an empty list guards the front() below, which is undefined on an empty vector.
  if (theNode == nullptr || theNode->IsObsolete() || !theNode->IsAvailable() || theNode->mData == nullptr ||
      theNode->mData->mLocations.empty())
    return false;
  // The first building that makes it: its technology must be open, or the
  // player must have one standing.
  const int32_t theProducerID = theNode->mData->mLocations.front();
  // Only the first listed producer is judged, with no fallback to the next. Given A closed and not
  // standing and B open, the class is refused here, though the buildable screen would accept it
  // through B.
  const KDUnitClass* const theProducer = KDGetUnitClass(theProducerID);
  const KDTechTreeNode* const theProducerNode =
      theProducer != nullptr ? mPlayer->mTechTree->GetDatabaseRecord(theProducer->mTechTreeID) : nullptr;
  if (theProducerNode == nullptr) return false;
  const bool theOpen = !theProducerNode->IsObsolete() && theProducerNode->IsAvailable();
  const bool theStanding = mPlayer->mCivilizationManager != nullptr &&
                           mPlayer->mCivilizationManager->mTrainingManager->CountUnitsOfClass(theProducerID) > 0;
  if (!theOpen && !theStanding) return false;
  if (inClass->mKind != kFootSoldierKind || inClass->mIsPriest != 0 || inClass->mIsProjectile != 0 ||
      inClass->TestFlag(kExcludedFlag) || inClass->mBaseAttack == 0)
    return false;
  if (inClass->mBehaviorScript == nullptr || inClass->mBehaviorScript->count(kAttackAction) == 0) return false;
  // Reached only by armed foot soldiers that know the attack action; families not listed pass.
  switch (KDCPGetAIFamily(inClass)) {
    case 3: case 10: case 13: case 16: case 20: case 28: case 30:
      return false;
    default:
      return true;
  }
}

// -------------------------------------------------------------- favourites
bool KDCPUSFavoriteUnitsScreen::IsAirFavorite(const KDUnitClass& inClass) const {
  // The class is judged as an air unit without a look at its movement domain, so the caller must
  // have chosen the domain already.
  if (!FavoriteMovesAndFights(inClass) || FavoriteIsSpecial(inClass)) return false;
  const int32_t theFamily = KDCPGetAIFamily(&inClass);
  if (FavoriteIsOneOf(theFamily, {kFavoriteHeroFamily, kFavoriteSpecialFamily, 10, 16, 20, 28, 30})) return false;
  return FavoriteOutsideSet(inClass, kFavoriteNoAirSet);
}

// Works as the air test does, but also refuses family 13 and asks the sea set instead of the air
// set.
bool KDCPUSFavoriteUnitsScreen::IsSeaFavorite(const KDUnitClass& inClass) const {
  if (!FavoriteMovesAndFights(inClass) || FavoriteIsSpecial(inClass)) return false;
  const int32_t theFamily = KDCPGetAIFamily(&inClass);
  if (FavoriteIsOneOf(theFamily, {kFavoriteHeroFamily, kFavoriteSpecialFamily, 10, 13, 16, 20, 28, 30})) return false;
  return FavoriteOutsideSet(inClass, kFavoriteNoSeaSet);
}

// The strictest of the three: families 1 and 13 are both refused, and a flying class has to be
// outside two sets, land and air.
bool KDCPUSFavoriteUnitsScreen::IsLandFavorite(const KDUnitClass& inClass) const {
  if (!FavoriteMovesAndFights(inClass) || FavoriteIsSpecial(inClass)) return false;
  const int32_t theFamily = KDCPGetAIFamily(&inClass);
  if (FavoriteIsOneOf(theFamily, {kFavoriteHeroFamily, kFavoriteSpecialFamily, 1, 10, 13, 16, 20, 28, 30})) return false;
  if (!FavoriteOutsideSet(inClass, kFavoriteNoLandSet)) return false;
  // A land class that flies must also be allowed in the air.
  return !const_cast<KDUnitClass&>(inClass).IsFlying(nullptr) || FavoriteOutsideSet(inClass, kFavoriteNoAirSet);
}

bool KDAIFOFavoriteUnitScreener::Screen(const KDUnitClass* inClass) const {
  if (inClass == nullptr || mPlayer == nullptr || mPlayer->mTechTree == nullptr) return false;
  // With reference epoch 6 and window 2, epochs 4 to 6 pass: 7 fails the first test, and 3 fails
  // the second because 6 - 3 is more than 2. The first test also keeps the difference from going
  // negative.
  if (inClass->mEpoch > mEpoch || mEpoch - inClass->mEpoch > mWindow) return false;
  if (!FavoriteMovesAndFights(*inClass) || inClass->mKind == 6 || inClass->mKind == 22) return false;
  // A class with both the air and the water bit counts as air, and one with neither counts as
  // land, so exactly one domain applies.
  const bool theAir = (inClass->mMovementDomain & kkdmdAir) != 0;
  const bool theSea = !theAir && (inClass->mMovementDomain & kkdmdWater) != 0;
  if (theAir ? !mAir : theSea ? !mSea : !mLand) return false;
  const KDTechTree& theTree = *mPlayer->mTechTree;
  const KDTechTreeNode* const theNode = theTree.GetDatabaseRecord(inClass->mTechTreeID);
  // Availability is not asked of the class itself: a technology that is not available yet still
  // passes while it is neither obsolete nor locked.
  if (theNode == nullptr || theNode->mData == nullptr || theNode->IsObsolete() || theNode->mResearchLock != 0)
    return false;
  // The producer is the first listed building class the tree knows; while
  // its own technology is closed the player must have one standing.
  int32_t theProducerID = 0;
  const KDTechTreeNode* theProducerNode = nullptr;
  for (const int32_t theID : theNode->mData->mLocations) {
    const KDUnitClass* const theClass = KDGetUnitClass(theID);
    // Assigned anew on each round, so it is null after a loop that found nothing; the refusal
    // below depends on that.
    theProducerNode = theClass != nullptr ? theTree.GetDatabaseRecord(theClass->mTechTreeID) : nullptr;
    if (theProducerNode != nullptr) {
      theProducerID = theID;
      break;
    }
  }
  if (theProducerNode == nullptr) return false;
  // A producer that is not obsolete is open when it is available or already researched. An
  // obsolete one needs a standing building even if it was researched.
  if (theProducerNode->IsObsolete() || (!theProducerNode->IsAvailable() && theProducerNode->mIsResearched == 0)) {
    const bool theStanding = mPlayer->mCivilizationManager != nullptr &&
                             mPlayer->mCivilizationManager->mTrainingManager->CountUnitsOfClass(theProducerID) > 0;
    if (!theStanding) return false;
  }
  const KDCPUSFavoriteUnitsScreen theDomains(mPlayer, mAir, mSea, mLand);
  return theAir ? theDomains.IsAirFavorite(*inClass)
                : theSea ? theDomains.IsSeaFavorite(*inClass) : theDomains.IsLandFavorite(*inClass);
}
