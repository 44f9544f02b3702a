// Player effects: the game's end for a player, stances, resources and
// player values, technologies, no-build zones, fades, sight, minimap flares,
// objectives and the civilization's name. Run by the executor on the
// simulation thread under the world write lock, once per listed player.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMEffectPosts.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"

namespace {

enum PlayerSubtype : int32_t {
  kVictory = 0,
  kView = 1,
  kDefeat = 2,
  kDiplomacy = 3,
  kResources = 4,
  kTechnology = 5,
  kNoBuildZone = 6,
  kFadeIn = 7,
  kFadeOut = 8,
  kVisibility = 9,
  kMiniMapFlare = 10,
  kObjectives = 11,
  kRenameCivilization = 12,
};

enum TechnologyAction : int32_t { kCivilizationPower = 0, kOneTimeTech = 1, kResearch = 2, kAvailability = 3 };

/// Technology records of this kind are used up, one use at a time.
constexpr int32_t kOneUseTechnologyKind = 8;
/// Technologies of this kind may be researched again and again.
constexpr int32_t kRepeatableKind = 3;
/// Ids below this are epochs.
constexpr int32_t kEpochIDs = 14;
/// Civilization powers are attributes numbered from here.
constexpr int32_t kPowerAttributeBase = 38;
/// Statistics fed by the first and second per-resource tallies.
constexpr uint32_t kFirstTallyStatistic = 17;
constexpr uint32_t kSecondTallyStatistic = 18;
/// Minimap flare kinds: a marker, or a plain notice.
constexpr int32_t kFlareMarkerKind = 16;
constexpr int32_t kFlareNoticeKind = 3;
/// The unit type that stands for a camera position.
constexpr int32_t kCameraUnitType = 359;
/// Resource index of resource codes 2..6.
constexpr int32_t kResourceIndex[] = {4, 5, 3, 2, 6};

int32_t ClampToInt(int64_t inValue) {
  return static_cast<int32_t>(std::clamp<int64_t>(inValue, INT32_MIN, INT32_MAX));
}

KDMap* WorldMap() { return static_cast<KDMap*>(gWorld.mMap); }

/// Sets a statistic from a signed value: below 0 counts as 0.
void StoreStatistic(KDPlayer& ioPlayer, uint32_t inIndex, int32_t inValue) {
  ioPlayer.mStatistics.SetStat(inIndex, static_cast<uint32_t>(std::max(inValue, 0)));
}

void ChangeStatistic(KDPlayer& ioPlayer, uint32_t inIndex, int64_t inDelta) {
  if (inDelta > 0) ioPlayer.mStatistics.AddToStat(inIndex, static_cast<uint32_t>(std::min<int64_t>(inDelta, INT32_MAX)));
  if (inDelta < 0) {
    const int32_t theCurrent = std::max(ioPlayer.mStatistics.GetStat(inIndex), 0);
    ioPlayer.mStatistics.SubtractFromStat(
        inIndex, static_cast<uint32_t>(std::min<int64_t>(-inDelta, static_cast<int64_t>(theCurrent))));
  }
}

/// The current value of a code that ApplyPlayerValue stores (0 for others).
int32_t CurrentValue(const KDPlayer& inPlayer, int32_t inCode) {
  if (inCode >= 2 && inCode <= 6) return inPlayer.mResources[static_cast<size_t>(kResourceIndex[inCode - 2])];
  if (inCode == 8) return inPlayer.mPopulationBonus;
  if (inCode == 10) return inPlayer.mComputerPlayer != nullptr ? inPlayer.mComputerPlayer->mDifficultyLevel : 0;
  if (inCode >= 11 && inCode <= 20) return inPlayer.mScenarioValues[static_cast<size_t>(inCode - 11)];
  if (inCode >= 21 && inCode <= 30) {
    return inPlayer.mScenarioCounters[inCode % 2 == 1 ? 0 : 1][static_cast<size_t>((inCode - 21) / 2)];
  }
  if (inCode >= 31 && inCode <= 60) return inPlayer.mStatistics.GetStat(static_cast<uint32_t>(inCode - 30));
  if (inCode == 61) return inPlayer.mSlotValue;
  if (inCode == 62) return inPlayer.mSavedFlagA;
  return 0;
}

/// The base a population bonus is counted from.
int32_t BasePopulationLimit(const KDPlayer& inPlayer) {
  return ClampToInt(static_cast<int64_t>(inPlayer.mPopulationLimit) + gWorld.mPopulationAllowance);
}

bool UsableArea(const KDSMArea* inArea) {
  return inArea != nullptr && !inArea->HasNoLocation() && !inArea->HasNegativeLocation();
}

/// The selector that names exactly this player: 0 the nature player, 7 and
/// above index + 6.
int32_t SelectorOf(const KDPlayer& inPlayer) {
  return inPlayer.GetIndex() == 0 ? 0 : static_cast<int32_t>(inPlayer.GetIndex()) + 6;
}

void InvalidateMiniMapFor(const KDPlayer& inPlayer) {
  if (inPlayer.IsLocalPlayer() && gMiniMap != nullptr) gMiniMap->InvalidateAll();
}

/// An area the local player comes to know or forgets shows on its own view:
/// the ground's explored mark on the terrain mesh and the minimap's tile.
/// Another player's reveal leaves this machine's view alone.
void ShowExploredMark(KDMap& ioMap, const KDPlayer& inPlayer, const U2DPoint& inTile, bool inExplored) {
  if (!inPlayer.IsLocalPlayer()) return;
  const uint16_t theLevel = inExplored ? 1 : 0;
  ioMap.GetTerrainMesh().SetViewCount(inTile.mX, inTile.mY, theLevel);
  if (gMiniMap != nullptr) gMiniMap->SetTileVisionLevel(inTile.mX, inTile.mY, theLevel);
}

}  // namespace

