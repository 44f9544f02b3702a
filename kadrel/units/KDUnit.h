// The game's unit: owner, unit class and the owner's record of the class,
// hit points, the resource it holds, decay after death, the effect events
// and effect icons running on it, its position and facing, and the damage
// rules. Alone it is the simple unit of resources and ambient objects;
// KDComplexUnit builds everything that acts on it.
//
// Every virtual operation is defined in this header, so that the class has
// no key function: the map, which only casts to it, then needs no link to
// the units component. Bodies of any size call the plain operations in
// KDUnit.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitEffectEvents.h"
#include "rts/units/RTSUnit.h"

class KDButtonObject;
class KDComplexUnit;
class KDPlayer;
class KDUnitClass;
class KDUnitClassUpgrade;

/// Version steps of the unit record.
inline constexpr uint32_t kkdsvUnitSavedWordMinor = 2;     ///< mSavedWord, from 2.2
inline constexpr uint32_t kkdsvUnitIconTemplateMinor = 5;  ///< template index per icon entry, from 2.5
inline constexpr uint32_t kkdsvUnitGrowthMinor = 59;       ///< a planted tree's growth, from 2.59
/// A complex unit's combat state (weapon timers, reload rate) and live state, from 2.28.
inline constexpr uint32_t kkdsvUnitLiveStateMinor = 28;
inline constexpr bool KDUnitVersionAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inStepMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= inStepMinor);
}

/// floor(x + 0.5), in single precision.
int32_t KDRoundHalfUp(float inValue);

/// The combat values of a unit's class (null without a class).
const KDUnitCombatRecord* KDFindUnitCombatRecord(const KDUnitClass* inClass);

/// Effect detail of the renderer, which decides which damage effects show.
struct KDEffectDetail {
  int32_t mRendererCapability = 0;  ///< 12 and above show the heavier damage effects
  int32_t mEffectSetting = 0;       ///< 0 or 1: which of them
};
inline KDEffectDetail gEffectDetail;

/// One calamity or area effect acting on the unit.
struct KDEffectIcon {
  KDButtonObject* mIcon = nullptr;  ///< not saved; found again by RepairPointers
  int32_t mCalamityIndex = 0;       ///< 0: none
  int32_t mTemplateIndex = 0;       ///< area-effect template
  int32_t mCount = 0;
};

/// Effect event ids the unit starts itself.
enum KDUnitEffectEvent : int32_t {
  kkdueDeath = 7,
  kkdueHit = 9,
  kkdueDecay = 19,
  kkdueResourceA = 6,
  kkdueResourceB = 29,
  kkdueMoving = 56,
  kkdueDamage80 = 82,
  kkdueDamage60 = 83,
  kkdueDamage40 = 84,
  kkdueDamage20 = 85,
  kkdueDamage5 = 86,
  kkdueDeathSmall = 118,
  kkdueDeath70 = 119,
  kkdueDeath100 = 120,
  kkdueDeath1000 = 134,
};

class KDUnit : public RTSUnit {
 public:
  /// Cleared game fields; reference count 0 (the initialisers set 1).
  KDUnit() {
    ClearGameFields();
    SetReferenceCount(0);
  }
  ~KDUnit() override { KDUnit::Cleanup(); }

