// How a player ends its game, changes its stance toward another player
// (forming and ending alliances with their shared vision and the sight of
// hostile buildings and units), shares its vision with its allies, and
// keeps the one unit it tracks. Simulation thread, world write lock held.
#include <algorithm>

#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kDefeatString = 31814, kVictoryString = 31815;
constexpr int64_t kMessageTimeEntry = 25;
constexpr int32_t kSeeAllGrantingCode = 20;

void PostDiplomacyRefresh() {
  if (gTechInterfacePosts != nullptr) gTechInterfacePosts->PostRefreshDiplomacy();
}

bool GrantsSightOfAll(const KDPlayer& inPlayer) {
  const KDComplexUnit* theUnit = inPlayer.GetFirstAbilityUnit();
  return theUnit != nullptr && KDGetPlayerClassValues(theUnit->mUnitClass).mGrantingCode == kSeeAllGrantingCode;
}

/// Whether a tracked unit may stay tracked: on a tile the player sees and
/// alive, or the remains of an animal of player 0.
bool IsStillTrackable(const KDPlayer& inPlayer, const KDUnit& inUnit) {
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const KDTile* theTile = theMap != nullptr && inUnit.mTileX != kRTSOffMap ? theMap->GetKDTile(inUnit.mTileX, inUnit.mTileY)
                                                                            : nullptr;
  if (theTile == nullptr || !KDTileIsVisibleTo(*theMap, theTile, inPlayer)) return false;
  if (inUnit.mHitPoints > 0) return true;
  const KDUnitClass* theClass = inUnit.mUnitClass;
  return theClass != nullptr && theClass->mRottingDuration != 0 && !KDGetPlayerClassValues(theClass).mIsBuilding &&
         inUnit.mPlayer != nullptr && inUnit.mPlayer->GetNumber() == 0;
}
}  // namespace

UWideString KDFillPlayerName(const UWideString& inTemplate, const UWideString& inName) {
  // The template comes from the string table: its first conversion takes
  // the name; any other is shown as the text it is, so that a translation
  // can never ask for an argument that is not there.
  const std::u16string& theText = inTemplate.GetText();
  std::u16string theResult;
  bool theFilled = false;
  for (size_t i = 0; i < theText.size(); ++i) {
    if (theText[i] != u'%' || theFilled) {
      theResult += theText[i];
      continue;
    }
    size_t theEnd = i + 1;
    while (theEnd < theText.size() && std::u16string_view(u"-+ #0123456789.hlLqjzt").find(theText[theEnd]) !=
                                          std::u16string_view::npos) {
      ++theEnd;
    }
    const bool theConversion = theEnd < theText.size() &&
                               std::u16string_view(u"sSdiuoxXcCfFeEgGaAp").find(theText[theEnd]) != std::u16string_view::npos;
    if (!theConversion) {
      theResult += theText[i];
      continue;
    }
    theResult += inName.GetText();
    theFilled = true;
    i = theEnd;
  }
  return UWideString(theResult);
}

void KDPlayer::SetGameOverState(int32_t inState) {
  const bool theAnnounce = !gWorld.mSpecialRules || gWorld.mNetworkSession;
  uint32_t theStringID = 0;
  if (theAnnounce && inState == 1 && mGameOverState != 1) theStringID = kVictoryString;
  if (theAnnounce && inState == 2 && mGameOverState != 2) theStringID = kDefeatString;
  if (theStringID != 0 && !IsLocalPlayer() && gTechInterfacePosts != nullptr) {
    const UWideString theText = KDFillPlayerName(KDUnitClass::GetMainString(theStringID), mName);
    const uint32_t theDuration = 2u * static_cast<uint32_t>(KDWorldTable::GetIntValue(kMessageTimeEntry));
    gTechInterfacePosts->PostGameMessage(1.0f, 1.0f, 1.0f, UWideString(), theText, theDuration, 0, 0);
  }
  mGameOverState = inState;
  PostDiplomacyRefresh();
}

