// The computer player's pool of soldiers and the requests that draw on it.
// Free units (new soldiers, units handed back by groups and explorers) wait
// in the pool by class; a requester names classes and particular units and
// gets a counted request back, filled at once from the pool where it can
// be and otherwise by one unit ordered from the training manager per
// missing entry, delivered when it is made. Requests expire after 700000 ms
// (900000 in a death match) unless their requester keeps them.
//
// Sources: KDCPPersonnelRequest.cpp (a request's lines), KDCPPersonnel.cpp
// (the pool and the periodic update), KDCPPersonnelRecord.cpp (the saved
// record and its repair).
//
// Simulation thread, inside the computer player's turn and its unit events.
// Times are game-clock milliseconds compared unsigned.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UReferenceCounter.h"

class FSBasicFile;
class KDCPPersonnel;
class KDComplexUnit;
class KDComputerPlayer;
class KDUnitClass;

/// Unit states the personnel writes on the units it looks after.
inline constexpr int32_t kkdcpStateExplorer = 290001;
inline constexpr int32_t kkdcpStatePooled = 290002;
inline constexpr int32_t kkdcpStateDelivered = 290003;
inline constexpr int32_t kkdcpStateHandedOver = 290005;
inline constexpr int32_t kkdcpStateReleased = 290006;

/// One line of a request: a class asked for (unit id −1) or a particular
/// unit (class 0), and the unit delivered for it.
struct KDCPPersonnelEntry {
  KDComplexUnit* mUnit = nullptr;  ///< one reference; null until delivered
  int32_t mClassID = 0;
  int32_t mUnitID = -1;
  uint8_t mHandled = 0;            ///< delivered, or its training ordered
};

class KDCPPersonnelRequest : public UReferenceCounter {
 public:
  static constexpr int32_t kNever = -1;

  explicit KDCPPersonnelRequest(KDCPPersonnel* inPersonnel) : mPersonnel(inPersonnel) {}
  /// Releases every delivered unit.
  ~KDCPPersonnelRequest() override;
  KDCPPersonnelRequest(const KDCPPersonnelRequest&) = delete;
  KDCPPersonnelRequest& operator=(const KDCPPersonnelRequest&) = delete;

  /// New lines: one per class (from the last class to the first), then one
  /// per unit id (from the last to the first).
  void Set(int32_t inID, const std::vector<int32_t>& inClassIDs, const std::vector<int32_t>& inUnitIDs);
  /// The unit fills the last open line naming it, else the last open line of
  /// its class; false when none.
  bool Grant(KDComplexUnit* inUnit);
  /// Removes the last line, giving back its unit's reference; the caller
  /// reads that unit first.
  void TakeLastUnit();
  bool IsEmpty() const { return mEntries.empty(); }
  int32_t GetEntryCount() const { return static_cast<int32_t>(mEntries.size()); }
  /// The line holding the unit goes; false when none holds it.
  bool RemoveUnit(const KDComplexUnit* inUnit);
  /// The line goes, giving back its unit's reference.
  void RemoveEntry(size_t inIndex);
  /// The line holding the old unit holds the new one instead.
  bool ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew);
  /// Removes up to inCount undelivered lines of the class, from the last;
  /// the number removed.
  int32_t RemoveOutstandingOfClass(int32_t inClassID, int32_t inCount);
  /// Every line goes; the living delivered units return to the pool.
  void HandBackUnits();
  /// Every undelivered class line goes, cancelling one queued unit of its
  /// class each.
  void CancelOutstanding();
  /// Delivered ÷ lines; 0 without lines.
  float UpdateFillFraction();
  /// The town of the request's point when it has one; then the town id.
  int32_t GetTownId();

  /// The request's own record (without its id, which the pool writes).
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The saved units back in their lines; lines of units that are gone, or
  /// of classes that do not fight, go.
  int32_t RepairPointers(uint32_t inMajor, uint32_t inMinor);

  // Saved.
  std::vector<KDCPPersonnelEntry> mEntries;
  U2DPoint mPoint{0, 0};  ///< a point in the requesting town; (0, 0) none
  KDCPPersonnel* mPersonnel;  ///< not owned
  float mFillFraction = 0;
  uint16_t mContinentId = 0;
  int32_t mTownId = 0;
  int32_t mRequestTime = 0;        ///< absolute game clock, ms
  int32_t mExpiryTime = kNever;    ///< absolute game clock, ms, compared unsigned
  int32_t mDeliveredCount = 0;     ///< derived from the lines
  int32_t mId = 0;
  // Derived while a saved game is read: the delivered unit of each line.
  std::vector<int32_t> mSavedUnitIDs;

 private:
  /// Delivered ÷ lines, 1.0 without lines.
  void RefreshFillFraction();
  void ReleaseEntry(KDCPPersonnelEntry& ioEntry);
};

