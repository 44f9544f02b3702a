// What a herd does at its think step: its animals wander inside the
// movement rectangle, give birth and grow up; hunters stalk and attack the
// nearest herd of grazers; sea animals follow sailing boats and circle
// fishing boats for a while; a herd sent off the map walks off it; an animal
// set upon runs or turns on its attacker. Orders to the animals are goals
// pushed to the front of their queues.
#include <algorithm>
#include <memory>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kHerdMoveAction = 8000;
constexpr int32_t kHerdAttackAction = 2016;
// Delays are added to the inNow passed to Think, so every herd time here shares that clock's unit.
// Steps that return this value run twice as often as those of a stalking herd.
constexpr int32_t kHerdThinkDelay = 1000;
constexpr int32_t kHerdStalkDelay = 2000;
/// A newborn's first growth step comes this long after its birth.
constexpr int32_t kHerdFirstGrowthDelay = 4000;
/// Young this big look for a tile of their own beside their mother's point.
constexpr float kHerdIndependentSize = 0.79f;
/// Animal-record behaviour bits.
constexpr uint8_t kHerdChasesBoats = 1;
// The bits are tested separately, so a behaviour value of 3 lets a herd take up both boats and
// fishing boats.
constexpr uint8_t kHerdCirclesFishermen = 2;
/// Class flag bit of classes that sail.
constexpr uint32_t kHerdNavalClassFlag = 2;
/// Class kind of fishing boats.
constexpr int32_t kHerdFishermanKind = 22;
/// A boat or fishing boat that stays this near (tiles) to where the circle
/// was formed keeps the animals where they are.
constexpr float kHerdBoatDrift = 9.0f;
// Compared squared, against 20.25: a shift of 4 by 2 tiles gives 20 and still counts as near, 4 by
// 3 gives 25 and does not.
constexpr float kHerdFishermanDrift = 4.5f;
/// Animals further than this (tiles) from the boat come back to the circle
/// rather than running ahead along its route.
constexpr float kHerdBoatReach = 9.0f;
/// The chances a herd takes up a boat or a fishing boat it finds.
constexpr float kHerdBoatChance = 0.7f;
/// The waypoints ahead of a boat the animals may run to.
constexpr int32_t kHerdBoatWaypointsAhead = 7;
/// Animals a fisherman's circle holds per tile of its radius.
constexpr size_t kHerdFishermanAnimalsPerTile = 8;

bool AnimalOnMap(const KDUnit& inUnit) { return inUnit.mTileX != kRTSOffMap && inUnit.mTileY != kRTSOffMap; }

float DrawHerdFloat() {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return theDraw;
}
// Scales one draw into the range: a draw of 0.5 between 1.25 and 2.75 gives 2.0.
float DrawHerdFloatInRange(float inLow, float inHigh) { return inLow + DrawHerdFloat() * (inHigh - inLow); }
// A range whose maximum lies below its minimum collapses to the minimum, so 500 to 200 is drawn as
// 500 to 500 and the bounds never reach the generator reversed.
int32_t DrawHerdRange(const KDAnimal::Range& inRange) {
  return KDSynchronizedRandomInt(inRange.mMin, std::max(inRange.mMin, inRange.mMax));
}

/// The class sails: its naval flag, or its units move on the water (the
/// unit sets that give the flag may be left out of the data).
bool SailsOnWater(const KDUnitClass& inClass) { return inClass.TestFlag(kHerdNavalClassFlag) || inClass.IsWaterClass(); }

// The gate in front of every order given here: the animal must be alive, accept orders and stand
// on the map.
bool HerdAnimalTakesOrders(const KDComplexUnit& inAnimal) {
  return inAnimal.mHitPoints > 0 && inAnimal.mAcceptsOrders != 0 && AnimalOnMap(inAnimal);
}

/// Young follow their mother: they are attached to her.
bool FollowsItsMother(const KDComplexUnit& inAnimal) { return inAnimal.mAttachedTo != nullptr; }

// Height is ignored and no root is taken, so compare the result with squared distances only.
float PlaceDistanceSquared(const GE3DPoint& inPlace, const KDComplexUnit& inAnimal) {
  const float theDx = inPlace.x - inAnimal.mPosition.x;
  const float theDy = inPlace.y - inAnimal.mPosition.y;
  return theDx * theDx + theDy * theDy;
}

