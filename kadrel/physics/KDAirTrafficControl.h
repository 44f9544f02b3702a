// A player's air traffic control: orders the take-offs and landings of the
// player's aircraft of one airplane kind (1: ordinary airfields, leave by
// climbing; 2: moving airfields, leave by distance) at the player's
// airports, and keeps the aircraft parked at an airport within its room.
// Simulation thread, inside the tick under the world write lock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDComplexUnit;
class KDPlayer;
class KDUnit;

class KDAirTrafficControl {
 public:
  /// Request kinds.
  static constexpr int32_t kTakeoff = 0;
  static constexpr int32_t kLanding = 1;
  /// RequestClearance answers.
  static constexpr int32_t kGranted = 0;
  static constexpr int32_t kNoRoomInControl = 3;  ///< or an airport not in this control
  static constexpr int32_t kNoRoomAtAirport = 7;

  struct Request {
    KDComplexUnit* mUnit = nullptr;  ///< counted
    int32_t mKind = kTakeoff;
  };
  struct Airport {
    std::deque<Request> mLandingQueue;
    std::deque<Request> mTakeoffQueue;
    KDComplexUnit* mUnit = nullptr;  ///< counted
  };
  /// A candidate airport for an aircraft that must land elsewhere.
  struct FreeAirports {
    KDComplexUnit* mAirport = nullptr;
    float mDistance = 0.0f;  ///< squared tile distance
    int32_t mFreeRoom = 0;
  };

  explicit KDAirTrafficControl(KDPlayer* inOwner);
  KDAirTrafficControl(const KDAirTrafficControl&) = delete;
  KDAirTrafficControl& operator=(const KDAirTrafficControl&) = delete;
  virtual ~KDAirTrafficControl();
  /// Reads the saved record into ids that RepairPointers turns into units;
  /// stops at the first read error and returns it, leaving the control
  /// as it was.
  virtual ESResult Restore(FSBasicFile& inFile);
  virtual ESResult Persist(FSBasicFile& outFile) const;
  /// Turns the restored ids into units; ids that name no complex unit are
  /// dropped.
  void RepairPointers();

  void AddAirport(KDComplexUnit* inAirport);
  void RemoveAirport(KDComplexUnit* inAirport);
  /// Files a request; answers kGranted, kNoRoomInControl or kNoRoomAtAirport.
  int32_t RequestClearance(KDComplexUnit* inAirport, KDComplexUnit* inAircraft, int32_t inKind);
  void CancelRequestsOfUnit(KDComplexUnit* inAirport, const KDComplexUnit* inAircraft);
  /// Drops the aircraft's take-off request wherever it waits; true when found.
  bool CancelTakeoff(KDComplexUnit* inAircraft);
  /// Drops the take-off requests of the idle aircraft of a selection (0
  /// all; 1 to 4 by the class's weapon kind and flag 32); true when any.
  bool ReleaseTakeoffs(KDComplexUnit* inAirport, int32_t inSelection);
  /// The nearest airport with room for the aircraft; null for none.
  KDComplexUnit* FindAirportFor(const KDComplexUnit* inAircraft) const;
  /// The aircraft's place in a queue of its landing airfield; -1 for none.
  int32_t GetQueuePosition(const KDComplexUnit* inAircraft, bool inLanding) const;
  int32_t GetTakeoffCount(const KDComplexUnit* inAirport) const;
  /// True when any queue holds a request of the aircraft.
  bool HasRequestOf(const KDComplexUnit* inAircraft) const;
  /// True when the airport is in this control.
  bool HasAirport(const KDComplexUnit* inAirport) const;
  /// The airports' units, in the order they joined.
  std::vector<KDComplexUnit*> GetAirports() const;
  /// Keeps weights and queues in step with replaced units.
  void ApplyUnitReplacements(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs);
  /// An aircraft of this control came into being or went away.
  void AddUsedWeight(int32_t inWeight) { mUsedCargoWeight += inWeight; }
  /// Once per tick, from the owner's tick.
  void Update();
  int32_t GetChecksum() const;
  void DumpOOSInformation(std::string& ioText) const;

  int32_t GetMaxCargoWeight() const { return mMaxCargoWeight; }
  int32_t GetUsedCargoWeight() const { return mUsedCargoWeight; }
  const std::vector<Airport>& GetAirportRecords() const { return mAirports; }

  /// The room an airport has left for aircraft, counting those on their way
  /// in and those about to leave.
  int32_t GetFreeRoom(const Airport& inAirport) const;
  /// The airports with room for an aircraft, nearest to inFrom first.
  std::vector<FreeAirports> GetCandidates(const KDComplexUnit* inFrom) const;

 private:
  /// The airport record of a unit; null when it is not in this control.
  Airport* FindAirport(const KDComplexUnit* inAirport);
  const Airport* FindAirport(const KDComplexUnit* inAirport) const;
  /// Drops an airport that is lost: its dead requests, its capacity, its
  /// landing aircraft (sent on or destroyed), its requests, the airport.
  void LoseAirport(size_t inIndex);
  /// The first candidate from inFrom with room for inAircraft; null none.
  KDComplexUnit* FindRoomFrom(const KDComplexUnit* inFrom, const KDComplexUnit* inAircraft) const;
  /// Files a landing at inAirport and turns the aircraft toward it; false
  /// when refused.
  bool SendToAirport(KDComplexUnit* inAirport, KDComplexUnit* inAircraft);
  void UpdateLandings(Airport& ioAirport);
  void UpdateTakeoffs(Airport& ioAirport);
  static void ReleaseAll(std::deque<Request>& ioQueue);

  // Saved, checksummed, dumped
  std::vector<Airport> mAirports;
  int32_t mMaxCargoWeight = 0;
  int32_t mUsedCargoWeight = 0;
  // Derived: the owner
  KDPlayer* mOwner = nullptr;
  // Restored ids waiting for RepairPointers
  struct RestoredAirport {
    uint32_t mID = 0;
    std::vector<std::pair<uint32_t, int32_t>> mRequests;
  };
  std::vector<RestoredAirport> mRestored;
};

/// The class values the control reads of an aircraft or an airport.
int32_t KDGetAircraftWeight(const KDUnit* inAircraft);
int32_t KDGetAirportCapacity(const KDUnit* inAirport);
/// The airplane kind (air traffic control 1 or 2) of a unit's class; 0 none.
int32_t KDGetAirplaneKind(const KDUnit* inUnit);
