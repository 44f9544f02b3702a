// The saved game's player section.
#include "kadrel/persistent/KDPPlayerHelper.h"

#include <atomic>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"

namespace {
// Null until KDSetComputerPlayerMaker is called, and until then computer players cannot be
// restored.
std::atomic<KDComputerPlayerMaker> sComputerPlayerMaker{nullptr};
}  // namespace

void KDSetComputerPlayerMaker(KDComputerPlayerMaker inMaker) { sComputerPlayerMaker.store(inMaker); }

KDPlayer* KDPlayerCreateByKind(uint32_t inKind) {
  switch (inKind) {
    case kkdpkHuman:
      return new KDHumanPlayer();
    case kkdpkComputer: {
      // Loaded once into a local so that the null test and the call use the same pointer even if
      // another thread stores a new maker in between.
      const KDComputerPlayerMaker theMaker = sComputerPlayerMaker.load();
      return theMaker != nullptr ? theMaker() : nullptr;
    }
    case kkdpkBoth:
      ESVerify(false);
      return nullptr;
    default:
      return nullptr;
  }
}

// Has only two answers, so Persist never writes kkdpkBoth.
uint32_t KDPlayerKindOf(const KDPlayer& inPlayer) { return inPlayer.IsHuman() ? kkdpkHuman : kkdpkComputer; }

KDPPlayerHelper::KDPPlayerHelper() : FSPersistent(kkdcidPlayers), mMadeForLoading(true) {}

KDPPlayerHelper::KDPPlayerHelper(const std::vector<KDPlayer*>& inPlayers, int32_t inLocalPlayerIndex,
                                 uint32_t inPlayerCount)
    : FSPersistent(kkdcidPlayers), mLocalPlayerIndex(inLocalPlayerIndex), mPlayerCount(inPlayerCount) {
  for (KDPlayer* thePlayer : inPlayers) {
    if (thePlayer != nullptr) mPlayers.push_back(thePlayer);
  }
}

KDPPlayerHelper* KDPPlayerHelper::FromWorld(const KDWorld& inWorld) {
  std::vector<KDPlayer*> thePlayers;
  // The cast gives null for an empty slot or an object that is not a KDPlayer, and the constructor
  // drops nulls, so a list position need not equal the world slot.
  for (uint32_t i = 0; i < KDWorld::kMaxPlayers; ++i) thePlayers.push_back(dynamic_cast<KDPlayer*>(inWorld.mPlayers[i]));
  return new KDPPlayerHelper(thePlayers, inWorld.mLocalPlayerIndex,
                             static_cast<uint32_t>(inWorld.mScenarioPlayerCount));
}

KDPPlayerHelper::~KDPPlayerHelper() {
  // A helper made for saving only borrows the world's players, so deleting them here would take
  // them from the running game.
  if (mMadeForLoading) {
    for (KDPlayer* thePlayer : mPlayers) delete thePlayer;
  }
}

void KDPPlayerHelper::GetChecksum(ESChecksum& ioChecksum) {
  for (const KDPlayer* thePlayer : mPlayers) thePlayer->GetChecksum(ioChecksum);
  ioChecksum.AddChecksum("KDPPlayerHelper::mLocalPlayerIndex", static_cast<uint32_t>(mLocalPlayerIndex));
}

ESResult KDPPlayerHelper::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) {
  if (mMadeForLoading || mPlayers.empty()) return kkdsgInvalidFile;
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mPlayers.size()));
  if (theResult == keseOK) theResult = outFile.Write(mPlayerCount);
  if (theResult == keseOK) theResult = outFile.Write(mLocalPlayerIndex);
  for (KDPlayer* thePlayer : mPlayers) {
    // The kind word comes first because Restore must know which class to create before it can hand
    // it the block.
    if (theResult == keseOK) theResult = outFile.Write(KDPlayerKindOf(*thePlayer));
    if (theResult == keseOK) theResult = thePlayer->Persist(inMajor, inMinor, outFile);
  }
  return theResult;
}

ESResult KDPPlayerHelper::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  if (!mMadeForLoading) return keseOK;
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult == keseOK) theResult = inFile.Read(mPlayerCount);
  if (theResult == keseOK) theResult = inFile.Read(mLocalPlayerIndex);
  if (theResult != keseOK) return theResult;
  // Every player is at least its kind word; the world has 17 slots.
  if (theCount > KDWorld::kMaxPlayers || theCount > inFile.GetRemaining() / sizeof(uint32_t)) return kkdsgDamaged;
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    uint32_t theKind = 0;
    theResult = inFile.Read(theKind);
    if (theResult != keseOK) break;
    KDPlayer* const thePlayer = KDPlayerCreateByKind(theKind);
    if (thePlayer == nullptr) {
      theResult = kkdsgBadSection;  // a block without a length cannot be passed over
      break;
    }
    theResult = thePlayer->Restore(inMajor, inMinor, inFile);
    if (theResult != keseOK) {
      // Not in mPlayers yet, so the destructor would not free it.
      delete thePlayer;
      break;
    }
    mPlayers.push_back(thePlayer);
    // Set with the first complete player, so those read before a later failure can still be taken.
    mRestored = true;
  }
  // Alliances wait until the whole list is read, since a player may be allied with one stored
  // after it. Each ordered pair is visited: with players 0 and 1, pass (0,1) may add 0 as ally of
  // 1 and pass (1,0) the reverse, each depending on the receiving player's own
  // mSharesAlliedVision.
  for (size_t i = 0; i < mPlayers.size(); ++i) {
    for (size_t j = 0; j < mPlayers.size(); ++j) {
      if (i == j) continue;
      if (KDPlayersHaveMutualStanceZero(mPlayers[i], mPlayers[j]) && mPlayers[j]->mSharesAlliedVision != 0)
        mPlayers[j]->AddAlly(mPlayers[i]);
    }
  }
  return theResult;
}

ESResult KDPPlayerHelper::GetLocalPlayerIndex(int32_t& outIndex) const {
  if (!mMadeForLoading || !mRestored) return kkdsgNoPlayers;
  outIndex = mLocalPlayerIndex;
  return keseOK;
}

ESResult KDPPlayerHelper::GetPlayers(std::vector<KDPlayer*>& outPlayers) {
  if (!mMadeForLoading || !mRestored) return kkdsgNoPlayers;
  // The caller now owns the players; clear makes the moved-from list certainly empty so that the
  // destructor deletes none of them.
  outPlayers = std::move(mPlayers);
  mPlayers.clear();
  return keseOK;
}