/// The animal may turn on its attacker: it has an attack, the attacker may be
/// attacked at all, and the animal's kind of attack hurts the attacker's family.
bool CanFightBack(const KDComplexUnit& inAnimal, const KDComplexUnit& inAttacker) {
  KDUnitClass* const theClass = inAnimal.mUnitClass;
  KDUnitClass* const theAttackerClass = inAttacker.mUnitClass;
  // The null tests stand before the calls on the attacker's class, so a unit without a class is
  // turned down rather than dereferenced. An effectiveness of exactly 0 also means no fight.
  return inAttacker.mHitPoints > 0 && theClass != nullptr && theClass->mBaseAttack > 0 && theAttackerClass != nullptr &&
         theAttackerClass->IsAttackable(&inAttacker) &&
         KDFamilyTable::GetEffectiveness(theAttackerClass->mFamily, theClass->mAttackType) > 0.0f;
}

}  // namespace

bool KDHerd::SendAnimalTo(KDComplexUnit& ioAnimal, float inX, float inY) const {
  if (!HerdAnimalTakesOrders(ioAnimal)) return false;
  // Grazers walk without looking for a fight (the goal's second flag).
  const uint8_t theForced = mAnimalRecord != nullptr && mAnimalRecord->mHunts == 0 ? 1 : 0;
  ioAnimal.PushGoalFront(std::make_unique<KDUGLocation>(GE2DPoint{inX, inY}, uint8_t{0}, theForced, uint8_t{0}, 0.0f,
                                                        uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}),
                         false, 0);
  // DispatchAction is handed only the animal, so the goal must already be queued and the action
  // set when it runs. The true returned below means the order was given, not that the animal will
  // arrive.
  ioAnimal.SetAction(kHerdMoveAction);
  if (ioAnimal.mUnitClass != nullptr) ioAnimal.mUnitClass->DispatchAction(&ioAnimal);
  return true;
}

bool KDHerd::SendAnimalToAttack(KDComplexUnit& ioAnimal, KDComplexUnit& ioTarget) const {
  // Besides the usual order test, an animal is never sent against itself, which matters when a
  // whole herd is ordered at one target.
  if (!HerdAnimalTakesOrders(ioAnimal) || &ioAnimal == &ioTarget) return false;
  ioAnimal.PushGoalFront(std::make_unique<KDUGAttackUnit>(&ioAnimal, &ioTarget, uint8_t{0}), false, 0);
  ioAnimal.SetAction(kHerdAttackAction);
  if (ioAnimal.mUnitClass != nullptr) ioAnimal.mUnitClass->DispatchAction(&ioAnimal);
  return true;
}

// Runs the step of the current state, which may change mState and returns the delay until the next
// think. A state entered here therefore gets its own step only at the next call.
void KDHerd::Think(uint32_t inNow) {
  // The region is looked up only while it is 0 and then kept. The last animal on the map with a
  // nonzero region decides; FindPrey and FindUnitToCircle compare against this value.
  if (mPrimaryContinent == 0) {
    for (auto theAnimal = mAnimals.rbegin(); theAnimal != mAnimals.rend(); ++theAnimal) {
      if (!AnimalOnMap(**theAnimal)) continue;
      if (const uint16_t theContinent = gContinentManager.GetRegionId((*theAnimal)->mTileX, (*theAnimal)->mTileY)) {
        mPrimaryContinent = theContinent;
        break;
      }
    }
  }
  // Young grow whatever the state is, even while the herd hunts or leaves. A count of 0 skips the
  // walk through the animals.
  if (mBabyCount != 0) GrowYoung(inNow);
  int32_t theDelay = kHerdThinkDelay;
  switch (mState) {
    case kIdle: theDelay = ThinkIdle(inNow); break;
    case kStalk: theDelay = ThinkStalk(inNow); break;
    case kAttack: theDelay = ThinkAttack(inNow); break;
    case kChaseBoat: theDelay = ThinkCircleUnit(inNow, false); break;
    case kCircleFisherman: theDelay = ThinkCircleUnit(inNow, true); break;
    case kLeaveMap: theDelay = ThinkLeaveMap(); break;
    // kNothing and kLeft have no step: the herd only books its next think.
    default: break;
  }
  mNextThinkTime = static_cast<int32_t>(inNow) + theDelay;
}

// Adds one growth step to each young whose time has come and recounts the young from scratch, so
// mBabyCount corrects itself at each call.
void KDHerd::GrowYoung(uint32_t inNow) {
  const int32_t theNow = static_cast<int32_t>(inNow);
  int32_t theCount = 0;
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) {
    if (theAnimal->mPaceFactor >= 1.0f) continue;
    ++theCount;
    // The young's grow-up time is kept in its saved word B.
    if (theNow < theAnimal->mSavedValueB || mAnimalRecord == nullptr) continue;
    theAnimal->SetPaceFactor(std::min(1.0f, theAnimal->mPaceFactor + mAnimalRecord->mGrowthStep));
    // The next step is timed from now and not from the time that was due, so a late think gives
    // one growth step rather than several at once.
    theAnimal->mSavedValueB = theNow + mAnimalRecord->mGrowthInterval;
    // Growth is capped, so 0.9 plus a step of 0.2 ends at exactly 1.0 and passes this test. A
    // young without a mother is still counted in this pass; the next one skips it because of its
    // full size.
    if (theAnimal->mPaceFactor >= 1.0f && FollowsItsMother(*theAnimal)) {
      --theCount;
      // The mother is held in a local because the link is cleared before DetachFrom needs her.
      KDComplexUnit* const theMother = theAnimal->mAttachedTo;
      theAnimal->mAttachedTo = nullptr;
      theAnimal->DetachFrom(theMother);
    }
  }
  mBabyCount = theCount;
}

