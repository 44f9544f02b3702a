// One of the fourteen epochs of a tree: a node of its own (researched to
// enter the epoch) that owns the epoch's technologies, in ascending id order.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/tech_tree/KDTechTreeNode.h"

class KDTechTreeEpoch : public KDTechTreeNode {
 public:
  static constexpr uint32_t kCivLists = 12;
  static constexpr int32_t kCompleteMask = 31;

  KDTechTreeEpoch() = default;
  ~KDTechTreeEpoch() override;

  bool CanResearch() const override;
  bool IsObsolete() const override { return mIsObsolete != 0; }
  int32_t GetCost(int32_t inResource, int32_t inLocation, float inMultiplier) const override;
  bool IsEpoch() const override { return true; }
  int32_t GetResearchTime() const override;
  int32_t Research(KDUnit* inUnit) override { return ResearchByID(GetID(), inUnit); }
  /// An epoch ahead of the tree's current one and within its last epoch
  /// becomes researchable; the epochs reached stay reached, since the
  /// tree's epoch never goes back.
  void ResetForResearch() override;
  /// For civilization 0: every technology relevant to any civilization.
  void PreloadMedia(KDPlayer& ioPlayer) override { PreloadMediaForCivilization(ioPlayer, 0); }
  /// Lets go of the technologies preloaded with the epoch, then its own.
  void UnloadMedia(KDPlayer& ioPlayer) override;
  /// The media of the epoch's technologies relevant to the civilization
  /// (recorded, so that the unload lets go of the same ones), then its own.
  void PreloadMediaForCivilization(KDPlayer& ioPlayer, int32_t inCivilization);

  /// Reads the epoch's entry and its technologies (template tree only).
  ESResult Load(FSBasicFile& inFile, KDTechTree* inTree);
  void LinkCivilizationPrerequisites(int32_t inCivilization);

  KDTechTreeNode* FindNode(int32_t inID);
  const KDTechTreeNode* FindNode(int32_t inID) const;
  void CollectTechIDs(std::vector<int32_t>& outIDs) const;
  int32_t GetPrerequisiteMask() const { return mEpochPrerequisiteMask; }

  int32_t ResearchByID(int32_t inID, KDUnit* inUnit);
  void MakeAvailable();
  void CheckAvailable();
  void AddPrerequisiteBits(int32_t inBits);
  void ResearchSelf();
  void ResearchFreeTechnologies(bool inAll);
  void ResearchKind(int32_t inKind);
  void MakeObsoleteByID(int32_t inID);
  void ApplyObsoleteEpoch();
  /// The epoch-level handling of "inPrerequisiteID is satisfied for inID":
  /// the epoch's own id adds the prerequisite's epoch bits, a technology
  /// id is told through OnPrerequisiteResearched.
  void NotifyPrerequisite(int32_t inID, int32_t inPrerequisiteID);
  void NotifyPrerequisiteAll(int32_t inID);
  void MakeCivTechnologiesAvailable(uint32_t inList);
  void SetCivTechnologiesOffered(uint32_t inList, int32_t inValue);
  /// Shares other's data, copies its state and clones its technologies.
  void CopyFromEpoch(const KDTechTreeEpoch& inOther);
  /// Frees the technologies and (for the template) the shared data.
  void ReleaseNodes();

  ESResult Restore(FSBasicFile& inFile, int32_t& outMask);
  ESResult Persist(FSBasicFile& ioFile) const;

  std::map<int32_t, std::unique_ptr<KDTechTreeNode>> mTechnologies;
  std::array<std::vector<KDTechTreeNode*>, kCivLists> mCivTechnologies;
  int32_t mEpochValue1 = 0;
  int32_t mEpochPrerequisiteMask = kCompleteMask;
  int32_t mEpochValue2 = 0;
  uint8_t mIsSettled = 0;
  std::vector<int32_t> mPreloadedTechnologies;  ///< pre-loading thread only

 private:
  void AddTechnology(std::unique_ptr<KDTechTreeNode> inNode);
};
