// The base of every set of units the game treats as one: the player's
// selection, its ten saved groups and the active groups that carry one order
// to their members. Holds the members (a reference each), a count of members
// per object type, the union of the members' class abilities, the owner, the
// formation and the group paths still being searched. Membership and the
// saved record are in KDGroup.cpp; group paths and slot matching in
// KDGroupPaths.cpp. Simulation thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDPathRequest.h"

class FSBasicFile;
class KDComplexUnit;
class KDFormation;
class KDPlayer;
struct KDFormationSlot;
struct KDPathPassability;

/// The class ability bits the group callers test.
inline constexpr uint32_t kkdGroupAbilityBits = 21;
inline constexpr uint32_t kkdAbilityLandCitizen = 1;
inline constexpr uint32_t kkdAbilityConverter = 3;
inline constexpr uint32_t kkdAbilityNavalCitizen = 7;

/// A rectangle of map positions (floats, inclusive).
struct KDPositionBounds {
  float mLeft = 0.0f;
  float mTop = 0.0f;
  float mRight = 0.0f;
  float mBottom = 0.0f;
};

/// An element of the lists MatchPositions pairs.
struct KDPositionEntry {
  GE2DPoint mPosition;
  float mAcross = 0.0f;
  float mAlong = 0.0f;
  KDComplexUnit* mUnit = nullptr;  ///< the unit the entry stands for, else null
  uint32_t mIndex = 0;             ///< the entry's index in the list it was built from
};

/// One group path search: the units it is for and the path manager's route.
class KDGroupPathRequest {
 public:
  /// Takes a reference on the route (which may be null).
  KDGroupPathRequest(std::vector<uint32_t> inMemberIDs, KDAutoPathRequest* inRoute, int32_t inTag);
  virtual ~KDGroupPathRequest();
  KDGroupPathRequest(const KDGroupPathRequest&) = delete;
  KDGroupPathRequest& operator=(const KDGroupPathRequest&) = delete;
  /// Cancels the search at the path manager and lets the route go.
  void Cancel();
  bool IsFinished() const { return mRoute == nullptr || mRoute->mDone; }

  std::vector<uint32_t> mMemberIDs;
  KDPathKindTable mPassability{};
  uint32_t mPassabilityValue = 0;
  KDAutoPathRequest* mRoute = nullptr;  ///< referenced
  int32_t mTag = 0;
};

/// Units that travel together on one route (only while requesting paths).
struct KDGroupCluster {
  enum Kind : int32_t { kGround = 1, kAir = 2, kBuilding = 3 };
  std::vector<KDComplexUnit*> mMembers;  ///< no references
  KDPathKindTable mPassability{};
  uint32_t mPassabilityValue = 0;
  int32_t mBottom = 0, mLeft = 0, mRight = 0, mTop = 0;  ///< tiles; ground clusters only
  uint16_t mRegionID = 0;                                ///< building and air clusters
  int32_t mKind = kGround;
};

class KDGroup : public UReferenceCounter {
 public:
  explicit KDGroup(KDPlayer* inOwner);
  /// Cancels every pending group path; lets the formation and the members go.
  ~KDGroup() override;
  KDGroup(const KDGroup&) = delete;
  KDGroup& operator=(const KDGroup&) = delete;

  // Virtual operations, in slot order.
  /// At inIndex, or appended when inIndex is not below the member count.
  virtual void InsertMember(KDComplexUnit* inUnit, uint32_t inIndex);
  virtual void AddMember(KDComplexUnit* inUnit) { InsertMember(inUnit, GetMemberCount()); }
  /// Reorders both lists so that from entry k pairs with to entry k and no
  /// two paths cross. The lists have equal length.
  virtual void MatchPositions(std::vector<KDPositionEntry>& ioFrom, std::vector<KDPositionEntry>& ioTo);
  /// Gives each slot a member (the slots' own units are matched anew).
  virtual void AssignSlots(std::vector<KDFormationSlot>& ioSlots);
  virtual void CancelGroupPath(uint32_t inPathID);
  virtual bool IsMember(const KDComplexUnit* inUnit) const;
  virtual bool HasPendingPathFor(const KDComplexUnit* inUnit) const { return FindPendingPathFor(inUnit) != nullptr; }
  virtual KDComplexUnit* GetMember(uint32_t inIndex) const { return mMembers[inIndex]; }
  virtual uint32_t GetMemberCount() const { return static_cast<uint32_t>(mMembers.size()); }
  /// Reads the saved record; the ids wait for RepairPointers.
  virtual ESResult Restore(FSBasicFile& inFile);
  virtual void RecomputeAbilities();
  virtual void Clear();
  virtual bool RemoveMember(KDComplexUnit* inUnit);
  /// The ids read by Restore become members (through AddMember); ids of
  /// units that no longer exist are dropped.
  virtual void RepairPointers();
  virtual ESResult Persist(FSBasicFile& outFile) const;
  virtual void Update() = 0;
  virtual void OnGroupPathFound(KDGroupPathRequest& inRequest);
  virtual void AddAbilitiesOfUnit(KDComplexUnit* inUnit);
  virtual void PollGroupPaths();

