// What the set-up and lobby messages do when they run. Messages only the
// host may send act only when the host sent them; slot and player indexes
// from a peer are checked here, on every machine alike.
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
bool IsSlotIndex(int64_t inSlot) { return inSlot >= 0 && inSlot < KDGameOptions::kkdgoNumberOfSlots; }

/// The options' own range checks, when the component that knows them is
/// there.
void CheckOptions(KDGameOptions& ioOptions) {
  if (gKDGameServices.mCheckOptions != nullptr) gKDGameServices.mCheckOptions(ioOptions);
}

/// Sets one option by its id, then lets the options' checks bring it into
/// range. 18 sets nothing; 21 clears flag E.
void ApplyGameOption(KDGameOptions& ioOptions, int32_t inID, int32_t inValue, const UWideString& inText) {
  const uint8_t theFlag = inValue != 0 ? 1 : 0;
  switch (inID) {
    case kkdgoGameKind: ioOptions.mGameKind = inValue; break;
    case kkdgoMapSize: ioOptions.mMapSize = inValue; break;
    case kkdgoMapType: ioOptions.mMapType = inText; break;
    case kkdgoStartingResources: ioOptions.mStartingResources = inValue; break;
    case kkdgoStartingEpoch: ioOptions.mStartingEpoch = inValue; break;
    case kkdgoEndingEpoch: ioOptions.mEndingEpoch = inValue; break;
    case kkdgoGameUnitLimit: ioOptions.mGameUnitLimit = inValue; break;
    case kkdgoWondersForVictory: ioOptions.mWondersForVictory = inValue; break;
    case kkdgoGameVariant: ioOptions.mGameVariant = inValue; break;
    case kkdgoDifficultyLevel: ioOptions.mDifficultyLevel = inValue; break;
    case kkdgoGameSpeed: ioOptions.mGameSpeed = inValue; break;
    case kkdgoRecordGame: ioOptions.mRecordGame = theFlag; break;
    case kkdgoAllowCustomCivs: ioOptions.mAllowCustomCivs = theFlag; break;
    case kkdgoRevealMap: ioOptions.mRevealMap = theFlag; break;
    case kkdgoLockTeams: ioOptions.mLockTeams = theFlag; break;
    case kkdgoLockSpeed: ioOptions.mLockSpeed = theFlag; break;
    case kkdgoCheatCodes: ioOptions.mCheatCodes = theFlag; break;
    case kkdgoVictoryChangeAllowed: ioOptions.mVictoryChangeAllowed = theFlag; break;
    case kkdgoDifficultySlider: ioOptions.mDifficultySlider = inValue; break;
    case kkdgoFlagD: ioOptions.mFlagD = theFlag; break;
    case kkdgoClearFlagE: ioOptions.mFlagE = 0; break;
    default: return;
  }
  CheckOptions(ioOptions);
}
}  // namespace

void KDMChat::Execute() {
  if (mText.IsEmpty() || gCommunications == nullptr) return;
  // This machine showed its own line when it sent it.
  if (mSource == gCommunications->GetLocalPlayerID()) return;
  // The sender, never the words: the log tells when a line arrived.
  ESDebugOut("KDMChat: a line from %s reaches this machine\n", mSenderName.ToUTF8().c_str());
  KDPostToInterface({kkdipChat, 0, 0, mSenderName, mText});
}

void KDMGameSpeed::Execute() {
  if (!std::isfinite(mSpeed) || mSpeed <= 0.0f) return;
  gWorld.mGameSpeed = mSpeed;
  gWorld.ApplyGameSpeed();
}

void KDMGameOptions::Execute() {
  if (!KDIsFromHost(*this)) return;
  if (KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSWriteLockGuard theGuard(*theOptions->GetLock());
    ApplyGameOption(*theOptions, mOptionID, mValue, mText);
  }
  KDPostToInterface({kkdipOptionsChanged});
}

void KDMPlayerSlotInfo::Execute() {
  if (!KDIsFromHost(*this) || mPlayerNumber >= gWorld.mNumberOfPlayers) return;
  TSWriteLockGuard theGuard(*gWorld.GetLock());
  if (KDPlayer* const thePlayer = gWorld.GetKDPlayer(mPlayerNumber); thePlayer != nullptr) thePlayer->mCommID = mPlayerID;
}

