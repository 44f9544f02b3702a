// Game effects (the hour, the day cycle, calamities, cinematic mode, the
// counter, the weather, the next scenario) and media effects (sounds,
// scenario texts, dialog messages, messages, questions and music). Run by
// the executor on the simulation thread under the world write lock.
#include <algorithm>
#include <climits>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDSMEFindGraphicEffectInstance.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffectInstance.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {

// These values are compared with an effect's mGameSubtype in RunGameEffect, and kStartCinematic
// also in OpensWithCinematic. A number outside the list reaches the default case and does nothing.
enum GameSubtype : int32_t {
  kTimeOfDay = 0,
  kDayCycle = 1,
  kCalamity = 2,
  kGraphicEffect = 3,
  kStartCinematic = 4,
  kEndCinematic = 5,
  kCounter = 6,
  kWeather = 7,
  kNextScenario = 8,
};

// Compared with mMediaSubtype in RunMediaEffect. The four music subtypes share one case body
// there, so a new music subtype needs both a case label and its own line in that body.
enum MediaSubtype : int32_t {
  kPlaySound = 0,
  kChangeText = 1,
  kDialogMessage = 2,
  kMessage = 3,
  kQuestionMedia = 4,
  kPlayMusic = 5,
  kStopMusic = 6,
  kMusicAction = 7,
  kMusicMood = 8,
};

/// Calamity kinds a random draw chooses from.
constexpr int32_t kFirstCalamityKind = 1;
constexpr int32_t kLastCalamityKind = 110;
/// Sound category of scenario sound files.
constexpr int32_t kScenarioSoundCategory = 49;
/// Sound object of a changed scenario text.
constexpr int32_t kChangedTextSound = 439;
/// Cinematic speed steps: speed = step × 0.1 + 0.1.
constexpr float kSpeedStep = 0.1f;

// Tested before an area's tiles are asked for. A missing area and one without a usable location
// are treated alike: the effect skips that target.
bool HasMapPlace(const KDSMArea* inArea) {
  return inArea != nullptr && !inArea->HasNoLocation() && !inArea->HasNegativeLocation();
}

/// The standard shuffle on the synchronized generator, so that every
/// machine picks the same tiles.
void ShuffleTiles(std::vector<U2DPoint>& ioTiles) {
  // Each tile swaps with one at or before its own index, so n tiles cost n - 1 draws: four tiles
  // take three, and an empty or single-tile list takes none. The number of draws is part of the
  // synchronized state, so a call made on one machine but not on another would put their
  // generators out of step.
  for (size_t i = 1; i < ioTiles.size(); ++i) {
    const auto j = static_cast<size_t>(KDSynchronizedRandomInt(0, static_cast<int32_t>(i)));
    std::swap(ioTiles[i], ioTiles[j]);
  }
}

// False both without a map and for a point where the map has no tile, so a caller needs no null
// test of its own.
bool MapHasTile(const U2DPoint& inTile) {
  const KDMap* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  return theMap != nullptr && theMap->GetKDTile(inTile.mX, inTile.mY) != nullptr;
}

/// The calamity class's target test with no caster: checked, mana not
/// counted, range counted; 0 accepts.
bool AcceptsTarget(KDCalamityClass& ioClass, KDUnit* inUnit, int32_t inX, int32_t inY, KDPlayer* inPlayer) {
  return ioClass.CheckTarget(nullptr, inX, inY, true, false, true, inUnit, inPlayer) == 0;
}

// Null when the ID no longer finds a unit; the loops over stored IDs test for that and move on to
// the next one.
KDUnit* UnitByID(uint32_t inID) { return static_cast<KDUnit*>(gWorld.FindUnit(inID)); }

/// The technology command that casts a calamity (its value is the kind).
constexpr int32_t kCastCalamityCommand = 41;
/// The player event that marks where an announced calamity struck.
constexpr int32_t kCalamityStruckEvent = 19;

