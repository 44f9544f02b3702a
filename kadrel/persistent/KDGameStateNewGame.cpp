// Setting up a new game from the set-up options: civilizations and the
// starting epoch, one player per taken slot with colour, name and starting
// resources, teams and alliances, the map and the map-type draw. Every draw
// comes from generators seeded with the session's seed, so that every
// machine of a multiplayer game builds the same game.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/core/KDGameOptionsTables.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Value of mStartingEpoch that asks for a drawn epoch. It stays in the working options until the
// very end of SetUpNewGame, because AssignCivilizations tests for it too.
inline constexpr int32_t kkdRandomEpoch = 10;
inline constexpr int32_t kkdWatcherCivilization = 4;
inline constexpr int32_t kkdPlainsStringID = 27001;
inline constexpr int32_t kkdLastCivilizationID = 11;
// Colour positions run from 0 to 16; a person's mValueD outside that range reserves nothing.
inline constexpr uint32_t kkdColorPositions = 17;

/// Slot states of KDPlayerSlotOptions::mState taken by a new game.
inline constexpr int32_t kkdComputer = 0;
inline constexpr int32_t kkdPerson = 1;
inline constexpr int32_t kkdWatcher = 2;

// Keeps the ids that the options table gives back unchanged for this epoch; an id it swaps for
// another is left out. The list is ascending, free of duplicates and possibly empty, so callers
// check it before drawing.
std::vector<int32_t> CivilizationsForEpoch(int32_t inEpoch) {
  std::vector<int32_t> theIDs;
  const KDGameOptionsTables& theTables = KDGameOptionsTables::Get();
  for (int32_t i = 1; i <= kkdLastCivilizationID; ++i) {
    if (theTables.ChooseCivilizationForEpoch(i, inEpoch) == i) theIDs.push_back(i);
  }
  return theIDs;
}

// The list must not be empty, since the upper bound of the draw is its size less one.
int32_t DrawFrom(const std::vector<int32_t>& inIDs, URandomIntegers& ioRandom) {
  return inIDs[static_cast<size_t>(ioRandom.Generate(0, static_cast<int32_t>(inIDs.size()) - 1))];
}

// New ids go to the end, so the pool keeps slot order and a civilization chosen by several players
// has no greater chance of being drawn.
void AddUnlessPresent(std::vector<int32_t>& ioPool, int32_t inID) {
  if (std::find(ioPool.begin(), ioPool.end(), inID) == ioPool.end()) ioPool.push_back(inID);
}

/// i = floor(u × (N + 1) + 0.5), kept at N: an index of a list of N + 1.
uint32_t DrawIndex(URandom& ioRandom, uint32_t inLast) {
  const float theDraw = ioRandom.Generate();
  // With inLast = 3, a draw of 0.1 gives floor(0.9) = 0, 0.5 gives floor(2.5) = 2, and 0.9 gives
  // floor(4.1) = 4, which the next line cuts to 3. The first entry thus gets half a share and the
  // last one and a half. Another rounding would turn the same seed into another map type.
  const auto theIndex = static_cast<uint32_t>(std::floor(theDraw * static_cast<float>(inLast + 1) + 0.5f));
  return std::min(theIndex, inLast);
}

int32_t TypeStringID(uint32_t inIndex) {
  return inIndex < KDRandomMap::GetNumberOfTypes() ? KDRandomMap::GetTypeStringID(inIndex) : 0;
}

}  // namespace

// Works in three passes: persons and fixed computer choices fill a pool, the pool is topped up to
// two civilizations, then the remaining computers draw from it. Computers therefore play
// civilizations already in the game where possible. The passes share one generator, so adding,
// dropping or reordering a draw changes everything drawn after it.
void KDGameState::AssignCivilizations(int32_t inEpoch, URandomIntegers& ioRandom, KDGameOptions& ioOptions) {
  const bool theRandomEpoch = ioOptions.mStartingEpoch == kkdRandomEpoch;
  std::vector<int32_t> thePool;
  for (KDPlayerSlotOptions& theSlot : ioOptions.mPlayerSlots) {
    if (theSlot.mState == kkdPerson) {
      // A random epoch overrides even a person's own choice, since the draw is limited to
      // civilizations of the epoch that came up. If there are none, the slot keeps its value.
      if (theSlot.mCivilization == 0 || theRandomEpoch) {
        const std::vector<int32_t> theAvailable = CivilizationsForEpoch(inEpoch);
        if (!theAvailable.empty()) theSlot.mCivilization = DrawFrom(theAvailable, ioRandom);
      }
      AddUnlessPresent(thePool, theSlot.mCivilization);
    } else if (theSlot.mState == kkdComputer && theSlot.mCivilization != 0 && !theRandomEpoch) {
      AddUnlessPresent(thePool, theSlot.mCivilization);
    }
  }
  // Tops the pool up even when no computer needs it, which still uses up draws. If the only person
  // plays 5, the pool is {5}; 5 is taken off the available list, so the second entry differs, say
  // 7, and computers then draw from {5, 7}. The loop ends early when nothing else is available.
  while (thePool.size() < 2) {
    std::vector<int32_t> theAvailable = CivilizationsForEpoch(inEpoch);
    if (thePool.size() == 1) std::erase(theAvailable, thePool.front());
    if (theAvailable.empty()) break;
    thePool.push_back(DrawFrom(theAvailable, ioRandom));
  }
  for (KDPlayerSlotOptions& theSlot : ioOptions.mPlayerSlots) {
    // Draws do not remove from the pool, so several computers can share a civilization.
    if (theSlot.mState == kkdComputer && (theSlot.mCivilization == 0 || theRandomEpoch) && !thePool.empty()) {
      theSlot.mCivilization = DrawFrom(thePool, ioRandom);
    } else if (theSlot.mState == kkdWatcher) {
      theSlot.mCivilization = kkdWatcherCivilization;
    }
  }
}

