// The lobby's option rules and the fitting of players into a file's slots.
#include "kadrel/ui/KDLobbyOptions.h"

#include <algorithm>

#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/ui/KDLobbyRows.h"

namespace {
// Holds the rules for changing the lobby's options and for seating joined players in a file's
// slots. Each choosing function takes a list entry or value, checks it, writes it into the options
// and returns the changes as pairs of option id and value; an empty result means there is nothing
// to pass on. The functions that build a list and those that read an entry back must agree on its
// order and step. No function here takes the set-up's lock or sends a message, so both are left to
// the caller.
constexpr int32_t kLobbyOptionUnitLimitStep = 250;
constexpr int32_t kLobbyOptionUnitLimitEntry = 26;
/// Used when the world table gives no range (no data loaded).
constexpr int32_t kLobbyOptionDefaultUnitMinimum = 250;
constexpr int32_t kLobbyOptionDefaultUnitMaximum = 2000;

/// Writes one option the way the set-up message does on every machine.
void LobbyOptionStore(KDGameOptions& ioOptions, int32_t inID, int32_t inValue) {
  // Used only for the four on/off options, which are stored as 0 or 1; the others keep the number
  // as given.
  const uint8_t theFlag = inValue != 0 ? 1 : 0;
  switch (inID) {
    case kkdgoMapSize: ioOptions.mMapSize = inValue; break;
    case kkdgoStartingResources: ioOptions.mStartingResources = inValue; break;
    case kkdgoGameUnitLimit: ioOptions.mGameUnitLimit = inValue; break;
    case kkdgoWondersForVictory: ioOptions.mWondersForVictory = inValue; break;
    case kkdgoGameVariant: ioOptions.mGameVariant = inValue; break;
    case kkdgoGameSpeed: ioOptions.mGameSpeed = inValue; break;
    case kkdgoRecordGame: ioOptions.mRecordGame = theFlag; break;
    case kkdgoRevealMap: ioOptions.mRevealMap = theFlag; break;
    case kkdgoLockTeams: ioOptions.mLockTeams = theFlag; break;
    case kkdgoVictoryChangeAllowed: ioOptions.mVictoryChangeAllowed = theFlag; break;
    case kkdgoDifficultySlider: ioOptions.mDifficultySlider = inValue; break;
    default: break;
  }
}

int32_t LobbyOptionStored(const KDGameOptions& inOptions, int32_t inID) {
  switch (inID) {
    case kkdgoMapSize: return inOptions.mMapSize;
    case kkdgoStartingResources: return inOptions.mStartingResources;
    case kkdgoGameUnitLimit: return inOptions.mGameUnitLimit;
    case kkdgoWondersForVictory: return inOptions.mWondersForVictory;
    case kkdgoGameVariant: return inOptions.mGameVariant;
    case kkdgoGameSpeed: return inOptions.mGameSpeed;
    case kkdgoRecordGame: return inOptions.mRecordGame;
    case kkdgoRevealMap: return inOptions.mRevealMap;
    case kkdgoLockTeams: return inOptions.mLockTeams;
    case kkdgoVictoryChangeAllowed: return inOptions.mVictoryChangeAllowed;
    case kkdgoDifficultySlider: return inOptions.mDifficultySlider;
    // Marks an id this switch does not know. Both switches must cover the same ids, since
    // KDLobbyChooseSimpleOption reads with this one and writes with the other.
    default: return -1;
  }
}
}  // namespace

bool KDLobbyOptionsLocked(int32_t inGameKind, bool inIsHost, bool inHostSlotLocked, bool inCountdown) {
  // Options are open only for a new game, on the host, with his slot unlocked and no countdown
  // running. A loaded file therefore locks them even for the host.
  return inGameKind != kkdlgNewGame || !inIsHost || inHostSlotLocked || inCountdown;
}

std::vector<int32_t> KDLobbyUnitLimitEntries(int32_t inMinimum, int32_t inMaximum) {
  std::vector<int32_t> theEntries;
  // Keeps the stepped values below the unlimited one, so that only the last entry stands for no
  // limit.
  const int32_t theMaximum = std::min(inMaximum, static_cast<int32_t>(KDGameOptions::kkdgoUnlimitedUnits) - 1);
  // The 64-bit counter cannot overflow when the step is added. From 250 to 2000 it gives eight
  // entries, and the unlimited one makes nine; a minimum above the maximum leaves only the
  // unlimited entry.
  for (int64_t theValue = inMinimum; theValue <= theMaximum; theValue += kLobbyOptionUnitLimitStep) {
    theEntries.push_back(static_cast<int32_t>(theValue));
  }
  theEntries.push_back(static_cast<int32_t>(KDGameOptions::kkdgoUnlimitedUnits));
  return theEntries;
}