/// The first technology of the caster's tree that casts calamity inKind, is
/// open to the tree's civilization and has its casts announced; told as a
/// message from the caster to every player. Null when there is none.
const KDTechTreeNode* AnnounceCalamity(const KDPlayer& inCaster, int32_t inKind, const KDCalamityClass& inClass) {
  // The scan stops at the first node that fits, so the order in which CollectTechIDs lists the IDs
  // decides which name is told when several technologies cast the same calamity.
  const KDTechTree* const theTree = inCaster.mTechTree.get();
  if (theTree == nullptr) return nullptr;
  std::vector<int32_t> theIDs;
  theTree->CollectTechIDs(theIDs);
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(theID);
    if (theNode == nullptr || theNode->mData == nullptr) continue;
    const KDTechTreeNodeData& d = *theNode->mData;
    if (d.mCommand != kCastCalamityCommand || d.mCommandValue != inKind || !d.HasFlag(kkdtfAnnouncedCast)) continue;
    // Either condition is enough: the node allows the tree's civilization, or its bit for every
    // civilization is set.
    if (!theNode->AllowsCivilization(theTree->mCivilization) && !d.mCivilizations.test(kkdttEveryCivilizationBit)) {
      continue;
    }
    const UWideString theName = theNode->GetName();
    // A class with mAnnounce at 0 still sends the message, but with a duration of 0.
    const float theDuration = inClass.mAnnounce != 0 ? inClass.mDuration : 0.0f;
    // Player 0 gets no message, as the count begins at 1. The caster is not left out and hears its
    // own announcement.
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      if (KDPlayer* const theListener = gWorld.GetKDPlayer(p)) {
        theListener->AddMessage(theName, theDuration, static_cast<int32_t>(inCaster.GetNumber()));
      }
    }
    return theNode;
  }
  return nullptr;
}

/// Marks for a human caster where its announced calamity struck.
void MarkCalamityTarget(KDPlayer& ioCaster, const KDTechTreeNode* inAnnounced, int32_t inX, int32_t inY) {
  // The node serves only as a sign that the cast was announced. Player 0 and computer players get
  // no mark.
  if (inAnnounced == nullptr || ioCaster.GetNumber() == 0 || !ioCaster.IsHuman()) return;
  ioCaster.mEvents.AddEventAtPointByStringID(KDEventTile{inX, inY}, kCalamityStruckEvent, &ioCaster, -1, true, 0);
}

}  // namespace

// The answer depends on which player is local to this machine, so it may differ between machines
// in one game. The callers here use it for dialog messages, messages, questions and music, not for
// calamities or other world changes.
bool KDScenarioManager::IsLocalPlayerListed(int32_t inSelector) const {
  std::vector<int32_t> thePlayers;
  ResolvePlayerSelector(inSelector, thePlayers, true);
  for (const int32_t p : thePlayers) {
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned player number.
    const KDPlayer* const thePlayer = p >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(p)) : nullptr;
    if (thePlayer != nullptr && thePlayer->IsLocalPlayer()) return true;
  }
  return false;
}