void KDMUpdatePingStat::Execute() {
  if (!KDIsFromHost(*this) || !IsSlotIndex(mSlot) || !std::isfinite(mRoundTrip)) return;
  if (KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSWriteLockGuard theGuard(*theOptions->GetLock());
    theOptions->mPlayerSlots[mSlot].mValueF = static_cast<int32_t>(std::fmin(std::fmax(mRoundTrip, 0.0f), 1.0e9f));
  }
  KDPostToInterface({kkdipSlotChanged, mSlot, 1});
}

void KDMMigrationSlotInfo::Execute() {
  if (!KDIsFromHost(*this) || mPlayerNumber == 0 || mPlayerNumber >= gWorld.mNumberOfPlayers) return;
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(mPlayerNumber);
  if (thePlayer == nullptr) return;
  if (mPlayerID == 255) {
    if (thePlayer->mCommID != RTSPlayer::kNoCommID) KDPostToInterface({kkdipChatLine, 30612, 0, thePlayer->mName});
    if (thePlayer->mIsObserver == 0) {
      gWorld.ResignPlayer(false, mPlayerNumber);
      thePlayer->SetGameOverState(1);
    }
  }
  // A player that goes on under another id keeps the selection number its
  // commands are checked against (run under the selection lock).
  if (gCommunications != nullptr && mPlayerID != RTSPlayer::kNoCommID && thePlayer->mCommID != mPlayerID &&
      thePlayer->mCommID != RTSPlayer::kNoCommID) {
    auto& theNumbers = gCommunications->mSelection.mRecordedSelectionNumbers;
    theNumbers[mPlayerID] = theNumbers[thePlayer->mCommID];
  }
  thePlayer->mCommID = mPlayerID;
  if (gCommunications != nullptr && gCommunications->IsClient() && thePlayer->IsLocalPlayer()) {
    KDPostToInterface({kkdipChatLine, 30634});
  }
}

void KDMGameRestarting::Execute() {
  if (!KDIsFromHost(*this) || gCommunications == nullptr) return;
  gCommunications->mSelection.mMigrating = false;
}

void KDMReportStatistics::Execute() {
  KDPlayer* const thePlayer = gWorld.FindPlayerByID(mSource);
  if (thePlayer == nullptr) return;
  thePlayer->mStatistics.SetStat(20, static_cast<uint32_t>(mValueA));
  thePlayer->mStatistics.SetStat(21, static_cast<uint32_t>(mValueB));
}

void KDMLagStatus::Execute() {
  if (!KDIsFromHost(*this) || gCommunications == nullptr) return;
  gCommunications->mLagBits = mLagBits;
  KDPostToInterface({kkdipLagStatus, mLagBits, mForce ? 1 : 0});
}

KDMFullGameOptions::KDMFullGameOptions(const KDGameOptions& inOptions, bool inOpen)
    : KDMessage(kID, false),
      mOption12(inOptions.mAllowCustomCivs != 0),
      mCopiedByte(inOptions.mFlagB),
      mOption16(inOptions.mCheatCodes != 0),
      mOption9(inOptions.mDifficultyLevel),
      mDifficulty(inOptions.mDifficultySlider),
      mEndingEpoch(inOptions.mEndingEpoch),
      mGameSpeed(inOptions.mGameSpeed),
      mGameType(inOptions.mGameKind),
      mGameVariant(inOptions.mGameVariant),
      mOption15(inOptions.mLockSpeed != 0),
      mLockTeams(inOptions.mLockTeams != 0),
      mMapSize(inOptions.mMapSize),
      mRecordGames(inOptions.mRecordGame != 0),
      mDeathMatch(inOptions.mStartingResources),
      mRevealMap(inOptions.mRevealMap != 0),
      mOption20(inOptions.mFlagD != 0),
      mStartingEpoch(inOptions.mStartingEpoch),
      mUnitLimit(inOptions.mGameUnitLimit),
      mVictory(inOptions.mVictoryChangeAllowed != 0),
      mWondersForVictory(inOptions.mWondersForVictory),
      mMapName(inOptions.mMapType),
      mOpen(inOpen),
      mFurtherOption(inOptions.mFlagC) {}

