// A player's changeable copy of one unit class: the values technology and
// improvements change, two option slots, area effects, and the counts that
// keep the class's media loaded while the player uses it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/units/KDUnitClassImprovement.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitTargetValues.h"

class FSBasicFile;
class KDButtonObject;
class KDComplexUnit;
class KDGameVariant;
class KDGraphicObject;
class KDPlayer;
class KDUnit;
class KDZoneBase;
class KDTechTreeNode;
class TSCriticalSection;

/// What class upgrades need of the zones (area-effect templates and the
/// zone manager) and of the civilization powers. Those subsystems install
/// it; while none is, a template has zone type 0 and no media, zones are
/// off, no class is in a power's unit set and no player holds a power.
class KDUpgradeServices {
 public:
  virtual ~KDUpgradeServices() = default;
  virtual int32_t GetAreaEffectZoneType(int32_t inTemplateID) const = 0;
  virtual void AcquireAreaEffectMedia(int32_t inTemplateID) = 0;
  virtual void ReleaseAreaEffectMedia(int32_t inTemplateID) = 0;
  virtual bool IsClassInPowerUnitSet(int32_t inPower, int32_t inClassID) const = 0;
  /// False when the player does not hold the power.
  virtual bool GetPlayerPowerValue(const KDPlayer* inPlayer, int32_t inPower, int32_t& outValue) const = 0;
  virtual bool AreZonesEnabled() const = 0;
  virtual int32_t GetZoneType(const KDZoneBase* inZone) const = 0;
  /// A zone made from template inTemplateID (above 0) or by inZoneType
  /// alone, for inOwner; null when none could be made.
  virtual KDZoneBase* MakeZone(int32_t inZoneType, int32_t inTemplateID, KDPlayer* inOwner) = 0;
  virtual void RegisterZone(KDZoneBase* inZone) = 0;
  /// The manager's own refresh of a unit while zones are off.
  virtual void RefreshUnit(KDComplexUnit* inUnit) = 0;
  /// The three fractions of a power the player's civilization holds; false
  /// while the civilization has no such power.
  virtual bool GetPlayerPowerFractions(const KDPlayer* inPlayer, int32_t inPower, float (&outFractions)[3]) const {
    (void)inPlayer;
    (void)inPower;
    (void)outFractions;
    return false;
  }
};
extern KDUpgradeServices* gUpgradeServices;

/// What an upgrade hands to the data pre-loading while its media are in use.
struct KDUpgradeMediaSet {
  std::vector<KDGraphicObject*> mGraphicObjects;
  std::vector<KDButtonObject*> mButtons;
  std::vector<int32_t> mAreaEffectTemplates;
};

/// The freeing functors of ClearFlagBit: a unit standing among trees (on a
/// cliff) is allowed to stay there until it has moved off, and marked with
/// state bit 3 (10).
struct KDUUFUnstickUnitsFromTrees {
  void operator()(KDComplexUnit* inUnit) const;
};
struct KDUUFUnstickUnitsFromCliffs {
  void operator()(KDComplexUnit* inUnit) const;
};

/// Guards the media counts of every upgrade, and the technology media count.
extern TSCriticalSection gUpgradeMediaLock;
extern TSCriticalSection gUpgradeApplyLock;

/// The game variant in play: its unit-set factors, turn and acceleration
/// factors (the floats at record offsets 244 and 248).
struct KDUpgradeVariant {
  const KDGameVariant* mVariant = nullptr;
  float mTurnFactor = 1.0f;
  float mAccelerationFactor = 1.0f;
  /// Scales every delivered load (the game variant's gather multiplier).
  float mGatherMultiplier = 1.0f;
};

class KDUnitClassUpgrade {
 public:
  static constexpr uint32_t kOptionSlots = 2;
  /// Media flag: load the graphic object too.
  static constexpr uint32_t kMediaGraphicObject = 0x40;

  explicit KDUnitClassUpgrade(KDUnitClass& inClass);
  virtual ~KDUnitClassUpgrade() = default;
  /// Applies each improvement kind once per level above 1 to inOther, then
  /// copies the option flags A to E, the saved byte 441 and the range factor.
  virtual void CopyImprovementsTo(KDUnitClassUpgrade& inOther) const;

  static void SetGameVariant(const KDUpgradeVariant& inVariant);
  static const KDUpgradeVariant& GetGameVariant();

  /// Every value back to the class's, keeping the improvement levels held.
  void Reset();
  void SetSpeed(float inSpeed);
  void SetRangeBonus(float inRangeBonus);
  /// The attack range over the class's: class range × range factor + range
  /// value − class range.
  float GetRangeBonus() const;
  /// Adds inLevels levels (negative removes) of kind inKind; nothing for a
  /// kind that does not apply or a class without an upgrade-table entry.
  void ApplyImprovement(int32_t inKind, int32_t inLevels);
  /// "value + change" of the next level (inLevel > 0) or the previous one.
  UWideString GetImprovementChangeText(int32_t inKind, int32_t inLevel) const;

