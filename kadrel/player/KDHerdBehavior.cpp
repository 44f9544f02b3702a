// What a herd does at its think step: its animals wander inside the
// movement rectangle, give birth and grow up; hunters stalk and attack the
// nearest herd of grazers; a herd sent off the map walks off it; an animal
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
constexpr int32_t kHerdThinkDelay = 1000;
constexpr int32_t kHerdStalkDelay = 2000;
/// A newborn's first growth step comes this long after its birth.
constexpr int32_t kHerdFirstGrowthDelay = 4000;
/// Young this big look for a tile of their own beside their mother's point.
constexpr float kHerdIndependentSize = 0.79f;

bool AnimalOnMap(const KDUnit& inUnit) { return inUnit.mTileX != kRTSOffMap && inUnit.mTileY != kRTSOffMap; }

float DrawHerdFloat() {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return theDraw;
}
float DrawHerdFloatInRange(float inLow, float inHigh) { return inLow + DrawHerdFloat() * (inHigh - inLow); }
int32_t DrawHerdRange(const KDAnimal::Range& inRange) {
  return KDSynchronizedRandomInt(inRange.mMin, std::max(inRange.mMin, inRange.mMax));
}

bool HerdAnimalTakesOrders(const KDComplexUnit& inAnimal) {
  return inAnimal.mHitPoints > 0 && inAnimal.mAcceptsOrders != 0 && AnimalOnMap(inAnimal);
}

/// Young follow their mother: they are attached to her.
bool FollowsItsMother(const KDComplexUnit& inAnimal) { return inAnimal.mAttachedTo != nullptr; }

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
  ioAnimal.SetAction(kHerdMoveAction);
  if (ioAnimal.mUnitClass != nullptr) ioAnimal.mUnitClass->DispatchAction(&ioAnimal);
  return true;
}

bool KDHerd::SendAnimalToAttack(KDComplexUnit& ioAnimal, KDComplexUnit& ioTarget) const {
  if (!HerdAnimalTakesOrders(ioAnimal) || &ioAnimal == &ioTarget) return false;
  ioAnimal.PushGoalFront(std::make_unique<KDUGAttackUnit>(&ioAnimal, &ioTarget, uint8_t{0}), false, 0);
  ioAnimal.SetAction(kHerdAttackAction);
  if (ioAnimal.mUnitClass != nullptr) ioAnimal.mUnitClass->DispatchAction(&ioAnimal);
  return true;
}

void KDHerd::Think(uint32_t inNow) {
  if (mPrimaryContinent == 0) {
    for (auto theAnimal = mAnimals.rbegin(); theAnimal != mAnimals.rend(); ++theAnimal) {
      if (!AnimalOnMap(**theAnimal)) continue;
      if (const uint16_t theContinent = gContinentManager.GetRegionId((*theAnimal)->mTileX, (*theAnimal)->mTileY)) {
        mPrimaryContinent = theContinent;
        break;
      }
    }
  }
  if (mBabyCount != 0) GrowYoung(inNow);
  int32_t theDelay = kHerdThinkDelay;
  switch (mState) {
    case kIdle: theDelay = ThinkIdle(inNow); break;
    case kStalk: theDelay = ThinkStalk(inNow); break;
    case kAttack: theDelay = ThinkAttack(inNow); break;
    case kLeaveMap: theDelay = ThinkLeaveMap(); break;
    default: break;
  }
  mNextThinkTime = static_cast<int32_t>(inNow) + theDelay;
}

void KDHerd::GrowYoung(uint32_t inNow) {
  const int32_t theNow = static_cast<int32_t>(inNow);
  int32_t theCount = 0;
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) {
    if (theAnimal->mPaceFactor >= 1.0f) continue;
    ++theCount;
    // The young's grow-up time is kept in its saved word B.
    if (theNow < theAnimal->mSavedValueB || mAnimalRecord == nullptr) continue;
    theAnimal->SetPaceFactor(std::min(1.0f, theAnimal->mPaceFactor + mAnimalRecord->mGrowthStep));
    theAnimal->mSavedValueB = theNow + mAnimalRecord->mGrowthInterval;
    if (theAnimal->mPaceFactor >= 1.0f && FollowsItsMother(*theAnimal)) {
      --theCount;
      KDComplexUnit* const theMother = theAnimal->mAttachedTo;
      theAnimal->mAttachedTo = nullptr;
      theAnimal->DetachFrom(theMother);
    }
  }
  mBabyCount = theCount;
}

