// Teams follow mutual alliances: merged when two players become mutual
// allies, split when their alliance ends, rebuilt at game start.
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Whether a's stance toward b is 0 (allied); false for an empty slot.
bool Allied(const KDWorld& inWorld, uint32_t inA, uint32_t inB) {
  const KDPlayer* thePlayer = inWorld.GetKDPlayer(inA);
  return thePlayer != nullptr && thePlayer->GetStance(inB) == 0;
}

bool MutuallyAllied(const KDWorld& inWorld, uint32_t inA, uint32_t inB) {
  return Allied(inWorld, inA, inB) && Allied(inWorld, inB, inA);
}

}  // namespace

// Changes A's stance only; B's stays as it is. Teams change just when the alliance becomes or
// stops being mutual: if A allies with B first, nothing merges until B's own call makes it mutual.
void KDWorld::SetDiplomaticStance(uint32_t inA, uint32_t inB, int32_t inStance) {
  KDPlayer* thePlayer = GetKDPlayer(inA);
  if (thePlayer == nullptr || GetKDPlayer(inB) == nullptr) return;
  // Must be read before the new stance is set, or a change could not be told from a repeat of the
  // same stance.
  const bool theWasAllied = thePlayer->GetStance(inB) == 0;
  // The population bonuses hang on who is allied with whom: the ones the
  // old stances gave are taken back and the new ones given.
  RemovePopulationBonuses();
  thePlayer->SetDiplomaticStance(GetKDPlayer(inB), inStance, true);
  ApplyPopulationBonuses();
  const bool theOtherAllied = Allied(*this, inB, inA);
  if (inStance == 0) {
    if (!theWasAllied && theOtherAllied) MergeTeams(inA, inB);
  } else if (theWasAllied && theOtherAllied) {
    SplitTeams(inA, inB);
  }
}

// Builds a team from the list and swallows existing teams whose members are all mutually allied
// with all listed players. Empty slots and a player compared with themselves are passed over, so a
// team {3} goes into a new {2, 3} if 2 and 3 are mutual allies.
void KDWorld::AddTeamForPlayers(const std::vector<uint32_t>& inPlayers) {
  if (inPlayers.empty()) return;
  KDTeam theTeam(inPlayers);
  for (auto theTeamIt = mTeams.begin(); theTeamIt != mTeams.end();) {
    bool theAbsorbed = true;
    for (uint32_t theMember : theTeamIt->GetPlayers()) {
      if (GetPlayer(theMember) == nullptr) continue;
      for (uint32_t thePlayer : inPlayers) {
        if (GetPlayer(thePlayer) == nullptr || thePlayer == theMember) continue;
        theAbsorbed = theAbsorbed && MutuallyAllied(*this, theMember, thePlayer);
      }
    }
    if (theAbsorbed) {
      // The members are taken over before the erase, which ends the old team and hands back the
      // next position.
      theTeam.AddPlayers(*theTeamIt);
      theTeamIt = mTeams.erase(theTeamIt);
    } else {
      ++theTeamIt;
    }
  }
  mTeams.push_back(theTeam);
}

// Expects both stances to be set already. With teams {1}, {2} and {3}, merging 1 and 2 gives {1,
// 2, 3} if 3 is a mutual ally of both. If 3 is allied with 1 alone, {1, 3} stays beside the new
// {1, 2}, so a player can be in two teams.
void KDWorld::MergeTeams(uint32_t inA, uint32_t inB) {
  KDTeam theTeam(inA, inB);
  for (auto theTeamIt = mTeams.begin(); theTeamIt != mTeams.end();) {
    bool theAbsorbed = true;
    for (uint32_t theMember : theTeamIt->GetPlayers()) {
      theAbsorbed = theAbsorbed && (theMember == inA || MutuallyAllied(*this, inA, theMember)) &&
                    (theMember == inB || MutuallyAllied(*this, inB, theMember));
    }
    if (theAbsorbed) {
      theTeam.AddPlayers(*theTeamIt);
      theTeamIt = mTeams.erase(theTeamIt);
    } else {
      ++theTeamIt;
    }
  }
  mTeams.push_back(theTeam);
}

// Replaces a team holding both players by two, each without one of them: {1, 2, 3} split between 1
// and 2 becomes {2, 3} and {1, 3}.
void KDWorld::SplitTeams(uint32_t inA, uint32_t inB) {
  std::vector<std::vector<uint32_t>> theLists;
  for (auto theTeamIt = mTeams.begin(); theTeamIt != mTeams.end();) {
    if (!theTeamIt->ContainsBoth(inA, inB)) {
      ++theTeamIt;
      continue;
    }
    theLists.emplace_back();
    theTeamIt->CopyPlayersWithout(inA, theLists.back());
    theLists.emplace_back();
    theTeamIt->CopyPlayersWithout(inB, theLists.back());
    theTeamIt = mTeams.erase(theTeamIt);
  }
  // Added after the walk because AddTeamForPlayers itself erases from and appends to mTeams, which
  // would upset the iterator above.
  for (const std::vector<uint32_t>& theList : theLists) AddTeamForPlayers(theList);
}

// The remaining members are added again as a team, which may now fit together with another one. A
// team of this player alone leaves an empty list, which AddTeamForPlayers ignores.
void KDWorld::RemovePlayerFromTeams(uint32_t inA) {
  std::vector<std::vector<uint32_t>> theLists;
  for (auto theTeamIt = mTeams.begin(); theTeamIt != mTeams.end();) {
    if (!theTeamIt->Contains(inA)) {
      ++theTeamIt;
      continue;
    }
    theLists.emplace_back();
    theTeamIt->CopyPlayersWithout(inA, theLists.back());
    theTeamIt = mTeams.erase(theTeamIt);
  }
  for (const std::vector<uint32_t>& theList : theLists) AddTeamForPlayers(theList);
}

void KDWorld::RebuildTeams() {
  mTeams.clear();
  const uint32_t theCount = mNumberOfPlayers < kMaxPlayers ? mNumberOfPlayers : kMaxPlayers;
  if (theCount < 2) return;
  const auto InPlay = [&](uint32_t inIndex) {
    const KDPlayer* thePlayer = GetKDPlayer(inIndex);
    return thePlayer != nullptr && thePlayer->mHasLeft == 0;
  };
  for (uint32_t i = 1; i < theCount; ++i) {
    // Players still in the game start in a team of their own, which the merging below absorbs.
    // Slot 0 gets none.
    if (InPlay(i)) mTeams.emplace_back(std::vector<uint32_t>{i});
  }
  for (uint32_t i = 1; i < theCount; ++i) {
    for (uint32_t j = i + 1; j < theCount; ++j) {
      if (InPlay(i) && InPlay(j) && Allied(*this, i, j)) MergeTeams(i, j);
    }
  }
  // Slot 0 and the other players get stance 1 toward each other, which is not the allied 0, so
  // slot 0 stays outside the alliances.
  KDPlayer* theNature = GetKDPlayer(0);
  for (uint32_t i = 1; i < theCount; ++i) {
    if (theNature != nullptr) theNature->SetDiplomaticStance(GetKDPlayer(i), 1, true);
  }
  for (uint32_t i = 1; i < theCount; ++i) {
    if (KDPlayer* thePlayer = GetKDPlayer(i)) thePlayer->SetDiplomaticStance(theNature, 1, true);
  }
}

// The pointer leads into mTeams itself, so it must not be kept across a call that merges, splits
// or rebuilds teams.
KDTeam* KDWorld::GetTeamAt(uint32_t inIndex) { return inIndex < mTeams.size() ? &mTeams[inIndex] : nullptr; }
