// The infiltration and blackout: the infiltrator, the opening, holding and
// closing circle and its vision steps.
#include "kadrel/calamities/KDCCInfiltration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/se/SESMInstanceNode.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

/// The mesh tiles within the radius of the point.
std::vector<U2DPoint> MeshTilesInCircle(const GE3DPoint& inPoint, float inRadius) {
  std::vector<U2DPoint> theTiles;
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return theTiles;
  KDGetTilesInCircle(inPoint.x, inPoint.y, inRadius, theTiles);
  // A circle can reach over the edge of the mesh. Adding and removing sight both go through this
  // filter, so the same point and radius give the same tiles both times.
  std::erase_if(theTiles, [theMap](const U2DPoint& inTile) {
    return !theMap->GetTerrainMesh().GetIsValidTile(inTile.mX, inTile.mY);
  });
  return theTiles;
}

}  // namespace

void KDCCInfiltration::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  mOpeningSound = KDCalamityRecordSound(inRecord, 0);
  mClosingSound = KDCalamityRecordSound(inRecord, 1);
  mEffectIndex = KDCalamityRecordEffect(inRecord);
  mVisionRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 0));
  // The duration covers the hold alone, and the growth time is spent twice on top of it: a
  // duration of 10000 with a growth time of 2000 makes an infiltration of about 14000 ms.
  mHoldTime = static_cast<float>(inRecord.GetInt32(kDuration));
  const float theGrowth = inRecord.GetFloat(kKindParameters, 1);
  // A negative or non-finite growth time becomes 0, which RadiusAt and the blackout's step test
  // for before they divide by it.
  mGrowthTime = std::isfinite(theGrowth) ? std::max(theGrowth, 0.0f) : 0.0f;
  mInfiltratorClass = inRecord.GetInt32(kUnitClass);
  CopyCommonFields(inRecord);
}

// These fields hold the state of the circle: mBool1 is set once it closes, mFloat1 is the progress
// of the present opening or closing, and mElapsedTime counts only the hold.
void KDCCInfiltration::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mBool1 = 0;
  ioCalamity.mFloat1 = 0.0f;
  ioCalamity.mElapsedTime = 0.0f;
}

bool KDCCInfiltration::Start(KDCalamity& ioCalamity) {
  KDPlayer* const thePlayer = AddCentreVision(ioCalamity);
  // Without a player the start still succeeds, but with no sight, sound, infiltrator or effect.
  if (thePlayer == nullptr) return true;
  const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
  if (thePlayer->IsLocalPlayer() && mOpeningSound != nullptr) mOpeningSound->PlayOneShotDefault();
  KDUnit* const theInfiltrator = KDCreateUnitForCalamity(ioCalamity, mInfiltratorClass, theCentre.mX, theCentre.mY, -1);
  // The infiltrator is optional: if none could be made, the circle opens all the same.
  if (theInfiltrator != nullptr) {
    KDCompleteCalamityUnit(theInfiltrator, true);
    ioCalamity.SetTargetUnit(theInfiltrator);
    // The maker's reference: the calamity and the world hold their own.
    theInfiltrator->Dereference();
  }
  ioCalamity.StartVisualEffect(mEffectIndex);
  return true;
}

void KDCCInfiltration::ApplyEffect(KDCalamity& ioCalamity) {
  // A step of no time leaves the progress as it is, so an open infiltration circle is taken away
  // and put back with the same radius.
  if (KDCalamityPlayer(ioCalamity) != nullptr) StepVision(ioCalamity, 0.0f);
}

KDPlayer* KDCCInfiltration::AddCentreVision(KDCalamity& ioCalamity) {
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (thePlayer == nullptr) return nullptr;
  const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
  // Start and RestoreEffects each add this sight once, and Finish takes it away once. It is
  // separate from the circle, whose steps add and remove their own.
  thePlayer->AddTileVision(theCentre.mX, theCentre.mY);
  return thePlayer;
}

void KDCCInfiltration::RestoreEffects(KDCalamity& ioCalamity) {
  KDPlayer* const thePlayer = AddCentreVision(ioCalamity);
  // The circle a step left open: none before the first step, and none once
  // the closing circle has shrunk away.
  if (thePlayer == nullptr || (ioCalamity.mBool1 == 0 && !(ioCalamity.mFloat1 > 0.0f))) return;
  const bool theShown = IsShownLocally(*thePlayer);
  // The radius comes from the untouched progress, so it is the one the next StepVision takes away
  // first. Any other radius would leave tiles seen or remove sight that was never added.
  for (const U2DPoint& theTile : MeshTilesInCircle(ioCalamity.mTargetLocation, RadiusAt(ioCalamity))) {
    thePlayer->AddTileVision(theTile.mX, theTile.mY);
    if (theShown && gMiniMap != nullptr) gMiniMap->AddTileVision(theTile.mX, theTile.mY);
  }
}