// The kind is settled once, before the loop, so the casters of one effect share the same drawn
// calamity. Each caster then casts globally, at the area or at the object's units, depending on
// the class's target kind and mAtArea.
void KDScenarioManager::RunCalamityEffect(const KDSMEffect& inEffect) {
  if (gCalamityManager == nullptr) return;
  int32_t theKind = inEffect.mCalamity;
  // Kind 0 asks for a random calamity. The draw comes from the synchronized generator because the
  // result changes the world. If the drawn kind has no class, the effect ends without a cast and
  // does not draw again.
  if (theKind == 0) theKind = KDSynchronizedRandomInt(kFirstCalamityKind, kLastCalamityKind);
  KDCalamityClass* const theClass = theKind > 0 ? gCalamityManager->GetCalamityClass(theKind) : nullptr;
  if (theClass == nullptr) return;
  const int32_t theTargetKind = theClass->GetTargetKind();
  std::vector<int32_t> theCasters;
  ResolvePlayerSelector(inEffect.mPlayers, theCasters, true);
  KDSMArea* const theArea = GetArea(inEffect.mArea);
  KDSMObject* const theObject = GetObject(inEffect.mTargetObject);
  for (const int32_t c : theCasters) {
    KDPlayer* const thePlayer = c >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(c)) : nullptr;
    if (thePlayer == nullptr) continue;
    const auto theCaster = static_cast<uint32_t>(c);
    // The announcement goes out before a target is sought, so the message does not depend on a
    // target being found. The returned node is kept for the mark, which is set only after a
    // location cast.
    const KDTechTreeNode* const theAnnounced = AnnounceCalamity(*thePlayer, theKind, *theClass);
    // A global calamity needs neither area nor object, so it is cast before either is looked at.
    if (theTargetKind == kkdctkGlobal) {
      gCalamityManager->CastGlobalCalamity(theKind, -1, theCaster);
      continue;
    }
    // mAtArea chooses between the two target sources. With it set, the object is not used even
    // when the area has no place on the map.
    if (inEffect.mAtArea != 0) {
      if (!HasMapPlace(theArea)) continue;
      std::vector<U2DPoint> theTiles;
      // The tiles are fetched again for each caster, so each shuffle starts from the area's own
      // order and not from the one the previous caster left.
      theArea->GetTiles(theTiles);
      if (theTargetKind == kkdctkLocation) {
        ShuffleTiles(theTiles);
        // An area with no tile on the map has nothing to cast at.
        if (theTiles.empty() || !MapHasTile(theTiles.front())) continue;
        const U2DPoint theTile = theTiles.front();
        // Only the first shuffled tile is tried. If the class refuses it, this caster casts
        // nothing, even where another tile of the area would have been accepted.
        if (AcceptsTarget(*theClass, nullptr, theTile.mX, theTile.mY, thePlayer)) {
          gCalamityManager->CastLocationCalamityAtTile(theKind, -1, theTile.mX, theTile.mY, theCaster, -1);
          MarkCalamityTarget(*thePlayer, theAnnounced, theTile.mX, theTile.mY);
        }
      } else if (theTargetKind == kkdctkUnit) {
        // Units standing on the area, tile by tile in the area's order; one
        // pass over the owners' units files them by tile first.
        std::map<std::pair<int32_t, int32_t>, std::vector<KDUnit*>> theByTile;
        // An empty entry for each area tile goes in first, so the lookup below also tells whether
        // a unit stands on the area. A tile listed twice shares one entry.
        for (const U2DPoint& t : theTiles) theByTile.try_emplace({t.mX, t.mY});
        // Counting starts at 0 here, unlike in the announcement, so units of player 0 can be hit
        // as well.
        for (uint32_t p = 0; p < gWorld.mNumberOfPlayers; ++p) {
          KDPlayer* const theOwner = gWorld.GetKDPlayer(p);
          if (theOwner == nullptr) continue;
          for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
            auto* const theUnit = static_cast<KDUnit*>(u);
            const auto theFound = theByTile.find({theUnit->mTileX, theUnit->mTileY});
            if (theFound != theByTile.end()) theFound->second.push_back(theUnit);
          }
        }
        std::vector<uint32_t> theHit;
        for (const U2DPoint& t : theTiles) {
          auto& theList = theByTile[{t.mX, t.mY}];
          // Sorting by unit ID fixes the order of the casts whatever the order of the owners'
          // lists: units 12 and 7 on one tile are tried as 7, then 12.
          std::sort(theList.begin(), theList.end(),
                    [](const KDUnit* a, const KDUnit* b) { return a->mUnitID < b->mUnitID; });
          for (KDUnit* theUnit : theList) {
            const uint32_t theID = theUnit->mUnitID;
            // An area that lists a tile twice would reach the same units twice. The list belongs
            // to one caster, so another caster may still hit the same unit.
            if (std::find(theHit.begin(), theHit.end(), theID) != theHit.end()) continue;
            // Recorded before the target test, so a unit that is refused once is not tried again
            // for this caster either.
            theHit.push_back(theID);
            if (AcceptsTarget(*theClass, theUnit, t.mX, t.mY, thePlayer)) {
              gCalamityManager->CastUnitCalamity(theKind, -1, static_cast<int32_t>(theID), theCaster);
            }
          }
        }
      }
      continue;
    }
    if (theObject == nullptr) continue;
    theObject->CollectUnits(false, false);
    // Copied so that the loop does not depend on mUnitIds staying unchanged while calamities are
    // cast. Each ID is looked up again in its turn, and one whose unit has gone is skipped.
    const std::vector<uint32_t> theIDs = theObject->mUnitIds;
    for (const uint32_t theID : theIDs) {
      KDUnit* const theUnit = UnitByID(theID);
      if (theUnit == nullptr) continue;
      // Here a location calamity is tested with the unit as well as its tile, whereas the area
      // branch passes no unit for it.
      if (!AcceptsTarget(*theClass, theUnit, theUnit->mTileX, theUnit->mTileY, thePlayer)) {
        continue;
      }
      // The cast goes to the unit's exact position, while the mark on the map uses its whole tile.
      if (theTargetKind == kkdctkLocation) {
        gCalamityManager->CastLocationCalamity(theKind, -1, theUnit->GetPosition(), theCaster, -1);
        MarkCalamityTarget(*thePlayer, theAnnounced, theUnit->mTileX, theUnit->mTileY);
      } else if (theTargetKind == kkdctkUnit) {
        gCalamityManager->CastUnitCalamity(theKind, -1, static_cast<int32_t>(theID), theCaster);
      }
    }
  }
}

