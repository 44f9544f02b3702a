// The kinds that carry other units: land, helicopter and naval transports,
// fortresses and tower transports. The classes decide where a transport and
// its passengers meet, where passengers may leave and which may; loading and
// unloading themselves are the complex unit's operations and the load and
// unload goals'. Simulation thread, world lock held; distances in tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitClass.h"

class KDComplexUnit;

/// The base of every carrying kind.
class KDUCTransport : public KDUnitClass {
 public:
  /// A tile coordinate that stands for "no tile".
  static constexpr int32_t kNoTile = -10000;
  /// The reach distance a bounded search answers when it does not get there.
  static constexpr float kUnreachable = 10000.0f;
  /// How far (tiles) the reach searches of the range tests look.
  static constexpr int32_t kReachSearchLimit = 16;

  /// Transports act when their class has an attack.
  bool CanAct(const KDUnit* inUnit) override;
  /// The base set-up, then the class's cargo.
  void InitUnit(KDUnit* inUnit) override;
  /// A carrier of the carriers' unit set shows it is loaded: when its first
  /// passenger is in, every carrier of that set its owner has (itself when
  /// the owner has none) starts the loaded effect; when its last passenger
  /// leaves they stop it.
  void OnPassengerEnter(KDUnit* inUnit, KDUnit* inPassenger) override;
  void OnPassengerUpdate(KDUnit* inUnit, KDUnit* inPassenger) override;
  void OnPassengerLeave(KDUnit* inUnit, KDUnit* inPassenger) override;

  /// Of the units, the index of the one nearest to the point (its tile into
  /// outTile; ties keep the earlier); 0 for an empty list.
  virtual int32_t CanLoad(const std::vector<KDComplexUnit*>& inUnits, const U2DPoint& inPoint, U2DPoint& outTile);
  /// Where the transport (outA) and the units (outB) meet to board: the
  /// transport's own tile for both.
  virtual void GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport, U2DPoint& outA,
                            U2DPoint& outB);
  /// Where the transport goes (outA), where its first passenger lands (outB)
  /// and where the passengers go (outC) to unload toward inTarget: the tile
  /// asked for, or the first free tile around a building standing on it.
  virtual void FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint& inTarget, U2DPoint& outA,
                              U2DPoint& outB, U2DPoint& outC);
  /// The main string that reports an unload to the owner.
  virtual uint32_t GetUnloadDelay(const KDComplexUnit& inTransport) const;
  /// Whether the passenger may leave now.
  virtual bool CanUnloadPassenger(const KDUnit* inTransport, const KDUnit* inPassenger);
  /// Whether the transport takes the unit: a class that fits in its room,
  /// that is neither a building nor a carrier itself.
  virtual bool AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit);
  /// The tile exists, is not impassable (terrain class 9) and not an edge
  /// tile of the terrain.
  virtual bool IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile);
  /// Where the unit boards: a free place near the meeting point where it can
  /// stand, so that passengers do not all crowd onto one spot. A unit that
  /// moves looks within its footprint size of the point, a stopped one
  /// further out. False when no place is free.
  virtual bool PlacePassenger(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit,
                              const GE3DPoint& inRendezvous, GE3DPoint& outPoint);
  /// Keeps on the list the passengers that may leave now: landed, free,
  /// able to move, on a dry tile and taken by the transport.
  virtual void UnloadPassengers(const KDComplexUnit& inTransport, std::vector<KDComplexUnit*>& ioPassengers);
  /// Lets every passenger out around the tile.
  virtual void UnloadAllAt(KDComplexUnit& inTransport, const U2DPoint& inTile);

  /// Whether the unit is near enough to board: by a short path on the same
  /// region, else at a meeting tile the two reach within the load range.
  static bool IsInLoadRange(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit);
  /// Whether a passenger set down at the landing tile (coming from inFrom)
  /// reaches the target within the unload range of inClass. Without a
  /// transport the approach is measured from inFrom.
  static bool IsWithinUnloadRange(const KDUnitClass& inClass, const KDComplexUnit* inTransport,
                                  KDComplexUnit& inPassenger, const U2DPoint& inFrom, const U2DPoint& inLanding,
                                  const U2DPoint& inTarget);
  /// Keeps the boarding tile when the transport may unload there and the
  /// unit can stand on it; else the nearest fitting tile of the 5 x 5 square
  /// around it; else the fallback (naval) or the unit's tile.
  static void RefineBoardingPoint(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit,
                                  const U2DPoint& inFallback, U2DPoint& ioTile);

 protected:
  KDUCTransport(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

/// Helicopter transports (kind code 17); their flight is the helicopter's.
class KDUCHelicopterTransport : public KDUCTransport {
 public:
  explicit KDUCHelicopterTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kHelicopter) {}
  /// The base test, and never onto water.
  bool IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) override;
};