void KDCCBlackout::RestoreEffects(KDCalamity& ioCalamity) { AddCentreVision(ioCalamity); }

int32_t KDCCInfiltration::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Without a player there is no one to see: the circle never steps, and
  // the calamity lasts until the manager removes it.
  const bool thePlayer = KDCalamityPlayer(ioCalamity) != nullptr;
  int32_t theResult = 0;
  // The hold begins when the opening has reached the growth time and lasts until mBool1 is set.
  // The circle is not stepped meanwhile, so its sight simply stays.
  if (thePlayer && ioCalamity.mFloat1 >= mGrowthTime && ioCalamity.mBool1 == 0) {
    // True only on the first step of the hold, before any time has been added.
    if (ioCalamity.mElapsedTime == 0.0f) ioCalamity.StopSound1();
    ioCalamity.mElapsedTime += inElapsed;
    if (ioCalamity.mElapsedTime >= mHoldTime) {
      ioCalamity.mBool1 = 1;
      // Closing at progress 0 has the full radius, just like opening at the full growth time, so
      // the first closing step removes exactly the circle that was held.
      ioCalamity.mFloat1 = 0.0f;
      if (mClosingSound != nullptr) {
        if (SESMInstanceNode* const theNode = mClosingSound->StartInstanceAt(ioCalamity.mTargetLocation)) {
          ioCalamity.SetSound2(theNode);
          theNode->Dereference();
        }
      }
    }
  } else if (thePlayer) {
    theResult = StepVision(ioCalamity, inElapsed);
  }
  UpdateSound(ioCalamity, -1.0f, true);
  UpdateSound(ioCalamity, -1.0f, false);
  return theResult;
}

void KDCCInfiltration::Finish(KDCalamity& ioCalamity) {
  if (KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity); thePlayer != nullptr) {
    const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
    // Takes back only the centre's sight. The circle's own sight is removed by the closing steps.
    thePlayer->RemoveTileVision(theCentre.mX, theCentre.mY);
    ioCalamity.StopSound1();
    ioCalamity.StopSound2();
  }
  if (ioCalamity.mTargetUnit != nullptr) {
    // Killed while the calamity still refers to it, and let go afterwards. This stands outside the
    // player test, so the infiltrator goes even when the player no longer exists.
    ioCalamity.mTargetUnit->Kill(false, false, false, false, nullptr);
    ioCalamity.SetTargetUnit(nullptr);
  }
}

bool KDCCInfiltration::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit*, int32_t inTileX, int32_t inTileY) {
  // A missing caster is accepted; only one that is present can be refused.
  if (inCaster != nullptr && (inCaster->mHitPoints <= 0 || inCaster->mIsDisabled != 0)) return false;
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inTileX, inTileY) != nullptr;
}

void KDCCInfiltration::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Keeps the calamity's references on the new unit, so that Finish kills the replacement and not
  // the unit it stood for.
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

void KDCCInfiltration::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mOpeningSound, mClosingSound});
}

void KDCCInfiltration::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mOpeningSound, mClosingSound});
}

float KDCCInfiltration::RadiusAt(const KDCalamity& inCalamity) const {
  // Without a growth time there is nothing to divide by: the circle is at once full while opening
  // and gone while closing.
  if (!(mGrowthTime > 0.0f)) return inCalamity.mBool1 != 0 ? 0.0f : mVisionRadius;
  const float theShare = inCalamity.mFloat1 / mGrowthTime;
  // With a radius of 12, a growth time of 2000 and a progress of 500 the share is 0.25, which
  // gives 3 while opening and 9 while closing.
  return inCalamity.mBool1 != 0 ? mVisionRadius * (1.0f - theShare) : mVisionRadius * theShare;
}

void KDCCInfiltration::Grow(KDCalamity& ioCalamity, float inElapsed) const {
  // The limit keeps the share in RadiusAt at 1 or less and lets the test for the hold in Update be
  // met exactly: 1950 plus 100 ends at 2000.
  ioCalamity.mFloat1 = std::min(ioCalamity.mFloat1 + inElapsed, mGrowthTime);
}

