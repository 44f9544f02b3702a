// The calamity class's common behaviour: the kind table, the field copy,
// the families' makers, time, sounds, the ground area and the target test.
#include "kadrel/calamities/KDCalamityClass.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/se/SESMInstanceNode.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// Kind codes run from 2 to 32, and 12 is refused although it lies between them, which leaves 30
// usable codes.
constexpr int32_t kFirstKind = 2;
constexpr int32_t kLastKind = 32;
constexpr int32_t kNoKind = 12;
/// The area-effect kind of calamity immunity.
constexpr int32_t kCalamityImmunityKind = 3;
constexpr uint32_t kMediaMask = 127;
/// Class kind whose complex part may name a linked unit that a linked-unit
/// power aims at instead.
constexpr int32_t kLinkedUnitClassKind = 24;

// A static inside a function is built on first use, so kinds may register during static
// initialisation in any order. The array has one slot more than the last kind so that a code is
// its own index; the slots of refused codes stay empty.
std::array<KDCalamityClassMaker, kLastKind + 1>& Makers() {
  static std::array<KDCalamityClassMaker, kLastKind + 1> sMakers{};
  return sMakers;
}

bool IsKindCode(int32_t inCode) { return inCode >= kFirstKind && inCode <= kLastKind && inCode != kNoKind; }

KDPlayer* PlayerOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->GetOwner() : nullptr; }

// For these types KDUnitCalamityClass::MakeCalamity may swap the unit pointed at for the one it is
// linked to.
bool IsLinkedUnitType(int32_t inType) {
  constexpr int32_t kTypes[] = {38, 77, 91, 95, 96, 97, 105};
  return std::find(std::begin(kTypes), std::end(kTypes), inType) != std::end(kTypes);
}

}  // namespace

// A code outside the range is dropped without a report, and registering a code twice keeps the
// later maker.
void KDRegisterCalamityKind(int32_t inKindCode, KDCalamityClassMaker inMaker) {
  if (IsKindCode(inKindCode)) Makers()[static_cast<size_t>(inKindCode)] = inMaker;
}

// Null means either a refused code or a kind that nobody registered, so the caller has to test the
// result.
std::unique_ptr<KDCalamityClass> KDMakeCalamityClass(int32_t inKindCode) {
  if (!IsKindCode(inKindCode)) return nullptr;
  const KDCalamityClassMaker theMaker = Makers()[static_cast<size_t>(inKindCode)];
  return theMaker != nullptr ? theMaker() : nullptr;
}

KDCalamityClass::~KDCalamityClass() = default;

bool KDCalamityClass::AimsAtTargetPoint() const { return mType == 1 || mType == 5 || mType == 11 || mType == 25; }

bool KDCalamityClass::FiresAsWeapon() const { return mAttackerClassID != 0; }

// Reads the fields shared by all kinds from the game data record.
void KDCalamityClass::CopyCommonFields(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  // Held as a float because AdvanceTime compares it with the elapsed milliseconds.
  mDuration = static_cast<float>(inRecord.GetInt32(kDuration));
  const int32_t theButton = inRecord.GetInt32(kButton);
  // The index is checked against both ends of the button table, so a record without a valid button
  // gets null and users of mButtonObject must expect that.
  mButtonObject = theButton >= 0 && static_cast<uint32_t>(theButton) < KDGetButtonObjectCount()
                      ? KDGetButtonObject(theButton)
                      : nullptr;
  mCastRange = inRecord.GetFloat(kCastRange);
  mKind = inRecord.GetInt32(kKind);
  mTargetRelation = inRecord.GetInt32(kTargetRelation);
  mAttackerClassID = inRecord.GetInt32(kAttackerClass);
  // -1 and 0 both mean no attacker class; folding them into 0 lets FiresAsWeapon and
  // AttackerEntryOf make one test.
  if (mAttackerClassID == -1) mAttackerClassID = 0;
  mAreaRadius = inRecord.GetFloat(kAreaRadius);
  mParameter1 = inRecord.GetInt32(kParameters, 0);
  mParameter2 = inRecord.GetInt32(kParameters, 1);
  mTargetUnitSet = inRecord.GetInt32(kTargetUnitSet);
  mNameStringID = inRecord.GetInt32(kNameStringID);
  mHelpStringID = inRecord.GetInt32(kHelpStringIDs, 0);
  mAdvancedHelpStringID = inRecord.GetInt32(kHelpStringIDs, 1);
  mType = inRecord.GetInt32(kType);
  mManaCost = inRecord.GetInt32(kManaCost);
  mParameter3 = inRecord.GetInt32(kParameters, 2);
  mParameter4 = inRecord.GetInt32(kParameters, 3);
  mTargetExploredTiles = inRecord.GetByte(kTargetExploredTiles);
  mListedInEditor = inRecord.GetByte(kListedInEditor);
  mBlockedByImmunity = inRecord.GetByte(kBlockedByImmunity);
  mTargetIsCaster = inRecord.GetByte(kTargetIsCaster);
  mLocatedAtCaster = inRecord.GetByte(kLocatedAtCaster);
  mAnnounce = inRecord.GetByte(kAnnounce);
}