int32_t KDSMParseValue(const UWideString& inText) {
  // atoi's reading (leading blanks, a sign, digits) with a checked result:
  // a number beyond 32 bits saturates instead of being undefined.
  const std::string theText = inText.ToUTF8();
  size_t i = 0;
  while (i < theText.size() && (theText[i] == ' ' || (theText[i] >= '\t' && theText[i] <= '\r'))) ++i;
  bool theNegative = false;
  if (i < theText.size() && (theText[i] == '+' || theText[i] == '-')) theNegative = theText[i++] == '-';
  int64_t theValue = 0;
  for (; i < theText.size() && theText[i] >= '0' && theText[i] <= '9'; ++i) {
    theValue = std::min<int64_t>(theValue * 10 + (theText[i] - '0'), static_cast<int64_t>(INT32_MAX) + 1);
  }
  return ClampToInt(theNegative ? -theValue : theValue);
}

void KDSMEffect::ApplyPlayerValue(KDScenarioManager& ioManager, KDPlayer& ioPlayer, int32_t inCode, int32_t inMode,
                                  int32_t inValue) const {
  if (inCode == 0) inCode = KDSynchronizedRandomInt(2, 6);
  if (inCode == 1) {
    for (int32_t theCode = 2; theCode <= 6; ++theCode) ApplyPlayerValue(ioManager, ioPlayer, theCode, inMode, inValue);
    return;
  }
  const bool theRelative = inMode == 1 || inMode == 2;
  const int64_t theDelta = inMode == 2 ? -static_cast<int64_t>(inValue) : static_cast<int64_t>(inValue);
  const int32_t theCurrent = CurrentValue(ioPlayer, inCode);
  const int32_t theNew = theRelative ? ClampToInt(theCurrent + theDelta) : ClampToInt(theDelta);
  if (inCode >= 2 && inCode <= 6) {
    ESDebugOut("KDScenarioManager: player %u's resource %d goes from %d to %d\n", ioPlayer.GetIndex(),
               kResourceIndex[inCode - 2], theCurrent, theNew);
    ioPlayer.SetResourceAmount(kResourceIndex[inCode - 2], theNew);
  } else if (inCode == 8) {
    ioPlayer.mPopulationBonus =
        theRelative ? theNew : ClampToInt(static_cast<int64_t>(theNew) - BasePopulationLimit(ioPlayer));
    // The bonus lives outside the saved player: a saved game sets the
    // resulting limit again.
    KDSMEffect theCopy;
    theCopy.CopyFrom(*this);
    theCopy.mResourceMode = 0;
    theCopy.mResourceType = 8;
    theCopy.mTargetPlayers = SelectorOf(ioPlayer);
    theCopy.mRecordedValue = ClampToInt(static_cast<int64_t>(ioPlayer.mPopulationBonus) + BasePopulationLimit(ioPlayer));
    theCopy.mValueText = UWideString::Format("%d", theCopy.mRecordedValue);
    ioManager.RecordAppliedEffect(theCopy);
  } else if (inCode == 10) {
    KDComputerPlayer* const theComputer = ioPlayer.mComputerPlayer;
    if (theComputer == nullptr) return;
    const int32_t theBand = theRelative ? std::clamp(theNew, 0, 2) : std::min(theNew, 2);
    theComputer->SetDifficultyLevel(theBand);
    theComputer->SetDifficulty(KDSettingIndexToSliderValue(theBand));
  } else if (inCode >= 11 && inCode <= 20) {
    ioPlayer.mScenarioValues[static_cast<size_t>(inCode - 11)] = theNew;
  } else if (inCode >= 21 && inCode <= 30) {
    const bool theFirst = inCode % 2 == 1;
    ioPlayer.mScenarioCounters[theFirst ? 0 : 1][static_cast<size_t>((inCode - 21) / 2)] = theNew;
    const uint32_t theStatistic = theFirst ? kFirstTallyStatistic : kSecondTallyStatistic;
    if (theRelative) {
      ChangeStatistic(ioPlayer, theStatistic, static_cast<int64_t>(theNew) - theCurrent);
    } else {
      StoreStatistic(ioPlayer, theStatistic, theNew);
    }
  } else if (inCode >= 31 && inCode <= 60) {
    // One numbering for every mode: code - 30, statistics 1..30.
    StoreStatistic(ioPlayer, static_cast<uint32_t>(inCode - 30), theNew);
  } else if (inCode == 61) {
    ioPlayer.mSlotValue = theNew;
  } else if (inCode == 62) {
    ioPlayer.mSavedFlagA = theNew != 0 ? 1 : 0;
  }
}