// The two outputs change together or not at all; on a refusal they keep what the caller passed in.
// With list 3, index 1 and two attachments of that type, the result is part 2, index 1; index 2
// would leave both untouched.
void KDScenarioManager::ChooseEffectAttachment(const KDUnit& inUnit, int32_t inList, int32_t inIndex,
                                               int32_t& ioPartID, int32_t& ioPartIndex) {
  // The stored list is one above the model's list type: 0 means no body part.
  if (inList <= 0 || inIndex < 0) return;
  const auto theType = static_cast<uint32_t>(inList - 1);
  // The index counts from 0, so it must stay below the model's count. The sign was tested above,
  // which makes the unsigned comparison valid.
  if (static_cast<uint32_t>(inIndex) >= KDGetUnitAttachmentCount(inUnit, theType)) return;
  ioPartID = inList - 1;
  ioPartIndex = inIndex;
}

// mSwitch decides the direction: set, it ends running instances of the named effect; clear, it
// starts new ones. mAtArea then chooses the area or the object's units in both cases.
void KDScenarioManager::RunGraphicEffect(const KDSMEffect& inEffect) {
  if (gFXManager == nullptr || gEffectClassManager == nullptr) return;
  RTSEffect* const theDefinition = gEffectClassManager->GetEffect(inEffect.mText);
  if (theDefinition == nullptr) return;
  // A stored scale of 0 becomes one millionth, so the effect is not started with a scale of
  // exactly zero.
  const float theScale = inEffect.mValue == 0.0f ? 0.000001f : inEffect.mValue;
  KDSMArea* const theArea = GetArea(inEffect.mArea);
  KDSMObject* const theObject = GetObject(inEffect.mTargetObject);
  if (inEffect.mSwitch != 0) {
    std::vector<RTSEffectInstance*> theInstances;
    if (inEffect.mAtArea != 0) {
      if (!HasMapPlace(theArea)) return;
      gFXManager->FindInstances(KDSMEFindLocationGraphicEffectInstance(theDefinition, theArea), theInstances);
    } else {
      // Ending on units gives up when the object is missing, when collecting reports failure or
      // when no unit is left, so no search is made with an empty list.
      if (theObject == nullptr || !theObject->CollectUnits(false, false) || theObject->mUnitIds.empty()) return;
      gFXManager->FindInstances(KDSMEFindUnitGraphicEffectInstance(theDefinition, theObject->mUnitIds), theInstances);
    }
    // The numbers are noted before the first instance is ended, so the second loop never reads an
    // instance pointer after EndInstance has begun to remove them.
    std::vector<int32_t> theNumbers;
    for (const RTSEffectInstance* theInstance : theInstances) theNumbers.push_back(theInstance->mEffectNumber);
    for (const int32_t theNumber : theNumbers) gFXManager->EndInstance(theNumber);
    return;
  }
  if (inEffect.mAtArea != 0) {
    if (!HasMapPlace(theArea)) return;
    std::vector<U2DPoint> theTiles;
    theArea->GetTiles(theTiles);
    // Only the first tile after the shuffle is used: one effect starts at one random tile, not one
    // on each tile of the area.
    ShuffleTiles(theTiles);
    const KDMap* const theMap = static_cast<const KDMap*>(gWorld.mMap);
    const KDTile* const theTile =
        theTiles.empty() || theMap == nullptr ? nullptr : theMap->GetKDTile(theTiles.front().mX, theTiles.front().mY);
    if (theTile == nullptr) return;
    // Terrain kinds 1 and 10 start the effect at height 0 instead of the tile's elevation. With an
    // elevation of 3, a tile of kind 10 gives height 0 and one of kind 2 gives height 3.
    const int32_t theKind = theTile->GetTerrainType();
    const GE3DPoint thePoint{static_cast<float>(theTiles.front().mX), static_cast<float>(theTiles.front().mY),
                             theKind == 1 || theKind == 10 ? 0.0f : theTile->GetElevation()};
    gFXManager->StartEffect(theDefinition, &thePoint, nullptr, nullptr, theScale, 1.0f, -1, -1, -1);
    return;
  }
  if (theObject == nullptr) return;
  theObject->CollectUnits(false, false);
  const std::vector<uint32_t> theIDs = theObject->mUnitIds;
  // A unit without the chosen body part keeps the part the unit before it used.
  int32_t thePartID = -1;
  // Both stay at -1 until a complex unit offers the chosen part. They are declared outside the
  // loop because their values carry over from unit to unit.
  int32_t thePartIndex = -1;
  for (size_t i = 0; i < theIDs.size(); ++i) {
    KDUnit* const theUnit = UnitByID(theIDs[i]);
    if (theUnit == nullptr) continue;
    if (theUnit->IsComplex()) {
      ChooseEffectAttachment(*theUnit, inEffect.mParam1, inEffect.mParam2, thePartID, thePartIndex);
    }
    // A complex unit with a next unit sends the effect on to it.
    KDUnit* const theNext = i + 1 < theIDs.size() && theUnit->IsComplex() ? UnitByID(theIDs[i + 1]) : nullptr;
    // For three complex units A, B and C the calls are A with B, B with C, and C with none. A unit
    // that is not complex gets no next unit, but still receives the part carried over.
    gFXManager->StartEffectOnUnit(theDefinition, theUnit, theNext, theScale, 1.0f, -1, thePartID, thePartIndex);
  }
}

