// A contagion helper: infection, release, the timed spread, replacement,
// repair, the saved record, checksum and dump.
#include "kadrel/calamities/KDContagionHelper.h"

#include <algorithm>
#include <utility>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDContagionFunctor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Infect lets these two types take units without hit points that the others refuse: the first
// takes them with or without resources, the second only while the unit itself holds some.
constexpr int32_t kTypeSeedsHerd = 77;
constexpr int32_t kTypeSeedsResource = 91;
constexpr int32_t kTypeHighlighted = 64;
constexpr int32_t kEffectHighlighted = 88;
/// The area-effect kind of calamity immunity.
constexpr int32_t kImmunityKind = 3;

// Both the class's amount and the unit's own must be above zero. Update uses this to keep a unit
// without hit points in the list until its resources run out.
bool HoldsResources(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mResourceAmount > 0 && inUnit.mResourceAmount > 0;
}

}  // namespace

// Gives back the references and nothing more: state flags, icons and the functor's changes stay on
// the units unless ReleaseAll ran first.
KDContagionHelper::~KDContagionHelper() {
  for (KDUnit* theUnit : mUnits) theUnit->Dereference();
  mUnits.clear();
}

// Zero without a calamity or class, which makes the setting and clearing of flags by callers
// change nothing.
int32_t KDContagionHelper::GetAffectedFlags() const {
  return mCalamity != nullptr && mCalamity->mClass != nullptr ? mCalamity->mClass->mAffectedUnitFlags : 0;
}

bool KDContagionHelper::MarksUnits() const {
  return mCalamity != nullptr && mCalamity->mClass != nullptr && mCalamity->mClass->MarksInfectedUnits();
}

bool KDContagionHelper::IsInfected(const KDUnit* inUnit) const {
  return std::find(mUnits.begin(), mUnits.end(), inUnit) != mUnits.end();
}

// Returns true only when the unit was newly added. With inNotify false the functor and the icon
// are skipped, but the flags, the reference and the total still change.
bool KDContagionHelper::Infect(KDUnit* inUnit, bool inNotify) {
  if (inUnit == nullptr || IsInfected(inUnit) || mCalamity == nullptr) return false;
  const int32_t theType = mCalamity->GetType();
  // A unit with 0 hit points and 40 resources whose class amount is 0 is refused by most types,
  // yet type 91 takes it. With 0 resources only type 77 does.
  if (inUnit->mHitPoints <= 0) {
    const bool theResources = inUnit->mResourceAmount > 0;
    const bool theHolder = inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mResourceAmount > 0 && theResources;
    if (!theHolder && theType != kTypeSeedsHerd && !(theType == kTypeSeedsResource && theResources)) return false;
  }
  // The list owns one reference per unit, which Release or the destructor gives back.
  inUnit->Reference();
  if (KDComplexUnit* const theComplex = inUnit->mComplexUnit; theComplex != nullptr) {
    theComplex->mCalamityStates |= GetAffectedFlags();
    if (theType == kTypeHighlighted) theComplex->StartEffect(kEffectHighlighted, 0, nullptr);
  }
  mUnits.push_back(inUnit);
  // Release never lowers this, so it counts infections over time, and a unit released and infected
  // again counts twice. RandomSpread holds it against the functor's limit.
  mTotalInfected += 1;
  if (!inNotify) return true;
  if (mFunctor != nullptr) mFunctor->OnInfect(*inUnit, *mCalamity);
  if (MarksUnits() && inUnit->mComplexUnit != nullptr) inUnit->AddCalamityIcon(theType);
  return true;
}

