// What the combat manager answers outside its own timers: its subgroups'
// calls for support, the attack-players order, and the wonder war that any
// player's wonder starts. Simulation thread, inside the tick, under the
// world write lock; every draw is the synchronized generator's except the
// three parameters of the answering sound, which is only heard.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPOneTimeObjectAnalyzerBase.h"
#include "kadrel/ai/KDCPPlayerInteractionManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDGameEffectRandom.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDParatrooperAirStrike.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSet.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {

// The three set and action ids work together: kCmrRangedUnitSet picks the units that CmrOrder
// sends with kCmrRangedAttackAction, while kCmrSpecialUnitSet picks those tried for the
// paratrooper strike.
constexpr int32_t kCmrRangedUnitSet = 154;
constexpr int32_t kCmrSpecialUnitSet = 379;
constexpr int32_t kCmrRangedAttackAction = 2016;
constexpr int32_t kCmrRequestSound = 957;
constexpr uint32_t kCmrMessageDuration = 15000;
constexpr uint32_t kCmrWonderRetry = 150000;
constexpr int32_t kCmrWonderWarMessage = 12000;
constexpr int32_t kCmrDefendWonderMessage = 12100;
constexpr int32_t kCmrAttackRequestMessage = 12500;

// A null player counts as defeated, so a caller that has passed this test may dereference the
// pointer. OnWonderStarted relies on that for a unit without an owner.
bool CmrIsDefeated(const KDPlayer* inPlayer) { return inPlayer == nullptr || inPlayer->mGameOverState == 2; }

/// A wonder: a building of class kind 4.
bool CmrIsWonderClass(const KDUnitClass* inClass) {
  return inClass != nullptr && inClass->mKind == 4 && inClass->mPlayerValues.mIsBuilding;
}

// All four conditions matter to the callers: they read the tile straight into a target point, so a
// unit that is off the map or already queued for deletion must not get through, even with hit
// points left.
bool CmrIsLive(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mHitPoints > 0 && inUnit->mTileX != kRTSOffMap && inUnit->mQueuedForDelete == 0;
}

// Maps one draw linearly onto the span. With limits 0.1 and 0.25, a draw of 0.5 gives 0.175. Each
// call spends one synchronized draw, so adding or dropping a call shifts every later result of
// that generator.
float CmrRange(float inLow, float inHigh) { return inLow + KDCPOTODraw() * (inHigh - inLow); }

/// Gathered lists are reordered before a unit is taken from them, by the
/// seeded shuffle with the seed floor(u + 0.5) of a fresh draw.
void CmrReorder(std::vector<KDComplexUnit*>& ioUnits) {
  // A draw of 0.3 gives seed 0 and one of 0.7 gives seed 1. The draw is spent even for a list of
  // one unit, so callers test for an empty list first and leave the generator untouched when there
  // is nothing to pick.
  const float u = KDCPOTODraw();
  KDCPOTOShuffle(ioUnits, static_cast<uint32_t>(std::floor(u + 0.5f)));
}

/// The live units inside the town, of the player (inOwn) or hostile to it.
std::vector<KDComplexUnit*> CmrTownUnits(const KDTown& inTown, const KDPlayer& inPlayer, bool inOwn) {
  // Units without an owner are dropped in both modes: null never equals the player, and the
  // hostile branch asks for an owner explicitly.
  std::vector<KDComplexUnit*> theInside, theUnits;
  inTown.CollectUnitsInside(theInside);
  for (KDComplexUnit* u : theInside) {
    if (!CmrIsLive(u)) continue;
    const KDPlayer* const theOwner = u->GetOwner();
    const bool theOwned = theOwner == &inPlayer;
    if (inOwn ? theOwned : (theOwner != nullptr && !theOwned && inPlayer.IsHostileToward(theOwner->GetNumber()))) {
      theUnits.push_back(u);
    }
  }
  return theUnits;
}

/// The live units inside a hostile player's town that are hostile to
/// inPlayer, reordered; none (and no draw) for another town.
std::vector<KDComplexUnit*> CmrEnemyTownTargets(const KDTown* inTown, const KDPlayer* inPlayer) {
  if (inTown == nullptr || inPlayer == nullptr) return {};
  const KDPlayer* const theOwner = inTown->GetOwner();
  if (theOwner == nullptr || theOwner == inPlayer || !inPlayer->IsHostileToward(theOwner->GetNumber())) return {};
  // The filter compares each unit's owner with inPlayer, not with the town's owner, so units of a
  // third player standing in the town are targets too if that player is hostile.
  std::vector<KDComplexUnit*> theTargets = CmrTownUnits(*inTown, *inPlayer, false);
  if (!theTargets.empty()) CmrReorder(theTargets);
  return theTargets;
}