  /// Takes a reference on the new formation and lets the old one go.
  void SetFormation(KDFormation* inFormation);
  KDFormation* GetFormation() const { return mFormation; }
  /// This group's members become inOther's valid members; the formation too.
  void CopyFrom(const KDGroup& inOther);
  void RemoveMemberAt(uint32_t inIndex);
  KDComplexUnit* FindMemberWithAbility(uint32_t inBit) const;
  bool HasAbility(uint32_t inBit) const { return inBit < kkdGroupAbilityBits && (mAbilityMask >> inBit & 1u) != 0; }
  uint32_t GetAbilityMask() const { return mAbilityMask; }
  /// Members of the object type (0 when none).
  int32_t GetTypeCount(int32_t inObjectType) const;
  uint32_t CountMembersOfKind(int32_t inKind) const;
  uint32_t CountMembersInUnitSet(int64_t inSetID) const;
  /// The bounds of the members placed on the map; untouched when none is.
  void GetMemberBounds(KDPositionBounds& ioBounds) const;
  void GetMemberPositionBounds(KDPositionBounds& ioBounds) const { GetMemberBounds(ioBounds); }
  /// The continent id most members stand on (a carried member counts its
  /// carrier's); the smallest id on equal counts, 0 when none.
  uint16_t GetDominantContinent() const;
  /// The terrain kinds every member may enter; the leading value is 0.
  KDPathPassability GetCommonPassability() const;
  /// The first member whose class offers the technology (or one of the
  /// kind); each class is examined once. Null when none.
  KDComplexUnit* FindMemberWithTech(int32_t inTechID) const;
  KDComplexUnit* FindMemberWithTechOfKind(int32_t inKind) const;
  /// Each member once per offer of the technology (or of one of the kind).
  void CollectMembersWithTech(int32_t inTechID, std::vector<KDComplexUnit*>& outMembers) const;
  void CollectMembersWithTechOfKind(int32_t inKind, std::vector<KDComplexUnit*>& outMembers) const;
  KDPlayer* GetOwner() const { return mOwner; }
  const std::vector<KDComplexUnit*>& GetMembers() const { return mMembers; }
  /// The restored ids while RepairPointers has not run.
  const std::vector<uint32_t>& GetRestoredIDs() const { return mRestoredIDs; }

  // Group paths (KDGroupPaths.cpp).
  void RequestClusterPath(const U2DPoint& inStart, const U2DPoint& inGoal, const KDGroupCluster& inCluster);
  KDGroupPathRequest* FindPendingPathFor(const KDComplexUnit* inUnit) const;
  bool HasPendingPaths() const { return !mPendingPaths.empty(); }
  uint32_t GetPendingPathCount() const { return static_cast<uint32_t>(mPendingPaths.size()); }

 protected:
  /// The per-type count, the ability mask and the member list without the
  /// subclass's own work.
  void InsertMemberPlain(KDComplexUnit* inUnit, uint32_t inIndex);
  /// Empties the group and gives the complex units its restored ids name,
  /// in saved order (ids of units gone are dropped); the ids are forgotten.
  std::vector<KDComplexUnit*> TakeRestoredMembers();
  bool RemoveMemberPlain(KDComplexUnit* inUnit);
  void ClearPlain();
  /// The first member (each class once) or every member once per offer of
  /// a technology that inMatches (member, technology id) accepts.
  KDComplexUnit* FindMemberOffering(const std::function<bool(const KDComplexUnit*, int32_t)>& inMatches) const;
  void CollectMembersOffering(const std::function<bool(const KDComplexUnit*, int32_t)>& inMatches,
                              std::vector<KDComplexUnit*>& outMembers) const;

  // Saved (the member list and the formation type), checksummed through the
  // owner.
  std::map<uint32_t, std::unique_ptr<KDGroupPathRequest>> mPendingPaths;  ///< by route request id; not saved
  std::map<int32_t, int32_t> mTypeCounts;  ///< derived from the members
  uint32_t mAbilityMask = 0;               ///< derived: the members' class abilities, 21 bits
  std::vector<KDComplexUnit*> mMembers;    ///< one reference each
  KDPlayer* mOwner = nullptr;
  KDFormation* mFormation = nullptr;  ///< referenced; may be null after a copy from a group without one
  std::vector<uint32_t> mRestoredIDs;
};

/// The first member of the group; null when it is empty or missing.
KDComplexUnit* KDGroupGetFirstUnit(const KDGroup* inGroup);
/// Sorts units into clusters that can share one route; appends to outClusters.
void KDBuildGroupClusters(const std::vector<KDComplexUnit*>& inMembers, std::vector<KDGroupCluster>& outClusters,
                          int32_t inRadius, bool inUseDistance);
/// The region of the path area at the tile; 0 when there is none.
uint16_t KDGetRegionIdAtPoint(const U2DPoint& inTile);
/// The signed distance of p from the line a→b (positive to its left). A line
/// of zero length gives 0.
float KDSignedDistanceToLine(const GE2DPoint& inA, const GE2DPoint& inB, const GE2DPoint& inP);