// Erasing moves the later units down one place, so a caller walking the list must look at the same
// position again.
void KDContagionHelper::Release(size_t inPosition, bool inNotify) {
  if (inPosition >= mUnits.size()) return;
  KDUnit* const theUnit = mUnits[inPosition];
  if (KDComplexUnit* const theComplex = theUnit->mComplexUnit; theComplex != nullptr) {
    theComplex->mCalamityStates &= ~GetAffectedFlags();
    if (mCalamity != nullptr && mCalamity->GetType() == kTypeHighlighted) theComplex->StopEffect(kEffectHighlighted);
  }
  if (inNotify && mFunctor != nullptr && mCalamity != nullptr) mFunctor->OnRelease(*theUnit, *mCalamity);
  // Only the mark the infection gave is taken back, so that marks balance.
  if (inNotify && MarksUnits() && theUnit->mComplexUnit != nullptr) theUnit->RemoveCalamityIcon(mCalamity->GetType());
  mUnits.erase(mUnits.begin() + static_cast<std::ptrdiff_t>(inPosition));
  // Comes last because this may be the reference that keeps the unit alive, and the steps above
  // still use it.
  theUnit->Dereference();
}

bool KDContagionHelper::RemoveUnit(KDUnit* inUnit, bool inNotify) {
  const auto theFound = std::find(mUnits.begin(), mUnits.end(), inUnit);
  if (theFound == mUnits.end()) return false;
  Release(static_cast<size_t>(theFound - mUnits.begin()), inNotify);
  return true;
}

// Releases from the front, so units leave in the order they were added.
void KDContagionHelper::ReleaseAll(bool inNotify) {
  while (!mUnits.empty()) Release(0, inNotify);
}

// One tick: spread first, then count pulses once for all units, then apply. A unit infected by
// this tick's spread is therefore already acted on in the same tick.
void KDContagionHelper::Update(float inElapsed) {
  if (mFunctor == nullptr || mCalamity == nullptr) return;
  mTimeSinceLastSpread += inElapsed;
  const auto thePeriod = static_cast<float>(mFunctor->GetSpreadPeriod());
  // A period of 0 spreads on every update. Otherwise the remainder is carried over: with a period
  // of 1000 and ticks of 400, the sum reaches 1200 on the third tick, one spread runs and 200
  // remain. However long the tick, there is at most one spread per update.
  if (thePeriod == 0.0f || mTimeSinceLastSpread > thePeriod) {
    mTimeSinceLastSpread -= thePeriod;
    if (mFunctor->HasCustomSpread()) {
      mFunctor->Spread(mUnits);
    } else {
      RandomSpread(mSpreadTime);
    }
    mSpreadTime = 0.0f;
  } else {
    mSpreadTime += inElapsed;
  }
  mFunctor->CountPulses(inElapsed, *mCalamity);
  for (size_t i = 0; i < mUnits.size();) {
    KDUnit* const theUnit = mUnits[i];
    if (theUnit->mHitPoints > 0 || HoldsResources(*theUnit)) {
      mFunctor->Apply(*theUnit, inElapsed, *mCalamity);
      ++i;
    } else {
      // No increment here, since the next unit has just moved into position i. A unit that loses
      // its last hit points in Apply is met here on the next update.
      Release(i, true);
    }
  }
}