/// The subgroup's own live units.
std::vector<KDComplexUnit*> CmrSubGroupUnits(const KDCPAttackSubGroup& inSubGroup, const KDPlayer& inPlayer) {
  // Filters the subgroup by owner as well as by life. If the result is empty, HandleAllyRequest
  // falls back to the unit or the point it was given.
  std::vector<KDComplexUnit*> theUnits;
  for (KDComplexUnit* u : inSubGroup.GetUnits()) {
    if (CmrIsLive(u) && u->GetOwner() == &inPlayer) theUnits.push_back(u);
  }
  return theUnits;
}

/// The player's units of the unit set, through the training manager's walk.
std::vector<KDComplexUnit*> CmrUnitsOfSet(const KDComputerPlayer& inPlayer, int32_t inSet) {
  std::vector<KDComplexUnit*> theUnits;
  const KDUnitSet* const theSet = gUnitSetManager.GetUnitSet(inSet);
  const KDCPCivilizationManager* const theCivilization = inPlayer.mCivilizationManager.get();
  // Any missing piece gives an empty list, which callers treat as having no unit to send. Life is
  // not tested here, so each caller runs CmrIsLive on what it gets.
  if (theSet == nullptr || theCivilization == nullptr || theCivilization->mTrainingManager == nullptr) return theUnits;
  std::vector<int32_t> theClasses;
  theSet->CollectUnitClasses(theClasses);
  KDCPUGatherUnitsOfType theScreen(std::move(theClasses), true, true, false);
  theCivilization->mTrainingManager->ApplyGatherScreen(theScreen);
  for (KDUnit* u : theScreen.mUnits) {
    if (u != nullptr && u->mComplexUnit != nullptr) theUnits.push_back(u->mComplexUnit);
  }
  return theUnits;
}

bool CmrIsIdle(const KDComplexUnit& inUnit) {
  // A queued goal counts as work even when the action is still 0, so a unit that has been given an
  // order but has not begun it is not taken away from it.
  return inUnit.GetActionID() == 0 && inUnit.mCurrentGoal == nullptr && inUnit.GetFrontGoal(0) == nullptr;
}

bool CmrInRange(const KDComplexUnit& inUnit, const U2DPoint& inTarget) {
  const auto dx = static_cast<float>(inUnit.mTileX - inTarget.mX);
  const auto dy = static_cast<float>(inUnit.mTileY - inTarget.mY);
  const float r = inUnit.GetAttackRange();
  // Compares squares, which avoids a root, and the edge counts as inside: a range of 5 reaches an
  // offset of (3, 4), since 9 + 16 = 25.
  return dx * dx + dy * dy <= r * r;
}

void CmrOrder(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal) {
  // The goal goes to the front of the queue before the action is set and dispatched, so the goal
  // is already in place when the class handles the action.
  ioUnit.PushGoalFront(std::move(inGoal), false, 0);
  ioUnit.SetAction(kCmrRangedAttackAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// The team of the player in the world's team list, or −1.
int32_t CmrTeamIndex(const KDPlayer* inPlayer) {
  if (inPlayer == nullptr) return -1;
  for (size_t t = 0; t < gWorld.mTeams.size(); ++t) {
    // Returns the first team that lists the player. The index is used directly into gWorld.mTeams,
    // so it holds only as long as that list is not reordered.
    if (gWorld.mTeams[t].Contains(inPlayer->GetNumber())) return static_cast<int32_t>(t);
  }
  return -1;
}

/// The wonders the team of the player holds, summed over its members.
size_t CmrTeamWonders(const KDPlayer* inPlayer) {
  const int32_t t = CmrTeamIndex(inPlayer);
  // A player outside every team is treated as a team of one and counted by its own completed
  // wonders.
  if (t < 0) return inPlayer != nullptr ? inPlayer->mCompletedWonders.size() : 0;
  size_t theCount = 0;
  for (uint32_t theNumber : gWorld.mTeams[static_cast<size_t>(t)].GetPlayers()) {
    if (const KDPlayer* p = gWorld.GetKDPlayer(theNumber)) theCount += p->mCompletedWonders.size();
  }
  return theCount;
}

}  // namespace

// Works in two passes: it collects the teams of undefeated hostile players once each, then tests
// their victory conditions from the last team found back to the first. With hostile players 2, 3
// and 4 on teams 0, 1 and 0 the list is {0, 1}, so team 1 is tested first and is returned if both
// qualify. Player 0 is not visited, and −1 means no such team.
int32_t KDCPFindEnemyTeamWinningByWonders(const KDPlayer* inPlayer) {
  if (inPlayer == nullptr) return -1;
  std::vector<int32_t> theTeams;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    const KDPlayer* const theOther = gWorld.GetKDPlayer(i);
    if (theOther == nullptr || theOther == inPlayer || CmrIsDefeated(theOther) || !inPlayer->IsHostileToward(i)) continue;
    const int32_t t = CmrTeamIndex(theOther);
    // Hostile players without a team are left out here, because the second pass can only ask a
    // team for its victory condition.
    if (t >= 0 && std::find(theTeams.begin(), theTeams.end(), t) == theTeams.end()) theTeams.push_back(t);
  }
  for (auto t = theTeams.rbegin(); t != theTeams.rend(); ++t) {
    if (gWorld.mTeams[static_cast<size_t>(*t)].GetVictoryCondition().HasEnoughWonders()) return *t;
  }
  return -1;
}

