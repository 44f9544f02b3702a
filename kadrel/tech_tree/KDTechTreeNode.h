// A technology of a player's tree: research state, prerequisites and
// availability, research, obsolescence, disabling, cost and copying. The
// lower-layer node holds the three state bytes; the game node adds the
// shared record data and everything that reads it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/tech_tree/KDTechTreeNodeData.h"

class FSBasicFile;
class KDButtonObject;
class KDPlayer;
class KDTechTree;
class KDUnit;

class RTSTechTreeNode {
 public:
  virtual ~RTSTechTreeNode() = default;
  virtual bool IsAvailable() const { return mIsAvailable != 0; }
  virtual bool IsObsolete() const { return mIsObsolete != 0; }

  // Saved through the tree's lists; checksummed
  uint8_t mIsResearched = 0;
  uint8_t mIsObsolete = 0;
  uint8_t mIsAvailable = 0;
};

/// Research results.
inline constexpr int32_t kkdtrDone = 0;
inline constexpr int32_t kkdtrAlready = 2;
inline constexpr int32_t kkdtrRefused = 9;

class KDTechTreeNode : public RTSTechTreeNode {
 public:
  KDTechTreeNode() = default;
  KDTechTreeNode(const KDTechTreeNode&) = delete;
  KDTechTreeNode& operator=(const KDTechTreeNode&) = delete;
  ~KDTechTreeNode() override = default;

  // Virtual operations
  virtual bool CanResearch() const;
  bool IsObsolete() const override;
  /// Cost of resource 0..6 at research location inLocation (a class id or 0).
  virtual int32_t GetCost(int32_t inResource, int32_t inLocation, float inMultiplier) const;
  virtual bool IsEpoch() const { return false; }
  virtual int32_t GetResearchTime() const { return mData != nullptr ? mData->mResearchTime : 0; }
  virtual int32_t Research(KDUnit* inUnit);

  /// Reads one technology entry of the table (template tree only).
  ESResult Load(FSBasicFile& inFile, KDTechTree* inTree);

  // Queries
  int32_t GetID() const { return mData != nullptr ? mData->mID : -1; }
  int32_t GetKind() const { return mData != nullptr ? mData->mKind : 0; }
  /// The technology's display name, from the database string table.
  UWideString GetName() const;
  bool HasFlag(uint32_t inBit) const { return mData != nullptr && mData->HasFlag(inBit); }
  bool CanResearchWithoutPrerequisites() const;
  /// False when inCheckCivilization and the tree's civilization (0..12 only)
  /// is not in the set; else whether inCount is below the limit.
  bool IsWithinLimit(bool inCheckCivilization, int32_t inCount) const;
  bool AllowsCivilization(int32_t inCivilization) const;
  bool DependsOn(int32_t inID) const;
  void CollectCivPrerequisites(int32_t inCivilization, std::vector<int32_t>& outIDs) const;
  int32_t GetCivButtonPosition() const;
  bool HasListedID(int32_t inID) const;
  int32_t GetTotalCost(int32_t inLocation) const;
  /// The first listed location class whose own technology is in the tree,
  /// not obsolete or disabled and researchable; 0 when none.
  int32_t FindResearchLocation() const;
  /// The hot-key name of the last node of this node's successor chain.
  std::string GetChainEndName() const;
  int32_t GetGrantCount() const;
  /// Kinds 3 and 5: (command, parameter); other kinds leave outCommand alone.
  void GetCommand(std::pair<int32_t, int32_t>& outCommand) const;

  // What the player's cost operations read
  int32_t GetAlternativeResource() const { return mData != nullptr ? mData->mAlternativeResource : 0; }
  int32_t GetThresholdStatistic() const { return mData != nullptr ? mData->mThresholdStatistic : 0; }
  int32_t GetStatisticThreshold() const { return mData != nullptr ? mData->mStatisticThreshold : 0; }

  // State changes
  void OnPrerequisiteResearched(int32_t inID);
  void MakeAvailableNow();
  bool UndoPrerequisite(const KDTechTreeNode* inOther);
  /// Opens the technology to research again (a scenario's grant): no longer
  /// researched, obsolete or locked, and available at once.
  virtual void ResetForResearch();
  void SetObsolete(int32_t inValue);
  void SetDisabled(int32_t inValue, bool inPropagate);
  void SetOffered(int32_t inValue);
  /// Shares other's data and copies its state.
  void CopyFrom(const KDTechTreeNode& inOther);
  /// Kind 7: makes the replaced classes' technologies obsolete and runs the
  /// unit conversions; true when replacement events ran.
  bool ApplyUnitUpgrade(KDUnit* inUnit);

  /// Position of the node for a civilization (pyramid positions 0..26).
  int32_t GetPyramidPosition(int32_t inCivilization) const;

  // Media: the player's holds on what researching the node shows and plays
  // (run by the data pre-loading thread; they only read the node).
  virtual void PreloadMedia(KDPlayer& ioPlayer);
  virtual void UnloadMedia(KDPlayer& ioPlayer);
  /// Whether an epoch preloading for civilization inCivilization (1..11, or
  /// another value for any) takes this technology's media along.
  bool IsRelevantForCivilization(int32_t inCivilization) const;
  /// On the pre-loading thread each event's media are paced (1 ms after
  /// each); elsewhere they load straight through.
  static void SetMediaPacing(bool inPaced);

  // Shared, read-only: owned by the template tree's node
  const KDTechTreeNodeData* mData = nullptr;
  bool mOwnsData = false;  ///< the template's node frees it
  // Saved through the tree's lists, copied
  std::vector<std::pair<int32_t, int32_t>> mCivPrerequisites;  ///< (civilization, technology id)
  KDTechTree* mTechTree = nullptr;  ///< not owned
  KDButtonObject* mButton = nullptr;
  int32_t mEpoch = 0;
  int32_t mObsoleteEpoch = 13;
  float mCostFactor = 1.0f;
  int32_t mResearchLock = 0;
  uint8_t mPrerequisiteMask = 0;
  uint8_t mIsOffered = 1;
  uint8_t mIsDisabled = 0;
  uint8_t mCivilizationMet = 0;
  uint8_t mUseAdvancedHelp = 1;

 protected:
  /// The common part of both readers: record, lists, flags, costs.
  ESResult LoadRecord(FSBasicFile& inFile, bool inIsEpoch, std::vector<uint8_t>& outRecord, KDTechTreeNodeData& ioData);
  KDPlayer* GetPlayer() const;
  /// The node's own media, taken (inLoad) or let go.
  void ChangeOwnMedia(KDPlayer& ioPlayer, bool inLoad);
};