void KDScenarioManager::RecordForPlayer(const KDSMEffect& inEffect, const KDPlayer& inPlayer) {
  // The copy names its player: a drawn selector would draw again when a
  // saved game replays it, and hit another player.
  KDSMEffect theCopy;
  theCopy.CopyFrom(inEffect);
  theCopy.mTargetPlayers = SelectorOf(inPlayer);
  RecordAppliedEffect(theCopy);
}

void KDScenarioManager::RunTechnologyEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer) {
  KDTechTree* const theTree = ioPlayer.mTechTree.get();
  const int32_t theID = inEffect.mTechnology;
  const bool theEnable = inEffect.mEnable != 0;
  switch (inEffect.mTechnologyAction) {
    case kCivilizationPower: {
      // The editor stores the power's place in the power list, not its id:
      // granting and removing both turn it into the id the same way.
      if (theID < 0 || theID > INT32_MAX - kPowerAttributeBase) break;
      const int32_t thePowerID = theID + kPowerAttributeBase;
      if (theEnable) {
        KDCivPowerRecord theRecord;
        if (gCivPowersManager.GetPowerInfo(thePowerID, theRecord)) {
          ioPlayer.mCivilization.AddAttribute(static_cast<uint16_t>(theRecord.mID), ioPlayer.GetIndex(), false);
        }
      } else {
        gCivPowersManager.RemovePower(ioPlayer, thePowerID);
      }
      break;
    }
    case kOneTimeTech: {
      const KDTechTreeNode* const theNode = theTree != nullptr ? theTree->GetDatabaseRecord(theID) : nullptr;
      if (theNode == nullptr || theNode->GetKind() != kOneUseTechnologyKind) return;
      if (theEnable) {
        ioPlayer.GrantOneTimeTech(theID);
      } else {
        ioPlayer.UseOneTimeTech(theID);
      }
      return;  // uses are saved with the player: not recorded
    }
    case kResearch: {
      KDTechTreeNode* const theNode = theTree != nullptr && theID >= 0 ? theTree->GetDatabaseRecord(theID) : nullptr;
      if (theNode == nullptr) return;
      // A saved game keeps the tree's research and its epochs: a record
      // replayed on loading must not research, withdraw or take back a
      // second time. It gives back only the availability, which the tree
      // works out afresh.
      const bool theReplay = mApplyingRecorded != 0;
      if (!theEnable) {
        if (theReplay) return;
        if (theNode->HasFlag(kkdtfUnitTechnology)) KDWithdrawTechnologyFromUnits(ioPlayer, theID, kkdNoTechnology);
        theTree->UndoResearch(theID);
      } else if (theID < kEpochIDs) {
        // Only the last allowed epoch rises: the tree's SetEpochs would also
        // send the current epoch back to the start.
        if (theTree->mLastEpoch < theID) theTree->mLastEpoch = theID;
        theNode->ResetForResearch();
      } else if (theNode->mIsResearched != 0 && theNode->GetKind() != kRepeatableKind) {
        // Researched again, a technology the player holds would run its
        // events a second time and double what they give.
      } else if (theReplay) {
        if (theNode->mIsResearched == 0 && !theNode->IsObsolete()) theNode->ResetForResearch();
      } else {
        theNode->ResetForResearch();
        if (theNode->GetKind() != kOneUseTechnologyKind) theTree->ResearchTech(theID, nullptr);
      }
      break;
    }
    case kAvailability:
      if (theTree == nullptr || theTree->GetDatabaseRecord(theID) == nullptr) return;
      theTree->SetTechnologyAvailable(theID, theEnable ? 1 : 0);
      break;
    default:
      return;
  }
  RecordForPlayer(inEffect, ioPlayer);
}