bool KDCCInfiltration::IsShownLocally(const KDPlayer& inPlayer) {
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  // The mini map follows sight that is shared with the local player as well as the local player's
  // own.
  return theLocal != nullptr && (theLocal == &inPlayer || theLocal->SharesVisionOf(&inPlayer));
}

int32_t KDCCInfiltration::StepVision(KDCalamity& ioCalamity, float inElapsed) {
  KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (thePlayer == nullptr) return 0;
  const bool theShown = IsShownLocally(*thePlayer);
  if (ioCalamity.mBool1 != 0 || ioCalamity.mFloat1 > 0.0f) {
    // Must be worked out before Grow: the sight to remove is that of the radius the last step
    // added, not of the new one.
    ioCalamity.mFloat2 = RadiusAt(ioCalamity);
    for (const U2DPoint& theTile : MeshTilesInCircle(ioCalamity.mTargetLocation, ioCalamity.mFloat2)) {
      thePlayer->RemoveTileVision(theTile.mX, theTile.mY);
      if (theShown && gMiniMap != nullptr) gMiniMap->RemoveTileVision(theTile.mX, theTile.mY);
    }
  }
  Grow(ioCalamity, inElapsed);
  const float theRadius = RadiusAt(ioCalamity);
  int32_t theResult = 0;
  // While opening, even a radius of 0 goes through the loop; only a closing circle with no radius
  // left ends the calamity, and by then its last sight has been removed.
  if (ioCalamity.mBool1 == 0 || theRadius > 0.0f) {
    for (const U2DPoint& theTile : MeshTilesInCircle(ioCalamity.mTargetLocation, theRadius)) {
      thePlayer->AddTileVision(theTile.mX, theTile.mY);
      if (theShown && gMiniMap != nullptr) gMiniMap->AddTileVision(theTile.mX, theTile.mY);
    }
  } else {
    theResult = kkdCalamityFinished;
  }
  return theResult;
}

int32_t KDCCBlackout::StepVision(KDCalamity& ioCalamity, float inElapsed) {
  const KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  std::vector<KDPlayer*> theAffected;
  // Counts from 1, so player 0 is left out. Without a player the list stays empty and no tile is
  // darkened, but the progress below still runs.
  for (uint32_t i = 1; thePlayer != nullptr && i < gWorld.mNumberOfPlayers; ++i) {
    KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    if (theOther != nullptr && thePlayer->HasRelation(theOther, mTargetRelation)) theAffected.push_back(theOther);
  }
  const auto* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  if ((ioCalamity.mBool1 != 0 || ioCalamity.mFloat1 > 0.0f) && theMap != nullptr && mGrowthTime > 0.0f) {
    // The circle grows with the progress, also while closing.
    const float theRadius = ioCalamity.mFloat1 / mGrowthTime * mVisionRadius;
    for (const U2DPoint& theTile : MeshTilesInCircle(ioCalamity.mTargetLocation, theRadius)) {
      KDTile* const theMapTile = theMap->GetKDTile(theTile.mX, theTile.mY);
      if (theMapTile == nullptr) continue;
      for (KDPlayer* const theOther : theAffected) {
        // Only a value of exactly 1 is cleared. At 2 or more the tile is also seen from elsewhere
        // and stays visible, and at 0 there is nothing to take.
        if (theMapTile->GetPlayerValue(theOther->GetNumber()) != 1) continue;
        // Done while the tile still counts as seen by that player, before the value drops to 0.
        gDoppelgangerManager.RemoveDoppelgangersAt(theMapTile, theTile.mX, theTile.mY, theOther);
        theMapTile->SetPlayerValue(0, theOther->GetNumber());
        if (theOther->IsLocalPlayer() && gMiniMap != nullptr) gMiniMap->RemoveTileVision(theTile.mX, theTile.mY);
      }
    }
  }
  ioCalamity.mFloat1 += inElapsed;
  // The radius above used the progress from before this step. With a growth time of 2000, a step
  // from 1950 by 100 is set back to 2000 and finishes, while one that lands exactly on 2000
  // returns 0.
  if (ioCalamity.mFloat1 > mGrowthTime) {
    ioCalamity.mFloat1 = mGrowthTime;
    return kkdCalamityFinished;
  }
  return 0;
}