void KDCPNotifyComputerPlayersOfAttack(uint32_t inIndex, bool inNotifyOthers) {
  KDPlayer* const theNamed = gWorld.GetKDPlayer(inIndex);
  if (theNamed == nullptr) return;
  for (uint32_t i = 1; i < gWorld.mNumberOfPlayers; ++i) {
    // The cast gives null for an empty slot as well as for a player that is not computer
    // controlled, so one test covers both.
    auto* const theComputer = dynamic_cast<KDComputerPlayer*>(gWorld.GetKDPlayer(i));
    if (theComputer == nullptr || theComputer == theNamed || CmrIsDefeated(theComputer) ||
        theComputer->mCombatManager == nullptr) {
      continue;
    }
    // Hostility is read from the computer player toward the named one, and it alone decides the
    // side: hostile ones attack, the others are asked to help only when inNotifyOthers is set.
    if (theComputer->IsHostileToward(inIndex)) {
      theComputer->mCombatManager->AttackPlayerOnRequest(theNamed);
    } else if (inNotifyOthers) {
      theComputer->mCombatManager->HelpAgainstPlayerOnRequest(theNamed);
    }
  }
}

// Ally requests -------------------------------------------------------------------------------

bool KDCPCombatManager::HandleAllyRequest(bool inAttack, bool inSeaHelp, bool inAirHelp, int32_t inCommand,
                                          const U2DPoint& inPoint, KDComplexUnit* inUnit, KDTown* inTown,
                                          KDCPAttackSubGroup* inSubGroup) {
  if (mPlayer == nullptr) return false;
  bool theResult = false;
  if (inAttack) {
    if (inTown != nullptr) {
      // A town takes precedence and has no fallback: if the player has no live unit in it, the
      // attack part fails even when a unit or point was passed too.
      theResult = RespondInTownForAlly(inTown);
    } else {
      std::vector<KDComplexUnit*> theUnits;
      if (inSubGroup != nullptr) theUnits = CmrSubGroupUnits(*inSubGroup, *mPlayer);
      if (!theUnits.empty()) {
        CmrReorder(theUnits);
        theResult = RespondAtUnitForAlly(theUnits.front());
      } else if (inUnit != nullptr) {
        theResult = RespondAtUnitForAlly(inUnit);
      } else {
        theResult = RespondAtPointForAlly(inPoint);
      }
    }
  }
  if (inSeaHelp || inAirHelp) {
    // Help goes to the first own unit of the town or subgroup, else to the
    // unit or the point.
    std::vector<KDComplexUnit*> theUnits;
    if (inTown != nullptr) {
      theUnits = CmrTownUnits(*inTown, *mPlayer, true);
    } else if (inSubGroup != nullptr) {
      theUnits = CmrSubGroupUnits(*inSubGroup, *mPlayer);
    }
    U2DPoint theTarget = inPoint;
    if (!theUnits.empty()) {
      CmrReorder(theUnits);
      theTarget = U2DPoint{theUnits.front()->mTileX, theUnits.front()->mTileY};
    } else if (inUnit != nullptr) {
      theTarget = U2DPoint{inUnit->mTileX, inUnit->mTileY};
    }
    // The calls to RespondAtPoint differ in a single flag: the fifth argument asks for sea help
    // and the seventh for air help, while RespondAtPointForAlly sets the sixth. Both kinds of help
    // go to the same target when both are asked for.
    if (inSeaHelp) RespondAtPoint(mPlayer, theTarget, 0, false, true, false, false, true);
    if (inAirHelp) RespondAtPoint(mPlayer, theTarget, 0, false, false, false, true, true);
    // Help counts as answered once it has been passed on, because RespondAtPoint's outcome is not
    // consulted.
    theResult = true;
  }
  if (inCommand == 19) {
    // A subgroup's own units are never the target of its bombardment: the
    // request falls back to the unit or the point.
    if (inTown != nullptr) {
      // The call stands before theResult on purpose: with the operands swapped, an earlier success
      // would short-circuit the expression and the bombardment would never be tried.
      theResult = BombardTown(inTown) || theResult;
    } else if (inUnit != nullptr) {
      theResult = AttackUnitWithRangedUnits(inUnit) || theResult;
    } else {
      theResult = AttackGroundWithRangedUnits(inPoint) || theResult;
    }
  } else if (inCommand == 1027) {
    if (inTown != nullptr) {
      theResult = UseSpecialUnitsInTown(inTown) || theResult;
    } else {
      U2DPoint theTarget = inPoint;
      std::vector<KDComplexUnit*> theUnits;
      // Unlike the bombardment, this command may aim at the subgroup's own position, taken from
      // one of its live units after the reorder.
      if (inSubGroup != nullptr) theUnits = CmrSubGroupUnits(*inSubGroup, *mPlayer);
      if (!theUnits.empty()) {
        CmrReorder(theUnits);
        theTarget = U2DPoint{theUnits.front()->mTileX, theUnits.front()->mTileY};
      } else if (inUnit != nullptr) {
        theTarget = U2DPoint{inUnit->mTileX, inUnit->mTileY};
      }
      theResult = UseSpecialUnitsAtPoint(theTarget) || theResult;
    }
  }
  return theResult;
}

