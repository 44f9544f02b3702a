// A special power's type: its settings from one record of the calamity
// table and all its behaviour, as virtual operations that drive each use
// (KDCalamity). Three families sit below the base: global powers (no target
// place), location powers (a map point) and unit powers (a unit). The kinds
// derive from the families and register themselves by kind code.
// Game data, fixed once loaded; the simulation thread drives it under the
// world write lock; the interface calls the target tests under the read lock.
// Times are ms of game time; distances are tiles.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ge/GETypes.h"

class KDButtonObject;
class KDCalamity;
class KDComplexUnit;
class KDContagionFunctor;
class KDPlayer;
class KDRecord;
class KDUnit;
class KDUnitClassUpgrade;
class RTSTile;
class SESMInstanceNode;

/// Target-test answers.
enum KDCalamityTargetCode : int32_t {
  kkdctcValid = 0,
  kkdctcInvalid = 1,
  kkdctcImmune = 2,
  kkdctcTooClose = 3,
  kkdctcOutOfRange = 4,
};

/// The update status that ends a calamity.
inline constexpr int32_t kkdCalamityFinished = 7;

/// The target kinds of the three families.
enum KDCalamityTargetKind : int32_t {
  kkdctkGlobal = 1,
  kkdctkLocation = 2,
  kkdctkUnit = 3,
};

class KDCalamityClass {
 public:
  virtual ~KDCalamityClass();

  /// Begins a new calamity; false refuses it.
  virtual bool Start(KDCalamity& ioCalamity) = 0;
  /// Whether the power may be cast at the tile under the pointer (the
  /// infiltration kinds say yes).
  virtual bool IsInfiltration(int32_t, int32_t) const { return false; }
  /// Stops both sounds, removes the visual effect and destroys the contagion
  /// helper whose id is the calamity's mInteger1.
  virtual void Abort(KDCalamity& ioCalamity);
  /// A unit that a contagion helper infects also gets this type's mark.
  virtual bool MarksInfectedUnits() const { return false; }
  virtual void ShowAreaOnGround(KDCalamity& ioCalamity);
  virtual void ApplyEffect(KDCalamity&) {}
  /// Undoes what the calamity did, when it ends.
  virtual void Finish(KDCalamity& ioCalamity) = 0;
  virtual float GetAreaRadius() const { return 0.0f; }
  virtual KDContagionFunctor* GetContagionFunctor() const { return nullptr; }
  virtual bool AffectsUnit(const KDCalamity&, const KDUnit&) const { return false; }
  virtual int32_t GetParameter4() const { return mParameter4; }
  virtual int32_t GetManaCost() const { return mManaCost; }
  virtual bool UsesTargetRelation() const = 0;
  virtual int32_t GetTargetKind() const = 0;
  /// The id of the unit under the pointer that the power would aim at; -1.
  virtual int32_t PickTargetUnderCursor() const { return -1; }
  virtual int32_t GetTargetUnitSet() const { return mTargetUnitSet; }
  virtual int32_t GetParameter3() const { return mParameter3; }
  /// Every kind first copies the common fields (CopyCommonFields).
  virtual void InitFromDatabaseRecord(const KDRecord& inRecord) = 0;
  /// Right after the class made a new calamity, before it is started.
  virtual void PrepareCalamity(KDCalamity& ioCalamity) = 0;
  /// After a saved game was loaded.
  virtual void RestoreEffects(KDCalamity& ioCalamity) { ApplyEffect(ioCalamity); }
  virtual void AddMediaReference(KDPlayer* inPlayer, bool inFlag);
  virtual void OnCalamityLoaded(KDCalamity&) {}
  /// Whether a loaded calamity whose target unit left the world goes on
  /// without it (a kind that follows the unit lets go of it at its next
  /// update; a spreading one goes on through its helper)
  /// instead of being dropped.
  virtual bool GoesOnWithoutTargetUnit(const KDCalamity&) const { return false; }
  /// The cast order is about to cast at the tile.
  virtual void PrepareCast(KDComplexUnit*, int32_t, int32_t) {}
  virtual void HideAreaOnGround(KDCalamity& ioCalamity);
  virtual void RemoveMediaReference(KDPlayer* inPlayer);
  /// A unit object that the calamity may refer to was replaced.
  virtual void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) = 0;
  /// kkdCalamityFinished ends the calamity; anything else keeps it running.
  virtual int32_t Update(KDCalamity& ioCalamity, float inElapsed) = 0;
  /// The common target test (KDCalamityTargetCode).
  virtual int32_t CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck,
                              bool inCheckMana, bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer);
  virtual int32_t CheckTargetWithoutCaster(KDUnit* inTarget, int32_t inTileX, int32_t inTileY, bool inCheck,
                                           KDPlayer* inPlayer) {
    return CheckTarget(nullptr, inTileX, inTileY, inCheck, true, true, inTarget, inPlayer);
  }
  /// Adds the elapsed time (after updating the helper, when one is named);
  /// kkdCalamityFinished once the duration is reached.
  virtual int32_t AdvanceTime(KDCalamity& ioCalamity, float inElapsed, int32_t inHelperID);
  /// Places a sound of the calamity at its target location; a volume other
  /// than -1 replaces the computed one (clamped to 0..1).
  virtual void UpdateSound(KDCalamity& ioCalamity, float inVolume, bool inFirst);
  /// A computer player may target any tile; a human one a visible tile, or
  /// an explored one when the class allows it.
  virtual bool IsTileTargetable(const RTSTile* inTile, const KDPlayer* inPlayer) const;
  /// The kind's own reach, which the type-82 target test measures against
  /// (the one-time area kinds' first parameter); 0 for the others.
  virtual float GetKindRange() const { return 0.0f; }

  /// Types 1, 5, 11 and 25: the cast order aims at a point on the target.
  bool AimsAtTargetPoint() const;
  /// Whether a caster's cast order fires the power as a shot of its weapon
  /// rather than casting it where it aims: the powers that name a unit class
  /// as their attacker, which is the shot that carries them. The shot takes
  /// the power to the unit it strikes, so a power that needs a target unit
  /// of a location cast (the commissar's example) reaches it this way. The
  /// barrages name their shells too, but fire them in their own start.
  bool FiresAsWeapon() const;
  /// The base part of InitFromDatabaseRecord.
  void CopyCommonFields(const KDRecord& inRecord);

  // Game data, from the record; fixed once loaded.
  float mDuration = 0.0f;  ///< ms
  KDButtonObject* mButtonObject = nullptr;
  float mCastRange = 0.0f;
  int32_t mKind = 0;  ///< kind code 2 to 32
  int32_t mAffectedUnitFlags = 0;
  int32_t mTargetRelation = 0;
  int32_t mAttackerClassID = 0;
  float mAreaRadius = 0.0f;
  int32_t mParameter1 = 0;
  int32_t mParameter2 = 0;
  int32_t mTargetUnitSet = 0;
  int32_t mNameStringID = 0;
  int32_t mHelpStringID = 0;          ///< 0: none
  int32_t mAdvancedHelpStringID = 0;  ///< shown with "Use Advanced Help"; 0: none
  int32_t mType = 0;  ///< the power's number and its class-table index
  int32_t mManaCost = 0;
  int32_t mParameter3 = 0;
  int32_t mParameter4 = 0;
  uint8_t mTargetExploredTiles = 0;
  uint8_t mListedInEditor = 0;
  uint8_t mBlockedByImmunity = 0;
  uint8_t mTargetIsCaster = 0;
  uint8_t mLocatedAtCaster = 0;
  uint8_t mAnnounce = 0;

 protected:
  /// Fills the calamity's caster, player number and the caster's media.
  std::unique_ptr<KDCalamity> NewCalamity(KDUnit* inCaster, uint32_t inPlayer);

 private:
  /// The player's record of the attacker class; null without one.
  KDUnitClassUpgrade* AttackerEntryOf(KDPlayer* inPlayer) const;
  /// Adds (or removes) the vision of the ground area.
  void ChangeAreaVision(KDCalamity& ioCalamity, bool inAdd);
};

