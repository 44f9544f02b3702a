// The goal of the continental-chain flood: from a start continent, through
// neighbouring continents of accepted kinds, every continent reached gets one
// chain id for the goal's chain slot.
//
// The continent class provides, besides the graph node members of
// KDAIAStarGraphMachine: GetKind() (continent kind 0 … 5) and
// SetChainLinkId(slot, id).
#pragma once

#include <array>
#include <cstdint>

#include "kadrel/ai/KDAIAStarGraphGoalBase.h"
#include "kadrel/ai/KDAIAStarGraphStorage.h"

class KDAIContinent;

template <class Continent>
class KDAIAStarGraphContinentalChainGoalOf : public KDAIAStarGraphGoalBase<KDAIAStarGraphTerrainStorage> {
 public:
  static constexpr int32_t kChainSlots = 4;
  static constexpr int32_t kContinentKinds = 6;

  KDAIAStarGraphContinentalChainGoalOf() { SetAcceptedKinds(0); }

  void SetAcceptedKinds(uint8_t inValue) { mAcceptedKinds.fill(inValue); }
  /// The analysis hub's four link counters, one per chain slot.
  void SetChainCounters(std::array<uint16_t, kChainSlots>* inCounters) { mCounters = inCounters; }
  void SetStartContinent(Continent* inContinent) {
    mStartContinent = inContinent;
    mStartKind = inContinent != nullptr ? static_cast<uint8_t>(inContinent->GetKind()) : 0;
  }

  bool AcceptNeighbour(const Continent* inContinent, const Continent* inFrom) const {
    if (inContinent == inFrom) return true;
    const int32_t theKind = inContinent->GetKind();
    return theKind >= 0 && theKind < kContinentKinds && mAcceptedKinds[theKind] != 0;
  }

  /// The slot's next chain id (by pre-increment, wrapping at 65536) for
  /// every continent on the closed list, then the open list; a slot of 4 or
  /// more draws no id and changes nothing.
  uint16_t AssignChainIds() {
    if (mChainSlot < 0 || mChainSlot >= kChainSlots || mCounters == nullptr) return 0;
    const uint16_t theId = ++(*mCounters)[mChainSlot];
    mStorage->ForEachClosedThenOpenListNode([&](const KDAIAStarGraphNode& inNode) {
      if (inNode.mObject != nullptr) static_cast<Continent*>(inNode.mObject)->SetChainLinkId(mChainSlot, theId);
    });
    return theId;
  }

  Continent* GetStartRegion() const { return mStartContinent; }
  Continent* GetDestinationRegion() const { return nullptr; }

  int32_t mChainSlot = 0;
  uint8_t mStartKind = 0;
  std::array<uint8_t, kContinentKinds> mAcceptedKinds{};

 private:
  Continent* mStartContinent = nullptr;
  std::array<uint16_t, kChainSlots>* mCounters = nullptr;
};

using KDAIAStarGraphContinentalChainGoal = KDAIAStarGraphContinentalChainGoalOf<KDAIContinent>;