void KDScenarioManager::RunVisibilityEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer) {
  const uint32_t theIndex = ioPlayer.GetIndex();
  if (theIndex == 0) return;  // nature has no sight of its own
  KDMap* const theMap = WorldMap();
  KDSMArea* const theArea = GetArea(inEffect.mZoneArea);
  switch (inEffect.mParam1) {
    case 0:
      ioPlayer.SetFlag(inEffect.mAtArea);
      InvalidateMiniMapFor(ioPlayer);
      break;
    case 1: {
      std::vector<int32_t> theOthers;
      ResolvePlayerSelector(inEffect.mOtherPlayers, theOthers, true);
      for (const int32_t o : theOthers) {
        KDPlayer* const theOther = gWorld.GetKDPlayer(static_cast<uint32_t>(o));
        if (theOther == nullptr || theOther == &ioPlayer) continue;
        if (mApplyingRecorded != 0) {
          // A saved game's set-up adds every unit's sight once the script
          // has run: a sharing made here only lists its sharer, or the
          // sharer would see through these units twice.
          ioPlayer.SetVisionSharerListed(theOther, inEffect.mChoice != 0);
        } else if (inEffect.mChoice != 0) {
          ioPlayer.ShareVisionWith(theOther);
        } else {
          ioPlayer.StopSharingVisionWith(theOther);
        }
      }
      RecordForPlayer(inEffect, ioPlayer);
      break;
    }
    case 2:
      if (theMap == nullptr) break;
      if (inEffect.mChoice != 0) {
        theMap->SetMapRevealedForPlayer(&ioPlayer, ioPlayer.IsLocalPlayer(), true);
        InvalidateMiniMapFor(ioPlayer);
      } else if (theArea != nullptr) {
        std::vector<U2DPoint> theTiles;
        theArea->GetTiles(theTiles);
        for (const U2DPoint& t : theTiles) {
          KDTile* const theTile = theMap->GetKDTile(t.mX, t.mY);
          if (theTile == nullptr || theTile->GetPlayerValue(theIndex) != 0) continue;
          ioPlayer.AddTileVision(theTile);
          ioPlayer.RemoveTileVision(theTile);
          ShowExploredMark(*theMap, ioPlayer, t, true);
        }
      }
      break;
    case 3:
      if (theMap == nullptr) break;
      if (inEffect.mChoice != 0) {
        theMap->HideMapForPlayer(&ioPlayer);
        InvalidateMiniMapFor(ioPlayer);
      } else if (theArea != nullptr) {
        std::vector<U2DPoint> theTiles;
        theArea->GetTiles(theTiles);
        for (const U2DPoint& t : theTiles) {
          KDTile* const theTile = theMap->GetKDTile(t.mX, t.mY);
          if (theTile == nullptr || theTile->GetPlayerValue(theIndex) != 1) continue;
          gDoppelgangerManager.RemoveDoppelgangersAt(theTile, t.mX, t.mY, &ioPlayer);
          ioPlayer.mStatistics.SubtractFromStat(KDPlayerStatistics::kExploredTiles, 1);
          theTile->SetPlayerValue(0, theIndex);
          ShowExploredMark(*theMap, ioPlayer, t, false);
        }
      }
      break;
    default:
      break;
  }
}