// Ends what the calamity shows and plays without waiting for its duration. The effect is removed
// at once and does not play out.
void KDCalamityClass::Abort(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
  if (KDContagionManager* const theContagion = gWorld.GetContagionManager(); theContagion != nullptr) {
    // mInteger1 carries the contagion helper's id. The helper belongs to the contagion manager, so
    // it has to be destroyed there.
    theContagion->DestroyContagionHelper(ioCalamity.mInteger1);
  }
}

// Null without an attacker class or without a player, which makes both media methods below do
// nothing in those cases.
KDUnitClassUpgrade* KDCalamityClass::AttackerEntryOf(KDPlayer* inPlayer) const {
  return mAttackerClassID != 0 && inPlayer != nullptr ? inPlayer->GetClassUpgrade(mAttackerClassID) : nullptr;
}

// Must be balanced by RemoveMediaReference for the same player; KDCalamity does this in its
// constructor and destructor. An override that adds media of its own has to release it in the
// matching override.
void KDCalamityClass::AddMediaReference(KDPlayer* inPlayer, bool) {
  if (KDUnitClassUpgrade* const theEntry = AttackerEntryOf(inPlayer); theEntry != nullptr) {
    theEntry->AddMediaReference(inPlayer, kMediaMask);
  }
}

void KDCalamityClass::RemoveMediaReference(KDPlayer* inPlayer) {
  if (KDUnitClassUpgrade* const theEntry = AttackerEntryOf(inPlayer); theEntry != nullptr) {
    theEntry->RemoveMediaReference(inPlayer);
  }
}

// Finishes as soon as the time reaches the duration: with 5000 ms, 4950 elapsed and a step of 50
// ends in this update. A duration of 0 ends at the first update. A helper id of -1 means there is
// no helper to run.
int32_t KDCalamityClass::AdvanceTime(KDCalamity& ioCalamity, float inElapsed, int32_t inHelperID) {
  const float theTime = ioCalamity.mElapsedTime + inElapsed;
  if (inHelperID != -1) {
    KDContagionManager* const theContagion = gWorld.GetContagionManager();
    KDContagionHelper* const theHelper =
        theContagion != nullptr ? theContagion->FindContagionHelper(inHelperID) : nullptr;
    if (theHelper != nullptr) theHelper->Update(inElapsed);
  }
  // Stored after the helper has run, so the helper still works with the old elapsed time, and a
  // change it made to the field would be overwritten.
  ioCalamity.mElapsedTime = theTime;
  return theTime >= mDuration ? kkdCalamityFinished : 0;
}

void KDCalamityClass::UpdateSound(KDCalamity& ioCalamity, float inVolume, bool inFirst) {
  SESMInstanceNode* const theSound = inFirst ? ioCalamity.mSound1 : ioCalamity.mSound2;
  if (theSound == nullptr || gSoundManager == nullptr) return;
  float theVolume = 0.0f;
  float thePan = 0.0f;
  float theAttenuation = 0.0f;
  gSoundManager->ComputePositional(ioCalamity.mTargetLocation, theVolume, thePan, theAttenuation);
  // Exactly -1 keeps the volume worked out from the position. Other values replace it, held to
  // 0..1: 1.5 plays at 1 and -0.5 is silent. The pan comes from the position in both cases.
  if (inVolume != -1.0f) theVolume = std::clamp(inVolume, 0.0f, 1.0f);
  // The attenuation is already in the volume; the sound keeps its own rate.
  (void)theAttenuation;
  gSoundManager->SetSoundParameters(theSound, theVolume, thePan, theSound->GetRate(), false);
}