/// A request held with one reference, given back when the holder goes.
class KDCPPersonnelRequestRef {
 public:
  KDCPPersonnelRequestRef() = default;
  /// Takes over a reference the caller already holds.
  static KDCPPersonnelRequestRef Adopt(KDCPPersonnelRequest* inRequest) {
    KDCPPersonnelRequestRef theRef;
    theRef.mRequest = inRequest;
    return theRef;
  }
  KDCPPersonnelRequestRef(const KDCPPersonnelRequestRef& inOther) : mRequest(inOther.mRequest) {
    if (mRequest != nullptr) mRequest->Reference();
  }
  KDCPPersonnelRequestRef(KDCPPersonnelRequestRef&& inOther) noexcept : mRequest(inOther.mRequest) {
    inOther.mRequest = nullptr;
  }
  KDCPPersonnelRequestRef& operator=(KDCPPersonnelRequestRef inOther) noexcept {
    std::swap(mRequest, inOther.mRequest);
    return *this;
  }
  ~KDCPPersonnelRequestRef() { Reset(); }
  void Reset() {
    if (mRequest != nullptr) mRequest->Dereference();
    mRequest = nullptr;
  }
  KDCPPersonnelRequest* Get() const { return mRequest; }
  KDCPPersonnelRequest* operator->() const { return mRequest; }
  explicit operator bool() const { return mRequest != nullptr; }

 private:
  KDCPPersonnelRequest* mRequest = nullptr;
};

class KDCPPersonnel {
 public:
  static constexpr uint32_t kUpdateInterval = 30000;    ///< game ms
  static constexpr int32_t kRequestLife = 700000;       ///< game ms
  static constexpr int32_t kDeathMatchRequestLife = 900000;
  static constexpr int32_t kSpecialUnitPower = 53;        ///< the civilization power that asks for them
  static constexpr int32_t kSpecialUnitClass = 1858;
  static constexpr int32_t kSpecialUnitMakerDefine = 12;  ///< the class whose presence allows them