bool KDCPCombatManager::RespondAtPointForAlly(const U2DPoint& inPoint) {
  RespondAtPoint(mPlayer, inPoint, 0, false, false, true, false, true);
  return true;
}

bool KDCPCombatManager::RespondAtUnitForAlly(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return false;
  return RespondAtPointForAlly(U2DPoint{inUnit->mTileX, inUnit->mTileY});
}

bool KDCPCombatManager::RespondInTownForAlly(KDTown* inTown) {
  if (inTown == nullptr || mPlayer == nullptr) return false;
  // Passing true keeps the player's own units, so the response goes to where the player already
  // stands in that town. An empty list returns before any draw is spent.
  std::vector<KDComplexUnit*> theUnits = CmrTownUnits(*inTown, *mPlayer, true);
  if (theUnits.empty()) return false;
  CmrReorder(theUnits);
  return RespondAtUnitForAlly(theUnits.front());
}

// Orders at most one unit per call. The list is walked from its end, and the first unit that is
// live, armed, idle and already in range gets the ground attack. Units are not moved closer, so
// false means that none qualifies where it stands now.
bool KDCPCombatManager::AttackGroundWithRangedUnits(const U2DPoint& inPoint) {
  std::vector<KDComplexUnit*> theUnits = CmrUnitsOfSet(*mPlayer, kCmrRangedUnitSet);
  for (auto i = theUnits.rbegin(); i != theUnits.rend(); ++i) {
    KDComplexUnit* const u = *i;
    if (!CmrIsLive(u) || u->mUnitClass == nullptr || u->mUnitClass->mBaseAttack <= 0) continue;
    if (!CmrIsIdle(*u) || !CmrInRange(*u, inPoint)) continue;
    const GE3DPoint theTarget(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f);
    CmrOrder(*u, std::make_unique<KDUGAttackGround>(theTarget, uint8_t{0}));
    return true;
  }
  return false;
}

bool KDCPCombatManager::AttackUnitWithRangedUnits(KDComplexUnit* inTarget) {
  // A dead or off-map target is refused before any units are gathered. This also guarantees that
  // the tile read below is a real one for the range test.
  if (!CmrIsLive(inTarget)) return false;
  std::vector<KDComplexUnit*> theUnits = CmrUnitsOfSet(*mPlayer, kCmrRangedUnitSet);
  const U2DPoint theTile{inTarget->mTileX, inTarget->mTileY};
  for (auto i = theUnits.rbegin(); i != theUnits.rend(); ++i) {
    KDComplexUnit* const u = *i;
    if (!CmrIsLive(u) || u->mUnitClass == nullptr || u->mUnitClass->mBaseAttack <= 0) continue;
    if (!CmrIsIdle(*u) || !CmrInRange(*u, theTile)) continue;
    CmrOrder(*u, std::make_unique<KDUGAttackUnit>(u, inTarget, uint8_t{0}));
    return true;
  }
  return false;
}