int32_t KDHerd::ThinkIdle(uint32_t inNow) {
  if (mRoams == 0) return kHerdThinkDelay;
  const int32_t theNow = static_cast<int32_t>(inNow);
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals.rbegin(), mAnimals.rend())) {
    if (mState != kIdle || !AnimalOnMap(*theAnimal) || theAnimal->mAcceptsOrders == 0) continue;
    if (theAnimal->mActionID != kkdaidIdle && theAnimal->mActionID != kkdaidCircle) continue;
    // The animal's next move time is kept in its saved word G.
    if (theAnimal->mSavedValueG > theNow || FollowsItsMother(*theAnimal)) continue;
    Wander(*theAnimal, inNow);
  }
  if (mReproduces != 0 && static_cast<int32_t>(mAnimals.size()) < mMaxHerdSize && theNow >= mNextReproductionTime &&
      mAnimalRecord != nullptr) {
    const int32_t theLimit = mAnimalRecord->mHerdsPerPlayer;
    if (theLimit < 0 || (mPlayer != nullptr && mPlayer->CountHerdsOfType(mHerdType) < theLimit)) {
      TryBirth(inNow);
    } else {
      mNextReproductionTime = DrawHerdRange(mAnimalRecord->mBirthInterval);
    }
  }
  if (mState == kIdle && mAnimalRecord != nullptr && mAnimalRecord->mHunts != 0 && theNow >= mNextHuntTime) {
    if (FindPrey()) mState = kStalk;
    mNextHuntTime = theNow + DrawHerdRange(mAnimalRecord->mHuntInterval);
  }
  return kHerdThinkDelay;
}

bool KDHerd::IsAcceptableTile(const KDComplexUnit& inAnimal, int32_t inX, int32_t inY) const {
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inX, inY) == nullptr || inAnimal.mUnitClass == nullptr) return false;
  if (!inAnimal.mUnitClass->TestTileForUnit(&inAnimal, inX, inY)) return false;
  // No other animal of the herd stands there, but its mother or young.
  for (const KDComplexUnit* theOther : mAnimals) {
    if (theOther == &inAnimal || theOther->mTileX != inX || theOther->mTileY != inY) continue;
    if (theOther == inAnimal.mAttachedTo || theOther->mAttachedTo == &inAnimal) continue;
    return false;
  }
  return true;
}