// Answers by looking ahead and runs nothing: first the global flag, then effects already waiting
// in the queue, then triggers that are certain to fire at once.
bool KDScenarioManager::OpensWithCinematic() const {
  if (gCinematicScenario != 0) return true;
  // An effect index that finds nothing counts as no cinematic. The category is tested too, since
  // mGameSubtype only has this meaning for game effects.
  const auto theStartsCinematic = [this](int32_t inEffect) {
    const KDSMEffect* const theEffect = GetEffect(inEffect);
    return theEffect != nullptr && theEffect->mCategory == kkdsmeGame && theEffect->mGameSubtype == kStartCinematic;
  };
  // The game opens on a cinematic that starts before the triggers' second
  // pass; one due later begins in a game already under way. The first pass
  // may already have fired the opening trigger: its effects then wait their
  // delays in the queue.
  for (const KDSMPendingEffect& thePending : mPendingEffects) {
    // An entry already marked as fired is passed over. The comparison is strict: an effect due
    // exactly at kPassInterval belongs to the second pass.
    if (thePending.mFired == 0 && static_cast<float>(thePending.mDueTime) < kPassInterval &&
        theStartsCinematic(thePending.mEffectIndex)) {
      return true;
    }
  }
  for (const auto& theTrigger : mTriggers) {
    // An inactive or delayed trigger cannot be counted on to fire in the first pass.
    if (theTrigger->mActive == 0 || theTrigger->mDelay != 0) continue;
    // Only conditions that are constantly true and not negated qualify; other kinds are not
    // evaluated here. A trigger without conditions passes, because all_of is true for an empty
    // list.
    const bool theTrueAtOnce =
        std::all_of(theTrigger->mConditionWrappers.begin(), theTrigger->mConditionWrappers.end(), [](const auto& w) {
          return w->mConditionIndex == kkdsmcAlwaysTrue && w->mNot == 0;
        });
    if (!theTrueAtOnce) continue;
    // The factor 10 turns hundredths of a second into the milliseconds kPassInterval is compared
    // in: a delay of 25 counts as 250.
    for (const auto& theWrapper : theTrigger->mEffectWrappers) {
      // The delay is in hundredths of a second.
      if (static_cast<float>(theWrapper->mEffectDelay) * 10.0f < kPassInterval &&
          theStartsCinematic(theWrapper->mEffectIndex)) {
        return true;
      }
    }
  }
  return false;
}

