// The herd's membership, area, leader, sum, dump and saved record.
#include "kadrel/player/KDHerd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

// Keeps a group of a player's animals together, with the tiles they stand on, a rectangle to move
// in and a leader. The herd holds a reference on each member, on its leader and on its stalking
// unit, and gives each back when the link ends. AddAnimal and RemoveAnimal change the list,
// rebuild the points and, where needed, call Update, which may redraw the rectangle and chooses
// the leader. Saving writes unit IDs; Restore only stores them, and RelinkAfterLoad has to follow
// once the units can be found. Random choices use the synchronized generator, so the number and
// order of draws are part of the simulation.
int32_t KDHerd::sBirdsInTheAirCount = 0;

namespace {

// Stands for no unit in the saved record; HerdIdOf writes it for a null link and FindLiveAnimal
// turns it back into null.
constexpr int32_t kHerdNoUnit = -1;
/// A movement rectangle narrower or lower than this is drawn again.
constexpr int32_t kHerdSmallestRectangle = 5;

// One coordinate equal to kRTSOffMap is enough to count as off the map.
bool HerdAnimalOnMap(const KDUnit& inUnit) { return inUnit.mTileX != kRTSOffMap && inUnit.mTileY != kRTSOffMap; }

int32_t DrawHerdValue(const KDAnimal::Range& inRange) {
  // The inner max keeps the range from being reversed: a record with 5 and 3 draws from 5 to 5.
  return KDSynchronizedRandomInt(inRange.mMin, std::max(inRange.mMin, inRange.mMax));
}

int32_t HerdIdOf(const KDComplexUnit* inUnit) { return inUnit != nullptr ? static_cast<int32_t>(inUnit->mUnitID) : kHerdNoUnit; }

// A line longer than 159 characters is cut off by snprintf. The values go through C varargs, so
// each has to match its format letter; wider or floating types need the right conversion at the
// call.
void AppendHerdLine(std::string& ioText, const char* inFormat, auto... inValues) {
  char theLine[160];
  std::snprintf(theLine, sizeof theLine, inFormat, inValues...);
  ioText += theLine;
}

// Gives null for an unknown ID, for a unit no longer valid and for one without a complex unit, so
// a loaded herd simply drops such links.
KDComplexUnit* FindLiveAnimal(int32_t inID) {
  if (inID == kHerdNoUnit) return nullptr;
  auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inID)));
  if (theUnit == nullptr || !theUnit->mIsValid) return nullptr;
  return theUnit->mComplexUnit;
}

}  // namespace

// The position is part of the test, so an animal that is off the map fails it and cannot join a
// herd through AddAnimal.
bool KDIsHerdAnimal(const KDUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  const int32_t theCategory = theClass->mPlayerValues.mCategory;
  if (theCategory != 17 && theCategory != 18) return false;
  return KDFindAnimal(theClass->mClassID) != nullptr && HerdAnimalOnMap(inUnit);
}

KDHerd::KDHerd() { SetAreaKind(kkdaiakHerd); }

KDHerd::KDHerd(KDPlayer* inPlayer, int32_t inHerdType, uint16_t inHerdID)
    : mHerdType(inHerdType), mHerdID(inHerdID), mAnimalRecord(KDAnimal::FindOfType(inHerdType)), mPlayer(inPlayer) {
  SetAreaKind(kkdaiakHerd);
  // Without a record nothing is drawn and the limits keep their defaults.
  if (mAnimalRecord == nullptr) return;
  const int32_t theDistance = mAnimalRecord->mAcceptableDistance;
  // Kept squared so that CanJoin can compare it with a squared distance and needs no root: 12
  // becomes 144.
  mAcceptableDistanceToHerdSqrd = theDistance * theDistance;
  mReproduces = mAnimalRecord->mReproduces;
  // This draw happens only for herds that reproduce, and before the size is drawn. Swapping the
  // two would give both values different random numbers.
  if (mReproduces != 0) mNextReproductionTime = DrawHerdValue(mAnimalRecord->mBirthInterval);
  mMaxHerdSize = DrawHerdValue(mAnimalRecord->mHerdSize);
}

KDHerd::~KDHerd() {
  ReleaseStalkingUnit();
  SetLink(mLeader, nullptr);
  ReleaseAnimals();
}