// The units form the outer loop, so the choice of unit outranks the choice of target: the last
// idle armed unit that can reach anything fires at the first target it reaches in the shuffled
// order. Only one order is given per call.
bool KDCPCombatManager::BombardTown(KDTown* inTown) {
  const std::vector<KDComplexUnit*> theTargets = CmrEnemyTownTargets(inTown, mPlayer);
  // An empty list covers a missing town, one that is not hostile and a hostile one with no hostile
  // units inside.
  if (theTargets.empty()) return false;
  std::vector<KDComplexUnit*> theUnits = CmrUnitsOfSet(*mPlayer, kCmrRangedUnitSet);
  for (auto i = theUnits.rbegin(); i != theUnits.rend(); ++i) {
    KDComplexUnit* const u = *i;
    if (!CmrIsLive(u) || u->mUnitClass == nullptr || u->mUnitClass->mBaseAttack <= 0 || !CmrIsIdle(*u)) continue;
    for (KDComplexUnit* t : theTargets) {
      if (!CmrInRange(*u, U2DPoint{t->mTileX, t->mTileY})) continue;
      CmrOrder(*u, std::make_unique<KDUGAttackUnit>(u, t, uint8_t{0}));
      return true;
    }
  }
  return false;
}

// Walks from the front of the list, unlike the ranged attacks, and asks neither for an idle unit
// nor for one in range. The first live unit with a power and enough charge decides the answer: if
// its launch fails, false is returned and no other unit is tried.
bool KDCPCombatManager::UseSpecialUnitsAtPoint(const U2DPoint& inPoint) {
  std::vector<KDComplexUnit*> theUnits = CmrUnitsOfSet(*mPlayer, kCmrSpecialUnitSet);
  const GE3DPoint theTarget(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f);
  for (KDComplexUnit* u : theUnits) {
    if (!CmrIsLive(u) || u->mUnitClass == nullptr) continue;
    const KDSpecialAbilityRecord& thePower = u->mUnitClass->mContainerValues.mSpecialAbility;
    // A charge exactly equal to the cost is enough.
    if (thePower.mPowerCount <= 0 || u->mPowerCharge < thePower.mPowerCost) continue;
    return KDLaunchParatrooperAirStrike(*mPlayer, u, theTarget);
  }
  return false;
}

bool KDCPCombatManager::UseSpecialUnitsInTown(KDTown* inTown) {
  const std::vector<KDComplexUnit*> theTargets = CmrEnemyTownTargets(inTown, mPlayer);
  if (theTargets.empty()) return false;
  // The targets come back already reordered, so taking the front one is the random pick. No second
  // draw is needed.
  return UseSpecialUnitsAtPoint(U2DPoint{theTargets.front()->mTileX, theTargets.front()->mTileY});
}

// The attack-players order ----------------------------------------------------------------------

KDComplexUnit* KDCPCombatManager::ChooseUnitToAttack(KDPlayer* inPlayer) const {
  if (inPlayer == nullptr) return nullptr;
  const KDInfluenceTable* const theThreats = gWorld.GetInfluenceTable();
  KDComplexUnit* theBest = nullptr;
  int64_t theBestScore = 0;
  for (RTSUnit* e = inPlayer->GetFirstUnit(); e != nullptr; e = e->mNextPlayerUnit) {
    KDComplexUnit* const u = static_cast<KDUnit*>(e)->mComplexUnit;
    const KDUnitClass* const theClass = u != nullptr ? u->mUnitClass : nullptr;
    if (theClass == nullptr || CmrIsWonderClass(theClass) || u->mHitPoints <= 0) continue;
    const bool theBuilding = theClass->mPlayerValues.mIsBuilding;
    const bool theFights = !theBuilding || theClass->TestFlag(kkdClassFlagWall) || theClass->mBaseAttack != 0;
    // The surcharge puts unarmed buildings far behind everything else. With no influence, a mobile
    // unit of value 300 scores 310, while an unarmed building of value 100 scores 5100, so the
    // unit is chosen. Walls and buildings with a base attack get the small surcharge as well.
    int64_t theScore = KDCPAIValues(*theClass).mAIValue + (theFights ? 10 : 5000);
    // An off-map unit has no tile to look up, so its score stays without an influence part.
    if (theThreats != nullptr && u->mTileX != kRTSOffMap) {
      theScore += theThreats->GetEnemyInfluenceAt(static_cast<int32_t>(inPlayer->GetNumber()),
                                                  U2DPoint{u->mTileX, u->mTileY}, false);
    }
    // The null test accepts the first candidate whatever its score. After that only a strictly
    // lower score replaces it, so a tie keeps the unit that comes earlier in the player's list.
    if (theBest == nullptr || theScore < theBestScore) {
      theBest = u;
      theBestScore = theScore;
    }
  }
  return theBest;
}