  bool HasOpenOption();
  /// Chooses option inOptionID into the first open slot (inSlot when the id
  /// is 100000), and, for a class with a packed counterpart, into
  /// inPackedUpgrade (the player's upgrade of that class) too.
  void ChooseOption(KDPlayer* inPlayer, uint32_t inSlot, int32_t inOptionID, KDUnitClassUpgrade* inPackedUpgrade);
  /// The same for a unit of the class: its owner chooses, and the owner's
  /// upgrade of the packed class follows.
  void ChooseOption(KDUnit* inUnit, uint32_t inSlot, int32_t inOptionID);
  /// Undoes the slot's option and applies inOptionID in its place.
  void ApplyOption(KDPlayer* inPlayer, uint32_t inSlot, int32_t inOptionID);

  bool IsLinkedTech(int32_t inTechID) const;
  /// Over the linked technologies from the last: the value of the first of
  /// type 3 whose command is inKey, in inPlayer's tree (the template's
  /// without a player); 100000 when none.
  int32_t GetLinkedTechValue(int32_t inKey, const KDPlayer* inPlayer) const;
  /// Replaces the technology of slot 0..8 (under the media lock).
  void SetLinkedTech(KDPlayer* inPlayer, uint32_t inSlot, int32_t inTechID);
  /// Swap the model or the button; while the media are in use the new one
  /// is loaded and the old one let go.
  void SetGraphicObject(KDGraphicObject* inObject);
  void SetButtonObject(KDButtonObject* inObject);
  void AddAreaEffect(std::pair<int32_t, int32_t> inEffect, bool inAllowDuplicates);
  void ReplaceAreaEffect(int32_t inOldZoneType, std::pair<int32_t, int32_t> inEffect, bool inAll);
  /// Gives the unit the zones of the area effects it lacks (and the zones
  /// of types 12 and 15 its state and class ask for) while zones are on.
  void RefreshUnitZones(KDComplexUnit* inUnit);
  /// Clears capability bit inBit; for 14 (trees) and 9 (cliffs) with
  /// inFree, the units from inUnit on along its owner's unit list get leave
  /// to stand where they are first. Returns the old word.
  uint32_t ClearFlagBit(uint32_t inBit, KDUnit* inUnit, bool inFree);

  // Media reference counts
  void AddMediaReference(KDPlayer* inPlayer, uint32_t inFlags);
  void RemoveMediaReference(KDPlayer* inPlayer);
  void AddTechMediaReference(KDPlayer* inPlayer);
  void RemoveTechMediaReference(KDPlayer* inPlayer);
  /// While the media are in use: the graphic object, the button, the
  /// area-effect templates and, for a human player, the buttons of the
  /// linked technologies the player has.
  void CollectMedia(KDPlayer* inPlayer, KDUpgradeMediaSet& ioMedia) const;
  /// Its companion for the technology media: while they are in use (the
  /// wait for a load in progress first), the buttons of the class's
  /// technologies that the player's tree holds, for a human player.
  void ApplyToUnit(KDPlayer* inPlayer, KDUpgradeMediaSet& ioMedia);
  int32_t GetMediaUseCount() const;
  int32_t GetTechMediaUseCount() const;
  /// The media-count line of the class when its media are in use; "" else.
  std::string GetMediaInformation() const;

  ESResult Save(FSBasicFile& ioFile) const;
  ESResult Restore(FSBasicFile& ioFile);

  KDUnitClass& GetClass() const { return mClass; }

  // Saved: improvements, option flags and slots, factors, name
  KDUnitClassImprovement mImprovements;
  std::vector<int32_t> mOptions;  ///< two slots, 100000 = open; restored values are negated
  UWideString mName;
  uint8_t mOptionFlagA = 0, mOptionFlagB = 0, mOptionFlagC = 0, mOptionFlagD = 0, mOptionFlagE = 0;
  uint8_t mSavedByte441 = 0, mSavedByte443 = 0;
  float mSavedFactor = 1.0f;
  float mRangeFactor = 0.0f;
  int32_t mRecordWord488Base = 0, mRecordWord488Value = 0;