void KDScenarioManager::RunMiniMapFlare(const KDSMEffect& inEffect, KDPlayer& ioPlayer) {
  if (ioPlayer.GetIndex() == 0 || !ioPlayer.IsHuman()) return;
  if (inEffect.mEnable == 0) {
    if (inEffect.mMarkKind != 0) ioPlayer.mEvents.RemoveFirstEventOfType(kFlareMarkerKind, &ioPlayer);
    return;
  }
  KDEventTile theTile;
  bool theFound = false;
  KDSMArea* const theArea = GetArea(inEffect.mZoneArea);
  if (inEffect.mChoice != 0) {
    if (UsableArea(theArea)) {
      U2DPoint theCentre;
      theArea->GetCenterTile(theCentre);
      theTile = KDEventTile{theCentre.mX, theCentre.mY};
      theFound = true;
    }
  } else if (KDSMObject* const theObject = GetObject(inEffect.mZoneObject); theObject != nullptr) {
    theObject->CollectUnits(false, false);
    const KDUnit* const theUnit =
        theObject->mUnitIds.empty() ? nullptr : static_cast<const KDUnit*>(gWorld.FindUnit(theObject->mUnitIds[0]));
    if (theUnit != nullptr) {
      theTile = KDEventTile{theUnit->mTileX, theUnit->mTileY};
      theFound = true;
    }
  }
  if (!theFound) return;
  ioPlayer.mEvents.AddEventAtPointByStringID(theTile, inEffect.mMarkKind != 0 ? kFlareMarkerKind : kFlareNoticeKind,
                                             &ioPlayer, -1, true, inEffect.mAtArea);
}

namespace {

/// The first unit of an object after its units are collected; null for
/// none, object 0 included.
KDUnit* FirstUnitOf(KDSMObject* inObject) {
  if (inObject == nullptr) return nullptr;
  inObject->CollectUnits(false, false);
  return inObject->mUnitIds.empty() ? nullptr : static_cast<KDUnit*>(gWorld.FindUnit(inObject->mUnitIds[0]));
}

/// The centre tile of a usable area at its height; false without one.
bool AreaCentre(KDSMArea* inArea, GE3DPoint& outPoint) {
  if (!UsableArea(inArea)) return false;
  U2DPoint theTile;
  inArea->GetCenterTile(theTile);
  const KDMap* const theMap = WorldMap();
  const KDTile* const theMapTile = theMap != nullptr ? theMap->GetKDTile(theTile.mX, theTile.mY) : nullptr;
  if (theMapTile == nullptr) return false;
  outPoint = GE3DPoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), theMapTile->GetElevation()};
  return true;
}

}  // namespace

void KDScenarioManager::FlyAlongCameraUnits(const std::vector<KDUnit*>& inCameras, int32_t inSeconds,
                                             int32_t inZoomStep) {
  if (inZoomStep != 0) {
    gCameraControl.SetViewMode(3);
    gCameraControl.SetZoom(std::max(0.0f, static_cast<float>(inZoomStep - 1) * 0.02f - 1.0f));
  }
  // The camera control reaches waypoint k of n at path progress k / (n - 1)
  // and advances the progress at a rate per second: one camera unit to the
  // next takes inSeconds. The first waypoint is the start, taken at once;
  // with no time every waypoint is, and the camera goes straight on to the
  // last unit.
  const bool theAtOnce = inSeconds <= 0;
  const float theLegs = static_cast<float>(std::max<size_t>(inCameras.size(), 2) - 1);
  const float theRate = theAtOnce ? 1.0f : 1.0f / (static_cast<float>(inSeconds) * theLegs);
  const float thePitch = KDPitchForZoom(1.0f, 0, gCameraControl.GetTiltPreset());
  for (size_t k = 0; k < inCameras.size(); ++k) {
    const KDUnit& theUnit = *inCameras[k];
    const float theYaw = theUnit.mComplexUnit != nullptr ? theUnit.mComplexUnit->mOrientation.mYaw : theUnit.mYaw;
    KDCCScriptWaypoint theWaypoint;
    theWaypoint.mOrientation.SetOrientationYPR(theYaw, 0.0f, 0.0f);
    theWaypoint.mLookRotation.SetOrientationYPR(0.0f, thePitch, 0.0f);
    theWaypoint.mFocus = theUnit.GetPosition();
    // A camera unit has no lens of its own: the flight keeps the view's.
    theWaypoint.mFieldOfView = gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex].mFieldOfView;
    theWaypoint.mPathKey = theAtOnce ? 0.0f : static_cast<float>(k) / theLegs;
    theWaypoint.mRateFactor = theRate;
    theWaypoint.mInstant = theAtOnce || k == 0;
    gCameraControl.AddPathPoint(theWaypoint);
  }
  gCameraControl.StartPath();
}