namespace {
/// A request halves how threatened every town of the defence looks.
void CmrHalveTownThreats(KDCPDefenseCommander* ioCommander) {
  if (ioCommander == nullptr) return;
  for (auto& [theTown, thePackage] : ioCommander->mAidPackages) {
    // The effect compounds over requests: a threat of 80 becomes 40 after one and 20 after two.
    if (thePackage != nullptr) thePackage->mThreat *= 0.5f;
  }
}
}  // namespace

void KDCPCombatManager::AttackPlayerOnRequest(KDPlayer* inPlayer) {
  // CmrIsDefeated(inPlayer) has to come before the hostility test, since it also rejects null and
  // the last condition dereferences the pointer.
  if (mPlayer == nullptr || CmrIsDefeated(inPlayer) || CmrIsDefeated(mPlayer) || inPlayer == mPlayer ||
      !mPlayer->IsHostileToward(inPlayer->GetNumber())) {
    return;
  }
  KDComplexUnit* const theTarget = ChooseUnitToAttack(inPlayer);
  if (theTarget == nullptr || CmrIsDefeated(theTarget->GetOwner())) return;
  // The target is never a wonder, so this call turns every subgroup that CmrGatherForWonder
  // allows, sets mWonderWar and creates one attack group, but sends no wonder war message.
  AttackWonder(theTarget);
  if (mPlayer->mInteractionManager != nullptr) {
    mPlayer->mInteractionManager->SendMessage(inPlayer, kCmrAttackRequestMessage, kCmrMessageDuration);
  }
  // Heard only: the sound's own generator, never the synchronized one.
  const float theVolume = KDRandomFloat(0.45f, 1.0f);
  const float theSecond = KDRandomFloat(0.1f, 1.0f);
  const float theThird = KDRandomFloat(0.8f, 1.17f);
  if (KDSoundObject* const theSound = KDGetSoundObject(kCmrRequestSound)) {
    if (theSound->AcquireMedia() == keseOK) {
      // The second and third values are passed on as whole hundredths: a draw of 0.5 becomes 50.
      theSound->PlayOneShot(theVolume, static_cast<int32_t>(theSecond * 100.0f), static_cast<int32_t>(theThird * 100.0f));
    }
    theSound->ReleaseMedia();
  }
  CmrHalveTownThreats(mDefenseCommander.get());
}

// Hostility is not tested here: KDCPNotifyComputerPlayersOfAttack calls this for computer players
// that are not hostile to the named one. As the chosen unit is not a wonder, DefendWonder assigns
// every subgroup it gathers and sends no message.
void KDCPCombatManager::HelpAgainstPlayerOnRequest(KDPlayer* inPlayer) {
  if (mPlayer == nullptr || CmrIsDefeated(inPlayer)) return;
  KDComplexUnit* const theTarget = ChooseUnitToAttack(inPlayer);
  if (theTarget == nullptr) return;
  DefendWonder(theTarget);
  CmrHalveTownThreats(mDefenseCommander.get());
}

// The wonder war ------------------------------------------------------------------------------

void KDCPCombatManager::OnWonderStarted(KDComplexUnit* inUnit) {
  KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  if (mPlayer == nullptr || CmrIsDefeated(mPlayer) || CmrIsDefeated(theOwner)) return;
  if (theOwner == mPlayer || !mPlayer->IsHostileToward(theOwner->GetNumber())) {
    DefendWonder(inUnit);
    return;
  }
  if (KDCPFindEnemyTeamWinningByWonders(mPlayer) < 0 && mPlayer->mDifficultyLevel == 0) return;
  mRetaliate = 1;
  AttackWonder(inUnit);
  // This must follow AttackWonder, which may set mWonderWar and announces the war only while
  // mWonderAttackTimes is empty. Pushing the time first would silence the announcement. At clock
  // 600000 the next attack falls due at 750000.
  if (mWonderWar != 0 && mWonderAttackTimes.empty()) mWonderAttackTimes.push_back(KDGetGameClock() + kCmrWonderRetry);
}