void KDContagionHelper::RandomSpread(float inExposure) {
  // Tested once per pass, so the infections of a single pass can carry the total beyond the limit.
  if (mTotalInfected > mFunctor->GetMostInfected()) return;
  // The chance is per second and the exposure in ms: 0.2 per second over 800 ms gives 0.16. A
  // result of 1 or more lets every draw from 0 to 1 pass.
  const float theChance = mFunctor->GetSpreadChance() * inExposure * 0.001f;
  const float theRadius = mFunctor->GetSpreadRadius();
  std::vector<std::pair<KDUnit*, KDUnit*>> thePairs;
  std::vector<KDUnit*> theCandidates;
  // The spread walks a copy: infections come after every pair is noted.
  const std::vector<KDUnit*> theSpreaders = mUnits;
  for (KDUnit* const theSpreader : theSpreaders) {
    const KDComplexUnit* const theComplex = theSpreader->mComplexUnit;
    if (theComplex != nullptr && theComplex->mContainer != nullptr) continue;
    KDCollectUnitsInCircle(theSpreader->GetPosition2D(), theRadius, theCandidates);
    const KDPlayer* const theSpreaderOwner = theSpreader->GetOwner();
    for (KDUnit* const theCandidate : theCandidates) {
      if (!mFunctor->AcceptsUnit(mCalamity, *theCandidate) || !KDCanAttackUnit(nullptr, theCandidate->mUnitClass)) continue;
      if (mFunctor->AvoidsHostilePlayers()) {
        const KDPlayer* const theOwner = theCandidate->GetOwner();
        // Hostility is asked from the candidate's owner toward the spreader's. If either has no
        // owner, the candidate stays eligible.
        if (theOwner != nullptr && theSpreaderOwner != nullptr && theOwner != theSpreaderOwner &&
            theOwner->IsHostileToward(theSpreaderOwner->GetNumber())) {
          continue;
        }
      }
      float theDraw = 0.0f;
      // The draw comes from the synchronized random sequence, so the tests before it decide how
      // many numbers are used up. Moving the distance test ahead of it, or skipping infected
      // candidates earlier, would change every later draw.
      if (!KDDrawSynchronizedRandom(theDraw) || theDraw > theChance) continue;
      float theDistance = 0.0f;
      // The candidates were collected around the spreader, so measuring from the calamity's centre
      // narrows that circle further. The other two branches measure from the spreader, a complex
      // one by x and y alone. All give squares: offsets of 3 and 4 make 25, which a radius of 5
      // still accepts.
      if (mFunctor->MeasuresFromCalamityCenter()) {
        theDistance = theCandidate->GetDistanceSquared3D(mCalamity->mTargetLocation);
      } else if (theComplex != nullptr) {
        const GE3DPoint a = theSpreader->GetPosition();
        const GE3DPoint b = theCandidate->GetPosition();
        theDistance = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
      } else {
        theDistance = theSpreader->GetTileDistanceSquared(*theCandidate);
      }
      if (theDistance > theRadius * theRadius) continue;
      // A candidate near several spreaders gets a draw for each and may be noted more than once.
      // At a chance of 0.16, two spreaders together reach it with 1 - 0.84 * 0.84, about 0.29.
      thePairs.emplace_back(theCandidate, theSpreader);
    }
  }
  const int32_t theType = mCalamity->GetType();
  const int32_t theEffect = KDGetCalamityInfectionEffect(theType);
  const bool theBlocked = mCalamity->mClass != nullptr && mCalamity->mClass->mBlockedByImmunity != 0;
  for (const auto& [theCandidate, theSpreader] : thePairs) {
    // Drops candidates that were already held as well as repeated pairs, so the first noted
    // spreader is the one that shows the effect.
    if (IsInfected(theCandidate)) continue;
    if (theBlocked && theCandidate->mComplexUnit != nullptr &&
        theCandidate->mComplexUnit->IsAffectedByZone(kImmunityKind, true)) {
      continue;
    }
    if (!Infect(theCandidate, true)) continue;
    if (theEffect != 0) theSpreader->StartEffect(theEffect, 0, theType == 62 || theType == 88 ? theCandidate : nullptr);
  }
}

// The old unit is released even when the new one is then refused. If the old one was not held,
// nothing happens. An accepted successor counts as a further infection in the total.
void KDContagionHelper::ReplaceUnit(KDUnit* inOld, KDUnit* inNew) {
  if (!RemoveUnit(inOld, true) || inNew == nullptr || mCalamity == nullptr || mFunctor == nullptr) return;
  if (!mFunctor->AcceptsUnit(mCalamity, *inNew)) return;
  // A negative player number means no player, and the relation test is then left out.
  const KDPlayer* const thePlayer = mCalamity->mPlayerNumber >= 0
                                        ? gWorld.GetKDPlayer(static_cast<uint32_t>(mCalamity->mPlayerNumber))
                                        : nullptr;
  if (thePlayer != nullptr && mCalamity->mClass != nullptr &&
      !thePlayer->HasRelation(inNew->GetOwner(), mCalamity->mClass->mTargetRelation)) {
    return;
  }
  Infect(inNew, true);
}