void KDScenarioManager::RunViewEffect(const KDSMEffect& inEffect) {
  gCameraControl.EndPath();
  if (inEffect.mSwitch != 0) {
    PlayCameraPath(inEffect.mParam1);
    return;
  }
  if (inEffect.mAlternateMode == 0 && inEffect.mChoice == 0 && inEffect.mAIObject != 0 &&
      inEffect.mAIObject == inEffect.mZoneObject) {
    if (KDSMObject* const theObject = GetObject(inEffect.mAIObject); theObject != nullptr) {
      theObject->CollectUnits(false, false);
      std::vector<KDUnit*> theCameras;
      for (const uint32_t theID : theObject->mUnitIds) {
        auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
        if (theUnit == nullptr || theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mClassID != kCameraUnitType) {
          theCameras.clear();
          break;
        }
        theCameras.push_back(theUnit);
      }
      if (!theCameras.empty()) {
        FlyAlongCameraUnits(theCameras, inEffect.mParam1, inEffect.mParam2);
        return;
      }
    }
  }
  KDSMArea* const theZoneArea = GetArea(inEffect.mZoneArea);
  if (inEffect.mChoice != 0 && inEffect.mAlternateMode != 0 && inEffect.mZoneArea == inEffect.mTargetArea &&
      theZoneArea != nullptr && inEffect.mParam2 == 51 && inEffect.mParam1 == 0) {
    GE3DPoint theCentre;
    if (!AreaCentre(theZoneArea, theCentre)) {
      const KDMap* const theMap = WorldMap();
      const float theMiddle = theMap != nullptr ? static_cast<float>(theMap->GetTilesPerSide()) * 0.5f : 0.0f;
      theCentre = GE3DPoint{theMiddle, theMiddle, 0.0f};
    }
    gCameraControl.CenterOnPoint(theCentre);
    gCameraControl.ResetView();
    return;
  }
  const GE3DPoint kNone{kkdCameraNoPoint, kkdCameraNoPoint, kkdCameraNoPoint};
  KDUnit* theUnit = nullptr;
  GE3DPoint thePoint = kNone;
  if (inEffect.mChoice == 0) {
    if (inEffect.mZoneObject != 0) theUnit = FirstUnitOf(GetObject(inEffect.mZoneObject));
  } else if (!AreaCentre(theZoneArea, thePoint)) {
    thePoint = kNone;
  }
  KDUnit* theLookUnit = nullptr;
  GE3DPoint theLookPoint = kNone;
  if (inEffect.mAlternateMode == 0) {
    if (inEffect.mAIObject != 0) theLookUnit = FirstUnitOf(GetObject(inEffect.mAIObject));
  } else if (!AreaCentre(GetArea(inEffect.mTargetArea), theLookPoint)) {
    theLookPoint = kNone;
  }
  float theZoom = -1.1f;  // leaves the zoom as it is
  if (inEffect.mParam2 != 0) {
    gCameraControl.SetViewMode(3);
    theZoom = static_cast<float>(inEffect.mParam2 - 1) * 0.02f - 1.0f;
  }
  gCameraControl.MoveTo(theUnit, thePoint, inEffect.mOffensive != 0, static_cast<float>(inEffect.mParam1), theLookUnit,
                        theLookPoint, inEffect.mSecondarySwitch != 0, theZoom, 0.0f, 0.0f);
}