namespace {
/// The subgroups that may turn to a wonder: not already on a valid
/// priority-3 task against one, no transports, sea ones only for a town
/// that admits them.
std::vector<KDCPAttackSubGroup*> CmrGatherForWonder(const KDCPAttackCommander& inCommander, const KDTown* inTown) {
  std::vector<KDCPAttackSubGroup*> theSubs;
  // Without a town there is nothing to show that ships can reach the target, so sea subgroups are
  // left out then as well.
  const bool theSeaAdmitted = inTown != nullptr && inTown->mIsCoastal != 0;
  for (const auto& theGroup : inCommander.GetGroups()) {
    for (KDCPAttackSubGroup* s : theGroup->GetSubGroups()) {
      const KDCPAGTask& t = s->GetTask();
      // Only valid priority-3 tasks are protected. A subgroup that is defending a wonder at
      // priority 2 is gathered again and may be given a new task.
      if (t.mValid != 0 && t.mPriority == 3 && t.GetTargetUnit() != nullptr &&
          CmrIsWonderClass(t.GetTargetUnit()->mUnitClass)) {
        continue;
      }
      const int32_t k = s->GetKind();
      if (k == KDCPAttackSubGroup::kSeaTransport || k == KDCPAttackSubGroup::kAirTransport) continue;
      if (k == KDCPAttackSubGroup::kSea && !theSeaAdmitted) continue;
      theSubs.push_back(s);
    }
  }
  return theSubs;
}

KDCPAGTask CmrWonderTask(KDPlayer* inTarget, int32_t inPriority, int32_t inKind, KDComplexUnit* inUnit) {
  KDCPAGTask theTask;
  theTask.mTargetPlayer = inTarget;
  theTask.mPriority = inPriority;
  theTask.mKind = inKind;
  theTask.SetTargetUnit(inUnit);
  // The tile is copied when the task is built and does not follow the unit. inUnit must not be
  // null.
  theTask.mLocation.mPoint = U2DPoint{inUnit->mTileX, inUnit->mTileY};
  theTask.mValid = 1;
  return theTask;
}

size_t CmrShare(float inShare, size_t inGathered) {
  // Rounding up means that a positive share of a non-empty list yields at least one subgroup: 0.05
  // of 4 is 0.2, which becomes 1. The minimum keeps the count within the list.
  return std::min(inGathered, static_cast<size_t>(std::ceil(inShare * static_cast<float>(inGathered))));
}
}  // namespace

// Commits forces by how close the owner's team is to its wonder count. A wonder of a team still
// short of it draws a small share of the subgroups. A team that has reached it, or a target that
// is not a wonder, draws them all and sets mWonderWar. At least one new attack group is created in
// either case.
void KDCPCombatManager::AttackWonder(KDComplexUnit* inUnit) {
  KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  if (theOwner == nullptr || mPlayer == nullptr) return;
  const KDTown* const theTown = theOwner->FindTownOfUnit(*inUnit);
  const KDCPAGTask theTask = CmrWonderTask(theOwner, 3, 12, inUnit);
  std::vector<KDCPAttackSubGroup*> theSubs = CmrGatherForWonder(*mAttackCommander, theTown);
  const bool theWonder = CmrIsWonderClass(inUnit->mUnitClass);
  // Negative requirements are raised to 0 before the cast, since a negative number turned into
  // size_t would be huge and never reached. With 0 the condition holds for any team.
  const bool theReached = CmrTeamWonders(theOwner) >= static_cast<size_t>(std::max(gWorld.mWondersRequired, 0));
  size_t theTaken = 0;
  if (theWonder && !theReached) {
    // Below four subgroups, or with no town around the wonder, none is diverted and no draw is
    // spent. The new attack group then carries the task alone.
    if (theTown != nullptr && theSubs.size() >= 4) {
      float theShare = 0;
      switch (mPlayer->mDifficultyLevel) {
        case 0: theShare = CmrRange(0.05f, 0.1f); break;
        case 1: theShare = CmrRange(0.1f, 0.25f); break;
        default: theShare = CmrRange(0.25f, 0.4f); break;
      }
      // The share grows with difficulty. At level 1, a share of 0.2 of 12 subgroups is 2.4, so 3
      // are sent.
      theTaken = CmrShare(theShare, theSubs.size());
    }
  } else {
    mWonderWar = 1;
    theTaken = theSubs.size();
  }
  for (size_t i = 0; i < theTaken; ++i) theSubs[i]->AssignTask(theTask);
  // Five groups are created only against a wonder whose team has already reached the required
  // count.
  const int32_t theGroups = theWonder && theReached ? 5 : 1;
  for (int32_t g = 0; g < theGroups; ++g) mAttackCommander->CreateAttackGroup(theTask, 0);
  // The empty list marks the first attack of a war, so the retries from UpdateWonderWar do not
  // repeat the message. Scenario games send none.
  if (theWonder && mWonderAttackTimes.empty() && gWorld.GetScenarioManager() == nullptr && mWonderWar != 0 &&
      mPlayer->mInteractionManager != nullptr) {
    const int32_t t = CmrTeamIndex(theOwner);
    if (t >= 0) {
      for (uint32_t theNumber : gWorld.mTeams[static_cast<size_t>(t)].GetPlayers()) {
        KDPlayer* const theMember = gWorld.GetKDPlayer(theNumber);
        if (theMember != nullptr && theMember != theOwner) {
          mPlayer->mInteractionManager->SendMessage(theMember, kCmrWonderWarMessage, kCmrMessageDuration);
        }
      }
    }
    mPlayer->mInteractionManager->SendMessage(theOwner, kCmrWonderWarMessage, kCmrMessageDuration);
  }
}