// Tries wandering, birth, boats, fishing boats and hunting in that order. Each pursuit requires
// the state to be idle still, so the first that succeeds shuts out the later ones in this step.
int32_t KDHerd::ThinkIdle(uint32_t inNow) {
  // A herd that does not roam stops here, so it neither gives birth nor takes up boats or prey.
  if (mRoams == 0) return kHerdThinkDelay;
  const int32_t theNow = static_cast<int32_t>(inNow);
  // Walks a copy, since orders given inside the loop run class code while mAnimals is being read.
  // The state is tested again for each animal, so a change midway stops further wandering.
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals.rbegin(), mAnimals.rend())) {
    if (mState != kIdle || !AnimalOnMap(*theAnimal) || theAnimal->mAcceptsOrders == 0) continue;
    // Swimmers count as resting while they hold at most two waypoints.
    const bool theSwimsAtRest = theAnimal->mUnitClass != nullptr && SailsOnWater(*theAnimal->mUnitClass) &&
                                theAnimal->mWaypoints.size() <= 2;
    if (theAnimal->mActionID != kkdaidIdle && theAnimal->mActionID != kkdaidCircle && !theSwimsAtRest) continue;
    // The animal's next move time is kept in its saved word G.
    if (theAnimal->mSavedValueG > theNow || FollowsItsMother(*theAnimal)) continue;
    Wander(*theAnimal, inNow);
  }
  if (mReproduces != 0 && static_cast<int32_t>(mAnimals.size()) < mMaxHerdSize && theNow >= mNextReproductionTime &&
      mAnimalRecord != nullptr) {
    const int32_t theLimit = mAnimalRecord->mHerdsPerPlayer;
    // A negative limit means no cap. Otherwise a birth needs the player to hold fewer herds of
    // this type than the limit: with a limit of 3, two herds allow it and three do not.
    if (theLimit < 0 || (mPlayer != nullptr && mPlayer->CountHerdsOfType(mHerdType) < theLimit)) {
      TryBirth(inNow);
    } else {
      mNextReproductionTime = DrawHerdRange(mAnimalRecord->mBirthInterval);
    }
  }
  if (mState == kIdle && mAnimalRecord != nullptr && (mAnimalRecord->mBehaviour & kHerdChasesBoats) != 0 &&
      theNow >= mNextChaseBoatTime) {
    // A failed chance ends the test before the search, so FindUnitToCircle takes no draw then.
    // That order of draws must be the same on every machine.
    if (DrawHerdFloat() <= kHerdBoatChance && FindUnitToCircle(false)) mState = kChaseBoat;
    // This time has two uses: if the herd took up a boat it is when the chase ends, otherwise it
    // is the earliest next try. ThinkCircleUnit reads it in the first sense.
    mNextChaseBoatTime = theNow + DrawHerdRange(mAnimalRecord->mBoatInterval);
  }
  if (mState == kIdle && mAnimalRecord != nullptr && (mAnimalRecord->mBehaviour & kHerdCirclesFishermen) != 0 &&
      theNow >= mNextCircleFishermanTime) {
    if (DrawHerdFloat() <= kHerdBoatChance && FindUnitToCircle(true)) mState = kCircleFisherman;
    mNextCircleFishermanTime = theNow + DrawHerdRange(mAnimalRecord->mBoatInterval);
  }
  if (mState == kIdle && mAnimalRecord != nullptr && mAnimalRecord->mHunts != 0 && theNow >= mNextHuntTime) {
    if (FindPrey()) mState = kStalk;
    // After a successful search this is the moment ThinkStalk turns the stalk into an attack;
    // after a failed one it is the next time to look for prey.
    mNextHuntTime = theNow + DrawHerdRange(mAnimalRecord->mHuntInterval);
  }
  return kHerdThinkDelay;
}