  // Virtual operations, in slot order (the first fourteen as RTSUnit's).
  void Invalidate() override { InvalidateAndNotify(false); }
  void CopyStateFrom(RTSUnit* inOther, bool inFlag) override { CopyUnitStateFrom(inOther, inFlag); }
  void AddVisibilityHere() override {}
  void AppendDebugText(UWideString& ioText) const override { AppendUnitDebugText(ioText); }
  void AppendInfoText(UWideString& ioText) const override { AppendUnitInfoText(ioText); }
  ESResult Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    return LoadUnit(inMajor, inMinor, inFile);
  }
  void Reset() override {
    ClearGameFields();
    ClearFields();
    mIsValid = false;
  }
  void RemoveVisibilityHere() override {}
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override { return RepairUnitPointers(inMajor, inMinor); }
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override {
    return SaveUnit(inMajor, inMinor, outFile);
  }
  void Cleanup() override { RTSUnit::Cleanup(); }
  void Destroy() override {
    Cleanup();
    SetReferenceCount(0);
    delete this;
  }
  virtual void UpdateZoneEffects() {}
  /// Stops the effects, releases icons, leaves the class's live count and
  /// takes the unit out of play.
  virtual void InvalidateAndNotify(bool inFlag) { InvalidateUnit(inFlag); }
  virtual void AddVisibility(int32_t, int32_t) {}
  virtual ESResult DumpOOSInformation(FSBasicFile&) const { return keseOK; }
  virtual void GetCenter(float& outX, float& outY) const {
    outX = static_cast<float>(mTileX);
    outY = static_cast<float>(mTileY);
  }
  virtual uint32_t GetSyncChecksum(uint32_t) const { return 0; }
  virtual float GetAttackDamage() const { return AttackDamage(); }
  virtual bool IsHidden() const { return false; }
  virtual GE2DPoint GetPosition2D() const { return {mPosition.x, mPosition.y}; }
  virtual GE3DPoint GetPosition() const { return mPosition; }
  virtual int32_t GetMaxHitPoints() const { return MaxHitPoints(); }
  /// Nothing when already dead; see KillUnit. Removed or removed quietly:
  /// the unit leaves without remains and without salvage.
  virtual void Kill(bool inWithEffect, bool inRemoved, bool inRemovedQuietly, bool inNoSalvage, KDUnit* inKiller) {
    KillUnit(inWithEffect, inRemoved, inRemovedQuietly, inNoSalvage, inKiller);
  }
  virtual void StopEffects(int32_t inEvent) { mRunningEffects.StopRunningEffect(inEvent); }
  virtual void RemoveVisibility(int32_t, int32_t) {}
  virtual void ResolveHitPoints() { ResolveUnitHitPoints(); }
  virtual void ReservedHook() {}
  /// inIgnored is a flag this operation does not read.
  virtual void TakeDamage(KDUnit* inAttacker, int32_t inAmount, uint32_t inAttackerPlayer, bool inIgnored, bool inScale) {
    TakeUnitDamage(inAttacker, inAmount, inAttackerPlayer, inIgnored, inScale);
  }
  virtual void UpdateZonesOnMove(int32_t, int32_t, const GE3DPoint&, bool) {}
  virtual void MoveVisibility(int32_t, int32_t, int32_t, int32_t) {}

  // Plain operations.
  void ClearGameFields();
  /// Makes the unit live without a world link at the rounded tile (x, y).
  void InitializeSimple(KDUnitClass* inClass, float inX, float inY, KDPlayer* inPlayer);
  /// A new unit's facing: a synchronized draw × 2π, radians; 0 while a game
  /// is being loaded (or with no generator).
  static float DrawFacing();
  /// Makes the unit live with a world link.
  void InitializeComplex(KDUnitClass* inClass, KDPlayer* inPlayer);
  KDPlayer* GetOwner() const;
  bool IsComplex() const { return mComplexUnit != nullptr; }
  /// dx² + dy² of the two units' tiles.
  float GetTileDistanceSquared(const KDUnit& inOther) const {
    const auto dx = static_cast<float>(mTileX - inOther.mTileX);
    const auto dy = static_cast<float>(mTileY - inOther.mTileY);
    return dx * dx + dy * dy;
  }
  /// The squared 3-D distance from the unit's position to the point.
  float GetDistanceSquared3D(const GE3DPoint& inPoint) const {
    const GE3DPoint thePosition = GetPosition();
    const float dx = thePosition.x - inPoint.x;
    const float dy = thePosition.y - inPoint.y;
    const float dz = thePosition.z - inPoint.z;
    return dx * dx + dy * dy + dz * dz;
  }

  /// Sets hit points; a heal with effects of a complete building stops the
  /// damage effects it passes.
  void SetHitPoints(int32_t inValue, bool inWithEffects);
  void TakeResources(int32_t inAmount);
  void AddResourceAmount(int32_t inAmount) { mResourceAmount += inAmount; }
  bool IsHostileCorpseFor(const KDPlayer* inPlayer) const;
  /// Whether the unit swims below the water's surface: its class swims at a
  /// depth below 0 and the unit is at or below it.
  bool IsUnderWaterSurface() const;

  // Target tests (KDUnitTargeting.cpp).
  /// Whether this unit can hurt the target: it has attack damage, the
  /// target's class is attackable and the effectiveness of this unit's
  /// attack family against the target's family is above 0.
  bool CanDamageUnit(const KDUnit* inTarget) const;
  /// Whether the unit can be healed now: alive, hurt and not a site.
  bool IsHealable() const;
  /// Whether this gatherer (a land or naval citizen, or a mining building)
  /// can gather from the resource at the tile. Unless inTileChecked, the
  /// owner must see the tile; an empty resource only with inAllowEmpty.
  bool CanGatherFrom(const KDUnit& inResource, int32_t inTileX, int32_t inTileY, bool inTileChecked,
                     bool inAllowEmpty) const;
  /// The tile of the target's square footprint nearest to this unit's tile
  /// (its container's, when carried) and the squared tile distance to it.
  int32_t GetNearestFootprintTile(const KDUnit& inTarget, int32_t& outX, int32_t& outY) const;

  /// Starts an effect event of the class on the unit and remembers its
  /// instances.
  void StartEffect(int32_t inEvent, int32_t inVariant, KDUnit* inTarget = nullptr);
  /// Stops the event when it runs on the unit.
  void StopEffect(int32_t inEvent);
  bool HasRunningEffect(int32_t inEvent) const { return mRunningEffects.HasRunningEffect(inEvent); }

  void AddCalamityIcon(int32_t inCalamityIndex);
  void AddAreaEffectIcon(int32_t inTemplateIndex);
  void RemoveCalamityIcon(int32_t inCalamityIndex);
  void RemoveAreaEffectIcon(int32_t inTemplateIndex);
  void ReleaseEffectIcons();
  uint32_t GetEffectIconCount() const { return static_cast<uint32_t>(mEffectIcons.size()); }

  void StartDecay(bool inRegister);
  /// Advances the decay by the elapsed game time; true while still decaying.
  bool UpdateDecay(uint32_t inElapsed);
  void RemoveFromWorld();
  /// Sets or clears bits of mFlags; returns the old byte.
  uint8_t SetFlag(uint8_t inMask, bool inOn);
  /// Moves the unit to tile (x, y) and sets its position.
  void SetTile(int32_t inX, int32_t inY, float inPositionX, float inPositionY, float inPositionZ, bool inNotify);
  /// The unit's influence joins the world's table at its tile, once, or
  /// leaves it from where it was counted (the owner and value then, so that
  /// a move or a change of owner never leaves a stray count behind).
  void AddUnitAtTile();
  void RemoveUnitAtTile();

  // Saved (running effects, tint, icons, values below), checksummed through
  // RTSUnit's ComputeChecksum.
  KDUnitEffectEvents mRunningEffects;
  GEColor mTintColor;
  std::vector<KDEffectIcon> mEffectIcons;
  // Derived: set by the initialisers and by the owner's restore.
  KDUnitClass* mUnitClass = nullptr;
  KDComplexUnit* mComplexUnit = nullptr;  ///< this object when complex
  // Presentation: 1 while the scenario editor's selection holds the unit
  // (interface thread, world write lock).
  uint8_t mEditorSelected = 0;
  KDUnitClassUpgrade* mClassUpgrade = nullptr;
  // Saved.
  int32_t mResourceType = 0;
  int32_t mDecayState = 0;  ///< 0 normal, 3 resource wait, 4..7 decay, 8..9 removal countdown
  GE3DPoint mPosition;
  float mYaw = 0;           ///< radians
  int32_t mSavedWord = 0;
  int32_t mHitPoints = 0;   ///< 0 = dead; saved as a fraction of the maximum
  int32_t mResourceAmount = 0;
  int32_t mDecayDuration = 0;  ///< ms
  int32_t mDecayTimeLeft = 0;  ///< ms
  int32_t mHitPointBonus = 0;
  // Saved: a tree a growing forest planted waits for its ring (1), then
  // grows (2) over its growth period until its time left is 0 (0: grown).
  int32_t mGrowthPeriod = 0;    ///< ms
  int32_t mGrowthTimeLeft = 0;  ///< ms
  uint8_t mGrowthState = 0;
  // Presentation: the graphics thread's render copy of the unit.
  int16_t mRenderCopyIndex = -1;
  // Saved (bit 4 is presentation and cleared on load).
  uint8_t mFlags = 0;
  uint8_t mIsTinted = 0;
  // Derived: the saved hit-point fraction until ResolveHitPoints.
  float mLoadedHitPointFraction = 0;
  // Presentation: the graphics copy the unit again when set.
  bool mCopyFlag = false;
  // Presentation: the reach (tiles) of the minimap reveal circle the unit
  // carries for the local player, 0 for none; a full minimap rebuild puts
  // the circle back from it. Not saved: the radar zones set it again.
  float mDetectionRadius = 0.0f;
  // Derived: where, for whom and how much the unit counts in the world's
  // influence table; rebuilt as the units are placed at game start or load.
  struct KDInfluenceMark {
    int32_t mTileX = 0;
    int32_t mTileY = 0;
    int32_t mPlayer = 0;
    int32_t mValue = 0;
    bool mCounted = false;
  } mInfluenceMark;

 protected:
  int32_t MaxHitPoints() const;
  float AttackDamage() const;
  void InvalidateUnit(bool inFlag);
  void CopyUnitStateFrom(RTSUnit* inOther, bool inFlag);
  void AppendUnitDebugText(UWideString& ioText) const;
  void AppendUnitInfoText(UWideString& ioText) const;
  ESResult LoadUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult SaveUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult RepairUnitPointers(uint32_t inMajor, uint32_t inMinor);
  void KillUnit(bool inWithEffect, bool inRemoved, bool inRemovedQuietly, bool inNoSalvage, KDUnit* inKiller);
  /// Made and queued for its owner, which has not taken it in yet.
  bool IsAwaitingOwner() const;
  void ResolveUnitHitPoints();
  void TakeUnitDamage(KDUnit* inAttacker, int32_t inAmount, uint32_t inAttackerPlayer, bool inIgnored, bool inScale);

 private:
  /// The damage effects whose thresholds the ratio passed downward start;
  /// upward ones stop.
  void StartDamageEffects(float inOldRatio, float inNewRatio);
  void StopDamageEffects(float inOldRatio, float inNewRatio);
  int32_t ModifyComplexDamage(KDUnit* inAttacker, int32_t inDamage, bool& outSkipAttacker);
  /// Damage to a building, wall piece or reported class of a player the
  /// local player is not hostile to gives the local player a notice at the
  /// unit's tile.
  void ReportAlliedDamage() const;
  void AddIcon(bool inCalamity, int32_t inIndex);
  void RemoveIcon(bool inCalamity, int32_t inIndex);
};

// The complex unit is declared in its own header; users of the unit see it
// through this one.
#include "kadrel/units/KDComplexUnit.h"