void KDGameState::PairTeamsByRating(KDGameOptions& ioOptions) {
  if (ioOptions.mFlagH != 1) return;
  std::vector<KDPlayerSlotOptions*> thePersons;
  for (KDPlayerSlotOptions& theSlot : ioOptions.mPlayerSlots) {
    // Only the first four persons in slot order are paired; a fifth keeps the team it has.
    if (theSlot.mState == kkdPerson && thePersons.size() < 4) thePersons.push_back(&theSlot);
  }
  if (thePersons.size() != 4) return;
  // Ascending by mValueB, with ties left in slot order so the pairing is the same everywhere.
  // Values 1200, 1500, 1300 and 1600 sort to 1200, 1300, 1500, 1600: team 1 gets 1200 and 1600,
  // team 2 gets 1300 and 1500, 2800 each.
  std::stable_sort(thePersons.begin(), thePersons.end(),
                   [](const KDPlayerSlotOptions* inA, const KDPlayerSlotOptions* inB) { return inA->mValueB < inB->mValueB; });
  thePersons[0]->mTeam = thePersons[3]->mTeam = 1;
  thePersons[1]->mTeam = thePersons[2]->mTeam = 2;
}

void KDGameState::DrawMapType(const KDGameOptions& inOptions, URandom& ioRandom) {
  if (inOptions.mMapType == UWideString("Random")) {
    const std::vector<UWideString>& theNames = KDRandomMap::GetRandomTypeNames();
    const uint32_t theIndex = DrawIndex(ioRandom, static_cast<uint32_t>(theNames.size()) - 1);
    mMapTypeName = theNames[theIndex];
    // The position in the name list serves as the type index as well, so the order of the names
    // has to match the order of the types.
    mMapTypeValue = TypeStringID(theIndex);
  } else if (inOptions.mMapType == UWideString("Tourney")) {
    const std::vector<UWideString>& theNames = KDRandomMap::GetTourneyTypeNames();
    const auto theLast = static_cast<uint32_t>(theNames.size()) - 1;
    const uint32_t theIndex = DrawIndex(ioRandom, theLast);
    mMapTypeName = theNames[theIndex];
    mMapTypeValue = TypeStringID(theIndex);
    // The second draw happens only when the first did not give Plains, so the number of draws used
    // varies. With four names it switches to Plains for a draw below 0.125.
    if (mMapTypeValue != kkdPlainsStringID && DrawIndex(ioRandom, theLast) == 0) {
      mMapTypeName = UWideString("Plains");
      mMapTypeValue = kkdPlainsStringID;
    }
  } else {
    mMapTypeName = inOptions.mMapType;
    mMapTypeValue = inOptions.mRandomMapTypeIndex;
  }
}

void KDGameState::SetComputerMapKinds(const UWideString& inMapTypeName, bool inOnlyUnset) {
  uint32_t theIndex = 0;
  // FindType returns 0 for success, and only then is theIndex used.
  const int32_t theKind = KDRandomMap::FindType(inMapTypeName, theIndex) == 0 ? TypeStringID(theIndex) : 0;
  for (KDPlayer* thePlayer : mPlayers) {
    if (thePlayer == nullptr || thePlayer->mComputerPlayer == nullptr) continue;
    if (!inOnlyUnset || thePlayer->mComputerPlayer->mMapKind == 0) thePlayer->mComputerPlayer->mMapKind = theKind;
  }
}

