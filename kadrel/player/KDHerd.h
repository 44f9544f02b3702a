// A herd: one player's wild animals of one animal type that live together
// in a map area. It keeps their movement rectangle and leader, and its think
// step (KDHerdBehavior.cpp) has them wander, give birth, grow up, hunt other
// herds and leave the map. Herds are saved with their player and link their
// animals again after loading. Simulation thread, under the world lock;
// every random draw is the synchronized generator's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIArea.h"

class FSBasicFile;
struct GE3DPoint;
class KDAnimal;
class KDComplexUnit;
class KDPlayer;
class KDUnit;

/// The unit is a herd animal: its class is of category 17 or 18, has an
/// animal record, and the unit stands on the map.
bool KDIsHerdAnimal(const KDUnit& inUnit);

class KDHerd : public KDAIArea {
 public:
  /// The states of the think step.
  enum State : int32_t {
    kIdle = 0,
    kStalk = 2,
    kAttack = 3,
    kNothing = 4,
    kChaseBoat = 7,
    kCircleFisherman = 9,
    kLeaveMap = 10,
    kLeft = 11,
  };
  static constexpr int32_t kNoHerdType = 1000;

  /// Shared by every herd; the world's game set-up sets it to 0.
  static int32_t sBirdsInTheAirCount;

  /// A new herd: its record's values, and the first draws of its birth time
  /// and size.
  KDHerd(KDPlayer* inPlayer, int32_t inHerdType, uint16_t inHerdID);
  /// An empty herd that reads its record (Restore) next.
  KDHerd();
  ~KDHerd() override;

  bool CanJoin(const KDComplexUnit& inUnit, bool inStrict) const;
  bool AddAnimal(KDComplexUnit* inUnit);
  bool RemoveAnimal(KDComplexUnit* inUnit);
  bool HasAnimal(const KDComplexUnit* inUnit) const;
  int32_t GetAnimalCount() const { return static_cast<int32_t>(mAnimals.size()); }
  /// Rebuilds the area from the animals' tiles and, unless a saved game is
  /// being loaded, a movement rectangle smaller than 5 x 5 tiles.
  void Update();
  /// A tile of the area drawn from the synchronized generator.
  U2DPoint GetRandomHerdPoint() const;
  /// A tile of the movement rectangle drawn likewise.
  U2DPoint GetRandomRectanglePoint() const;
  /// The animal with the most hit points leads (the first of equals).
  void ChooseLeader();
  /// A sea herd without an overlay takes that of one of its animals.
  void RefreshSeaOverlay();

  // Behaviour (KDHerdBehavior.cpp).
  void Think(uint32_t inNow);
  /// An attacked animal flees or, in a hunting herd, may fight back; its
  /// class calls it for the animal's retaliation action.
  void OnAnimalAttacked(KDComplexUnit* inAnimal);
  /// The animal, or its whole herd, turns on its attacker when it can hurt
  /// it; the class calls it for the parental-vengeance action.
  void OnAnimalAttackedByUnit(KDComplexUnit* inAnimal, bool inWholeHerd);

  uint32_t GetChecksum() const;
  void DumpOOSInformation(std::string& ioText) const;
  ESResult Persist(FSBasicFile& outFile) const;
  ESResult Restore(FSBasicFile& inFile);
  /// Links the saved player, record and animals again; dead or missing
  /// animals are dropped.
  void RelinkAfterLoad();
  bool IsAwaitingRelink() const { return mAwaitingRelink; }

  const std::vector<KDComplexUnit*>& GetAnimals() const { return mAnimals; }
  KDPlayer* GetPlayer() const { return mPlayer; }
  const KDAnimal* GetAnimalRecord() const { return mAnimalRecord; }
  KDComplexUnit* GetLeader() const { return mLeader; }
  KDComplexUnit* GetStalkingUnit() const { return mStalkingUnit; }

  U2DRectangle mMovementRectangle;  ///< greatest y, least x, greatest x, least y (tiles)
  U2DPoint mMainLocation;
  U2DPoint mLastLocation;
  float mAggression = 0.0f;
  int32_t mHerdType = kNoHerdType;
  int32_t mCurrentSeekArea = 0;
  int32_t mState = kIdle;
  int32_t mPrimaryPlayerID = 0;
  int32_t mNextReproductionTime = 0;
  int32_t mNextHuntTime = 0;
  int32_t mNextThinkTime = 0;
  int32_t mNextMigrationTime = 0;
  int32_t mNextChaseBoatTime = 0;
  int32_t mNextCircleFishermanTime = 0;
  int32_t mLastHullTime = 0;
  int32_t mAcceptableDistanceToHerdSqrd = 361;
  int32_t mBabyCount = 0;
  int32_t mMaxHerdSize = 0;
  uint16_t mPrimaryContinent = 0;
  uint16_t mSeaOverlayID = 0;
  uint16_t mHerdID = 0;
  uint8_t mReproduces = 0;
  uint8_t mRoams = 1;

 private:
  friend class KDHerdTestAccess;

  // Behaviour steps (KDHerdBehavior.cpp).
  int32_t ThinkIdle(uint32_t inNow);
  int32_t ThinkStalk(uint32_t inNow);
  int32_t ThinkAttack(uint32_t inNow);
  int32_t ThinkLeaveMap();
  /// States 7 and 9: the animals keep around the boat or fishing boat
  /// they picked until the chase's time is up.
  int32_t ThinkCircleUnit(uint32_t inNow, bool inFisherman);
  void GrowYoung(uint32_t inNow);
  void Wander(KDComplexUnit& ioAnimal, uint32_t inNow);
  void TryBirth(uint32_t inNow);
  bool FindPrey();
  /// A boat (sailing, at least two waypoints) or fishing boat on the
  /// herd's water body, drawn at random; becomes the stalked unit.
  bool FindUnitToCircle(bool inFisherman);
  /// Places on an inward circle around the point, each to the nearest
  /// animal left; at most inMaxAnimals animals take one.
  void FormCircle(const GE3DPoint& inCentre, float inRadius, size_t inMaxAnimals);
  void FormCircleAroundBoat(const KDComplexUnit& inBoat);
  void FormCircleAroundFisherman(const KDComplexUnit& inFisherman);
  void Regroup(KDComplexUnit* inLeftOut);
  void ReleaseStalkingUnit();
  bool IsAcceptableTile(const KDComplexUnit& inAnimal, int32_t inX, int32_t inY) const;
  /// Gives the animal a move to the point (action 8000); false when refused.
  bool SendAnimalTo(KDComplexUnit& ioAnimal, float inX, float inY) const;
  bool SendAnimalToAttack(KDComplexUnit& ioAnimal, KDComplexUnit& ioTarget) const;
  /// The tiles of the animals on the map.
  void RebuildPoints();
  void ReleaseAnimals();
  /// Points the link at the unit, taking its reference and giving back the
  /// old one's.
  static void SetLink(KDComplexUnit*& ioLink, KDComplexUnit* inUnit);

  std::vector<KDComplexUnit*> mAnimals;  ///< one reference each
  KDAnimal* mAnimalRecord = nullptr;
  KDPlayer* mPlayer = nullptr;
  KDComplexUnit* mLeader = nullptr;        ///< referenced
  KDComplexUnit* mStalkingUnit = nullptr;  ///< referenced

  // Between Restore and RelinkAfterLoad.
  int32_t mSavedRecordIndex = -1;
  int32_t mSavedPlayer = -1;
  int32_t mSavedLeader = -1;
  int32_t mSavedStalkingUnit = -1;
  std::vector<int32_t> mSavedAnimals;
  bool mAwaitingRelink = false;
};