// The effect is not const because its address is handed to SetPendingEffectFired when the end of a
// cinematic has to wait.
void KDScenarioManager::RunGameEffect(KDSMEffect& ioEffect) {
  switch (ioEffect.mGameSubtype) {
    case kTimeOfDay: {
      // Unsigned, as the hour wraps: 6 starts the day.
      const uint32_t theHour = (static_cast<uint32_t>(ioEffect.mAmount) + 18u) % 24u;
      gWorld.SetTimeOfDay(static_cast<float>(theHour) * 0.041666668f);
      break;
    }
    case kDayCycle:
      if (gPhysicsThread == nullptr) break;
      // An amount of 0 stops the clock and leaves mDayLength as it was; another value starts the
      // clock and becomes the new day length.
      gPhysicsThread->mAdvanceTimeOfDay = ioEffect.mAmount2 != 0;
      if (ioEffect.mAmount2 != 0) gPhysicsThread->mDayLength = static_cast<float>(ioEffect.mAmount2);
      break;
    case kCalamity:
      RunCalamityEffect(ioEffect);
      break;
    case kGraphicEffect:
      RunGraphicEffect(ioEffect);
      break;
    case kStartCinematic: {
      mCameraArea = ioEffect.mDestinationArea;
      StartCinematic();
      // A step below 0 would stop the world or run it backwards.
      const int32_t theStep = std::max(ioEffect.mAmount, 0);
      // Step 0 gives 0.1, the slowest speed this effect can set; step 9 gives 1.0. A negative step
      // has already been raised to 0. ApplyGameSpeed follows because it works from the value
      // stored here.
      gWorld.mGameSpeed = static_cast<float>(theStep) * kSpeedStep + kSpeedStep;
      gWorld.ApplyGameSpeed();
      mCinematicDamage = ioEffect.mSwitch;
      break;
    }
    case kEndCinematic:
      // The cinematic may end only when no dialog is showing and none is queued. Otherwise the
      // effect's queue entry is set back to not fired, so it stays pending and can be tried again
      // later.
      if (mDialogBusy == 0 && mDialogMessages.empty()) {
        EndCinematic();
      } else {
        SetPendingEffectFired(&ioEffect, 0);
      }
      break;
    case kCounter:
      // mAmount chooses the action: 0 starts the counter, 1 pauses it, 2 resumes it, and other
      // values stop it. Pausing or resuming without a counter does nothing.
      switch (ioEffect.mAmount) {
        case 0:
          // A negative amount becomes 0 before the cast; as an unsigned number it would otherwise
          // be an enormous count.
          StartCounter(ioEffect.mExtraText, static_cast<uint32_t>(std::max(ioEffect.mAmount2, 0)),
                       ioEffect.mAtArea != 0, ioEffect.mSwitch != 0);
          break;
        case 1:
          if (mCounter != nullptr) mCounter->Pause();
          break;
        case 2:
          if (mCounter != nullptr) mCounter->Resume();
          break;
        default:
          StopCounter();
          break;
      }
      break;
    case kWeather: {
      // Storms and ambient sound change on every machine alike: the weather
      // draws from the synchronized generator only while it is on.
      if (KDEnvironmentManager* const theWeather = KDGetWeather()) theWeather->SetWeatherEnabled(ioEffect.mSwitch != 0);
      // Ambient sound the player switched off in the settings stays silent.
      gAmbientSoundManager.SetEnabled(ioEffect.mSecondarySwitch != 0, !KDGetRenderSettings().mAmbientSounds);
      // The texture set change starts whether the weather is being switched on or off.
      StartTextureSetChange(ioEffect.mText, ioEffect.mAmount2);
      break;
    }
    case kNextScenario:
      LoadNextScenario(0);
      break;
    default:
      break;
  }
}