  // Derived from the class, technology and the saved choices
  std::array<int32_t, 9> mLinkedTechIDs{};
  std::vector<std::pair<int32_t, int32_t>> mAreaEffects;  ///< (zone type, area-effect template id)
  KDUnitClass* mFirstLinkedClass = nullptr;
  KDButtonObject* mButtonObject = nullptr;
  KDGraphicObject* mGraphicObject = nullptr;
  std::array<float, 3> mUnitFactors{1.0f, 1.0f, 1.0f};
  float mConversionResistance = 0, mConversionRate = 0, mRecordFloat236Value = 0, mRecordFloat456Value = 0;
  float mRangeBonus = 0, mProjectileValue = 0, mAreaEffect = 0, mLineOfSight = 0, mSpeed = 0;
  float mAcceleration = 0, mAngularAcceleration = 0, mMaxAngularVelocity = 0, mTurretAngularVelocity = 0;
  float mInverseAcceleration = 0, mInverseAngularAcceleration = 0, mInverseMaxAngularVelocity = 0;
  float mInverseSpeed = 0, mInverseTurretAngularVelocity = 0, mMinAccelerationOrSpeed = 0;
  float mAttack = 0, mRecordWord452Value = 0;
  std::array<float, 6> mStatusAttributes{};
  std::array<int32_t, 7> mRates{};
  int32_t mWorkRate = 0, mReloadTime = 0, mMaxObjectCarry = 0, mRepairRate = 0, mHitPoints = 0, mCarryAmount = 0;
  int32_t mHealingPoints = 0, mFlightTime = 0, mMaxEnergy = 0;
  int32_t mRecordWord920Value = 0, mRecordWord860Value = 0, mRecordWord980Value = 0, mRecordWord812Value = 0;
  float mSpecialFactor = 0.5f;
  int32_t mSavedValue = 0;
  uint32_t mFlagWord = 0;  ///< bit t: terrain class t passable for this player's units
  uint8_t mHasLaunchPoint = 0, mBuildOnElevation = 0, mConvertBuildings = 0, mConvertPriests = 1, mHasFlag41 = 0;
  std::array<uint8_t, 2> mKeptBytes{1, 1};
  // Set by technology attributes (reset with the class's values)
  KDUnitTechValues mTechValues;
  /// Values the target and heal tests read.
  KDUpgradeTargetValues mTargetValues;
  KDUnitClass* mSecondaryClass = nullptr;  ///< made in a removed unit's place; not owned
  int32_t mAttribute8Value = 0;
  // Set by civilization powers (reset with the class's values)
  int32_t mPopulationCost = 0;  ///< population room a unit of the class takes for this player
  float mPower63Value = 1.0f;
  float mPower80Value = 0.0f;
  /// On/off abilities of attributes 35, 36, 37, 51, 52, 53, 55, 56 in this order.
  std::array<uint8_t, 8> mAttributeFlags{};
  /// Production and completion values the class's record does not place:
  /// the time factor of items producing the class, whether cancelling an
  /// item at its own producer gives nothing back, and whether an unfinished
  /// unit needs the tick only until it is complete.
  float mBuildTimeFactor = 1.0f;
  uint8_t mNoRefund = 0;
  uint8_t mTicksWhileIncomplete = 0;
  /// Set: the class's units never take their second idle pose (slot 8).
  /// No field of the class's record holds it, so it stays clear (both
  /// poses drawn) unless set here. Kept through Reset; not saved.
  uint8_t mNoSecondIdle = 0;
  /// What direct-unit-class powers grant the class for this player: two
  /// values and the ability bytes 436 to 442 (441 is mSavedByte441). Not
  /// saved yet and read by no ability yet; kept through Reset.
  float mPowerValueA = 0.0f, mPowerValueB = 0.0f;
  std::array<uint8_t, 7> mPowerFlags{};
  /// The power byte of record offset 436..442; null outside.
  uint8_t* GetPowerFlag(int32_t inOffset);

 private:
  void NormaliseOptions();
  /// The linked technology's node in the player's tree (the template's
  /// without a player); null when there is none.
  static const KDTechTreeNode* FindTechnology(const KDPlayer* inPlayer, int32_t inID);
  /// The linked technologies' buttons for a human player (acquire or release).
  void ChangeLinkedTechMedia(KDPlayer* inPlayer, bool inAcquire);
  void ChangeAreaEffectMedia(bool inAcquire);
  void DoOption(KDPlayer* inPlayer, int32_t inOptionID, bool inApply);
  /// Option 10201: the regeneration of power 84 for the class's units.
  void SetRegeneration(KDPlayer* inPlayer, bool inApply);
  void RecomputeInverses();
  /// Movement factor: 1.0 for flying classes and family 55, else the variant's.
  float MovementFactor(float inVariantFactor) const;

  KDUnitClass& mClass;
  // Guarded by gUpgradeMediaLock / gUpgradeApplyLock
  int32_t mMediaUseCount = 0;
  int32_t mTechMediaUseCount = 0;
  std::atomic<bool> mMediaBusy{false};  ///< true while the first user loads the media
  std::atomic<bool> mTechMediaBusy{false};
  bool mGraphicMediaHeld = false;  ///< the first user asked for the graphic object's media
};
