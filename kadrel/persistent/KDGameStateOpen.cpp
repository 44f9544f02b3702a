// Opening what is to be played: a new game, or the file of a saved game, a
// scenario or a campaign scenario read through the saved-game reader, with
// every failure reported by its message.
#include <memory>

#include "engine/es/ESVerify.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {
inline constexpr const char* kkdSavedGamesFolder = "Saved Games\\";

UWideString CouldNotOpen() {
  UWideString theText = KDGetString(kkdCouldntOpenFile);
  ESVerify(!theText.IsEmpty());
  return theText;
}

/// The text of 7152, a line break and the package path in double quotes.
UWideString PackageMissing(const UWideString& inPackage) {
  return CouldNotOpen() + UWideString("\n\"") + inPackage + UWideString("\"");
}

UWideString CampaignPackageName(const UWideString& inCampaign) {
  return UWideString(kkdCampaignsFolder) + inCampaign + UWideString(".kda");
}

/// Reads the campaign package and puts it first in the sound search path.
/// False with outError set when the name leaves its folder, the package
/// cannot be read or its file cannot be found.
bool OpenCampaignPackage(const UWideString& inCampaign, UWideString& outError) {
  const UWideString thePackage = CampaignPackageName(inCampaign);
  if (!KDIsPlainFileName(inCampaign)) {
    outError = PackageMissing(thePackage);
    return false;
  }
  KDCampaign theCampaign;
  UWideString theReadError;
  FSFileSpec theSpec;
  if (!theCampaign.ReadFromArchive(thePackage, theReadError, false) || gDataPath == nullptr ||
      gDataPath->FindFile(thePackage.ToUTF8(), theSpec) != keseOK) {
    outError = PackageMissing(thePackage);
    return false;
  }
  auto* const theArchive = new FSArchive(theSpec);
  if (theArchive->Open() == keseOK) KDSetSoundSearchPath(theArchive);
  theArchive->Dereference();
  return true;
}

/// Where the file of a saved game, scenario or campaign scenario lies. False
/// with outError set when it cannot be named or found.
bool LocateFile(const KDGameOptions& inOptions, FSFileSpec& outSpec, UWideString& outError) {
  const UWideString& theName = inOptions.mMapType;
  // Names from a host or a saved game stay inside their folder.
  if (!KDIsPlainFileName(theName)) {
    outError = CouldNotOpen();
    return false;
  }
  const std::string theData = gStartupDirectory + kkdDataFolder;
  switch (inOptions.mGameKind) {
    case kkdgkSavedGame:
      outSpec = FSFileSpec("", theData + kkdSavedGamesFolder, theName.ToUTF8());
      return true;
    case kkdgkCampaignScenario: {
      const std::string theScenario = std::string(kkdScenariosFolder) + theName.ToUTF8();
      if (gDataPath != nullptr && gDataPath->FindFile(theScenario, outSpec) == keseOK) return true;
      if (!OpenCampaignPackage(inOptions.mText1, outError)) return false;
      if (gDataPath != nullptr && gDataPath->FindFile(theScenario, outSpec) == keseOK) return true;
      outError = CouldNotOpen();
      return false;
    }
    default:
      outSpec = FSFileSpec("", theData + kkdScenariosFolder, theName.ToUTF8());
      return true;
  }
}
}  // namespace

bool KDGameState::Open(const KDGameOptions& inOptions, UWideString& outErrorMessage) {
  // The online service's lock, the speed scale, the main game form's text
  // line and the unit memory pools belong to subsystems not built yet; they
  // join here when those land.
  // A game prepared earlier and never taken by the world is deleted, not
  // forgotten; after a game start everything is already detached.
  Reset();
  // What opening a new game draws from the synchronized generator (the
  // computer players' first timers) comes from this game's seed, never from
  // what a game before it in the program left there: a second game, or the
  // playback of a recording, then opens alike on every machine. A saved game
  // brings its own generator.
  if (inOptions.mGameKind != kkdgkSavedGame && gPhysicsThread != nullptr) {
    gPhysicsThread->SeedRandom(mSessionSeed == 0 ? 1u : mSessionSeed);
  }
  if (inOptions.mGameKind == kkdgkRandomMap || inOptions.mGameKind == kkdgkNewScenarioLike) {
    // The players' class upgrades made below take this game's variant, not
    // the one a previous game of the session left in play.
    KDSetGameVariantFor(inOptions);
    return SetUpNewGame(inOptions, outErrorMessage);
  }
  return OpenFile(inOptions, outErrorMessage);
}

bool KDGameState::StartGame(const KDGameOptions& inOptions, UWideString& outErrorMessage) {
  // The set-up copy of the options and the held unit media of the running
  // game join here with the pre-loading thread.
  if (!Open(inOptions, outErrorMessage)) {
    Reset();
    return false;
  }
  MoveIntoWorld();
  return true;
}