// The list is swapped out first, so the herd is already empty should a Dereference lead back into
// it. An animal's mHerd is cleared only if it still names this herd, and before the reference is
// given up, since the unit may not outlive that.
void KDHerd::ReleaseAnimals() {
  std::vector<KDComplexUnit*> theAnimals;
  theAnimals.swap(mAnimals);
  for (KDComplexUnit* theAnimal : theAnimals) {
    if (theAnimal->mHerd == this) theAnimal->mHerd = nullptr;
    theAnimal->Dereference();
  }
}

// The new unit is referenced before the old one is released, and the link already holds its new
// value when Dereference runs, so nothing called from there sees the old pointer. Setting the same
// unit again leaves the count alone.
void KDHerd::SetLink(KDComplexUnit*& ioLink, KDComplexUnit* inUnit) {
  if (ioLink == inUnit) return;
  if (inUnit != nullptr) inUnit->Reference();
  KDComplexUnit* const theOld = ioLink;
  ioLink = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

void KDHerd::ReleaseStalkingUnit() { SetLink(mStalkingUnit, nullptr); }

// Owner, class and position on the map are checked for each candidate. An empty herd then takes
// the animal at once, since there is no area yet to measure from; otherwise the size limit applies
// and, if strict, the continent and distance tests.
bool KDHerd::CanJoin(const KDComplexUnit& inUnit, bool inStrict) const {
  if (inUnit.GetOwner() != mPlayer || !KDIsHerdAnimal(inUnit)) return false;
  if (inUnit.mUnitClass->mAnimalValue != mHerdType) return false;
  if (mAnimals.empty()) return true;
  if (static_cast<int32_t>(mAnimals.size()) >= mMaxHerdSize) return false;
  if (!inStrict) return true;
  const int32_t theHabitat = mAnimalRecord != nullptr ? mAnimalRecord->mHabitat : 0;
  const uint16_t theContinent = gContinentManager.GetRegionId(inUnit.mTileX, inUnit.mTileY);
  // The game keeps no sea overlays: a sea herd keeps to its water body as
  // a land herd keeps to its continent.
  if ((theHabitat == 1 || theHabitat == 2) && mPrimaryContinent != 0 && theContinent != mPrimaryContinent) return false;
  if (theHabitat == 3 && gContinentManager.GetContinentById(mPrimaryContinent) == nullptr) return false;
  const U2DPoint theTile{inUnit.mTileX, inUnit.mTileY};
  // Inside the area no distance is needed; outside it the nearest point of the area decides, and a
  // distance equal to the limit is still accepted.
  if (ContainsPoint(theTile)) return true;
  return KDAISquaredDistance(theTile, GetClosestPoint(theTile)) <= mAcceptableDistanceToHerdSqrd;
}

bool KDHerd::AddAnimal(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !(mAnimals.empty() ? CanJoin(*inUnit, false) : CanJoin(*inUnit, true))) return false;
  // A pace factor below 1 marks a young animal, here and when RelinkAfterLoad counts them again.
  if (inUnit->mPaceFactor < 1.0f) ++mBabyCount;
  // The herd takes the region of the newest member, so the last animal added decides which
  // continent later candidates are compared with.
  mPrimaryContinent = gContinentManager.GetRegionId(inUnit->mTileX, inUnit->mTileY);
  inUnit->Reference();
  inUnit->mHerd = this;
  mAnimals.push_back(inUnit);
  mRoams = mAnimalRecord != nullptr ? mAnimalRecord->mRoams : 0;
  if (mAnimalRecord != nullptr) {
    // Sets the time of the animal's next move. This draw comes before the margin draw that Update
    // may make.
    inUnit->mSavedValueG = static_cast<int32_t>(KDGetGameClock()) + DrawHerdValue(mAnimalRecord->mMoveInterval);
  }
  RebuildPoints();
  const U2DRectangle& r = mMovementRectangle;
  // An adult brings on an Update, and with it a new choice of leader. A young animal does so only
  // while the rectangle is still too small in one direction.
  if (inUnit->mPaceFactor >= 1.0f || r.mGreatestX - r.mLeastX < kHerdSmallestRectangle ||
      r.mGreatestY - r.mLeastY < kHerdSmallestRectangle) {
    Update();
  }
  // Comes last, so one animal with this bit puts the whole herd into the leaving state.
  if (inUnit->TestStateBit(1)) mState = kLeaveMap;
  return true;
}