// The map and class are tested before the herd, so the tile passed to TestTileForUnit is one the
// map returned.
bool KDHerd::IsAcceptableTile(const KDComplexUnit& inAnimal, int32_t inX, int32_t inY) const {
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inX, inY) == nullptr || inAnimal.mUnitClass == nullptr) return false;
  if (!inAnimal.mUnitClass->TestTileForUnit(&inAnimal, inX, inY)) return false;
  // No other animal of the herd stands there, but its mother or young.
  for (const KDComplexUnit* theOther : mAnimals) {
    if (theOther == &inAnimal || theOther->mTileX != inX || theOther->mTileY != inY) continue;
    // Mother and young may share a tile in both directions; without this, a young could not be
    // sent to its mother's own target.
    if (theOther == inAnimal.mAttachedTo || theOther->mAttachedTo == &inAnimal) continue;
    return false;
  }
  return true;
}

// Sends one animal to a random acceptable tile and its young with it. If no tile is found or the
// order is refused, its move time stays as it was, so it is tried again at the next idle step.
void KDHerd::Wander(KDComplexUnit& ioAnimal, uint32_t inNow) {
  // The herd's seek area gives the first points, the movement rectangle
  // the rest. A herd keeps seek area 0, which names no area, unless its
  // saved game gave it one.
  U2DPoint theTile;
  bool theFound = false;
  const KDAIArea* const theSeekArea = mCurrentSeekArea != 0 ? gContinentManager.FindArea(mCurrentSeekArea) : nullptr;
  if (theSeekArea != nullptr && gSimulationSeam.mSynchronizedRandom != nullptr) {
    for (int32_t i = 0; i < 15 && !theFound; ++i) {
      theTile = theSeekArea->GetRandomPoint(*gSimulationSeam.mSynchronizedRandom);
      theFound = IsAcceptableTile(ioAnimal, theTile.mX, theTile.mY);
    }
  }
  // Up to 15 further tries, made only if the seek area gave nothing, so one call tests at most 30
  // tiles.
  for (int32_t i = 0; i < 15 && !theFound; ++i) {
    theTile = GetRandomRectanglePoint();
    theFound = IsAcceptableTile(ioAnimal, theTile.mX, theTile.mY);
  }
  if (!theFound) return;
  const uint16_t theContinent = gContinentManager.GetRegionId(ioAnimal.mTileX, ioAnimal.mTileY);
  // A tile in another region is given up without another draw, as the animal could be sent towards
  // ground its own region does not join.
  if (gContinentManager.GetRegionId(theTile.mX, theTile.mY) != theContinent) return;
  // The offset keeps the point off the tile's borders: tile 12 gives a place between 12.01 and
  // 12.99.
  const float theX = static_cast<float>(theTile.mX) + DrawHerdFloatInRange(0.01f, 0.99f);
  const float theY = static_cast<float>(theTile.mY) + DrawHerdFloatInRange(0.01f, 0.99f);
  if (!SendAnimalTo(ioAnimal, theX, theY)) return;
  // The interval is drawn only once the order was taken. Without a record the time is now, so the
  // animal may wander again at the next step.
  const int32_t theNext = static_cast<int32_t>(inNow) + (mAnimalRecord != nullptr ? DrawHerdRange(mAnimalRecord->mMoveInterval) : 0);
  ioAnimal.mSavedValueG = theNext;
  std::vector<U2DPoint> theUsed;
  for (KDComplexUnit* theYoung : std::vector<KDComplexUnit*>(ioAnimal.mAttachedUnits)) {
    // Attached units are led along only if they still point back to this animal and belong to the
    // herd.
    if (theYoung->mAttachedTo != &ioAnimal || !HasAnimal(theYoung)) continue;
    // The mother's tile is the fallback, for small young and for larger ones whose five tries all
    // fail.
    U2DPoint thePlace = theTile;
    if (theYoung->mPaceFactor > kHerdIndependentSize) {
      for (int32_t i = 0; i < 5; ++i) {
        const int32_t theWidth = gWorld.mMap != nullptr ? gWorld.mMap->GetWidth() : 0;
        const int32_t theHeight = gWorld.mMap != nullptr ? gWorld.mMap->GetHeight() : 0;
        // Braces fix the order of evaluation, so x is drawn before y on every machine. The clamp
        // keeps tries on the map: from column 0, a draw of -1 stays at 0.
        const U2DPoint theTry{std::clamp(theTile.mX + KDSynchronizedRandomInt(-1, 1), 0, std::max(0, theWidth - 1)),
                              std::clamp(theTile.mY + KDSynchronizedRandomInt(-1, 1), 0, std::max(0, theHeight - 1))};
        // The young have not moved yet, so IsAcceptableTile cannot see tiles just given to their
        // siblings; theUsed keeps those apart.
        if (std::find(theUsed.begin(), theUsed.end(), theTry) != theUsed.end()) continue;
        if (!IsAcceptableTile(*theYoung, theTry.mX, theTry.mY)) continue;
        thePlace = theTry;
        theUsed.push_back(theTry);
        break;
      }
    }
    const float theYoungX = static_cast<float>(thePlace.mX) + 0.01f + 0.98f * DrawHerdFloat();
    const float theYoungY = static_cast<float>(thePlace.mY) + 0.01f + 0.98f * DrawHerdFloat();
    if (SendAnimalTo(*theYoung, theYoungX, theYoungY)) theYoung->mSavedValueG = theNext;
  }
}