void KDCPCombatManager::DefendWonder(KDComplexUnit* inUnit) {
  KDPlayer* const theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  if (theOwner == nullptr || mPlayer == nullptr) return;
  const KDTown* const theTown = theOwner->FindTownOfUnit(*inUnit);
  // The enemy is picked before any share is drawn further down. Swapping the two would hand
  // different draws to each and change both results.
  const KDCPAGTask theTask = CmrWonderTask(KDPickRandomEnemyPlayer(mPlayer), 2, 11, inUnit);
  std::vector<KDCPAttackSubGroup*> theSubs = CmrGatherForWonder(*mAttackCommander, theTown);
  const bool theWonder = CmrIsWonderClass(inUnit->mUnitClass);
  const bool theReached = CmrTeamWonders(theOwner) >= static_cast<size_t>(std::max(gWorld.mWondersRequired, 0));
  // Starts from all gathered subgroups. Only a wonder whose team is still short of the required
  // count reduces this, to a share or to none.
  size_t theTaken = theSubs.size();
  if (theWonder && !theReached) {
    theTaken = 0;
    if (theTown != nullptr && theSubs.size() >= 4) {
      const float r = KDCPOTODraw();
      float theShare = 0;
      switch (mPlayer->mDifficultyLevel) {
        // The shares run against those of AttackWonder: here the lowest difficulty commits the
        // most. With 10 subgroups and a draw of 0.5, level 0 takes 0.35 of them, or 3.5, rounded
        // up to 4.
        case 0: theShare = 0.3f + 0.1f * r; break;
        case 1: theShare = 0.2f + 0.1f * r; break;
        default: theShare = 0.1f + 0.05f * r; break;
      }
      theTaken = CmrShare(theShare, theSubs.size());
    }
  }
  for (size_t i = 0; i < theTaken; ++i) theSubs[i]->AssignTask(theTask);
  mAttackCommander->CreateAttackGroup(theTask, 1);
  if (theWonder && gWorld.GetScenarioManager() == nullptr && mPlayer->mInteractionManager != nullptr) {
    mPlayer->mInteractionManager->SendMessage(theOwner, kCmrDefendWonderMessage, kCmrMessageDuration);
  }
}

void KDCPCombatManager::UpdateWonderWar(uint32_t inNow) {
  const int32_t theTeam = KDCPFindEnemyTeamWinningByWonders(mPlayer);
  // The state is recomputed on each call, so a war flag set by AttackWonder lasts only while some
  // enemy team holds enough wonders.
  mWonderWar = theTeam >= 0 ? 1 : 0;
  if (mWonderWar == 0) {
    // Emptying the list also lets the next war be announced again, because AttackWonder sends its
    // message only when no attack time is pending.
    mWonderAttackTimes.clear();
    return;
  }
  // An empty list means that no retry was scheduled. The first time comes from OnWonderStarted,
  // and this method only keeps the cycle going.
  if (mWonderAttackTimes.empty() || inNow < mWonderAttackTimes.front()) return;
  std::vector<KDComplexUnit*> theWonders;
  for (uint32_t theNumber : gWorld.mTeams[static_cast<size_t>(theTeam)].GetPlayers()) {
    const KDPlayer* const theMember = gWorld.GetKDPlayer(theNumber);
    if (theMember == nullptr) continue;
    for (RTSUnit* e = theMember->GetFirstUnit(); e != nullptr; e = e->mNextPlayerUnit) {
      KDComplexUnit* const u = static_cast<KDUnit*>(e)->mComplexUnit;
      // Gathers wonders across the whole team, so a retry may strike a different member's wonder
      // from the one that started the war.
      if (u != nullptr && u->mHitPoints > 0 && CmrIsWonderClass(u->mUnitClass)) theWonders.push_back(u);
    }
  }
  if (theWonders.empty()) {
    mWonderAttackTimes.clear();
    return;
  }
  CmrReorder(theWonders);
  // The old time must still be in the list during this call, as it keeps AttackWonder from
  // announcing the war again. Only afterwards is it replaced by one a full interval after inNow,
  // so a late update delays the following attacks too.
  AttackWonder(theWonders.front());
  mWonderAttackTimes.erase(mWonderAttackTimes.begin());
  mWonderAttackTimes.push_back(inNow + kCmrWonderRetry);
}