/// Transport ships (kind code 18): they anchor off a shore and their
/// passengers board and leave over the shore tile beside the anchor.
class KDUCNavalTransport : public KDUCTransport {
 public:
  explicit KDUCNavalTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kNaval) {}
  /// The per-tick steps every ship takes: its movement model (sailing,
  /// sinking), reload, fade and animation.
  void UpdateUnit(KDUnit* inUnit) override;
  /// A point below the water plane is raised to it.
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  /// Made on the water plane at the transformation's (x, y), as every ship.
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  /// Blocked, or on the waypoint's tile with more to go and no faster than
  /// the arrival speed, or nearly stopped.
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// Anchor and shore tiles toward the nearest unit, unless the two already
  /// share region and water.
  void GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport, U2DPoint& outA,
                    U2DPoint& outB) override;
  /// The anchor toward the target, its shore tile, and the target itself or
  /// the farthest tile toward it that the passengers still reach.
  void FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint& inTarget, U2DPoint& outA, U2DPoint& outB,
                      U2DPoint& outC) override;
  bool CanUnloadPassenger(const KDUnit*, const KDUnit*) override { return true; }
  bool AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) override;
  /// Dry land whose continent links to the transport's.
  bool IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) override;

  /// The water path area (kind 1) at or next to the tile, else the area of
  /// kind 7; outKind gets the kind used (0 for none).
  static uint16_t GetWaterAreaNear(const U2DPoint& inTile, int32_t& outKind);
  /// The area of the given kind at or next to the tile.
  static uint16_t GetAreaOfKindNear(const U2DPoint& inTile, int32_t inKind);
  /// Where the ship anchors when going from inFrom toward inTarget;
  /// distances go to inReference, which is also the fallback.
  static void FindAnchorTile(const KDComplexUnit& inTransport, const U2DPoint& inFrom, const U2DPoint& inTarget,
                             const U2DPoint& inReference, bool inWaterOnly, U2DPoint& outA);
  /// The crossing tile between two continents; returns the distance from
  /// inFrom to it (0 when none was found; outA then stays (-10000, -10000)).
  static float FindCrossingTile(const KDComplexUnit& inTransport, const U2DPoint& inFrom, const U2DPoint& inTarget,
                                const U2DPoint& inReference, bool inWaterOnly, U2DPoint& outA);
  /// The shore tile beside the anchor nearest the target; of neighbours at
  /// one distance the later in the fixed order wins. outB stays unchanged
  /// without a tile at the anchor.
  static void FindShoreTile(const KDComplexUnit& inTransport, const U2DPoint& inAnchor, const U2DPoint& inTarget,
                            U2DPoint& outB);
  /// The two regions are one or linked through a neighbour of the first.
  static bool AreRegionsLinked(uint16_t inA, uint16_t inB);
  /// The candidate test of the anchor searches: true when the tile was
  /// taken with a target area (and matches it).
  static bool TestAnchorCandidate(const KDComplexUnit& inTransport, const U2DPoint& inTile, const U2DPoint& inReference,
                                  bool inWaterOnly, uint16_t inTargetArea, int32_t inTargetKind, int32_t& ioBest,
                                  U2DPoint& outA);
  /// The start tile is taken when it suits and lies within 5 of the reference.
  static bool TestStartTile(const KDComplexUnit& inTransport, const U2DPoint& inStart, const U2DPoint& inReference,
                            bool inWaterOnly, U2DPoint& outA);
  /// A unit made at (x, y, 0) through the base creation.
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
};

