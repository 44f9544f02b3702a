// The player selectors that conditions and effects share: a code names
// nature, the humans, the computer players, everyone, a random player or one
// player by number. Every draw comes from the synchronized generator, so
// every machine resolves the same codes alike.
#include <algorithm>
#include <utility>

#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

enum : int32_t {
  kNature = 0,
  kRandomHuman = 1,
  kRandomComputer = 2,
  kAnyHuman = 3,
  kAnyComputer = 4,
  kRandomPlayer = 5,
  kRandomNonNature = 6,
  kFirstNumbered = 7,
};
constexpr int32_t kNumberedOffset = 6;

/// Whether player inNumber counts for a selector: it exists and is not out;
/// for conditions a defeated player that is out still counts.
bool Counts(uint32_t inNumber, bool inDefeatedCount) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inNumber);
  if (thePlayer == nullptr) return false;
  return thePlayer->mHasLeft == 0 || (inDefeatedCount && thePlayer->mGameOverState == 2);
}

/// Shuffles the list by the synchronized generator, back to front.
void Shuffle(std::vector<int32_t>& ioPlayers) {
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theRandom == nullptr) return;
  for (size_t k = ioPlayers.size(); k-- > 1;) {
    std::swap(ioPlayers[k], ioPlayers[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(k) + 1, *theRandom))]);
  }
}

int32_t Resolve(int32_t inCode, std::vector<int32_t>& outPlayers, bool inSingle, bool inForCondition) {
  outPlayers.clear();
  const auto theCount = static_cast<int32_t>(std::min<uint32_t>(gWorld.mNumberOfPlayers, kkdScenarioPlayerSlots));
  if (inForCondition && inCode == kNature) return 0;
  if (inForCondition && inCode == kRandomPlayer) inCode = kRandomNonNature;
  auto theCollect = [&](int32_t inFirst, auto&& inWanted) {
    for (int32_t i = inFirst; i < theCount; ++i) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(i));
      if (Counts(static_cast<uint32_t>(i), inForCondition) && inWanted(*thePlayer)) outPlayers.push_back(i);
    }
  };
  auto theHuman = [](const KDPlayer& p) { return p.IsHuman(); };
  auto theComputer = [](const KDPlayer& p) { return !p.IsHuman(); };
  auto theAnyone = [](const KDPlayer&) { return true; };
  int32_t theResult = -1;
  bool theDrawn = false;
  switch (inCode) {
    case kNature:
      outPlayers.push_back(0);
      return 0;
    case kRandomHuman:
    case kRandomComputer:
      if (inCode == kRandomHuman) theCollect(1, theHuman);
      else theCollect(1, theComputer);
      if (outPlayers.empty()) return -1;
      Shuffle(outPlayers);
      theResult = outPlayers.front();
      theDrawn = true;
      break;
    case kAnyHuman:
      theCollect(1, theHuman);
      return -1;
    case kAnyComputer:
      theCollect(1, theComputer);
      return -1;
    case kRandomPlayer:
      theCollect(0, theAnyone);
      theResult = KDSynchronizedRandomInt(0, theCount - 1);
      theDrawn = true;
      break;
    case kRandomNonNature:
      theCollect(1, theAnyone);
      theResult = KDSynchronizedRandomInt(1, theCount - 1);
      theDrawn = true;
      break;
    default: {
      // Codes from a file may lie below every row: they name no player
      // (and the lowest of them cannot have the offset taken off).
      if (inCode < kFirstNumbered) return -1;
      const int32_t theNumber = inCode - kNumberedOffset;
      if (theNumber >= theCount || !Counts(static_cast<uint32_t>(theNumber), inForCondition)) return -1;
      outPlayers.push_back(theNumber);
      return theNumber;
    }
  }
  if (inSingle && theDrawn) outPlayers.assign(1, theResult);
  return theResult;
}

}  // namespace

int32_t KDScenarioManager::ResolvePlayerSelector(int32_t inCode, std::vector<int32_t>& outPlayers, bool inSingle) const {
  return Resolve(inCode, outPlayers, inSingle, false);
}

int32_t KDScenarioManager::ResolveConditionPlayerSelector(int32_t inCode, std::vector<int32_t>& outPlayers,
                                                          bool inSingle) const {
  return Resolve(inCode, outPlayers, inSingle, true);
}