// Needs mPlayers, mMap, mMapTypeName and mGameSeed set beforehand, as SetUpNewGame does.
bool KDGameState::GenerateRandomMap(const KDGameOptions& inOptions, UWideString& outErrorMessage) {
  std::vector<KDPlayer*> thePlayers;
  int32_t theCamera = 0;
  for (KDPlayer* thePlayer : mPlayers) {
    if (thePlayer->mHasLeft != 0) continue;
    // The camera index is a place in the filtered list, not a player number: if player 2 of 0 to 3
    // is a watcher and the others are present, player 3 is entry 2. It stays 0 when the local
    // player is left out.
    if (static_cast<int32_t>(thePlayer->GetNumber()) == mLocalPlayerIndex) theCamera = static_cast<int32_t>(thePlayers.size());
    thePlayers.push_back(thePlayer);
  }
  // A copy, so a failed generation leaves mCameraPosition as it was.
  GE3DPoint theCameraPoint = mCameraPosition;
  const int32_t theResult = KDRandomMap::Generate(inOptions, thePlayers, theCamera, mMapTypeName, mGameSeed, *mMap,
                                                  theCameraPoint, mRandomMapPlacement);
  if (theResult != 0) {
    outErrorMessage = UWideString("No playable map of the type \"") + mMapTypeName +
                      UWideString("\" could be made (" + std::to_string(theResult) + ").");
    return false;
  }
  mCameraPosition = theCameraPoint;
  return true;
}