// Without gScenarioEffectPosts, sounds, messages and music are skipped, but scenario texts still
// change and dialog messages and questions are still queued. inRunsWhilePaused matters only to
// dialog messages, which store it as their cinematic flag.
void KDScenarioManager::RunMediaEffect(const KDSMEffect& inEffect, uint8_t inRunsWhilePaused) {
  KDSMEffectPosts* const thePosts = gScenarioEffectPosts;
  switch (inEffect.mMediaSubtype) {
    case kPlaySound:
      if (thePosts == nullptr) break;
      // An empty name is the stop command for one-shot sounds.
      if (inEffect.mMediaName.IsEmpty()) {
        thePosts->StopAllOneShotSounds();
      } else if (const int32_t theSound = thePosts->PlaySoundFile(inEffect.mMediaName, kScenarioSoundCategory);
                 theSound >= 0) {
        thePosts->RegisterOneShotSound(theSound);
      }
      break;
    case kChangeText: {
      UWideString* theText = nullptr;
      switch (inEffect.mTextTarget) {
        case 0: theText = &mDescription.mHints; break;
        case 1: theText = &mDescription.mAfterMath; break;
        case 2: theText = &mDescription.mHistory; break;
        default: break;
      }
      // A target outside 0 to 2 changes no text, so the sound and the blinking buttons are left
      // out too.
      if (theText == nullptr) break;
      if (inEffect.mReplaceText == 1) {
        *theText = UWideString();
      } else {
        *theText = *theText + UWideString("\n") + inEffect.mExtraText;
      }
      // The text has already changed by now; only the sound and the blinking depend on the posts.
      if (thePosts != nullptr) {
        thePosts->PlaySoundObject(kChangedTextSound);
        thePosts->PostBriefingButtonsBlinking();
      }
      break;
    }
    case kDialogMessage: {
      if (!IsLocalPlayerListed(inEffect.mPlayers)) break;
      KDSMDialogMessage theMessage;
      // Codes are expanded when the message is queued, so the text shows the state at that moment
      // and not at the time it is displayed.
      KDSMExpandTextCodes(*this, inEffect.mText, theMessage.mText);
      theMessage.mCinematic = inRunsWhilePaused;
      // The product is formed in 64 bits and then limited: 5 seconds give 5000, while 3,000,000
      // seconds would give 3,000,000,000 and are held at INT32_MAX instead of overflowing.
      theMessage.mDuration = static_cast<int32_t>(
          std::clamp<int64_t>(static_cast<int64_t>(inEffect.mDuration) * 1000, INT32_MIN, INT32_MAX));
      if (!inEffect.mMediaName.IsEmpty()) {
        const UWideString thePrefix =
            gScenarioCampaignSoundPrefix != nullptr ? gScenarioCampaignSoundPrefix() : UWideString();
        theMessage.mSound = thePrefix + inEffect.mMediaName;
      }
      // The follow-up effect is named by its number, which stays valid when
      // the editor reorders the list.
      int32_t theFollowUpCamera = KDSMDialogMessage::kNoCamera;
      // -1 means no follow-up. An index that finds no effect leaves kNoCamera in place, so the
      // message does not point at a missing effect.
      if (inEffect.mFollowUpEffect != -1) {
        if (const KDSMEffect* const theFollowUp = GetEffect(inEffect.mFollowUpEffect)) {
          // The serial is added to the base kRunEffect, so one field can carry either a camera
          // setting or an effect to run.
          theFollowUpCamera = KDSMDialogMessage::kRunEffect + theFollowUp->mSerial;
        }
      }
      KDSMObject* const theObject = GetObject(inEffect.mObject);
      if (theObject != nullptr) theObject->CollectUnits(false, false);
      // The first collected unit is the speaker. Without a unit the message is still queued, with
      // no speaker set and the camera value taken from the follow-up alone.
      if (theObject != nullptr && !theObject->mUnitIds.empty()) {
        const auto* const theSpeaker = static_cast<const KDUnit*>(gWorld.FindUnit(theObject->mUnitIds.front()));
        if (theSpeaker != nullptr) {
          theMessage.mSpeakerClass = theSpeaker->mUnitClass != nullptr ? theSpeaker->mUnitClass->mClassID : 0;
          theMessage.mSpeakerUnit = static_cast<int32_t>(theObject->mUnitIds.front());
          // mParam1 counts only when no follow-up is set. A follow-up that was set but not found
          // gives kNoCamera, not mParam1.
          theMessage.mCameraValue = inEffect.mFollowUpEffect != -1 ? theFollowUpCamera : inEffect.mParam1;
        }
      } else {
        theMessage.mCameraValue = theFollowUpCamera;
      }
      QueueDialogMessage(theMessage);
      break;
    }
    case kMessage:
      // A duration of 0 posts nothing at all.
      if (inEffect.mDuration == 0 || thePosts == nullptr || !IsLocalPlayerListed(inEffect.mPlayers)) break;
      {
        UWideString theText;
        KDSMExpandTextCodes(*this, inEffect.mText, theText);
        const int64_t theMilliseconds = static_cast<int64_t>(inEffect.mDuration) * 1000;
        // Negative durations become 0, and 5,000,000 seconds, which would be 5,000,000,000
        // milliseconds, are held at UINT32_MAX.
        thePosts->PostGameMessage(theText, static_cast<uint32_t>(std::clamp<int64_t>(theMilliseconds, 0, UINT32_MAX)));
      }
      break;
    case kQuestionMedia:
      if (!IsLocalPlayerListed(inEffect.mPlayers)) break;
      // mAskedQuestions remembers the serial after the question has been put, so a trigger that
      // fires again does not queue it a second time. The serial is used because an index could
      // shift.
      if (std::find(mAskedQuestions.begin(), mAskedQuestions.end(), inEffect.mSerial) == mAskedQuestions.end()) {
        mAskedQuestions.push_back(inEffect.mSerial);
        // Each question is put once: the game screen opens its dialog.
        mWaitingQuestions.push_back(inEffect.mSerial);
      }
      break;
    case kPlayMusic:
    case kStopMusic:
    case kMusicAction:
    case kMusicMood:
      if (thePosts == nullptr || !IsLocalPlayerListed(inEffect.mPlayers)) break;
      // mDuration is no length of time here: the music subtypes use it as the number of the piece,
      // action or mood.
      if (inEffect.mMediaSubtype == kPlayMusic) thePosts->PlayMusic(inEffect.mDuration);
      if (inEffect.mMediaSubtype == kStopMusic) thePosts->StopMusic();
      if (inEffect.mMediaSubtype == kMusicAction) thePosts->SetMusicAction(inEffect.mDuration);
      if (inEffect.mMediaSubtype == kMusicMood) thePosts->SetMusicMood(inEffect.mDuration);
      break;
    default:
      break;
  }
}
