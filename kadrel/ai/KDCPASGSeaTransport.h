// The transport subgroup of ships (kind 3): a fleet that sails to its
// client land subgroup, lets it board, carries it over the water, puts it
// down where the client wants to land, and then returns to a berth beside
// a dock of its player and reports ready to be dissolved.
//
// Reference counted; simulation thread, inside the tick; times are absolute
// game clock, ms. Saved with its group: the fleet's record, then the
// transport part's.
#pragma once

#include "kadrel/ai/KDCPASGSea.h"
#include "kadrel/ai/KDCPASGTransport.h"

class KDCPASGSeaTransport : public KDCPASGSea, public KDCPASGTransport {
 public:
  static constexpr uint32_t kThinkDelay = 2000;         ///< ms
  static constexpr uint32_t kBlockedThinkDelay = 5000;  ///< ms, after a random move out of a blocked boarding
  static constexpr int32_t kRandomMoveSpread = 5;        ///< tiles

  KDCPASGSeaTransport(KDCPAttackGroup* inGroup, int32_t inKind);
  ~KDCPASGSeaTransport() override;

  void AssignTask(const KDCPAGTask& inTask) override;
  void OrderUnitToAttack(KDCPAttackSubGroupUnit*, KDComplexUnit*, const U2DPoint&, bool) override {}
  void Shutdown() override;
  float FractionUnitsEndangered() override { return TransportDistress(); }
  void SetState(int32_t inState, uint32_t inNow) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool RemoveUnit(const KDComplexUnit* inUnit) override;
  void RequestDisband() override;
  void Think(uint32_t inNow) override;
  bool ConsiderSplit() override { return false; }

  /// The berth: a free place beside a dock of the player, drawn among the
  /// docks; becomes the gathering point, which is the answer.
  U2DPoint GetLocationPoint();
  /// Whether a passenger beside its ship has no room to step aboard.
  bool IsBoardingBlocked() const;

 protected:
  void SeaTransportTransition(uint32_t inNow, bool& outBlockedMove);
  /// Entry of 9003: a move to a random point within five tiles.
  void MoveAtRandom(uint32_t inNow);
};
