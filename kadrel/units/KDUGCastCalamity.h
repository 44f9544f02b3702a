// The cast-calamity order (goal type 11): a caster uses a special power on
// a unit, at a place or on the whole map. The caster's script runs facing,
// pre-cast, the casting animation and the cast; the goal plays the casting
// slot, asks the calamities to cast and pays the mana. The calamities are
// reached through KDCalamityServices, which their manager installs.
// Simulation thread, under the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/units/KDUnitGoal.h"

class KDPlayer;

/// What the cast order reads of a calamity class.
struct KDCalamityClassInfo {
  int32_t mKind = 0;            ///< 24: paid from the shared mana of power 86
  int32_t mTargetKind = 0;      ///< 1 global, 2 location, 3 unit
  float mRange = 0.0f;          ///< tiles
  int32_t mManaCost = 0;
  uint8_t mFiresAsWeapon = 0;   ///< cast by firing the caster's weapon with the type
  uint8_t mTargetsUnits = 0;    ///< the class aims at units (reached from an approach point)
  uint8_t mCentredOnCaster = 0;  ///< cast where the caster stands, never on a target
  /// Every able selected unit casts, a location power each where it stands.
  uint8_t mSeveralCasters = 0;
  /// Shown with an announced cast (the duration of an announced class), 0 none.
  float mDisplayValue = 0.0f;
};

/// The calamities as the unit orders see them. Null while no calamity
/// manager is installed: then no calamity class exists and nothing is cast.
class KDCalamityServices {
 public:
  virtual ~KDCalamityServices() = default;
  /// The class of the calamity type, or null.
  virtual const KDCalamityClassInfo* GetCalamityClass(int32_t inType) = 0;
  /// The calamity type the technology grants in the player's tech tree (0 none).
  virtual int32_t GetTechCalamityType(const KDPlayer& inPlayer, int32_t inTechID) = 0;
  /// The calamity a unit command casts (0 none).
  virtual int32_t GetCommandCalamity(int32_t inCommandID) = 0;
  /// The class's target check: true when it reports no error.
  virtual bool CheckTarget(int32_t inType, KDComplexUnit& inCaster, int32_t inTileX, int32_t inTileY,
                           KDUnit* inTarget) = 0;
  virtual void PreCast(int32_t inType, KDComplexUnit& inCaster, int32_t inTileX, int32_t inTileY) = 0;
  virtual bool CastGlobal(int32_t inType, uint32_t inCasterID, uint32_t inPlayer) = 0;
  virtual bool CastLocation(int32_t inType, uint32_t inCasterID, const GE3DPoint& inPoint, uint32_t inPlayer) = 0;
  virtual bool CastUnit(int32_t inType, uint32_t inCasterID, uint32_t inTargetID, uint32_t inPlayer) = 0;
  /// Whether the player's casters share their mana (a game option).
  virtual bool HasSharedMana(const KDPlayer& inPlayer) = 0;
};
extern KDCalamityServices* gCalamityServices;

class KDUGCastCalamity : public KDUnitGoal {
 public:
  /// A cast at a point; the tile is the point's, rounded. A type of 0 is
  /// taken from the technology in the caster's player's tech tree.
  KDUGCastCalamity(KDComplexUnit* inCaster, KDUnit* inTarget, const GE3DPoint& inPoint, int32_t inTechID,
                   uint8_t inPlayerInitiated, int32_t inType);
  /// A cast at a tile; the point is the tile on the ground.
  KDUGCastCalamity(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY, int32_t inTechID,
                   uint8_t inPlayerInitiated, int32_t inType);
  /// The restore constructor: no caster or target, technology 100000.
  explicit KDUGCastCalamity(uint8_t inPlayerInitiated);
  ~KDUGCastCalamity() override;
  KDUGCastCalamity(const KDUGCastCalamity&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  int32_t GetCommandID() const override;
  void AttachToUnit(KDComplexUnit* inUnit) override;
  /// Facing (2012), the casting animation (2017), pre-cast (2030), the cast
  /// (2033).
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: caster id 4, target id 4 (-1 when empty), tile
  /// 8, point 12, technology 4, type 4.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  /// Nothing: whoever gives the order sets the caster's action.
  void StartOnUnit(KDComplexUnit*) override {}
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }
  KDUnit* GetTargetUnit() const override { return mTarget; }

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// Takes the caster and target (references) and derives a type of 0.
  void SetCasterAndTarget(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTechID, int32_t inType);
  /// The caster's animation slot for the cast.
  int32_t GetCastingSlot() const;
  /// The casting-range test (UnitInWeaponRange).
  bool IsInCastingRange() const;
  /// Whether the unit aimed at is gone (EnemyUnitDestroyed): a complex
  /// target without hit points (a raise-dead cast aims at the dead) or off
  /// the map.
  bool IsTargetGone() const;
  /// The cast (CastingCalamity); the caster finishes when it fails.
  void Cast();
  KDComplexUnit* GetCaster() const { return mCaster; }

  // Saved, checksummed.
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  GE3DPoint mPoint;
  int32_t mTechID = 100000;
  int32_t mType = 0;
  // Derived: ids read from a saved game, until RepairPointers.
  uint32_t mRestoredCasterID = 0xFFFFFFFFu;
  uint32_t mRestoredTargetID = 0xFFFFFFFFu;

 private:
  /// The caster's queue moves on and it goes idle.
  void Finish();

  KDComplexUnit* mCaster = nullptr;  ///< one reference
  KDUnit* mTarget = nullptr;         ///< one reference
};

/// The point at 0.9 x the range of the caster's calamity from its target
/// towards the caster; false (nothing written) without a cast order or a
/// calamity class.
bool KDGetCastApproachPoint(const KDComplexUnit& inCaster, GE3DPoint& outPoint);