bool KDHerd::RemoveAnimal(KDComplexUnit* inUnit) {
  const auto theFound = std::find(mAnimals.begin(), mAnimals.end(), inUnit);
  if (theFound == mAnimals.end()) return false;
  mAnimals.erase(theFound);
  RebuildPoints();
  // The leader and stalking links hold references of their own and are cleared before the
  // membership reference is given back. The unit may be gone after the final Dereference, so
  // nothing below that touches it.
  if (mLeader == inUnit) SetLink(mLeader, nullptr);
  if (mStalkingUnit == inUnit) ReleaseStalkingUnit();
  if (inUnit->mHerd == this) inUnit->mHerd = nullptr;
  inUnit->Dereference();
  // While the world is being cleared, Update would draw random numbers and could reference a new
  // leader among units that are going away.
  if (!gWorld.mClearing && GetPointCount() < 2) Update();
  return true;
}

bool KDHerd::HasAnimal(const KDComplexUnit* inUnit) const {
  return std::find(mAnimals.begin(), mAnimals.end(), inUnit) != mAnimals.end();
}

// Animals that share a tile give one point: three animals on two tiles make two points. Those off
// the map stay members but add nothing to the area.
void KDHerd::RebuildPoints() {
  std::vector<U2DPoint> theTiles;
  for (const KDComplexUnit* theAnimal : mAnimals) {
    if (!HerdAnimalOnMap(*theAnimal)) continue;
    const U2DPoint theTile{theAnimal->mTileX, theAnimal->mTileY};
    if (std::find(theTiles.begin(), theTiles.end(), theTile) == theTiles.end()) theTiles.push_back(theTile);
  }
  SetPoints(theTiles);
}

void KDHerd::Update() {
  RebuildPoints();
  U2DRectangle& r = mMovementRectangle;
  // A rectangle at least 5 wide and 5 high is kept as it is, so the herd's range does not follow
  // its members about. While a saved game loads, the restored rectangle stays and no random number
  // is used.
  if (!gWorld.mLoadingSavedGame && GetPointCount() != 0 &&
      (r.mGreatestX - r.mLeastX < kHerdSmallestRectangle || r.mGreatestY - r.mLeastY < kHerdSmallestRectangle)) {
    int32_t theMargin = 0;
    if (mAnimalRecord != nullptr) {
      const KDAnimal::Range& theRange = mAnimalRecord->mMargin;
      // With a minimum of 4 and a maximum of 10 the margin is drawn from 3 to 10.
      theMargin = KDSynchronizedRandomInt((theRange.mMax - theRange.mMin) / 2, theRange.mMax);
    }
    const U2DRectangle& theBounds = GetBounds();
    // Only the low sides are held at the map's edge: bounds from 2 to 6 with a margin of 5 give 0
    // to 11. A small margin can leave the rectangle under 5 again, as 10 to 10 with 2 gives 8 to
    // 12, and the next Update redraws it.
    r.mLeastX = std::max(0, theBounds.mLeastX - theMargin);
    r.mLeastY = std::max(0, theBounds.mLeastY - theMargin);
    r.mGreatestX = theBounds.mGreatestX + theMargin;
    r.mGreatestY = theBounds.mGreatestY + theMargin;
  }
  ChooseLeader();
}

// On equal hit points the earlier member wins, so 30, 50, 50 picks the second animal. This makes
// the order of mAnimals matter to the simulation. An empty herd ends with no leader.
void KDHerd::ChooseLeader() {
  KDComplexUnit* theBest = nullptr;
  for (KDComplexUnit* theAnimal : mAnimals) {
    if (theBest == nullptr || theAnimal->mHitPoints > theBest->mHitPoints) theBest = theAnimal;
  }
  if (theBest != mLeader) SetLink(mLeader, theBest);
}