bool KDGameState::SetUpNewGame(const KDGameOptions& inOptions, UWideString& outErrorMessage) {
  // The goals of a game before this one in the process leave no trace in
  // this game's serial numbers, which its saved records carry.
  gGoalSerialCounter = 0;
  // Colours, civilizations and teams are worked out in this copy, which reaches mGameOptions only
  // once nothing can fail any more.
  KDGameOptions theOptions(inOptions);
  if (gWorld.mGameOptions != nullptr) gWorld.mGameOptions->mGameVariant = inOptions.mGameVariant;
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement,
                            mSessionSeed == 0 ? 1u : mSessionSeed);
  int32_t theEpoch = theOptions.mStartingEpoch;
  // The ending epoch is the upper bound, so a drawn start cannot lie beyond the end of the game.
  if (theEpoch == kkdRandomEpoch) theEpoch = theRandom.Generate(KDGameOptions::kkdgoFirstEpoch, theOptions.mEndingEpoch);
  AssignCivilizations(theEpoch, theRandom, theOptions);

  std::array<bool, kkdColorPositions> theUsed{};
  // Persons' colours are reserved before any are handed out, whatever the slot order. If persons
  // hold 0 and 2, the first computer or watcher gets 1 and the next 3.
  for (const KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) {
    if (theSlot.mState == kkdPerson && theSlot.mValueD >= 0 && theSlot.mValueD < static_cast<int32_t>(kkdColorPositions))
      theUsed[static_cast<size_t>(theSlot.mValueD)] = true;
  }
  const auto TakePosition = [&theUsed] {
    for (uint32_t i = 0; i < theUsed.size(); ++i) {
      if (!theUsed[i]) {
        theUsed[i] = true;
        return static_cast<int32_t>(i);
      }
    }
    return 0;
  };

  for (KDPlayer* thePlayer : mPlayers) delete thePlayer;
  mPlayers.assign(1, new KDHumanPlayer(UWideString("World"), 0));
  // The player of each slot, for the alliances below.
  std::array<KDPlayer*, KDGameOptions::kkdgoNumberOfSlots> theSlotPlayers{};
  // Number 0 is the World player. Numbers advance only for taken slots, so with slots 0 and 2
  // taken the players are 1 and 2; theSlotPlayers keeps the link from slot to player.
  uint32_t theNumber = 1;
  for (uint32_t j = 0; j < KDGameOptions::kkdgoNumberOfSlots; ++j) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[j];
    KDPlayer* thePlayer = nullptr;
    if (theSlot.mState == kkdPerson) {
      thePlayer = new KDHumanPlayer(theSlot.mName, theNumber);
    } else if (theSlot.mState == kkdWatcher) {
      theSlot.mValueD = TakePosition();
      thePlayer = new KDHumanPlayer(theSlot.mName, theNumber);
      // This mark makes GenerateRandomMap pass over the watcher, who therefore gets no place on
      // the map.
      thePlayer->mHasLeft = 1;
      thePlayer->SetFlag(1);
      theSlot.mTeam = 0;
    } else if (theSlot.mState == kkdComputer) {
      theSlot.mValueD = TakePosition();
      // Their names come from their civilization's shuffled name list once
      // the civilizations' names land.
      auto* const theComputer = new KDComputerPlayer(mComputerPlayerName, theNumber);
      theComputer->SetDifficultyLevel(theOptions.mDifficultyLevel);
      theComputer->SetDifficulty(theOptions.mDifficultySlider);
      thePlayer = theComputer;
    } else {
      continue;
    }
    if (theSlot.mFlag1 != 0) mLocalPlayerIndex = static_cast<int32_t>(theNumber);
    const KDColor theColor = KDColorTable::GetColor(theSlot.mValueD);
    thePlayer->SetColor(theColor.mRed, theColor.mGreen, theColor.mBlue);
    thePlayer->SetCivilization(theSlot.mCivilization, true, false, false);
    int64_t theRecord = theOptions.mStartingResources;
    // At setting 1 computers use record 2 while persons use record 1, provided the table has at
    // least three records.
    if (theOptions.mStartingResources == 1 && !thePlayer->IsHuman() && KDStartingResources::GetCount() >= 3)
      theRecord += 1;
    const KDStartingResources* const theResources = KDStartingResources::Get(theRecord);
    for (int32_t r = KDPlayer::kFirstResource; r <= KDPlayer::kLastResource; ++r) {
      // The game variant's factor per resource joins when the variant table
      // carries one; until then it is 1.
      const int32_t theAmount = theResources != nullptr ? theResources->GetAmount(r, theSlot.mCivilization) : 0;
      thePlayer->SetStartResource(r, theAmount);
      thePlayer->SetResourceAmount(r, theAmount);
    }
    thePlayer->mStartingCitizenAllowance = KDStartingCitizenAllowance(theSlot.mCivilization);
    mPlayers.push_back(thePlayer);
    theSlotPlayers[j] = thePlayer;
    // Counts the World player as well: after player 3 it is 4.
    mScenarioPlayerCount = static_cast<int32_t>(theNumber + 1);
    ++theNumber;
  }

  // Balancing draws from the shared generator, then the rating pairs overwrite its teams where
  // they apply. Both must come before the alliances, which read the final teams.
  KDGameOptions::BalanceTeams(theOptions.mPlayerSlots, theRandom);
  PairTeamsByRating(theOptions);
  for (uint32_t j = 0; j < KDGameOptions::kkdgoNumberOfSlots; ++j) {
    const KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[j];
    if (theSlotPlayers[j] == nullptr || theSlot.mState == kkdWatcher || theSlot.mTeam == 0) continue;
    for (uint32_t k = 0; k < KDGameOptions::kkdgoNumberOfSlots; ++k) {
      const KDPlayerSlotOptions& theOther = theOptions.mPlayerSlots[k];
      if (k == j || theSlotPlayers[k] == nullptr || theOther.mState == kkdWatcher || theOther.mTeam != theSlot.mTeam)
        continue;
      // Sets the stance of one side only; the loops reach each pair again from the other side.
      theSlotPlayers[j]->SetDiplomaticStance(theSlotPlayers[k], 0, true);
    }
  }
  // The players' linked-human flag belongs to the player links (later).

  mGameSpeed = KDWorldTable::GetGameSpeed(theOptions.mGameSpeed);
  if (mGameSpeed <= 0.0f) mGameSpeed = 1.0f;  // a world table without the speeds
  int32_t theWidth = 0;
  int32_t theHeight = 0;
  theOptions.GetMapDimensions(theWidth, theHeight);
  // Made after the players because the map takes their count.
  SetMap(new KDMap(theWidth, theHeight, GetPlayerCount(), 0));
  const float theMiddle = static_cast<float>(theWidth + theHeight) * 0.5f;
  mCameraPosition = GE3DPoint{theMiddle, theMiddle, 0.0f};
  // The scenario, effect, effect-instance, terrain-effect, calamity,
  // environment and zone managers of a new game are made here when their
  // classes land.

  mPlayers[0]->mCommID = 255;
  if (mPlayers.size() > 1) mPlayers[1]->mCommID = 254;

  if (theOptions.mGameKind == kkdgkRandomMap) {
    // The order matters: the computers' map code needs the drawn name, and the generation needs
    // both the name and the seed.
    DrawMapType(theOptions, theRandom);
    SetComputerMapKinds(mMapTypeName, false);
    mGameSeed = mSessionSeed;
    if (!GenerateRandomMap(theOptions, outErrorMessage)) return false;
  } else {
    mMapTypeName = theOptions.mMapType;
    mMapTypeValue = theOptions.mRandomMapTypeIndex;
  }
  // Replaces the count gathered in the slot loop, however many slots were taken.
  if (theOptions.mGameKind == kkdgkNewScenarioLike) mScenarioPlayerCount = 3;
  mGameOptions.Copy(theOptions);
  // Puts the epoch actually drawn in place of the random marker that was just copied.
  mGameOptions.SetStartingEpoch(theEpoch, true);
  mExploredMap = theOptions.mRevealMap != 0;
  mTickSkip = theOptions.mFlagD != 0;
  return true;
}