// Picks a mother, creates a young on her tile and attaches it to her. The next birth time is drawn
// even if nothing was born, so a failed try costs a full interval.
void KDHerd::TryBirth(uint32_t inNow) {
  const int32_t theNow = static_cast<int32_t>(inNow);
  KDComplexUnit* theMother = nullptr;
  const auto theYoungOf = [](const KDComplexUnit* inAnimal) { return inAnimal->mAttachedUnits.size(); };
  // On a small share of draws the last visible animal on the map with fewer than three young is
  // taken. Otherwise it is the grown animal with the fewest young, the first of equals.
  if (DrawHerdFloat() <= 0.065f) {
    for (auto theAnimal = mAnimals.rbegin(); theAnimal != mAnimals.rend() && theMother == nullptr; ++theAnimal) {
      if (AnimalOnMap(**theAnimal) && !(*theAnimal)->IsHidden() && theYoungOf(*theAnimal) < 3) theMother = *theAnimal;
    }
  } else {
    for (KDComplexUnit* theAnimal : mAnimals) {
      if (theAnimal->mPaceFactor < 1.0f) continue;
      if (theMother == nullptr || theYoungOf(theAnimal) < theYoungOf(theMother)) theMother = theAnimal;
      if (theYoungOf(theMother) == 0) break;
    }
  }
  // Caps a mother at two young: one with two gives 2 + 1 > 2 and is dropped, so no birth follows
  // in this try.
  if (theMother != nullptr && theYoungOf(theMother) + 1 > 2) theMother = nullptr;
  KDUnitClass* const theClass = mAnimalRecord != nullptr ? KDGetUnitClass(mAnimalRecord->GetClassID()) : nullptr;
  if (theMother != nullptr && theClass != nullptr && mPlayer != nullptr && AnimalOnMap(*theMother)) {
    if (KDUnit* const theUnit = theClass->CreateUnitAtTile(mPlayer, theMother->mTileX, theMother->mTileY, 0.0f)) {
      if (KDComplexUnit* const theYoung = theUnit->mComplexUnit) {
        // The young starts at the record's size and its first growth time is set here, before
        // GrowYoung can look at it.
        theYoung->SetPaceFactor(mAnimalRecord->mStartSize);
        theYoung->mSavedValueB = theNow + kHerdFirstGrowthDelay;
        theMother->AttachUnit(theYoung);
      }
      theUnit->Dereference();
    }
  }
  if (mAnimalRecord != nullptr) mNextReproductionTime = theNow + DrawHerdRange(mAnimalRecord->mBirthInterval);
}

// Only the same player's herds are searched, and only grazers of another type with animals in the
// same region. On success the target is linked and the animals are already on their way to
// surround it.
bool KDHerd::FindPrey() {
  if (mPlayer == nullptr) return false;
  KDHerd* thePrey = nullptr;
  float theBest = 0.0f;
  const std::vector<KDHerd*>& theHerds = mPlayer->GetHerds();
  for (auto theHerd = theHerds.rbegin(); theHerd != theHerds.rend(); ++theHerd) {
    KDHerd* const theOther = *theHerd;
    if (theOther == this || theOther->mHerdType == mHerdType || theOther->mAnimals.empty()) continue;
    if (theOther->mAnimalRecord == nullptr || theOther->mAnimalRecord->mHunts != 0) continue;
    if (theOther->mPrimaryContinent != mPrimaryContinent) continue;
    const float theDistance = OutlineDistanceSquared(*theOther);
    // The list is walked backwards and a tie replaces the earlier find, so of equally near herds
    // the one first in the list wins. The fixed order keeps the choice equal on every machine.
    if (thePrey == nullptr || theDistance <= theBest) {
      thePrey = theOther;
      theBest = theDistance;
    }
  }
  if (thePrey == nullptr) return false;
  // Herds without animals were skipped above, so there is a first one.
  KDComplexUnit* const theTarget = thePrey->mAnimals.front();
  SetLink(mStalkingUnit, theTarget);
  FormCircle(theTarget->mPosition, DrawHerdFloatInRange(1.25f, 2.75f), mAnimals.size());
  mLastLocation = U2DPoint{theTarget->mTileX, theTarget->mTileY};
  return true;
}