// Tries up to 16 points within the bounds and takes the first that lies on a map tile and in the
// area. A thin or scattered area can miss each time, so one of its listed tiles is drawn then;
// with none listed the result is a default point.
U2DPoint KDHerd::GetRandomHerdPoint() const {
  const U2DRectangle& theBounds = GetBounds();
  for (int32_t i = 0; i < 16 && GetPointCount() != 0; ++i) {
    // Braces evaluate their values from left to right, so X is drawn before Y. As plain function
    // arguments the two draws could come in either order.
    const U2DPoint thePoint{KDSynchronizedRandomInt(theBounds.mLeastX, theBounds.mGreatestX),
                            KDSynchronizedRandomInt(theBounds.mLeastY, theBounds.mGreatestY)};
    if (gWorld.mMap != nullptr && gWorld.mMap->GetTile(thePoint.mX, thePoint.mY) != nullptr &&
        GetPointSet().Contains(thePoint)) {
      return thePoint;
    }
  }
  std::vector<U2DPoint> theTiles;
  AppendTiles(theTiles);
  if (theTiles.empty()) return U2DPoint{};
  return theTiles[static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(theTiles.size()) - 1))];
}

U2DPoint KDHerd::GetRandomRectanglePoint() const {
  const U2DRectangle& r = mMovementRectangle;
  // Both edges can be drawn: a rectangle from 8 to 12 adds 0 to 4. Two separate statements fix the
  // order of the draws.
  const int32_t theX = r.mLeastX + KDSynchronizedRandomInt(0, r.mGreatestX - r.mLeastX);
  const int32_t theY = r.mLeastY + KDSynchronizedRandomInt(0, r.mGreatestY - r.mLeastY);
  return U2DPoint{theX, theY};
}

void KDHerd::RefreshSeaOverlay() {
  // The map analysis keeps no sea overlay areas: a sea herd keeps its
  // overlay id 0 and its water body's continent instead.
}

// Adds the state up modulo 2^32, so negative values wrap and -1 counts as 4294967295. A missing
// player, leader or stalking unit adds 0, and the two flags count as 1 only when they equal 1.
uint32_t KDHerd::GetChecksum() const {
  uint32_t theSum = 0;
  const auto theAdd = [&theSum](auto inValue) { theSum += static_cast<uint32_t>(inValue); };
  for (const KDComplexUnit* theAnimal : mAnimals) theAdd(theAnimal->mUnitID);
  theAdd(mPlayer != nullptr ? mPlayer->GetNumber() : 0u);
  theAdd(mLastLocation.mX);
  theAdd(mLastLocation.mY);
  theAdd(mMainLocation.mX);
  theAdd(mMainLocation.mY);
  theAdd(mMovementRectangle.mGreatestY);
  theAdd(mMovementRectangle.mLeastX);
  theAdd(mMovementRectangle.mGreatestX);
  theAdd(mMovementRectangle.mLeastY);
  theAdd(mLeader != nullptr ? mLeader->mUnitID : 0u);
  theAdd(mStalkingUnit != nullptr ? mStalkingUnit->mUnitID : 0u);
  theAdd(mRoams == 1 ? 1 : 0);
  theAdd(mReproduces == 1 ? 1 : 0);
  for (const int32_t theValue : {int32_t{mHerdID}, int32_t{mSeaOverlayID}, int32_t{mPrimaryContinent}, mMaxHerdSize,
                                 mBabyCount, mAcceptableDistanceToHerdSqrd, mLastHullTime, mNextCircleFishermanTime,
                                 mNextChaseBoatTime, mNextMigrationTime, mNextHuntTime, mNextReproductionTime,
                                 mPrimaryPlayerID, mState, mCurrentSeekArea, mHerdType}) {
    theAdd(theValue);
  }
  uint32_t theBits = 0;
  // The bits of the float are added instead of a rounded number, so even the smallest difference
  // in aggression changes the sum.
  std::memcpy(&theBits, &mAggression, sizeof theBits);
  theAdd(theBits);
  theAdd(sBirdsInTheAirCount);
  return theSum;
}