void KDGameState::MoveIntoWorld() {
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    if (theLock != nullptr) theLock->WriteLock();
    // The units read with a tile search queued ask for it again once they
    // stand in the world, after the resets that start every game's searches.
    const std::vector<KDRepathEntry> theRepath = gPathManager.TakeUnitsToRepath();
    gWorld.Clear();
    gWorld.InitializeGame(*this, true);
    // A loaded game's chat log takes the place of the one the clearing
    // emptied; a file only read (its information shown) leaves the log be.
    if (mHasWorldValues && gKDApplyChatLog != nullptr) gKDApplyChatLog(mWorldValues.mChatLog);
    {
      // A saved campaign game, loaded, records its progress as the game
      // started from the campaign screen does.
      TSReadLockGuard theStateGuard(GetLock());
      KDTakeCampaignInPlay(GetGameOptions());
    }
    if (mIsLoadedGame) {
      gPathManager.GiveUnitsToRepath(theRepath);
      gPathManager.RepathLoadedUnits();
    }
    // A random map's units are made once the map and players are the world's.
    if (mRandomMapPlacement != nullptr) {
      mRandomMapPlacement->PlaceUnits();
      gWorld.AnalyzePlacedMap();
    }
    mRandomMapPlacement.reset();
    if (theLock != nullptr) theLock->WriteUnlock();
  }
  Detach();
}

bool KDGameState::OpenFile(const KDGameOptions& inOptions, UWideString& outErrorMessage) {
  FSFileSpec theSpec;
  if (!LocateFile(inOptions, theSpec, outErrorMessage)) return false;
  if (theSpec.Open(kfsOpenRead) != keseOK) {
    outErrorMessage = CouldNotOpen();
    return false;
  }
  if (!KDCheckSaveGameFile(theSpec, outErrorMessage)) return false;
  KDGameLoader theLoader(*this);
  if (!theLoader.ReadFile(theSpec)) {
    outErrorMessage = KDGetString(kkdslSaveGameInvalid);
    ESVerify(!outErrorMessage.IsEmpty());
    return false;
  }
  SetComputerMapKinds(mGameOptions.mMapType, true);
  switch (inOptions.mGameKind) {
    case kkdgkSavedGame:
      if (!mGameOptions.mText1.IsEmpty() && mGameOptions.mText1Valid != 0 &&
          !OpenCampaignPackage(mGameOptions.mText1, outErrorMessage))
        return false;
      break;
    case kkdgkCampaignScenario: {
      mGameOptions.mText1Valid = inOptions.mText1Valid;
      mGameOptions.mText1 = inOptions.mText1;
      mGameOptions.mProtectedText = inOptions.mProtectedText;
      mGameOptions.mText2 = inOptions.mText2;
      UWideString theCampaign;
      mGameOptions.mText4 = inOptions.GetText1(theCampaign) ? theCampaign : UWideString();
      mGameOptions.mFlagC = 1;
      mGameOptions.mDifficultyLevel = inOptions.mDifficultyLevel;
      for (KDPlayer* thePlayer : mPlayers) {
        if (thePlayer == nullptr || thePlayer->mComputerPlayer == nullptr) continue;
        thePlayer->mComputerPlayer->SetDifficultyLevel(inOptions.mDifficultyLevel);
        thePlayer->mComputerPlayer->SetDifficulty(inOptions.mDifficultySlider);
      }
      break;
    }
    default:
      mGameOptions.mFlagC = 1;
      mGameOptions.mText1 = UWideString();
      mGameOptions.mText2 = UWideString();
      mGameOptions.mText4 = UWideString();
      mGameOptions.mProtectedText = UWideString();
      mGameOptions.mText1Valid = 0;
      FillHumanSeats(inOptions);
      break;
  }
  gLastLoadedGameName = UWideString(theSpec.GetFileName());
  gLastLoadedGameDate = KDGetDateTimeText(false);
  return true;
}

void KDGameState::FillHumanSeats(const KDGameOptions& inOptions) {
  uint32_t theNext = 1;  // L: one past the seat the previous person took
  for (uint32_t k = 0; k < KDGameOptions::kkdgoNumberOfSlots; ++k) {
    const KDPlayerSlotOptions& thePerson = inOptions.mPlayerSlots[k];
    if (thePerson.mState != 1 && thePerson.mState != 2) continue;
    uint32_t theSeat = theNext - 1;
    if (theSeat != 0) {
      while (theSeat < KDGameOptions::kkdgoNumberOfSlots && mGameOptions.mPlayerSlots[theSeat].mFlag3 != 0) ++theSeat;
    }
    // More persons than seats: the rest watch from outside the scenario's
    // players rather than take a player that is not there.
    if (theSeat >= KDGameOptions::kkdgoNumberOfSlots || theSeat + 1 >= mPlayers.size() ||
        mPlayers[theSeat + 1] == nullptr)
      break;
    KDPlayer* const thePlayer = mPlayers[theSeat + 1];
    if (!(thePlayer->mName == thePerson.mName)) mSeatRenamed = true;
    thePlayer->mName = thePerson.mName;
    if (!thePlayer->IsHuman()) {
      MarkForHumanTakeOver(theSeat + 1);
      // The scheduler leaves it out; the world seats a person in its place.
      if (thePlayer->mComputerPlayer != nullptr) thePlayer->mComputerPlayer->mConvertToHumanPlayer = 1;
    }
    mGameOptions.mPlayerSlots[k].mState = thePerson.mState;
    mGameOptions.mPlayerSlots[k].mName = thePerson.mName;
    theNext = theSeat + 2;
  }
}