void KDHerd::FormCircle(const GE3DPoint& inCentre, float inRadius, size_t inMaxAnimals) {
  KDFormation* const theFormation = KDCreateFormation(kkdftInwardCircle);
  if (theFormation == nullptr) return;
  if (auto* const theCircle = dynamic_cast<KDFCircle*>(theFormation)) theCircle->mMinimumRadius = inRadius;
  theFormation->SetCentre(inCentre);
  std::vector<KDComplexUnit*> theRemaining;
  for (KDComplexUnit* theAnimal : mAnimals) {
    // The first animals in herd order that can take orders fill the quota; the rest keep what they
    // are doing.
    if (theRemaining.size() < inMaxAnimals && HerdAnimalTakesOrders(*theAnimal)) theRemaining.push_back(theAnimal);
  }
  std::vector<KDFormationSlot> theSlots;
  theFormation->ComputeSlots(theRemaining, theSlots, false);
  theFormation->Dereference();
  for (const KDFormationSlot& theSlot : theSlots) {
    if (theRemaining.empty()) break;
    auto theNearest = theRemaining.begin();
    for (auto theAnimal = theRemaining.begin(); theAnimal != theRemaining.end(); ++theAnimal) {
      // Each place in turn takes the nearest animal left, so earlier places choose first and the
      // sum of distances need not be the least. The strict comparison keeps the first of equals.
      if (PlaceDistanceSquared(theSlot.mPosition, **theAnimal) < PlaceDistanceSquared(theSlot.mPosition, **theNearest)) {
        theNearest = theAnimal;
      }
    }
    SendAnimalTo(**theNearest, theSlot.mPosition.x, theSlot.mPosition.y);
    // Removing the animal gives it one place at most. This happens even if the order was refused,
    // and the loop ends when no animals are left.
    theRemaining.erase(theNearest);
  }
}

void KDHerd::FormCircleAroundBoat(const KDComplexUnit& inBoat) {
  KDFormation* const theFormation = KDCreateFormation(kkdftInwardCircle);
  if (theFormation == nullptr) return;
  if (auto* const theCircle = dynamic_cast<KDFCircle*>(theFormation)) {
    theCircle->mMinimumRadius = DrawHerdFloatInRange(1.25f, 2.75f);
  }
  theFormation->SetCentre(inBoat.mPosition);
  std::vector<KDComplexUnit*> theAnimals;
  for (KDComplexUnit* theAnimal : mAnimals) {
    if (HerdAnimalTakesOrders(*theAnimal)) theAnimals.push_back(theAnimal);
  }
  std::vector<KDFormationSlot> theSlots;
  theFormation->ComputeSlots(theAnimals, theSlots, false);
  theFormation->Dereference();
  // Animals near the boat run ahead to a point of its route; those left
  // behind make for the circle around it.
  const int32_t theLastAhead = std::min(kHerdBoatWaypointsAhead, static_cast<int32_t>(inBoat.mWaypoints.size()) - 1);
  for (KDComplexUnit* theAnimal : theAnimals) {
    const bool theFar = PlaceDistanceSquared(inBoat.mPosition, *theAnimal) > kHerdBoatReach * kHerdBoatReach;
    // Waypoint 0 is never drawn: five waypoints give a draw from 1 to 4, twenty a draw from 1 to
    // 7. With fewer than two, near animals go to the circle as well.
    if (!theFar && theLastAhead >= 1) {
      const GE3DPoint& theAhead = inBoat.mWaypoints[static_cast<size_t>(KDSynchronizedRandomInt(1, theLastAhead))].mPoint;
      SendAnimalTo(*theAnimal, theAhead.x, theAhead.y);
    } else if (!theSlots.empty()) {
      const GE3DPoint& thePlace =
          theSlots[static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(theSlots.size()) - 1))].mPosition;
      // Places are drawn independently, so two animals may get the same one, unlike in FormCircle.
      SendAnimalTo(*theAnimal, thePlace.x, thePlace.y);
    }
  }
}

void KDHerd::FormCircleAroundFisherman(const KDComplexUnit& inFisherman) {
  const int32_t theRadius = KDSynchronizedRandomInt(1, 3);
  const GE3DPoint theCentre{static_cast<float>(inFisherman.mTileX) + 0.5f, static_cast<float>(inFisherman.mTileY) + 0.5f,
                            inFisherman.mPosition.z};
  // A radius of 1, 2 or 3 tiles calls at most 8, 16 or 24 animals.
  FormCircle(theCentre, static_cast<float>(theRadius), kHerdFishermanAnimalsPerTile * static_cast<size_t>(theRadius));
}