void KDPlayer::SetDiplomaticStance(KDPlayer* inOther, int32_t inValue, bool inUpdateVision) {
  if (inOther == nullptr) return;
  const uint32_t theOther = inOther->GetNumber();
  if (!ESVerify(theOther < mStance.size() && mNumber < inOther->mStance.size())) return;
  if (mStance[theOther] == inValue) return;
  KDPlayer& P = *inOther;
  if (mHasVision != 0 && P.mHasVision != 0) {
    const bool theOtherFriendly = P.mStance[mNumber] == 0;
    if (inValue == 0 && !inUpdateVision) {
      AddAlly(&P);
    } else if (inValue == 0) {
      if (CountAbilityKind(5) != 0) P.RemoveBuildingsSeenBy(this);
      if (CountAbilityKind(7) != 0) P.RemoveUnitsSeenBy(this);
      if (theOtherFriendly) {
        StampAbilityUnits(&P);
        if (GrantsSightOfAll(*this)) P.SetFlag(1);
        RemoveAllVision();
        P.RemoveAllVision();
        AddAlly(&P);
        P.AddAlly(this);
        mStance[theOther] = 0;
        AddAllVision();
        P.AddAllVision();
      }
    } else if (mStance[theOther] == 0) {
      if (CountAbilityKind(5) != 0) P.AddBuildingsSeenBy(this);
      if (CountAbilityKind(7) != 0) P.AddUnitsSeenBy(this);
      if (theOtherFriendly) {
        if (GrantsSightOfAll(*this)) P.SetFlag(0);
        RemoveAllVision();
        P.RemoveAllVision();
        RemoveAlly(&P);
        P.RemoveAlly(this);
        mStance[theOther] = inValue;
        AddAllVision();
        P.AddAllVision();
        // Letting go of the tracked unit empties the selection too, which
        // SetTrackedUnit with no unit would keep.
        if (mTrackedUnit != nullptr && mTrackedUnit->mPlayer == &P) ClearTrackedUnit();
      }
    }
  }
  // The displayed fog of the local player follows from its tile counts,
  // which the vision steps above already changed.
  mStance[theOther] = inValue;
  // The minimap colours units by stance; zones that take in units by their
  // owner's relation (allies only, enemies only) list their members anew,
  // so that a unit standing in one is let in or out at once.
  if (gMiniMap != nullptr) gMiniMap->InvalidateAll();
  if (gZoneManager.IsStarted()) gZoneManager.RefreshAllZones();
  PostDiplomacyRefresh();
}

void KDPlayer::SetSharesAlliedVision(uint8_t inValue) {
  if (inValue == mSharesAlliedVision) return;
  mSharesAlliedVision = inValue;
  // A copy: the sharers' steps never change the ally list, but the walk
  // must not depend on that.
  const std::vector<KDPlayer*> theAllies = mAllies;
  for (KDPlayer* theAlly : theAllies) {
    if (inValue == 1 && theAlly->mSharesAlliedVision == 1) {
      theAlly->AddVisionSharer(this);
      AddVisionSharer(theAlly);
    } else {
      theAlly->RemoveVisionSharer(this);
      RemoveVisionSharer(theAlly);
    }
  }
}

void KDPlayer::RemoveAlly(KDPlayer* inPlayer) {
  if (inPlayer == nullptr) return;
  const auto theFound = std::find(mAllies.begin(), mAllies.end(), inPlayer);
  if (theFound != mAllies.end()) mAllies.erase(theFound);
  if (inPlayer->mSharesAlliedVision == 1) {
    const auto theSharer = std::find(mVisionSharers.begin(), mVisionSharers.end(), inPlayer);
    if (theSharer != mVisionSharers.end()) mVisionSharers.erase(theSharer);
  }
}

void KDPlayer::StampAbilityUnits(KDPlayer* inOther) {
  const uint32_t theNow = KDGetGameClock();
  for (KDPlayer* thePlayer : {inOther, this}) {
    if (thePlayer == nullptr) continue;
    for (auto& [theUnit, theTime] : thePlayer->mAbilityUnits) {
      theUnit->mRegistrationTime = static_cast<int32_t>(theNow);
      theTime = theNow;
    }
  }
}

void KDPlayer::SetTrackedUnit(KDUnit* inUnit, bool inClearSelection) {
  if (inUnit != nullptr && inClearSelection && mSelection != nullptr) mSelection->RemoveAllMembers();
  if (inUnit != nullptr) inUnit->Reference();
  if (mTrackedUnit != nullptr) mTrackedUnit->Dereference();
  mTrackedUnit = inUnit;
  if (inUnit != nullptr && inUnit->mPlayer != nullptr) mPlayerMask |= 1u << (inUnit->mPlayer->GetNumber() & 31u);
}

void KDPlayer::ClearTrackedUnit() {
  SetTrackedUnit(nullptr, true);
  if (mSelection != nullptr) mSelection->RemoveAllMembers();
}

void KDPlayer::DropLostTrackedUnits() {
  if (mTrackedUnit != nullptr && !IsStillTrackable(*this, *mTrackedUnit)) SetTrackedUnit(nullptr, true);
  if (mTrackedUnitSnapshot != nullptr && !IsStillTrackable(*this, *mTrackedUnitSnapshot)) SetDisplayedTrackedUnit(nullptr);
}
