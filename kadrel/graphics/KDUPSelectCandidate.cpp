// The pick strategies' ratings.
#include "kadrel/graphics/KDUPSelectCandidate.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Rates a unit by sorting it into one group of objects and reading that group's number from the
// strategy's table. RateCandidate does the sorting for all three strategies, which differ only in
// the table that GetTable returns. KDLocalStanceToward chooses between the plain and the hostile
// number of a group.
constexpr int32_t kRateMiningKind = 24;
constexpr int32_t kRateLandCitizenKind = 6;
constexpr int32_t kRateNavalCitizenKind = 22;
constexpr uint32_t kRateClassFlag26 = 26;
constexpr uint32_t kRateFarmFlag = 53;

// A unit without a player counts as player 0's, so both take the same branches below.
uint32_t RatedOwner(const KDUnit& inUnit) { return inUnit.mPlayer != nullptr ? inUnit.mPlayer->GetIndex() : 0; }

bool IsGatherable(const KDUnit& inUnit) {
  return inUnit.mResourceType >= 2 && inUnit.mResourceType <= 6 && inUnit.mResourceAmount > 0;
}

}  // namespace

// Reads the local player's stance toward the owner, not the owner's stance in return.
int32_t KDLocalStanceToward(const KDUnit& inUnit) {
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr) return 0;
  const uint32_t theOwner = RatedOwner(inUnit);
  if (theOwner == theLocal->GetIndex()) return 0;
  return theLocal->GetStance(theOwner);
}

uint32_t KDUPSelectCandidate::RateCandidate(const KDUnit& inUnit, bool inFlag) const {
  const Table& theTable = GetTable();
  KDUnitClass* const theClass = inUnit.mUnitClass;
  const bool theHostile = KDLocalStanceToward(inUnit) != 0;
  uint32_t theRating = 0;
  // Units without a complex unit, without hit points or of player 0 fall through to the resource
  // tests; what matches none of them keeps rating 0.
  if (inUnit.mComplexUnit != nullptr && inUnit.mHitPoints > 0 && RatedOwner(inUnit) != 0 && theClass != nullptr) {
    // Tested before the building branches, so a building with this flag takes the flag's rating.
    if (theClass->TestFlag(kRateClassFlag26)) {
      theRating = theHostile ? theTable.mFlag26Hostile : theTable.mFlag26;
    } else if (theClass->IsBuilding() && theClass->mKind == kRateMiningKind) {
      theRating = theHostile ? theTable.mMiningHostile : theTable.mMining;
    } else if (theClass->IsBuilding()) {
      theRating = theHostile ? theTable.mBuildingHostile : theTable.mBuilding;
    } else {
      theRating = theHostile ? theTable.mLivingHostile : theTable.mLiving;
    }
  } else if (inUnit.mResourceType == 3) {
    theRating = theTable.mResource3;
  } else if ((inUnit.mResourceType == 2 && RatedOwner(inUnit) == 0 && inUnit.mResourceAmount > 0) ||
             (inUnit.mResourceType >= 4 && inUnit.mResourceType <= 6)) {
    theRating = theTable.mResource;
  }
  if (!inFlag) return theRating;
  // Citizens keep their rating, and so does a farm-like object of a player
  // the local player is hostile toward: neither is gathered from.
  const int32_t theKind = theClass != nullptr ? theClass->mKind : 0;
  if (theKind == kRateLandCitizenKind || theKind == kRateNavalCitizenKind) return theRating;
  if (theClass != nullptr && theClass->TestFlag(kRateFarmFlag) && RatedOwner(inUnit) != 0 && theHostile) {
    return theRating;
  }
  // With the hovering table, an unowned object of type 2 with an amount left rates 3, but 6 when
  // inFlag is set.
  return IsGatherable(inUnit) ? theTable.mPromotion : theRating;
}

const KDUPSelectCandidate::Table& KDUPCPSMouseOver::GetTable() const {
  // The last number equals the one for resource type 3, so only that rating needs a mesh hit.
  static constexpr Table kTable{1, 1, 4, 4, 1, 1, 5, 5, 2, 3, 6, 2};
  return kTable;
}

const KDUPSelectCandidate::Table& KDUPCPSTarget::GetTable() const {
  // A hostile living unit (8) and other hostile objects (7) beat even the promotion (6).
  static constexpr Table kTable{1, 7, 4, 7, 1, 7, 5, 8, 2, 3, 6, 2};
  return kTable;
}

const KDUPSelectCandidate::Table& KDUPCPSLocal::GetTable() const {
  // Here a non-hostile living unit (7) beats a hostile one (6), and the promotion (8) beats both.
  static constexpr Table kTable{2, 1, 5, 5, 2, 1, 7, 6, 3, 4, 8, 3};
  return kTable;
}