// The way back from a stored limit to its line in the list built above; -1 when the list is empty.
int32_t KDLobbyUnitLimitEntry(int32_t inMinimum, size_t inEntryCount, int32_t inLimit) {
  if (inEntryCount == 0) return -1;
  const int32_t theLast = static_cast<int32_t>(inEntryCount) - 1;
  if (inLimit >= static_cast<int32_t>(KDGameOptions::kkdgoUnlimitedUnits)) return theLast;
  // A limit between two steps falls to the lower one: 600 with a minimum of 250 gives 350 / 250 =
  // 1, the entry for 500.
  const int64_t theEntry = (static_cast<int64_t>(inLimit) - inMinimum) / kLobbyOptionUnitLimitStep;
  // A limit below the minimum shows the first entry, and one past the end shows the last.
  return static_cast<int32_t>(std::clamp<int64_t>(theEntry, 0, theLast));
}

void KDLobbyUnitLimitRange(int32_t& outMinimum, int32_t& outMaximum) {
  outMinimum = KDWorldTable::GetIntValue(kLobbyOptionUnitLimitEntry);
  outMaximum = KDWorldTable::GetSecondIntValue(kLobbyOptionUnitLimitEntry);
  // Both values are replaced together, so a range is never half from the table and half from the
  // defaults.
  if (outMinimum <= 0 || outMaximum < outMinimum) {
    outMinimum = kLobbyOptionDefaultUnitMinimum;
    outMaximum = kLobbyOptionDefaultUnitMaximum;
  }
}

std::vector<int32_t> KDLobbyEndingEpochs(int32_t inStartingEpoch) {
  std::vector<int32_t> theEpochs;
  // The list begins at the starting epoch, so an ending before the start cannot be picked. A start
  // at or past kkdgoLastStartingEpoch gets the whole list instead.
  const int32_t theFirst = inStartingEpoch >= KDGameOptions::kkdgoLastStartingEpoch
                               ? KDGameOptions::kkdgoFirstEpoch
                               : std::max(inStartingEpoch, KDGameOptions::kkdgoFirstEpoch);
  for (int32_t theEpoch = theFirst; theEpoch <= KDGameOptions::kkdgoLastEndingEpoch; ++theEpoch) {
    theEpochs.push_back(theEpoch);
  }
  return theEpochs;
}

KDLobbyOptionMessages KDLobbyChooseStartingEpoch(KDGameOptions& ioOptions, int32_t inEntry) {
  KDLobbyOptionMessages theMessages;
  // Entry 0 is kkdgoFirstEpoch; KDLobbyTellRoomKeys subtracts the same value to get back to the
  // entry.
  const int32_t theEpoch = inEntry + KDGameOptions::kkdgoFirstEpoch;
  // An entry outside the list, or the epoch already set, changes nothing and gives no messages.
  if (inEntry < 0 || theEpoch > KDGameOptions::kkdgoLastStartingEpoch || theEpoch == ioOptions.mStartingEpoch) {
    return theMessages;
  }
  theMessages.push_back({kkdgoStartingEpoch, theEpoch});
  ioOptions.SetStartingEpoch(theEpoch, true);
  // The ending is pulled up to a later start: with the ending at 4, moving the start from 3 to 6
  // makes the ending 6 and gives two messages, the start first. The second test keeps a start that
  // is no valid ending from being copied.
  if (ioOptions.mEndingEpoch < ioOptions.mStartingEpoch &&
      ioOptions.mStartingEpoch <= KDGameOptions::kkdgoLastEndingEpoch) {
    theMessages.push_back({kkdgoEndingEpoch, ioOptions.mStartingEpoch});
    ioOptions.SetEndingEpoch(ioOptions.mStartingEpoch);
  }
  return theMessages;
}