// Second half of loading: turns the IDs read by Restore into referenced units, so the world's
// units and mCalamity must be in place first. It bypasses Infect because the total was already
// restored and the functor's one-time changes must not be made again. IDs that match no unit and
// repeated ones are dropped.
void KDContagionHelper::RepairUnits() {
  for (const int32_t theID : mRestoredUnitIDs) {
    auto* const theUnit = theID >= 0 ? dynamic_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID))) : nullptr;
    if (theUnit == nullptr || IsInfected(theUnit)) continue;
    if (theUnit->mComplexUnit != nullptr) theUnit->mComplexUnit->mCalamityStates |= GetAffectedFlags();
    theUnit->Reference();
    mUnits.push_back(theUnit);
  }
  mRestoredUnitIDs.clear();
}

// Restore reads the fields in this same order, so the two must change together.
ESResult KDContagionHelper::Save(FSBasicFile& outFile) const {
  ESResult r = outFile.Write(static_cast<uint32_t>(mUnits.size()));
  for (size_t i = 0; i < mUnits.size() && r == keseOK; ++i) r = outFile.Write(mUnits[i]->mUnitID);
  if (r == keseOK) r = outFile.Write(mHelperID);
  if (r == keseOK) r = outFile.Write(mTimeSinceLastSpread);
  if (r == keseOK) r = outFile.Write(mSpreadTime);
  if (r == keseOK) r = outFile.Write(mTotalInfected);
  return r;
}

ESResult KDContagionHelper::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // Checked before the list is sized, so a damaged count cannot demand a huge allocation: with 100
  // bytes left, at most 25 IDs are accepted.
  if (r == keseOK && theCount > inFile.GetRemaining() / sizeof(int32_t)) r = keseCorruptData;
  // Entries not reached by a failed read stay at -1, which RepairUnits skips.
  if (r == keseOK) mRestoredUnitIDs.assign(theCount, -1);
  for (uint32_t i = 0; i < theCount && r == keseOK; ++i) r = inFile.Read(mRestoredUnitIDs[i]);
  if (r == keseOK) r = inFile.Read(mHelperID);
  if (r == keseOK) r = inFile.Read(mTimeSinceLastSpread);
  if (r == keseOK) r = inFile.Read(mSpreadTime);
  if (r == keseOK) r = inFile.Read(mTotalInfected);
  return r;
}

// Unsigned sums wrap around and do not depend on the order of the units. The time goes in as its
// raw bits, so even the smallest difference in the float changes the sum.
uint32_t KDContagionHelper::ComputeChecksum() const {
  uint32_t theSum = 0;
  for (const KDUnit* theUnit : mUnits) theSum += theUnit->mUnitID;
  uint32_t theTime = 0;
  static_assert(sizeof(theTime) == sizeof(mTimeSinceLastSpread));
  __builtin_memcpy(&theTime, &mTimeSinceLastSpread, sizeof(theTime));
  theSum += static_cast<uint32_t>(mTotalInfected) + static_cast<uint32_t>(mHelperID) + theTime;
  if (mCalamity != nullptr) theSum += mCalamity->ComputeChecksum();
  return theSum;
}

// Lists the units in list order, which the checksum does not reflect, and stops at the first
// failed write.
ESResult KDContagionHelper::DumpOutOfSynchInfo(FSBasicFile& outFile) const {
  ESResult r = RTSDumpPrintf(outFile, "\nOUT OF SYNCH DUMP:  Contangion Helper id is %d\n", mHelperID);
  if (r == keseOK) {
    r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Contangion Helper time since last spread: %6.6f\n",
                      static_cast<double>(mTimeSinceLastSpread));
  }
  if (r == keseOK) {
    r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Contangion Helper unit list size is %d\n",
                      static_cast<int32_t>(mUnits.size()));
  }
  for (size_t i = 0; i < mUnits.size() && r == keseOK; ++i) {
    r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Contangion Helper Unit ID for index %d is #%08x\n",
                      static_cast<int32_t>(i), mUnits[i]->mUnitID);
  }
  if (r == keseOK) r = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Contangion Helper total units infected: %d\n", mTotalInfected);
  if (r == keseOK && mCalamity != nullptr) r = mCalamity->DumpOutOfSynchInfo(outFile);
  return r;
}
