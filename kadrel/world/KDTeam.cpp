// Teams of mutually allied players and their saved record.
#include "kadrel/world/KDTeam.h"

#include <algorithm>

#include "engine/fs/FSBasicFile.h"

// Keeps a list of player numbers beside a wonder condition that points back at its team. Every
// other constructor starts from this one, so the condition exists before players are added. Adding
// skips numbers already present, while Restore takes them as the file gives them, in the layout
// Persist writes: the count, then each number.
KDTeam::KDTeam() : mVictoryCondition(std::make_unique<KDVCWonder>(this)) {}

KDTeam::KDTeam(uint32_t inFirst, uint32_t inSecond) : KDTeam() {
  AddPlayer(inFirst);
  AddPlayer(inSecond);
}

KDTeam::KDTeam(const std::vector<uint32_t>& inPlayers) : KDTeam() {
  for (uint32_t thePlayer : inPlayers) AddPlayer(thePlayer);
}

// The condition holds a pointer to its team, so the copy gets one of its own and takes over only
// the numbers.
KDTeam::KDTeam(const KDTeam& inOther) : KDTeam() { mPlayers = inOther.mPlayers; }

KDTeam& KDTeam::operator=(const KDTeam& inOther) {
  mPlayers = inOther.mPlayers;
  return *this;
}

void KDTeam::AddPlayer(uint32_t inPlayer) {
  if (!Contains(inPlayer)) mPlayers.push_back(inPlayer);
}

void KDTeam::AddPlayers(const KDTeam& inOther) {
  for (uint32_t thePlayer : inOther.mPlayers) AddPlayer(thePlayer);
}

void KDTeam::CopyPlayersWithout(uint32_t inPlayer, std::vector<uint32_t>& outPlayers) const {
  outPlayers.clear();
  for (uint32_t thePlayer : mPlayers) {
    if (thePlayer != inPlayer) outPlayers.push_back(thePlayer);
  }
}

bool KDTeam::Contains(uint32_t inPlayer) const {
  return std::find(mPlayers.begin(), mPlayers.end(), inPlayer) != mPlayers.end();
}

ESResult KDTeam::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  // A team never holds more than the seventeen player numbers.
  if (theCount > 17) return keseCorruptData;
  // Numbers gather in a local list first, so a read that fails part way leaves the team's present
  // players as they were.
  std::vector<uint32_t> thePlayers;
  for (uint32_t i = 0; i < theCount; ++i) {
    uint32_t thePlayer = 0;
    theResult = inFile.Read(thePlayer);
    if (theResult != keseOK) return theResult;
    thePlayers.push_back(thePlayer);
  }
  mPlayers = std::move(thePlayers);
  return mVictoryCondition->Restore(inMajor, inMinor, inFile);
}

ESResult KDTeam::Persist(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mPlayers.size()));
  for (size_t i = 0; i < mPlayers.size() && theResult == keseOK; ++i) theResult = outFile.Write(mPlayers[i]);
  return theResult;
}
