// The transport subgroup of aircraft (kind 4): transport aircraft that fly
// out to their client land subgroup, let it board, carry it, let it unload
// where the client wants to land, then fly to a town of their player (or an
// ally's) and ask to be dissolved. Reach, moves and the trip home are the
// air strike subgroup's.
//
// Reference counted; simulation thread, inside the tick; times are absolute
// game clock, ms. Saved with its group: the base record, then the
// transport part's.
#pragma once

#include "kadrel/ai/KDCPASGAir.h"
#include "kadrel/ai/KDCPASGTransport.h"

class KDCPASGAirTransport : public KDCPASGAir, public KDCPASGTransport {
 public:
  static constexpr uint32_t kThinkDelay = 2000;  ///< ms

  KDCPASGAirTransport(KDCPAttackGroup* inGroup, int32_t inKind);
  ~KDCPASGAirTransport() override;

  void OrderUnitToAttack(KDCPAttackSubGroupUnit*, KDComplexUnit*, const U2DPoint&, bool) override {}
  void Shutdown() override;
  float FractionUnitsEndangered() override { return TransportDistress(); }
  void SetState(int32_t inState, uint32_t inNow) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool RemoveUnit(const KDComplexUnit* inUnit) override;
  /// Aircraft with a flight limit are sent back to their bases, then the
  /// group is asked to dissolve the subgroup.
  void RequestDisband() override;
  void Think(uint32_t inNow) override;
  void LaunchStrike(uint32_t inNow) override;
  void StandDown() override;

  /// A town of the player, or with inIncludeAllies possibly of a living
  /// ally, drawn with the synchronized generator; its centre becomes the
  /// gathering point, which is the answer.
  U2DPoint GetLocationPoint(bool inIncludeAllies);

 protected:
  void AirTransportTransition(uint32_t inNow);
};