// Only picks and links the unit and notes its tile. The animals get their first orders from
// ThinkCircleUnit at a later think.
bool KDHerd::FindUnitToCircle(bool inFisherman) {
  if (mPrimaryContinent == 0 || gWorld.mMap == nullptr) return false;
  // Every player's units in the players' and their own order, so that each
  // machine draws from the same list.
  std::vector<KDComplexUnit*> theFound;
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  for (uint32_t p = 0; p < thePlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    thePlayer->ForEachOwnUnit([this, inFisherman, &theFound](KDUnit& inUnit) {
      KDComplexUnit* const theUnit = inUnit.mComplexUnit;
      if (theUnit == nullptr || theUnit->mHitPoints <= 0 || !AnimalOnMap(*theUnit) || theUnit->mUnitClass == nullptr) return;
      // Units that belong to a herd are left out, so a herd does not follow other herds' swimmers
      // or its own.
      if (theUnit->mHerd != nullptr) return;
      if (gContinentManager.GetRegionId(theUnit->mTileX, theUnit->mTileY) != mPrimaryContinent) return;
      if (inFisherman) {
        if (theUnit->mUnitClass->mKind != kHerdFishermanKind) return;
      } else if (!SailsOnWater(*theUnit->mUnitClass) || theUnit->mWaypoints.size() < 2) {
        return;
      }
      theFound.push_back(theUnit);
    });
  }
  // Leaves before the draw, which needs at least one entry for its upper bound.
  if (theFound.empty()) return false;
  KDComplexUnit* const theChosen = theFound[static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(theFound.size()) - 1))];
  SetLink(mStalkingUnit, theChosen);
  mLastLocation = U2DPoint{theChosen->mTileX, theChosen->mTileY};
  return true;
}

int32_t KDHerd::ThinkCircleUnit(uint32_t inNow, bool inFisherman) {
  const int32_t theNow = static_cast<int32_t>(inNow);
  // A reference, so the end of the chase read below and the next start written on giving up are
  // the same field, the one for this kind of unit.
  int32_t& theUntil = inFisherman ? mNextCircleFishermanTime : mNextChaseBoatTime;
  KDComplexUnit* const theUnit = mStalkingUnit;
  if (theUnit == nullptr || theUnit->mHitPoints <= 0 || theNow >= theUntil) {
    ReleaseStalkingUnit();
    Regroup(nullptr);
    mState = kIdle;
    if (mAnimalRecord != nullptr) theUntil = theNow + DrawHerdRange(mAnimalRecord->mBoatInterval);
    return kHerdThinkDelay;
  }
  const float theDrift = inFisherman ? kHerdFishermanDrift : kHerdBoatDrift;
  const float theDx = static_cast<float>(theUnit->mTileX - mLastLocation.mX);
  const float theDy = static_cast<float>(theUnit->mTileY - mLastLocation.mY);
  const bool theNear = theDx * theDx + theDy * theDy <= theDrift * theDrift;
  // One idle animal is enough to place the whole herd again; this also starts the first circle
  // when animals are idle as the chase begins.
  const bool theAnyIdle = std::any_of(mAnimals.begin(), mAnimals.end(),
                                      [](const KDComplexUnit* inAnimal) { return inAnimal->mActionID == kkdaidIdle; });
  if (theNear && !theAnyIdle) return kHerdThinkDelay;
  if (inFisherman) {
    FormCircleAroundFisherman(*theUnit);
  } else {
    FormCircleAroundBoat(*theUnit);
  }
  // Drift is measured from the last circle and not from the last think, so a slow boat's small
  // moves add up until a new circle is formed.
  mLastLocation = U2DPoint{theUnit->mTileX, theUnit->mTileY};
  return kHerdThinkDelay;
}

void KDHerd::Regroup(KDComplexUnit* inLeftOut) {
  // Cleared move times make the animals wander again at the next idle step.
  for (KDComplexUnit* theAnimal : mAnimals) {
    if (theAnimal != inLeftOut) theAnimal->mSavedValueG = 0;
  }
}

int32_t KDHerd::ThinkStalk(uint32_t inNow) {
  KDComplexUnit* const theTarget = mStalkingUnit;
  // The prey is also given up once its primary goal is an attack on a unit, not only when it is
  // dead or gone.
  const bool theTargetFree = theTarget != nullptr && theTarget->mHitPoints > 0 &&
                             !(theTarget->mPrimaryGoal != nullptr && theTarget->mPrimaryGoal->mGoalType == kkdugtAttackUnit);
  if (!theTargetFree) {
    ReleaseStalkingUnit();
    Regroup(nullptr);
    mState = kIdle;
    return kHerdStalkDelay;
  }
  // The circle is formed again only when the prey changes tile, which spares orders and random
  // draws while it stands still.
  if (theTarget->mTileX != mLastLocation.mX || theTarget->mTileY != mLastLocation.mY) {
    FormCircle(theTarget->mPosition, DrawHerdFloatInRange(1.25f, 2.75f), mAnimals.size());
    mLastLocation = U2DPoint{theTarget->mTileX, theTarget->mTileY};
  }
  // ThinkIdle set this time when the prey was found, so the stalk lasts one drawn hunt interval.
  if (static_cast<int32_t>(inNow) >= mNextHuntTime) {
    for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) SendAnimalToAttack(*theAnimal, *theTarget);
    mState = kAttack;
  }
  return kHerdStalkDelay;
}