  explicit KDCPPersonnel(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDCPPersonnel();
  KDCPPersonnel(const KDCPPersonnel&) = delete;
  KDCPPersonnel& operator=(const KDCPPersonnel&) = delete;

  /// A new request for the classes and units on the continent (0: any),
  /// filled as far as the pool allows; the caller holds the reference.
  KDCPPersonnelRequestRef RequestUnits(const std::vector<int32_t>& inClassIDs, const std::vector<int32_t>& inUnitIDs,
                                       uint16_t inContinentId);
  /// The same for the town around the point.
  KDCPPersonnelRequestRef RequestUnitsInTown(const std::vector<int32_t>& inClassIDs,
                                             const std::vector<int32_t>& inUnitIDs, int32_t inTownId,
                                             const U2DPoint& inPoint);
  /// The request leaves the pool's care; its living units come back.
  void CancelRequest(int32_t inRequestID);
  /// The open request of the id, or null; no reference taken.
  KDCPPersonnelRequest* FindRequest(int32_t inRequestID) const;
  /// A free unit: to the first request that wants it, else the pool.
  void AddUnit(KDComplexUnit* inUnit);
  /// A unit handed back by a requester; a carrier with passengers aboard
  /// is first sent to set them down.
  void ReturnUnit(KDComplexUnit* inUnit);
  /// The unit leaves the pool or its request; true when either held it.
  bool RemoveUnit(KDComplexUnit* inUnit);
  /// Units replaced by others (an upgrade or a conversion) keep their place.
  void OnUnitsReplaced(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs);
  /// The training manager cancelled inCount units of the class: as many
  /// undelivered lines go, requests in id order.
  void OnUnitsCancelled(int32_t inClassID, int32_t inCount);
  /// Makes room for transports, expires old requests, tidies the pool and
  /// sends its loaded carriers to set their passengers down; every 30000 ms.
  void Update(uint32_t inNow);
  /// Frees the citizens above the player's share; a player at its limit
  /// with few transports and more ordered than that surplus frees five
  /// more citizens, or with six citizens or fewer as many other units as
  /// it stands over its limit and five.
  void MakeRoomForTransports();
  /// From epoch 8, in a game with a human player, the player's units of
  /// unit set 356 whose technology is obsolete are destroyed at once when
  /// some human player cannot see them.
  void RetireObsoleteUnits();
  /// Units parked while the player was not ready are handed over.
  void HandOverParkedUnits();
  /// A carrier back in the pool with passengers aboard, standing on the map
  /// without orders (or only moving), is sent to set them down on land: an
  /// aircraft on a random land continent, a ship on the shore of land
  /// beside its water, up to 21 places tried. Nothing when none will do.
  void UnloadCargo(KDComplexUnit* inUnit);
  /// With civilization power 53: when the player has no unit of class 1858,
  /// none queued or in production, and some unit of its define-12 class,
  /// one to five of them are asked for (the update's last step).
  void RequestSpecialUnits();
  /// The pool: class id → units of the class in the order they came.
  const std::multimap<int32_t, KDComplexUnit*>& GetAvailableUnits() const { return mAvailableUnits; }
  const std::map<int32_t, KDCPPersonnelRequest*>& GetRequests() const { return mRequests; }
  const std::set<int32_t>& GetParkedUnitIds() const { return mParkedUnitIds; }
  uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
  void SetNextUpdateTime(uint32_t inTime) { mNextUpdateTime = inTime; }
  KDComputerPlayer* GetPlayer() const { return mPlayer; }
  /// A unit of a class that joins continent groups leaves them: whoever
  /// took it from a request (or the pool's removal) leads it alone now.
  void ReleaseFromContinentGroups(KDComplexUnit* inUnit) const;

  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Refuses a count the rest of the file cannot hold before allocating.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  int32_t RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;
  /// Orders one unit of the class (or of its linked form) for the town and
  /// continent.
  void OrderTraining(int32_t inClassID, int32_t inTownId, uint16_t inContinentId);
  /// Cancels one queued unit of the class for the town and continent, or
  /// for those of a pending unit of the class.
  void CancelTraining(int32_t inClassID, int32_t inTownId, uint16_t inContinentId);

 private:
  KDCPPersonnelRequestRef MakeRequest(const std::vector<int32_t>& inClassIDs, const std::vector<int32_t>& inUnitIDs,
                                      uint16_t inContinentId, int32_t inTownId, const U2DPoint& inPoint);
  void FillRequest(KDCPPersonnelRequest& ioRequest);
  bool OfferToRequests(KDComplexUnit* inUnit);
  bool HandOver(KDComplexUnit* inUnit);
  /// True when the pool holds the unit.
  bool IsInPool(const KDComplexUnit* inUnit) const;
  void AddToPool(KDComplexUnit* inUnit);
  /// Removes the pool entry holding the unit among those of its class.
  bool RemoveFromPool(const KDComplexUnit* inUnit);
  void ClearPool();
  void ClearRequests();
  static bool IsGameEnded();

  // Saved.
  std::multimap<int32_t, KDComplexUnit*> mAvailableUnits;  ///< one reference each
  std::map<int32_t, KDCPPersonnelRequest*> mRequests;       ///< one reference each
  std::set<int32_t> mParkedUnitIds;
  KDComputerPlayer* mPlayer;  ///< not owned
  int32_t mNextRequestId = 0;
  // Not saved: the first update after loading runs at once.
  uint32_t mNextUpdateTime = 0;  ///< absolute game clock, ms
  bool mHandingOver = false;
  // Derived while a saved game is read: the pool's unit ids by class.
  std::vector<std::pair<int32_t, int32_t>> mSavedPool;
};

/// A class whose units may wait in the attack commander's continent groups:
/// it exists, is no transport and is of neither kind 27 nor 28.
bool KDCPCanJoinContinentGroup(const KDUnitClass* inClass);