bool KDCalamityClass::IsTileTargetable(const RTSTile* inTile, const KDPlayer* inPlayer) const {
  // Visibility limits human players alone. This test comes before the one for a missing tile, so a
  // computer player passes even with a null tile; CheckTarget refuses missing tiles before it
  // calls this.
  if (inPlayer == nullptr || inPlayer->IsComputerPlayer()) return true;
  if (gWorld.mMap == nullptr || inTile == nullptr) return false;
  if (KDTileIsVisibleTo(*gWorld.mMap, inTile, *inPlayer)) return true;
  // A tile seen earlier but out of sight now is accepted only when the record allows explored
  // tiles.
  return mTargetExploredTiles != 0 && KDTileIsExploredBy(*gWorld.mMap, inTile, *inPlayer);
}

void KDCalamityClass::ShowAreaOnGround(KDCalamity& ioCalamity) { ChangeAreaVision(ioCalamity, true); }

void KDCalamityClass::HideAreaOnGround(KDCalamity& ioCalamity) { ChangeAreaVision(ioCalamity, false); }

// The tiles are not remembered but worked out again from the target location and the radius.
// Hiding therefore reaches the tiles that were shown only if neither has changed since, which is
// why SetTargetLocation hides before it moves the point.
void KDCalamityClass::ChangeAreaVision(KDCalamity& ioCalamity, bool inAdd) {
  if (mAreaRadius <= 0.0f || !gGameReady || gWorld.mMap == nullptr) return;
  KDPlayer* theVision = PlayerOf(ioCalamity.mCaster);
  // The calamity's own player number is used only when there is no caster at all; a caster without
  // an owner shows no area.
  if (theVision == nullptr && ioCalamity.mCaster == nullptr) {
    // A negative number is raised to 0 first, since the cast to unsigned would turn -1 into
    // 4294967295.
    theVision = gWorld.GetKDPlayer(static_cast<uint32_t>(std::max(0, ioCalamity.mPlayerNumber)));
  }
  if (theVision == nullptr) return;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  // The minimap shows the local player's view, so it changes only when the area belongs to that
  // player or to one who shares vision with them.
  const bool theLocalSees =
      theLocal != nullptr && (theLocal == theVision ||
                              std::find(theVision->mVisionSharers.begin(), theVision->mVisionSharers.end(), theLocal) !=
                                  theVision->mVisionSharers.end());
  std::vector<U2DPoint> theTiles;
  KDGetTilesInCircle(ioCalamity.mTargetLocation.x, ioCalamity.mTargetLocation.y, mAreaRadius, theTiles);
  for (const U2DPoint& theTile : theTiles) {
    // A circle near the border reaches past the map, and those tiles do not exist.
    if (gWorld.mMap->GetTile(theTile.mX, theTile.mY) == nullptr) continue;
    inAdd ? theVision->AddTileVision(theTile.mX, theTile.mY) : theVision->RemoveTileVision(theTile.mX, theTile.mY);
    if (theLocalSees && gMiniMap != nullptr) {
      inAdd ? gMiniMap->AddTileVision(theTile.mX, theTile.mY) : gMiniMap->RemoveTileVision(theTile.mX, theTile.mY);
    }
  }
}

