// Units made outside production and units swapped for another class while
// the game runs: replacement keeping the hit-point ratio, mobile buildings
// unpacking where they fit, reinforcements drawn within a budget, flagship
// promotion, and a technology taken out of the buildings that make it.
// Simulation thread, world write lock held.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// Clear while KDCreateReplacementUnit has a class make the new unit, so
/// that class code tells a replacement from an ordinary creation.
extern uint8_t gUnitCreationMarker;

/// The refusal of KDDesignateFlagShip.
inline constexpr int32_t kkdFlagshipRefused = 8632;
/// Where a carried unit waits while it is replaced.
inline constexpr float kkdOffMapCoordinate = -10000.0f;

/// The hit points a replacement gets: the full new maximum for a dead unit,
/// else the old fraction of the new maximum rounded half up, 1 below 2.
int32_t KDReplacementHitPoints(int32_t inHitPoints, int32_t inOldMaximum, int32_t inNewMaximum);

/// A unit of inNewClass for player inPlayerNumber in inUnit's place with
/// its hit-point ratio, state and upgrade choice; with inRemove the old
/// unit is killed. The old unit stays findable through the simulation's
/// replacement pairs for the rest of the tick.
KDComplexUnit* KDReplaceUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inNewClass, bool inRemove);

/// The new unit of a replacement: the old unit's tile and heading, or for
/// a mobile building that unpacks the nearest tile of its region where the
/// footprint fits away from the owner's other units.
KDUnit* KDCreateReplacementUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inClass, bool inUseCivilizationClass);

/// The tile a mobile building unpacking from (inX, inY) into a class of
/// footprint n goes to: the nearest tile of the tile's region where the
/// footprint fits for the unit and no other unit of its owner stands
/// within n tiles; false (and the old tile) when none does.
bool KDFindUnpackTile(const KDComplexUnit& inUnit, const KDUnitClass& inClass, int32_t& ioX, int32_t& ioY);

/// Candidates (class index, cost) drawn at random while the budget lasts;
/// a draw that no longer fits is skipped. Classes costing nothing never
/// keep the loop going: without a candidate of positive cost, nothing is
/// drawn.
void KDDrawReinforcements(const std::vector<std::pair<int32_t, int32_t>>& inCandidates, int32_t inBudget,
                          std::vector<int32_t>& outClasses);
/// Fills the player's pending reinforcements from the trainable unit
/// classes its technologies produce.
void KDChooseReinforcementUnits(KDPlayer& ioPlayer, int32_t inBudget);
/// The player's pending reinforcements come ashore in turn on free places
/// one to three rings round the tile, clear of those placed before them;
/// with inCheckPopulation a class without room for its population is left
/// out. Each counts in statistic 23; the pending list is emptied.
void KDSpawnReinforcementUnits(KDPlayer& ioPlayer, int32_t inTileX, int32_t inTileY, bool inCheckPopulation);
/// The player's first granted unit batch comes out near the tile, as the
/// reinforcements do, within the player's population room; the batch then
/// leaves the queue and its media holds are let go. The number of units
/// made; 0 and nothing changed without a batch.
int32_t KDCreatePlayerUnitsNear(KDPlayer& ioPlayer, int32_t inTileX, int32_t inTileY);

/// For every living unit of the classes that the technology's record lists
/// as its places of production, the technology in its research slot and
/// production queue becomes inValue; kkdNoTechnology (100000) takes it out,
/// refunding what was paid for it as a cancel does. Nothing without a
/// record of the id in the player's tree.
void KDWithdrawTechnologyFromUnits(KDPlayer& ioPlayer, int32_t inTechnologyID, int32_t inValue);

/// Promotes a unit to its flagship class: 0, or kkdFlagshipRefused when
/// the class has no flagship form, the unit already is one, or it is gone.
int32_t KDDesignateFlagShip(KDUnit* inUnit);

/// A unit of the class for the player at the tile, facing inYaw; a building
/// starts as a site of 1 hit point under construction. Null when none could
/// be made. The player's list and the world hold it.
KDComplexUnit* KDCreateUnitForPlayer(KDPlayer& ioPlayer, KDUnitClass& inClass, int32_t inColumn, int32_t inRow,
                                     float inYaw);