void KDMFullGameOptions::ApplyTo(KDGameOptions& ioOptions) const {
  ioOptions.mAllowCustomCivs = mOption12 ? 1 : 0;
  ioOptions.mCheatCodes = mOption16 ? 1 : 0;
  ioOptions.mDifficultyLevel = mOption9;
  ioOptions.mDifficultySlider = mDifficulty;
  ioOptions.mGameSpeed = mGameSpeed;
  ioOptions.mGameKind = mGameType;
  ioOptions.mGameVariant = mGameVariant;
  ioOptions.mLockSpeed = mOption15 ? 1 : 0;
  ioOptions.mLockTeams = mLockTeams ? 1 : 0;
  ioOptions.mMapSize = mMapSize;
  ioOptions.mRecordGame = mRecordGames ? 1 : 0;
  ioOptions.mStartingResources = mDeathMatch;
  ioOptions.mRevealMap = mRevealMap ? 1 : 0;
  ioOptions.mFlagD = mOption20 ? 1 : 0;
  ioOptions.mStartingEpoch = mStartingEpoch;
  ioOptions.mEndingEpoch = mEndingEpoch;
  ioOptions.mGameUnitLimit = mUnitLimit;
  ioOptions.mVictoryChangeAllowed = mVictory ? 1 : 0;
  ioOptions.mWondersForVictory = mWondersForVictory;
  ioOptions.mMapType = mMapName;
  ioOptions.mFlagC = mFurtherOption;
  ioOptions.mFlagE = 0;
  CheckOptions(ioOptions);
}

void KDMFullGameOptions::Execute() {
  if (!KDIsFromHost(*this)) return;
  if (KDGameOptions* const theOptions = KDSetupOptions(); theOptions != nullptr) {
    TSWriteLockGuard theGuard(*theOptions->GetLock());
    ApplyTo(*theOptions);
  }
  if (mOpen) KDPostToInterface({kkdipWaitForHost});
  KDPostToInterface({kkdipOptionsChanged});
}

void KDMPlayerInformation::Execute() {
  KDGameOptions* const theOptions = KDSetupOptions();
  if (!IsSlotIndex(mSlot) || theOptions == nullptr) return;
  // Only the host and the machine seated in the slot change it (ratings
  // included), whatever a relaying machine let through.
  if (gCommunications != nullptr && !gCommunications->MayChangeSlot(static_cast<uint8_t>(mSource), mSlot)) {
    ESDebugOut("KDMPlayerInformation: machine %u may not change slot %d; dropped\n", unsigned{mSource},
               static_cast<int>(mSlot));
    return;
  }
  {
    TSWriteLockGuard theGuard(*theOptions->GetLock());
    KDPlayerSlotOptions& theSlot = theOptions->mPlayerSlots[mSlot];
    switch (mKind) {
      case 0:
        // 0 computer, 1 human, 2 human who takes no part, 3 open, 4 closed.
        if (mValue >= 0 && mValue <= kkdssClosed) theSlot.mState = mValue;
        break;
      case 1: theSlot.mValueF = mData; break;   // ping
      case 2: theSlot.mValueD = mValue; break;  // colour
      case 3: theSlot.mTeam = mValue; break;
      case 4: theSlot.mValueE = mValue; break;  // start value
      case 5: theSlot.mFlag2 = mValue != 0 ? 1 : 0; break;  // locked
      case 7: theSlot.mCivilization = mValue; break;
      case 8: theSlot.mValueB = mValue; break;  // ratings
      case 9: theSlot.mValueC = mValue; break;
      default: break;
    }
    CheckOptions(*theOptions);
  }
  KDPostToInterface({kkdipSlotChanged, mSlot, mKind});
}

void KDMOnlinePid::Execute() {
  // A message that arrives after the game ended finds single play, which
  // answers as a server but has no players' slots.
  const auto* theServer = dynamic_cast<const KDServer*>(gCommunications);
  if (theServer == nullptr || gGameSpy == nullptr) return;
  // A slot byte other than the sender's own is a peer speaking for another.
  if (mSlotByte >= KDGameOptions::kkdgoNumberOfSlots ||
      theServer->LookUpSlotOfPlayerId(static_cast<uint8_t>(mSource)) != mSlotByte) {
    return;
  }
  // Slot N plays as the world's player N + 1 (the world's first is nature).
  const auto thePlayer = static_cast<uint8_t>(mSlotByte + 1);
  KDGameSpyLockGuard theGuard;
  gGameSpy->AddStatisticsIdentity(mProfile.ToUTF8(), thePlayer);
  gGameSpy->SetStatisticsResponse(thePlayer, mBlock.data());
  // The token stays out of the log: it is the proof the report carries.
  ESDebugOut("Online: player %u's profile %s is kept for the game report\n", unsigned{thePlayer},
             mProfile.ToUTF8().c_str());
}