// Writes out the state behind GetChecksum, so two dumps can be compared line by line. A missing
// player shows as -1 here though it adds 0 to the sum, and aggression is shown with six decimals,
// so a tiny difference may change the sum but not this text.
void KDHerd::DumpOOSInformation(std::string& ioText) const {
  ioText += "\n";
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  **************  Herd ID: %08x  *************\n", unsigned{mHerdID});
  for (size_t i = 0; i < mAnimals.size(); ++i) {
    AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd - Animal %d has ID of %08x\n", static_cast<int>(i), mAnimals[i]->mUnitID);
  }
  const U2DRectangle& r = mMovementRectangle;
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Movement Rectangle(%d,%d,%d,%d)\n", r.mLeastX, r.mLeastY, r.mGreatestX,
         r.mGreatestY);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Main Location In Area(%d,%d)\n", mMainLocation.mX, mMainLocation.mY);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Last Location In Area(%d,%d)\n", mLastLocation.mX, mLastLocation.mY);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Player# %d, Leader %08x, Stalking Unit %08x\n",
         mPlayer != nullptr ? static_cast<int>(mPlayer->GetNumber()) : -1,
         mLeader != nullptr ? mLeader->mUnitID : 0u, mStalkingUnit != nullptr ? mStalkingUnit->mUnitID : 0u);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Aggression %6.6f\n", static_cast<double>(mAggression));
  // The area's kind, which tells a herd from the map's other areas.
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP:  Herd- Type %d\n", GetAreaKind());
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- HerdType %d\n", mHerdType);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mCurrentSeekArea %d\n", mCurrentSeekArea);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mState %d\n", mState);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mPrimaryPlayerID %d\n", mPrimaryPlayerID);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mNextReproductionTime %d\n", mNextReproductionTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mNextHuntTime %d\n", mNextHuntTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mNextMigrationTime %d\n", mNextMigrationTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mNextChaseBoatTime %d\n", mNextChaseBoatTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mNextCircleFishermanTime %d\n", mNextCircleFishermanTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mLastHullTime %6d\n", mLastHullTime);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mAcceptableDistanceToHerdSqrd %d\n", mAcceptableDistanceToHerdSqrd);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mBabyCount %d\n", mBabyCount);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mMaxHerdSize %d\n", mMaxHerdSize);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- sBirdsInTheAirCount %d\n", sBirdsInTheAirCount);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mPrimaryContinent %d\n", int{mPrimaryContinent});
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mSeaOverlayID %d\n", int{mSeaOverlayID});
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mReproduces %d\n", mReproduces == 1 ? 1 : 0);
  AppendHerdLine(ioText, "OUT OF SYNCH DUMP: Herd- mRoams %d\n", mRoams == 1 ? 1 : 0);
}

// The order and the member types define the record, and Restore reads the same sequence; a field
// added or moved here has to change there too.
ESResult KDHerd::Persist(FSBasicFile& outFile) const {
  KDRecordWriter w(outFile);
  // A herd read and not yet linked (the copy a save makes of the game)
  // writes the links it read.
  if (mAwaitingRelink) {
    w(mSavedRecordIndex)(mSavedPlayer)(mSavedLeader)(mSavedStalkingUnit);
  } else {
    w(mAnimalRecord != nullptr ? mAnimalRecord->GetIndex() : -1);
    w(mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : -1);
    w(HerdIdOf(mLeader))(HerdIdOf(mStalkingUnit));
  }
  w(mMovementRectangle.mGreatestY)(mMovementRectangle.mLeastX)(mMovementRectangle.mGreatestX)(mMovementRectangle.mLeastY);
  w(mHerdID)(mAggression)(mReproduces)(mHerdType)(mCurrentSeekArea)(mState)(mNextReproductionTime)(mLastHullTime);
  w(mNextThinkTime)(mNextMigrationTime)(mAcceptableDistanceToHerdSqrd)(mMaxHerdSize)(mPrimaryContinent)(mNextHuntTime);
  w(mLastLocation.mX)(mLastLocation.mY)(mMainLocation.mX)(mMainLocation.mY);
  // Either branch fills the place where Restore expects a count followed by that many unit IDs.
  if (mAwaitingRelink) {
    w.Values(mSavedAnimals);
  } else {
    w(static_cast<uint32_t>(mAnimals.size()));
    for (const KDComplexUnit* theAnimal : mAnimals) w(HerdIdOf(theAnimal));
  }
  w(mNextCircleFishermanTime)(mNextChaseBoatTime)(mPrimaryPlayerID);
  return w.Result();
}