void KDScenarioManager::RunObjectivesEffect(const KDSMEffect& inEffect, const KDPlayer& inPlayer) {
  const int32_t theSelector = inEffect.mObjectiveSelector;
  const auto theCount = static_cast<int64_t>(mDescription.mObjectives.size());
  if (theSelector <= 0 || (theSelector >= 2 && static_cast<int64_t>(theSelector) - 2 >= theCount)) return;
  const int32_t thePlayer = static_cast<int32_t>(inPlayer.GetIndex());
  const int32_t theFirst = theSelector == 1 ? 0 : theSelector - 2;
  const int32_t theLast = theSelector == 1 ? static_cast<int32_t>(theCount) - 1 : theFirst;
  for (int32_t n = theFirst; n <= theLast; ++n) {
    switch (inEffect.mObjectiveAction) {
      case 0:
        ESDebugOut("KDScenarioManager: player %d's objectives list objective %d \"%s\"\n", thePlayer, n,
                   mDescription.mObjectives[static_cast<size_t>(n)].mName.ToUTF8().c_str());
        AddPlayerObjective(thePlayer, n, theSelector == 1 ? 1 : 0);
        break;
      case 1:
        RemovePlayerObjective(thePlayer, n);
        break;
      case 2:
        CompletePlayerObjective(thePlayer, n);
        break;
      default:
        break;
    }
  }
  if (gScenarioEffectPosts != nullptr && inPlayer.IsLocalPlayer()) gScenarioEffectPosts->PostRefreshObjectives();
}

void KDScenarioManager::RunPlayerEffect(const KDSMEffect& inEffect, KDPlayer& ioPlayer) {
  const uint32_t theIndex = ioPlayer.GetIndex();
  switch (inEffect.mPlayerSubtype) {
    case kVictory:
    case kDefeat:
      if (theIndex == 0) return;
      if (ioPlayer.mGameOverState == 0 && ioPlayer.mHasLeft == 0) {
        ioPlayer.SetGameOverState(inEffect.mPlayerSubtype == kVictory ? 1 : 2);
        gWorld.ResignPlayer(inEffect.mPlayerSubtype == kVictory, theIndex);
      }
      if (ioPlayer.mComputerPlayer != nullptr) ioPlayer.mComputerPlayer->SetActiveComputerPlayer(false);
      break;
    case kView:
      if (!ioPlayer.IsLocalPlayer()) break;
      // The view is this machine's own: the log says which machine moved it.
      ESDebugOut("KDScenarioManager: the view of player %u moves\n", theIndex);
      RunViewEffect(inEffect);
      break;
    case kDiplomacy: {
      std::vector<int32_t> theOthers;
      ResolvePlayerSelector(inEffect.mOtherPlayers, theOthers, true);
      for (const int32_t o : theOthers) {
        if (o < 0 || static_cast<uint32_t>(o) == theIndex || gWorld.GetKDPlayer(static_cast<uint32_t>(o)) == nullptr) {
          continue;
        }
        gWorld.SetDiplomaticStance(theIndex, static_cast<uint32_t>(o), inEffect.mDiplomacyStance);
        if (inEffect.mChoice != 0) gWorld.SetDiplomaticStance(static_cast<uint32_t>(o), theIndex, inEffect.mDiplomacyStance);
      }
      break;
    }
    case kResources: {
      UWideString theText;
      KDSMExpandTextCodes(*this, inEffect.mValueText, theText);
      inEffect.ApplyPlayerValue(*this, ioPlayer, inEffect.mResourceType, inEffect.mResourceMode,
                                KDSMParseValue(theText));
      break;
    }
    case kTechnology:
      RunTechnologyEffect(inEffect, ioPlayer);
      break;
    case kNoBuildZone:
      if (inEffect.mChoice != 0) {
        ioPlayer.AddNoBuildZone(inEffect.mZoneArea, inEffect.mZoneObject);
      } else {
        ioPlayer.RemoveNoBuildZone(inEffect.mZoneArea, inEffect.mZoneObject);
      }
      break;
    case kFadeIn:
    case kFadeOut: {
      if (!ioPlayer.IsLocalPlayer() || gScenarioEffectPosts == nullptr) return;
      const auto theTime = static_cast<uint32_t>(std::max(inEffect.mParam1, 0));
      if (inEffect.mPlayerSubtype == kFadeIn) {
        gScenarioEffectPosts->PostFadeIn(theTime);
      } else if (gCinematicMode != 0) {
        gScenarioEffectPosts->PostFadeOut(theTime);
      }
      break;
    }
    case kVisibility:
      RunVisibilityEffect(inEffect, ioPlayer);
      break;
    case kMiniMapFlare:
      RunMiniMapFlare(inEffect, ioPlayer);
      break;
    case kObjectives:
      RunObjectivesEffect(inEffect, ioPlayer);
      break;
    case kRenameCivilization:
      ioPlayer.mCivilization.SetName(inEffect.mNewName);
      break;
    default:
      break;
  }
}