// The tests common to all powers; the location and unit families call this first and then add
// their own. The first failing test decides the code, so the order matters to what the player is
// told: a tile that is both immune and too close reports immune.
int32_t KDCalamityClass::CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck,
                                     bool inCheckMana, bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer) {
  // A player passed in wins over the caster's owner. With neither, the visibility and relation
  // tests are skipped and the immunity test asks for player 0.
  KDPlayer* const thePlayer = inPlayer == nullptr && inCaster != nullptr ? inCaster->GetOwner() : inPlayer;
  if (!inCheck) return kkdctcInvalid;
  if (inCaster != nullptr) {
    if (inCaster->mHitPoints <= 0) return kkdctcInvalid;
    if (inCheckMana && inCaster->mSpecialEnergy < GetManaCost()) return kkdctcInvalid;
  }
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  if (theTile == nullptr) return kkdctcInvalid;
  if (thePlayer != nullptr && !IsTileTargetable(theTile, thePlayer)) return kkdctcInvalid;
  const uint32_t theIndex = thePlayer != nullptr ? thePlayer->GetNumber() : 0u;
  if (mBlockedByImmunity != 0) {
    // An installed immunity function replaces the question to the area-effect manager; the two are
    // not combined.
    const bool theImmune = gCalamityImmunityAtTile != nullptr
                               ? gCalamityImmunityAtTile(inTileX, inTileY, theIndex)
                               : gAEManager.IsAreaEffectActiveAtTile(kCalamityImmunityKind, inTileX, inTileY,
                                                                     static_cast<int32_t>(theIndex));
    if (theImmune) return kkdctcImmune;
  }
  // Type 82 measures to the target unit and not to the tile, and does so whatever inCheckRange
  // says. Without both a target and a caster it has no range test.
  if (mType == 82) {
    if (inTarget != nullptr && inCaster != nullptr) {
      const GE2DPoint theFrom = inCaster->GetPosition2D();
      // A target without a complex part is placed by its tile coordinates.
      const GE3DPoint theTo = inTarget->mComplexUnit != nullptr
                                  ? inTarget->GetPosition()
                                  : GE3DPoint{static_cast<float>(inTarget->mTileX), static_cast<float>(inTarget->mTileY), 0.0f};
      const float dx = theTo.x - theFrom.x;
      const float dy = theTo.y - theFrom.y;
      const float theRange = GetKindRange();
      // Squares are compared to avoid a root. With a range of 10, offsets of 6 and 8 give 100,
      // which is just within range; 7 and 8 give 113 and are refused.
      if (dx * dx + dy * dy > theRange * theRange) return kkdctcOutOfRange;
    }
  } else if (inCaster != nullptr && inCheckRange && inCaster->mUnitClass != nullptr) {
    const GE2DPoint theFrom = inCaster->GetPosition2D();
    const float dx = static_cast<float>(inTileX) - theFrom.x;
    const float dy = static_cast<float>(inTileY) - theFrom.y;
    const float theMinimum = inCaster->mUnitClass->mMinRange;
    // Only the minimum range is tested on this path, not the cast range. With a minimum of 3,
    // offsets of 2 and 2 give 8 < 9 and are too close, while 3 and 0 pass.
    if (dx * dx + dy * dy < theMinimum * theMinimum) return kkdctcTooClose;
  }
  if (mType == 76 && inCaster != nullptr) {
    const KDAIContinent* const theThere = gContinentManager.GetContinentAtTile(inTileX, inTileY);
    const KDAIContinent* const theHere = gContinentManager.GetContinentAtTile(inCaster->mTileX, inCaster->mTileY);
    // For type 76 the target's continent must be linked to the caster's for this unit. A tile that
    // belongs to no continent passes.
    if (theThere != nullptr && !gContinentManager.AreContinentsLinkedForUnit(inCaster, theHere, theThere)) {
      return kkdctcInvalid;
    }
  }
  if (thePlayer != nullptr && inTarget != nullptr && UsesTargetRelation()) {
    const KDPlayer* const theOwner = inTarget->GetOwner();
    if (!thePlayer->HasRelation(theOwner, mTargetRelation)) {
      // When the relation does not fit, type 80 still accepts units of player 0.
      const bool theNature = mType == 80 && theOwner != nullptr && theOwner->GetNumber() == 0;
      // That exception does not cover a unit that holds resources although its class starts with
      // none: an amount of 50 against a class amount of 0 is refused.
      const bool theEmptyResource = inTarget->mResourceAmount > 0 && inTarget->mUnitClass != nullptr &&
                                    inTarget->mUnitClass->mResourceAmount == 0;
      if (!theNature || theEmptyResource) return kkdctcInvalid;
    }
  }
  // An unfinished caster is refused last, so the more specific codes above are reported before
  // this one.
  if (inCaster != nullptr && inCaster->mIsComplete == 0) return kkdctcInvalid;
  return kkdctcValid;
}