int32_t KDHerd::ThinkAttack(uint32_t) {
  KDComplexUnit* const theTarget = mStalkingUnit;
  if (theTarget != nullptr && theTarget->mHitPoints > 0) {
    for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) {
      // Only animals without a goal are sent again, so those already attacking or moving are not
      // interrupted.
      if (theAnimal->mCurrentGoal == nullptr) SendAnimalToAttack(*theAnimal, *theTarget);
    }
    return kHerdThinkDelay;
  }
  ReleaseStalkingUnit();
  // One animal drawn at random keeps its move time while the others may wander at once. An empty
  // herd makes no draw, as its range would end at -1.
  KDComplexUnit* const theLeftOut =
      mAnimals.empty() ? nullptr : mAnimals[static_cast<size_t>(KDSynchronizedRandomInt(0, GetAnimalCount() - 1))];
  Regroup(theLeftOut);
  mState = kIdle;
  if (mAnimalRecord != nullptr) mNextHuntTime = DrawHerdRange(mAnimalRecord->mAttackDelay);
  return kHerdThinkDelay;
}

// Sends animals without a goal over the nearest edge; those still walking keep their goal. The
// herd becomes kLeft once no animal is on the map, which a herd without animals meets at once.
int32_t KDHerd::ThinkLeaveMap() {
  if (gWorld.mMap == nullptr) return kHerdThinkDelay;
  const int32_t theWidth = gWorld.mMap->GetWidth();
  const int32_t theHeight = gWorld.mMap->GetHeight();
  bool theAllOff = true;
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) {
    if (!AnimalOnMap(*theAnimal)) continue;
    theAllOff = false;
    if (theAnimal->mCurrentGoal != nullptr) continue;
    // The nearest edge, ten tiles past it.
    const int32_t theX = theAnimal->mTileX, theY = theAnimal->mTileY;
    const int32_t theToEdge[4] = {theX, theWidth - 1 - theX, theY, theHeight - 1 - theY};
    // The first of equal distances wins. At tile 5, 40 on a 100 by 100 map the distances are 5,
    // 94, 40 and 59, so side 0 is chosen and the target is -10, 40.
    const int32_t theSide = static_cast<int32_t>(std::min_element(theToEdge, theToEdge + 4) - theToEdge);
    const float theTargetX = theSide == 0 ? -10.0f : theSide == 1 ? static_cast<float>(theWidth + 10) : static_cast<float>(theX);
    const float theTargetY = theSide == 2 ? -10.0f : theSide == 3 ? static_cast<float>(theHeight + 10) : static_cast<float>(theY);
    SendAnimalTo(*theAnimal, theTargetX, theTargetY);
  }
  if (theAllOff) mState = kLeft;
  return kHerdThinkDelay;
}

void KDHerd::OnAnimalAttacked(KDComplexUnit* inAnimal) {
  if (inAnimal == nullptr || mAnimalRecord == nullptr) return;
  // Grazers, and hunters three times in four, run from the threat.
  if (mAnimalRecord->mHunts == 0 || DrawHerdFloat() < 0.75f) {
    if (inAnimal->mUnitClass != nullptr && AnimalOnMap(*inAnimal)) {
      inAnimal->mUnitClass->ChoosePositionAwayFromAttacker(inAnimal, inAnimal->mLastAttacker);
    }
  } else if (inAnimal->mLastAttacker != nullptr && CanFightBack(*inAnimal, *inAnimal->mLastAttacker)) {
    SendAnimalToAttack(*inAnimal, *inAnimal->mLastAttacker);
  }
  // The attacker is read above and then cleared on every path past the first test, so the same
  // attack is not answered twice through this link.
  inAnimal->SetLastAttacker(nullptr);
}

void KDHerd::OnAnimalAttackedByUnit(KDComplexUnit* inAnimal, bool inWholeHerd) {
  KDComplexUnit* const theAttacker = inAnimal != nullptr ? inAnimal->mLastAttacker : nullptr;
  // A missing animal leaves the attacker null, so this test also guards the dereference. Only the
  // attacked animal is checked; if it can fight back, the whole herd may be sent.
  if (theAttacker == nullptr || !CanFightBack(*inAnimal, *theAttacker)) return;
  if (!inWholeHerd) {
    SendAnimalToAttack(*inAnimal, *theAttacker);
    return;
  }
  // The herd's state and stalked unit stay untouched: this is a set of single orders, and animals
  // that cannot take one are skipped by SendAnimalToAttack.
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) SendAnimalToAttack(*theAnimal, *theAttacker);
}