// Touches no units: player, leader, stalking unit and members stay as numbers until
// RelinkAfterLoad. Until then mAnimals does not hold the members read, and Persist writes the
// stored numbers.
ESResult KDHerd::Restore(FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  r(mSavedRecordIndex)(mSavedPlayer)(mSavedLeader)(mSavedStalkingUnit);
  r(mMovementRectangle.mGreatestY)(mMovementRectangle.mLeastX)(mMovementRectangle.mGreatestX)(mMovementRectangle.mLeastY);
  r(mHerdID)(mAggression)(mReproduces)(mHerdType)(mCurrentSeekArea)(mState)(mNextReproductionTime)(mLastHullTime);
  r(mNextThinkTime)(mNextMigrationTime)(mAcceptableDistanceToHerdSqrd)(mMaxHerdSize)(mPrimaryContinent)(mNextHuntTime);
  r(mLastLocation.mX)(mLastLocation.mY)(mMainLocation.mX)(mMainLocation.mY);
  uint32_t theCount = 0;
  // A count larger than the file can hold fails before anything is made.
  r.Count(theCount, sizeof(int32_t));
  if (r.Ok()) {
    // Each entry starts as no unit, which FindLiveAnimal resolves to null.
    mSavedAnimals.assign(theCount, kHerdNoUnit);
    for (int32_t& theID : mSavedAnimals) r(theID);
  }
  r(mNextCircleFishermanTime)(mNextChaseBoatTime)(mPrimaryPlayerID);
  mAwaitingRelink = true;
  return r.Result();
}

// Turns the stored numbers into live links, so the units have to be loaded before it runs. The
// flag is cleared first, and from then on Persist writes the links themselves.
void KDHerd::RelinkAfterLoad() {
  mAwaitingRelink = false;
  mPlayer = mSavedPlayer >= 0 && mSavedPlayer < static_cast<int32_t>(KDWorld::kMaxPlayers)
                ? gWorld.GetKDPlayer(static_cast<uint32_t>(mSavedPlayer))
                : nullptr;
  // An index outside the table is a missing record: the steps that need it
  // do nothing.
  mAnimalRecord = KDAnimal::Get(mSavedRecordIndex);
  // Members are linked directly and not through AddAnimal, whose joining tests could refuse a
  // saved animal and whose random draws would change the simulation. Dead, missing and repeated
  // IDs are dropped.
  for (const int32_t theID : mSavedAnimals) {
    KDComplexUnit* const theAnimal = FindLiveAnimal(theID);
    if (theAnimal == nullptr || theAnimal->mHitPoints <= 0 || HasAnimal(theAnimal)) continue;
    theAnimal->Reference();
    theAnimal->mHerd = this;
    mAnimals.push_back(theAnimal);
  }
  mSavedAnimals.clear();
  // The record keeps no count of the young: they are counted again.
  mBabyCount = static_cast<int32_t>(
      std::count_if(mAnimals.begin(), mAnimals.end(), [](const KDComplexUnit* inAnimal) { return inAnimal->mPaceFactor < 1.0f; }));
  // The first member's class has the last word: if the saved index gives no record or one of
  // another kind, the record found for that class replaces it.
  if (!mAnimals.empty() && mAnimals.front()->mUnitClass != nullptr &&
      (mAnimalRecord == nullptr || mAnimals.front()->mUnitClass->mAnimalValue != mAnimalRecord->GetKind())) {
    if (KDAnimal* const theRecord = KDFindAnimal(mAnimals.front()->mUnitClass->mClassID)) mAnimalRecord = theRecord;
  }
  if (mAnimalRecord != nullptr) {
    // Replaces the distance read from the file, so the limit follows the record now in use.
    mAcceptableDistanceToHerdSqrd = mAnimalRecord->mAcceptableDistance * mAnimalRecord->mAcceptableDistance;
  }
  SetLink(mLeader, FindLiveAnimal(mSavedLeader));
  SetLink(mStalkingUnit, FindLiveAnimal(mSavedStalkingUnit));
  mSavedLeader = mSavedStalkingUnit = kHerdNoUnit;
  RebuildPoints();
  // Only a herd whose record asks for a leader gets a new one here, and only if the saved leader
  // was not found.
  if (mAnimalRecord != nullptr && mAnimalRecord->mHasLeader != 0 && mLeader == nullptr) ChooseLeader();
  // Walks from the newest member back, in keeping with AddAnimal, where the last one added sets
  // the continent. Animals off the map or in region 0 are passed over; if none is left, the
  // restored continent stays.
  for (auto theAnimal = mAnimals.rbegin(); theAnimal != mAnimals.rend(); ++theAnimal) {
    if (!HerdAnimalOnMap(**theAnimal)) continue;
    if (const uint16_t theContinent = gContinentManager.GetRegionId((*theAnimal)->mTileX, (*theAnimal)->mTileY)) {
      mPrimaryContinent = theContinent;
      break;
    }
  }
}
