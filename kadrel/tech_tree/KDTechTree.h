// A player's technology tree: fourteen epochs with their technologies, the
// current, start and last epoch, the civilization, research routed by id,
// the start-epoch jump, the restore-and-apply sequence, checksum and saved
// record. gTechTree is the template every player's tree is copied from.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/tech_tree/KDTechTreeEpoch.h"

class ESChecksum;
class FSBasicFile;
class KDPlayer;
class KDUnit;
struct KDEventEffect;

class RTSTechTree {
 public:
  virtual ~RTSTechTree() = default;
  virtual void SetValue(int32_t inOwnerIndex) { mOwnerIndex = inOwnerIndex; }

  int32_t mOwnerIndex = 0;  ///< number of the owning player
};

class KDTechTree : public RTSTechTree {
 public:
  static constexpr int32_t kEpochNameStringBase = 30145;

  KDTechTree();
  ~KDTechTree() override = default;
  KDTechTree(const KDTechTree&) = delete;
  KDTechTree& operator=(const KDTechTree&) = delete;
  virtual ESResult RepairPointers();

  // Lookup
  KDTechTreeNode* GetDatabaseRecord(int32_t inID);
  const KDTechTreeNode* GetDatabaseRecord(int32_t inID) const;
  bool GetTechIDState(int32_t inID, bool& outResearched, bool& outObsolete, bool& outDisabled) const;
  void CollectTechIDs(std::vector<int32_t>& outIDs) const;
  void CollectEpochTechIDs(int32_t inEpoch, std::vector<int32_t>& outIDs) const;
  KDPlayer* GetPlayer() const;
  KDTechTreeEpoch* GetEpoch(int32_t inEpoch) {
    return inEpoch >= 0 && inEpoch < kkdttEpochCount ? &mEpochs[static_cast<size_t>(inEpoch)] : nullptr;
  }

  // Research and epochs
  void ResearchTech(int32_t inID, KDUnit* inUnit);
  /// Takes a researched technology back: its research events are reversed,
  /// it is no longer researched (it stays available, to be researched
  /// again) nor counted among the player's researched technologies
  /// (statistic 19), and the technologies not yet researched that need it
  /// lose it as a prerequisite. Epochs are never taken back: the tree's epoch only
  /// moves forward. False when nothing was taken back.
  bool UndoResearch(int32_t inID);
  void SetEpochs(int32_t inStart, int32_t inLast);
  void SetEpochRange(int32_t inStart, int32_t inLast);
  void SetCurrentEpoch(int32_t inEpoch);
  void AdvanceEpoch();
  void MakeObsolete(int32_t inID);
  void NotifyPrerequisite(int32_t inID, int32_t inPrerequisiteID);
  void NotifyPrerequisiteEverywhere(int32_t inID);
  void ApplyObsoleteEpochs();
  void SetTechnologyAvailable(int32_t inID, int32_t inValue);
  void SetIgnoreCivilization(bool inValue) { mIgnoreCivilization = inValue ? 1 : 0; }
  void SetPlayer(KDPlayer* inPlayer);
  void SetCivilization(int32_t inCivilization, bool inApplyNew, bool inUndoOld);
  void ApplyStartEpoch(int32_t inEpoch);
  /// The grant step of an effect: makes the technology (or epoch) available
  /// at once and researches it, so that its research event runs once.
  int32_t GrantTechnology(int32_t inID);
  /// Counts every prerequisite of inID as satisfied and re-evaluates it.
  int32_t SatisfyAllPrerequisites(int32_t inID);

  // The effect index (gTechEffectIndex), built from the template tree
  static void BuildTechEffectIndex();
  static void AddToTechEffectIndex(const KDEventEffect& inEffect, int32_t inTechnologyID);
  /// False when a technology listed after inTechnologyID for the class and
  /// effect type lies below inTree's start epoch and is not disabled: its
  /// effect overrides this one. True for anything the index does not list.
  static bool IsEffectCurrentAtStart(const KDTechTree& inTree, int32_t inTechnologyID, int32_t inUnitClassID,
                                     int32_t inEventType);

  // Notifications
  void NotifyChanged(bool inEpochChanged);
  void NotifyResearched(int32_t inID);

  // Database, copies, persistence
  ESResult LoadFromDatabase(FSBasicFile& inFile);
  void ReleaseTemplateNodes();
  void CopyFrom(const KDTechTree& inOther);
  void AddToChecksum(ESChecksum& ioChecksum) const;
  uint32_t ComputeChecksumValue() const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& ioFile) const;
  void ApplyAfterRestore(bool inApplyDisabled, bool inApplyStates, bool inResearchCivTechnology, bool inReAddPowers);
  void ApplyDisabledList();
  void ApplyRestoredStates();

  // Saved (the lists through the record), checksummed through the nodes
  std::array<KDTechTreeEpoch, kkdttEpochCount> mEpochs;
  std::vector<int32_t> mRestoredResearched;
  std::vector<int32_t> mRestoredObsolete;
  std::vector<int32_t> mDisabledTechnologies;
  std::vector<uint32_t> mCivilizationHistory;
  std::vector<std::pair<int32_t, int32_t>> mPendingEpochMasks;
  KDPlayer* mPlayer = nullptr;  ///< not owned; null for the template
  int32_t mCivilization = 0;
  int32_t mCurrentEpoch = 0;
  int32_t mStartEpoch = 0;
  int32_t mLastEpoch = kkdttLastEpoch;
  int32_t mEpochSpan = 1;
  int32_t mEffectValue1 = 0;     ///< interface graphic object (effect type 12)
  int32_t mEffectValue2 = 0;     ///< interface dark flag (effect type 12)
  int32_t mEpochNameStringID = kEpochNameStringBase;
  uint8_t mIsRestored = 0;
  uint8_t mIgnoreCivilization = 0;
};

/// The template tree read from the technology table.
extern KDTechTree gTechTree;
/// Cleared while a tree jumps to its start epoch: no unit conversions then.
extern bool gUnitConversionEventsEnabled;