// The constructor leaves the player number at 0, so it is set here before a family's maker runs
// PrepareCalamity.
std::unique_ptr<KDCalamity> KDCalamityClass::NewCalamity(KDUnit* inCaster, uint32_t inPlayer) {
  auto theCalamity = std::make_unique<KDCalamity>(this, inCaster);
  theCalamity->mPlayerNumber = static_cast<int32_t>(inPlayer);
  return theCalamity;
}

std::unique_ptr<KDCalamity> KDGlobalCalamityClass::MakeCalamity(KDUnit* inCaster, uint32_t inPlayer) {
  std::unique_ptr<KDCalamity> theCalamity = NewCalamity(inCaster, inPlayer);
  // Preparation comes last in all three makers, so the class finds the caster, player and target
  // already filled in.
  PrepareCalamity(*theCalamity);
  return theCalamity;
}

std::unique_ptr<KDCalamity> KDLocationCalamityClass::MakeCalamity(const GE3DPoint& inPoint, KDUnit* inCaster,
                                                                  uint32_t inPlayer) {
  std::unique_ptr<KDCalamity> theCalamity = NewCalamity(inCaster, inPlayer);
  // No area has been shown for the new calamity yet, so there is nothing to hide or show again.
  theCalamity->SetTargetLocation(inPoint, false);
  PrepareCalamity(*theCalamity);
  return theCalamity;
}

std::unique_ptr<KDCalamity> KDUnitCalamityClass::MakeCalamity(KDUnit* inTarget, KDUnit* inCaster, uint32_t inPlayer) {
  std::unique_ptr<KDCalamity> theCalamity = NewCalamity(inCaster, inPlayer);
  KDUnit* theTarget = inTarget;
  // If the unit pointed at is of the linked kind and names a source unit, the power is held
  // against that source. When one of these links is missing, the unit pointed at stays the target.
  if (inTarget != nullptr && IsLinkedUnitType(mType) && inTarget->mUnitClass != nullptr &&
      inTarget->mUnitClass->mKind == kLinkedUnitClassKind && inTarget->mComplexUnit != nullptr &&
      inTarget->mComplexUnit->mSourceUnit != nullptr) {
    theTarget = inTarget->mComplexUnit->mSourceUnit;
  }
  theCalamity->SetTargetUnit(theTarget);
  // The location comes from the unit pointed at, even when the target was swapped for its source
  // unit, so the power appears where the player aimed.
  if (inTarget != nullptr) theCalamity->SetTargetLocation(inTarget->GetPosition(), false);
  PrepareCalamity(*theCalamity);
  return theCalamity;
}

int32_t KDLocationCalamityClass::PickTargetUnderCursor() const {
  return gCalamityUnitPicker != nullptr ? gCalamityUnitPicker(false) : -1;
}

int32_t KDUnitCalamityClass::PickTargetUnderCursor() const {
  if (gCalamityUnitPicker == nullptr) return -1;
  // Types 84, 108 and 109 ask the picker with false, as the location powers do; other unit powers
  // ask with true. Without a picker the answer is -1.
  return gCalamityUnitPicker(mType != 84 && mType != 108 && mType != 109);
}

int32_t KDLocationCalamityClass::CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck,
                                             bool inCheckMana, bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer) {
  const int32_t theCode =
      KDCalamityClass::CheckTarget(inCaster, inTileX, inTileY, inCheck, inCheckMana, inCheckRange, inTarget, inPlayer);
  if (theCode != kkdctcValid) return theCode;
  // Runs only once the common tests have passed, so the tile is known to exist. A refusal here
  // gives the plain invalid code, while codes such as immune or too close come through from the
  // base unchanged.
  return IsValidTargetTile(inCaster, inTarget, inTileX, inTileY) ? kkdctcValid : kkdctcInvalid;
}

int32_t KDUnitCalamityClass::CheckTarget(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY, bool inCheck,
                                         bool inCheckMana, bool inCheckRange, KDUnit* inTarget, KDPlayer* inPlayer) {
  const int32_t theCode =
      KDCalamityClass::CheckTarget(inCaster, inTileX, inTileY, inCheck, inCheckMana, inCheckRange, inTarget, inPlayer);
  if (theCode != kkdctcValid) return theCode;
  // The common tests do not refuse a missing target, so inTarget may be null here and
  // IsValidTargetUnit has to deal with that itself.
  return IsValidTargetUnit(inCaster, inTarget) ? kkdctcValid : kkdctcInvalid;
}