KDLobbyOptionMessages KDLobbyChooseEndingEpoch(KDGameOptions& ioOptions, int32_t inEntry) {
  // Rebuilds the list from the current start, because the entry counts from there: where the list
  // begins at 4, entry 2 means epoch 6.
  const std::vector<int32_t> theEpochs = KDLobbyEndingEpochs(ioOptions.mStartingEpoch);
  if (inEntry < 0 || static_cast<size_t>(inEntry) >= theEpochs.size()) return {};
  const int32_t theEpoch = theEpochs[static_cast<size_t>(inEntry)];
  if (theEpoch == ioOptions.mEndingEpoch) return {};
  ioOptions.SetEndingEpoch(theEpoch);
  return {{kkdgoEndingEpoch, theEpoch}};
}

KDLobbyOptionMessages KDLobbyChooseUnitLimit(KDGameOptions& ioOptions, int32_t inEntry, int32_t inMinimum,
                                             size_t inEntryCount) {
  if (inEntry < 0 || static_cast<size_t>(inEntry) >= inEntryCount) return {};
  // The last entry is the unlimited one, whatever the number of steps before it.
  const bool theLast = static_cast<size_t>(inEntry) + 1 == inEntryCount;
  int32_t theLimit = 0;
  if (theLast) {
    theLimit = static_cast<int32_t>(KDGameOptions::kkdgoUnlimitedUnits);
    if (ioOptions.mGameUnitLimit == theLimit) return {};
  } else {
    // Compares entries, not limits, so picking the line already shown keeps an uneven limit: 600
    // with a minimum of 250 is on entry 1 and stays 600 when entry 1 is chosen.
    if (inEntry == (static_cast<int64_t>(ioOptions.mGameUnitLimit) - inMinimum) / kLobbyOptionUnitLimitStep) return {};
    // Entry 3 with a minimum of 250 gives 250 + 750 = 1000.
    theLimit = inMinimum + kLobbyOptionUnitLimitStep * inEntry;
  }
  ioOptions.mGameUnitLimit = theLimit;
  return {{kkdgoGameUnitLimit, theLimit}};
}

KDLobbyOptionMessages KDLobbyChooseSimpleOption(KDGameOptions& ioOptions, int32_t inID, int32_t inValue) {
  // An unknown id reads as -1, and the second test keeps it from being reported as a change.
  if (LobbyOptionStored(ioOptions, inID) == inValue || LobbyOptionStored(ioOptions, inID) < 0) return {};
  LobbyOptionStore(ioOptions, inID, inValue);
  return {{inID, inValue}};
}

bool KDLobbyFileOptionsInRange(const KDGameOptions& inFile, uint32_t inPlayerCount, int32_t inUnitMinimum) {
  // Both ends count as inside. The 64-bit parameters let signed options and the unsigned player
  // count be compared alike.
  const auto In = [](int64_t inValue, int64_t inLow, int64_t inHigh) { return inValue >= inLow && inValue <= inHigh; };
  return In(inFile.mMapSize, 0, 4) &&
         In(inFile.mStartingEpoch, KDGameOptions::kkdgoFirstEpoch, KDGameOptions::kkdgoLastStartingEpoch) &&
         In(inFile.mEndingEpoch, KDGameOptions::kkdgoFirstEpoch, KDGameOptions::kkdgoLastEndingEpoch) &&
         In(inFile.mGameUnitLimit, inUnitMinimum, KDGameOptions::kkdgoUnlimitedUnits) &&
         In(inFile.mGameSpeed, 0, 3) && In(inFile.mDifficultyLevel, 0, 2) && In(inFile.mDifficultySlider, 0, 10) &&
         In(inFile.mGameVariant, 0, 2) && In(inPlayerCount, 1, KDGameOptions::kkdgoNumberOfSlots);
}

namespace {
// Leaves the name, both states and mValueA alone; the caller sets those where the case needs it.
void LobbyOptionTakeFromFile(KDPlayerSlotOptions& ioSlot, const KDPlayerSlotOptions& inFile) {
  ioSlot.mValueE = inFile.mValueE;  // start value
  ioSlot.mValueD = inFile.mValueD;  // colour
  ioSlot.mTeam = inFile.mTeam;
  ioSlot.mFlag3 = inFile.mFlag3;  // computer-only
  ioSlot.mCivilization = inFile.mCivilization;
}
}  // namespace