class KDGlobalCalamityClass : public KDCalamityClass {
 public:
  bool UsesTargetRelation() const override { return false; }
  int32_t GetTargetKind() const override { return kkdctkGlobal; }
  std::unique_ptr<KDCalamity> MakeCalamity(KDUnit* inCaster, uint32_t inPlayer);
};

class KDLocationCalamityClass : public KDCalamityClass {
 public:
  bool UsesTargetRelation() const override { return false; }
  int32_t GetTargetKind() const override { return kkdctkLocation; }
  int32_t PickTargetUnderCursor() const override;
  int32_t CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck, bool inCheckMana,
                      bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer) override;
  /// The kind's own test of the target tile.
  virtual bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) = 0;
  std::unique_ptr<KDCalamity> MakeCalamity(const GE3DPoint& inPoint, KDUnit* inCaster, uint32_t inPlayer);
};

class KDUnitCalamityClass : public KDCalamityClass {
 public:
  bool UsesTargetRelation() const override { return true; }
  int32_t GetTargetKind() const override { return kkdctkUnit; }
  int32_t PickTargetUnderCursor() const override;
  int32_t CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck, bool inCheckMana,
                      bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer) override;
  /// The kind's own test of the target unit.
  virtual bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) = 0;
  std::unique_ptr<KDCalamity> MakeCalamity(KDUnit* inTarget, KDUnit* inCaster, uint32_t inPlayer);
};

/// The kind table: a kind's maker by its code (2 to 32, not 12).
using KDCalamityClassMaker = std::unique_ptr<KDCalamityClass> (*)();
/// Registers (or replaces, with null removes) the maker of a kind code;
/// codes outside the table are ignored.
void KDRegisterCalamityKind(int32_t inKindCode, KDCalamityClassMaker inMaker);
/// A new class of the kind; null for a code without a kind.
std::unique_ptr<KDCalamityClass> KDMakeCalamityClass(int32_t inKindCode);

/// Whether a calamity-immunity area effect acts at the tile for the player
/// index. Unset, as in the game, the area-effect manager answers; a test
/// sets it to stand in for the manager's zones.
using KDCalamityImmunityTest = bool (*)(int32_t inTileX, int32_t inTileY, uint32_t inPlayer);
inline KDCalamityImmunityTest gCalamityImmunityAtTile = nullptr;

/// The unit picker's answer under the pointer, installed by the interface:
/// the picked unit's id or -1; inUnitsOnly is the pick flag.
using KDCalamityUnitPicker = int32_t (*)(bool inUnitsOnly);
inline KDCalamityUnitPicker gCalamityUnitPicker = nullptr;