void KDHerd::Wander(KDComplexUnit& ioAnimal, uint32_t inNow) {
  // The map analysis gives the herd no seek area: the points come from the
  // movement rectangle.
  U2DPoint theTile;
  bool theFound = false;
  for (int32_t i = 0; i < 15 && !theFound; ++i) {
    theTile = GetRandomRectanglePoint();
    theFound = IsAcceptableTile(ioAnimal, theTile.mX, theTile.mY);
  }
  if (!theFound) return;
  const uint16_t theContinent = gContinentManager.GetRegionId(ioAnimal.mTileX, ioAnimal.mTileY);
  if (gContinentManager.GetRegionId(theTile.mX, theTile.mY) != theContinent) return;
  const float theX = static_cast<float>(theTile.mX) + DrawHerdFloatInRange(0.01f, 0.99f);
  const float theY = static_cast<float>(theTile.mY) + DrawHerdFloatInRange(0.01f, 0.99f);
  if (!SendAnimalTo(ioAnimal, theX, theY)) return;
  const int32_t theNext = static_cast<int32_t>(inNow) + (mAnimalRecord != nullptr ? DrawHerdRange(mAnimalRecord->mMoveInterval) : 0);
  ioAnimal.mSavedValueG = theNext;
  std::vector<U2DPoint> theUsed;
  for (KDComplexUnit* theYoung : std::vector<KDComplexUnit*>(ioAnimal.mAttachedUnits)) {
    if (theYoung->mAttachedTo != &ioAnimal || !HasAnimal(theYoung)) continue;
    U2DPoint thePlace = theTile;
    if (theYoung->mPaceFactor > kHerdIndependentSize) {
      for (int32_t i = 0; i < 5; ++i) {
        const int32_t theWidth = gWorld.mMap != nullptr ? gWorld.mMap->GetWidth() : 0;
        const int32_t theHeight = gWorld.mMap != nullptr ? gWorld.mMap->GetHeight() : 0;
        const U2DPoint theTry{std::clamp(theTile.mX + KDSynchronizedRandomInt(-1, 1), 0, std::max(0, theWidth - 1)),
                              std::clamp(theTile.mY + KDSynchronizedRandomInt(-1, 1), 0, std::max(0, theHeight - 1))};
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

void KDHerd::TryBirth(uint32_t inNow) {
  const int32_t theNow = static_cast<int32_t>(inNow);
  KDComplexUnit* theMother = nullptr;
  const auto theYoungOf = [](const KDComplexUnit* inAnimal) { return inAnimal->mAttachedUnits.size(); };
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
  if (theMother != nullptr && theYoungOf(theMother) + 1 > 2) theMother = nullptr;
  KDUnitClass* const theClass = mAnimalRecord != nullptr ? KDGetUnitClass(mAnimalRecord->GetClassID()) : nullptr;
  if (theMother != nullptr && theClass != nullptr && mPlayer != nullptr && AnimalOnMap(*theMother)) {
    if (KDUnit* const theUnit = theClass->CreateUnitAtTile(mPlayer, theMother->mTileX, theMother->mTileY, 0.0f)) {
      if (KDComplexUnit* const theYoung = theUnit->mComplexUnit) {
        theYoung->SetPaceFactor(mAnimalRecord->mStartSize);
        theYoung->mSavedValueB = theNow + kHerdFirstGrowthDelay;
        theMother->AttachUnit(theYoung);
      }
      theUnit->Dereference();
    }
  }
  if (mAnimalRecord != nullptr) mNextReproductionTime = theNow + DrawHerdRange(mAnimalRecord->mBirthInterval);
}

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
    if (thePrey == nullptr || theDistance <= theBest) {
      thePrey = theOther;
      theBest = theDistance;
    }
  }
  if (thePrey == nullptr) return false;
  KDComplexUnit* const theTarget = thePrey->mAnimals.front();
  SetLink(mStalkingUnit, theTarget);
  FormCircle(*theTarget);
  mLastLocation = U2DPoint{theTarget->mTileX, theTarget->mTileY};
  return true;
}

void KDHerd::FormCircle(const KDComplexUnit& inCentre) {
  KDFormation* const theFormation = KDCreateFormation(kkdftInwardCircle);
  if (theFormation == nullptr) return;
  if (auto* const theCircle = dynamic_cast<KDFCircle*>(theFormation)) {
    theCircle->mMinimumRadius = DrawHerdFloatInRange(1.25f, 2.75f);
  }
  theFormation->SetCentre(inCentre.mPosition);
  std::vector<KDComplexUnit*> theRemaining;
  for (KDComplexUnit* theAnimal : mAnimals) {
    if (HerdAnimalTakesOrders(*theAnimal)) theRemaining.push_back(theAnimal);
  }
  std::vector<KDFormationSlot> theSlots;
  theFormation->ComputeSlots(theRemaining, theSlots, false);
  theFormation->Dereference();
  for (const KDFormationSlot& theSlot : theSlots) {
    if (theRemaining.empty()) break;
    auto theNearest = theRemaining.begin();
    for (auto theAnimal = theRemaining.begin(); theAnimal != theRemaining.end(); ++theAnimal) {
      if (PlaceDistanceSquared(theSlot.mPosition, **theAnimal) < PlaceDistanceSquared(theSlot.mPosition, **theNearest)) {
        theNearest = theAnimal;
      }
    }
    SendAnimalTo(**theNearest, theSlot.mPosition.x, theSlot.mPosition.y);
    theRemaining.erase(theNearest);
  }
}

void KDHerd::Regroup(KDComplexUnit* inLeftOut) {
  // Cleared move times make the animals wander again at the next idle step.
  for (KDComplexUnit* theAnimal : mAnimals) {
    if (theAnimal != inLeftOut) theAnimal->mSavedValueG = 0;
  }
}

int32_t KDHerd::ThinkStalk(uint32_t inNow) {
  KDComplexUnit* const theTarget = mStalkingUnit;
  const bool theTargetFree = theTarget != nullptr && theTarget->mHitPoints > 0 &&
                             !(theTarget->mPrimaryGoal != nullptr && theTarget->mPrimaryGoal->mGoalType == kkdugtAttackUnit);
  if (!theTargetFree) {
    ReleaseStalkingUnit();
    Regroup(nullptr);
    mState = kIdle;
    return kHerdStalkDelay;
  }
  if (theTarget->mTileX != mLastLocation.mX || theTarget->mTileY != mLastLocation.mY) {
    FormCircle(*theTarget);
    mLastLocation = U2DPoint{theTarget->mTileX, theTarget->mTileY};
  }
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
      if (theAnimal->mCurrentGoal == nullptr) SendAnimalToAttack(*theAnimal, *theTarget);
    }
    return kHerdThinkDelay;
  }
  ReleaseStalkingUnit();
  KDComplexUnit* const theLeftOut =
      mAnimals.empty() ? nullptr : mAnimals[static_cast<size_t>(KDSynchronizedRandomInt(0, GetAnimalCount() - 1))];
  Regroup(theLeftOut);
  mState = kIdle;
  if (mAnimalRecord != nullptr) mNextHuntTime = DrawHerdRange(mAnimalRecord->mAttackDelay);
  return kHerdThinkDelay;
}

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
  inAnimal->SetLastAttacker(nullptr);
}

void KDHerd::OnAnimalAttackedByUnit(KDComplexUnit* inAnimal, bool inWholeHerd) {
  KDComplexUnit* const theAttacker = inAnimal != nullptr ? inAnimal->mLastAttacker : nullptr;
  if (theAttacker == nullptr || !CanFightBack(*inAnimal, *theAttacker)) return;
  if (!inWholeHerd) {
    SendAnimalToAttack(*inAnimal, *theAttacker);
    return;
  }
  for (KDComplexUnit* theAnimal : std::vector<KDComplexUnit*>(mAnimals)) SendAnimalToAttack(*theAnimal, *theAttacker);
}