// Seats the joined humans first and gives the other slots to what remains of the file. Humans keep
// their own index, so file slot and lobby slot numbers need not agree. Returns false, with ioSlots
// unchanged, when a human is left without a place.
bool KDLobbyMatchFileSlots(KDGameOptions::PlayerSlots& ioSlots, const KDGameOptions::PlayerSlots& inFile,
                           uint32_t inPlayerCount, int32_t inGameKind) {
  // All work is done on this copy, which replaces ioSlots only at the end.
  KDGameOptions::PlayerSlots theSlots = ioSlots;
  std::vector<uint32_t> theHumans;
  std::vector<uint32_t> theOthers;
  for (uint32_t i = 0; i < theSlots.size(); ++i) {
    if (KDLobbySlot::IsHuman(theSlots[i])) {
      theHumans.push_back(i);
    } else {
      // Closed to begin with, so that a slot no file entry claims stays closed.
      theSlots[i].mState = kkdlkClosed;
      theOthers.push_back(i);
    }
  }
  size_t theNextOther = 0;
  // Hands out the slots without a human in rising order, each once, then null when they are used
  // up.
  const auto NextOther = [&]() -> KDPlayerSlotOptions* {
    return theNextOther < theOthers.size() ? &theSlots[theOthers[theNextOther++]] : nullptr;
  };
  if (inGameKind == kkdlgSavedGame) {
    for (const KDPlayerSlotOptions& theFile : inFile) {
      const bool theFileHuman = KDLobbySlot::IsHuman(theFile);
      auto theMatch = theHumans.end();
      if (theFileHuman) {
        // In a saved game a human may only take the slot saved under his own name.
        theMatch = std::find_if(theHumans.begin(), theHumans.end(),
                                [&](uint32_t inIndex) { return theSlots[inIndex].mName == theFile.mName; });
      }
      if (theMatch != theHumans.end()) {
        KDPlayerSlotOptions& theHuman = theSlots[*theMatch];
        theHuman.mState = theFile.mState;
        theHuman.mPreviousState = theFile.mState;
        LobbyOptionTakeFromFile(theHuman, theFile);
        // Taken off the list so that a second file slot of the same name cannot claim him again.
        theHumans.erase(theMatch);
        continue;
      }
      KDPlayerSlotOptions* const theOther = NextOther();
      if (theOther == nullptr) continue;
      // A saved human who has not joined leaves an open slot under his name, a computer player
      // stays one, and anything else is closed.
      theOther->mState = theFileHuman ? kkdlkOpen : theFile.mState == kkdlkComputer ? kkdlkComputer : kkdlkClosed;
      theOther->mName = theFile.mName;
      LobbyOptionTakeFromFile(*theOther, theFile);
      theOther->mPreviousState = theFile.mState;
    }
  } else {
    if (!theHumans.empty()) {
      // In a scenario the first human gets the file's slot 0 whatever that slot says, and names
      // play no part.
      LobbyOptionTakeFromFile(theSlots[theHumans.front()], inFile[0]);
      theHumans.erase(theHumans.begin());
    }
    // File slots from 1 up to but not including this number are played. A count of 4 gives 3, so
    // slots 1 and 2 join slot 0; a count of 0 gives -1 and none pass.
    const int64_t theLastPlaying = static_cast<int64_t>(inPlayerCount) - 1;
    for (uint32_t f = 1; f < inFile.size(); ++f) {
      const KDPlayerSlotOptions& theFile = inFile[f];
      if (f < theLastPlaying) {
        // Waiting humans fill the slots open to them in order. With two humans, a count of 4 and
        // slot 1 for computers only, the second human gets slot 2.
        if (!KDLobbySlot::IsComputerOnly(theFile) && !theHumans.empty()) {
          LobbyOptionTakeFromFile(theSlots[theHumans.front()], theFile);
          theHumans.erase(theHumans.begin());
          continue;
        }
        KDPlayerSlotOptions* const theOther = NextOther();
        if (theOther == nullptr) continue;
        // Reached for a computer-only slot, or when no human is waiting; the latter is left open
        // for one to join.
        theOther->mState = KDLobbySlot::IsComputerOnly(theFile) ? kkdlkComputer : kkdlkOpen;
        theOther->mName = theFile.mName;
        LobbyOptionTakeFromFile(*theOther, theFile);
        theOther->mPreviousState = theFile.mState;
      } else if (KDPlayerSlotOptions* const theOther = NextOther(); theOther != nullptr) {
        theOther->mState = kkdlkClosed;
        theOther->mPreviousState = kkdlkClosed;
        // Cleared so that a closed slot does not keep a computer-only mark from an earlier file.
        theOther->mFlag3 = 0;
      }
    }
  }
  // Someone left over, such as a human whose name is not in the saved game, makes the whole fit
  // fail.
  if (!theHumans.empty()) return false;
  ioSlots = theSlots;
  return true;
}