/// Land transports (kind code 16).
class KDUCLandTransport : public KDUCTransport {
 public:
  explicit KDUCLandTransport(const KDRecord& inRecord) : KDUCTransport(inRecord, KDMovementModelType::kLand) {}
  /// The land kinds' steps move the transport; its passengers ride off the
  /// map. Passengers acting from inside come with the passengers' step.
  void UpdateUnit(KDUnit* inUnit) override;
  /// A dying transport lets every passenger out near it.
  void OnUnitKilled(KDUnit* inUnit) override;
  /// The tile along the line to the nearest unit where the two meet, by
  /// their speeds.
  void GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport, U2DPoint& outA,
                    U2DPoint& outB) override;
  bool CanUnloadPassenger(const KDUnit*, const KDUnit*) override { return true; }
  /// Both on the map and on one region (adjacent regions for units that
  /// cross cliffs), then the base rule.
  bool AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) override;
  /// The base test on the transport's own region.
  bool IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) override;

  /// The entry of the n-tile line where a mover at speed inTransportSpeed
  /// meets one at inUnitSpeed: floor(n * vT / (vT + vU)), kept on the line
  /// (its last entry when only the transport moves, entry 0 when neither).
  static int32_t GetMeetingIndex(int32_t inCount, float inTransportSpeed, float inUnitSpeed);

 protected:
  KDUCLandTransport(const KDRecord& inRecord, KDMovementModelType inModel) : KDUCTransport(inRecord, inModel) {}
};

/// Fortresses (kind code 29): buildings that garrison units.
class KDUCFortress : public KDUCLandTransport {
 public:
  explicit KDUCFortress(const KDRecord& inRecord) : KDUCLandTransport(inRecord, KDMovementModelType::kBuilding) {}
  /// A building: orders to the land units and buildings reach it.
  bool IsBuilding() override { return true; }
  /// It stays where it stands: an order to move ends at once, an unload
  /// there lets the garrison out.
  void DispatchAction(KDUnit* inUnit) override;
  /// A falling fortress hands its garrison to the owner's other carriers.
  void OnUnitKilled(KDUnit* inUnit) override;
  void GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport, U2DPoint& outA,
                    U2DPoint& outB) override;
  /// Its own tile, in all three outputs.
  void FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint& inTarget, U2DPoint& outA, U2DPoint& outB,
                      U2DPoint& outC) override;
  uint32_t GetUnloadDelay(const KDComplexUnit& inTransport) const override;
  /// Only when the owner has population room for the passenger.
  bool CanUnloadPassenger(const KDUnit* inTransport, const KDUnit* inPassenger) override;
  /// Within the unload range of the fortress, and the land transport's test.
  bool IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) override;
  /// A fortress of the shared garrison first lets out each passenger whose
  /// exit countdown has run out, then steps as every land transport.
  void UpdateUnit(KDUnit* inUnit) override;
  /// A fortress of the shared garrison keeps its owner's garrison list and
  /// garrison population: a unit that enters joins the list and its
  /// population moves from the owner's population to the garrison count;
  /// one that leaves comes off the list, gives back the room it took and
  /// its population moves back.
  void OnPassengerEnter(KDUnit* inUnit, KDUnit* inPassenger) override;
  void OnPassengerLeave(KDUnit* inUnit, KDUnit* inPassenger) override;
  /// A fortress of the shared garrison calls every unit of its owner's
  /// garrison out through itself, each leaving when its countdown ends; a
  /// refusal is reported to the owner at the fortress. Other fortresses let
  /// their own passengers out as every transport does.
  void UnloadAllAt(KDComplexUnit& inTransport, const U2DPoint& inTile) override;
};

/// Tower transports (kind code 30): buildings that may show their
/// passengers on top.
class KDUCTowerTransport : public KDUCLandTransport {
 public:
  explicit KDUCTowerTransport(const KDRecord& inRecord) : KDUCLandTransport(inRecord, KDMovementModelType::kBuilding) {}
  bool IsBuilding() override { return true; }
  /// As the fortress's.
  void DispatchAction(KDUnit* inUnit) override;
  uint32_t GetUnloadDelay(const KDComplexUnit& inTransport) const override;
};
