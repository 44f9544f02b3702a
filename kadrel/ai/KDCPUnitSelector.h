// The unit selector: decides what a new attack group is made of. It fixes
// the group size, splits it between air, sea and land, then serves the
// strategy's requirements one by one: existing units of defending groups
// where it can, else unit classes to be trained, favouring classes that
// counter the enemy's units, the player's special units and its favourite
// classes. The results are the ids of existing units to recruit and the
// classes to train.
//
// Simulation thread, inside the tick; owned by the combat manager. Every
// random choice uses the synchronized generator.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDCPSpecialUnitInformation.h"

class KDCPIntelligencePlayerFile;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;
class KDUnitClass;

/// Which units of the defenders an attack may draw on: those whose class
/// is usable for attack (flag 5) when asked, and for defence (flag 6) when
/// asked; then a unit of no subgroup, or of one that is neither boarding
/// nor unloading (states 2006 and 8001), holds defence role 0, 1 or 3 and
/// whose group is not finished.
class KDCPUSGatherUnitsFromDefendingGroups {
 public:
  KDCPUSGatherUnitsFromDefendingGroups(const KDComputerPlayer* inPlayer, bool inAttackUse, bool inDefenceUse)
      : mPlayer(inPlayer), mAttackUse(inAttackUse), mDefenceUse(inDefenceUse) {}
  virtual ~KDCPUSGatherUnitsFromDefendingGroups() = default;
  virtual bool Accepts(const KDComplexUnit& inUnit) const;

 private:
  const KDComputerPlayer* mPlayer;  ///< not owned
  bool mAttackUse;
  bool mDefenceUse;
};

/// The number of units of each class that the personnel holds available;
/// taking one lowers the number and drops the class at 0.
class KDAIFOPAvailablePersonnelGatherer {
 public:
  bool Holds(int32_t inClassID) const { return mCounts.count(inClassID) != 0; }
  /// The class id when one was taken, else 0.
  int32_t Take(int32_t inClassID);
  std::map<int32_t, int32_t> mCounts;
};

/// The request record an attack group hands the selector.
class KDCPUnitSelectionGroup {
 public:
  KDCPUnitSelectionGroup() = default;
  /// Lets go of the available units still held.
  virtual ~KDCPUnitSelectionGroup();
  KDCPUnitSelectionGroup(const KDCPUnitSelectionGroup&) = delete;
  KDCPUnitSelectionGroup& operator=(const KDCPUnitSelectionGroup&) = delete;

  /// Releases the reference on every available unit and empties the list.
  void ReleaseAvailableUnits();

  std::vector<int32_t> mObjectTypes;  ///< classes to be trained, one entry per unit
  std::vector<int32_t> mUnitIDs;      ///< existing units chosen
  std::map<int32_t, std::vector<int32_t>> mBuildableClasses;  ///< AI family → classes; during a selection
  KDCPAGTask mTask;
  KDAIFOPAvailablePersonnelGatherer mPersonnelGatherer;
  std::vector<KDComplexUnit*> mAvailableUnits;  ///< of defending groups, a reference each
  KDCPILocation mLocation;
  KDComputerPlayer* mOwner = nullptr;  ///< not owned
  KDPlayer* mTargetPlayer = nullptr;   ///< not owned
  KDCPIntelligencePlayerFile* mTargetFile = nullptr;  ///< not owned
  KDCPIntelligencePlayerFile* mOwnFile = nullptr;     ///< not owned
  std::unique_ptr<KDCPCombatStrategy> mStrategy;
};

/// The domain a class counts in: air when it flies and is no helicopter,
/// sea when it moves on water, else land.
enum class KDCPSelectionDomain { kAir, kSea, kLand };
KDCPSelectionDomain KDCPGetSelectionDomain(const KDUnitClass& inClass);
/// A favourite of the domain: moves there, is armed, is neither priest nor
/// transport nor of the special family (3), and is in neither unit set 159
/// nor 161.
bool KDCPIsFavoriteClass(const KDUnitClass& inClass, KDCPSelectionDomain inDomain);

class KDCPUnitSelector;

/// Serves one kind of special unit for a requirement: how many of the
/// class (or of its AI family) to recruit or train, within the kind's
/// chance, share of the domain and limits.
class KDCPUSSpecialUnitSelector {
 public:
  static constexpr int32_t kNoDefine = 42;

  explicit KDCPUSSpecialUnitSelector(const KDCPUnitSelector* inSelector) : mSelector(inSelector) { mBits.set(); }
  virtual ~KDCPUSSpecialUnitSelector() = default;

  /// Takes the kind's record and class; the bits tell which limits apply.
  void Setup(const KDCPSpecialUnitInformation& inInformation, int32_t inClassID, int32_t inAIFamily, int32_t inDefine,
             int32_t inPopulationLimit);
  /// Steps 1 to 7 of serving one special kind.
  void Serve(KDCPUnitSelectionGroup& ioSelection, const KDCPUnitRequirement& inRequirement);
  /// Counts of existing and pending units of the class (and family).
  void CountUnits(const KDComputerPlayer& inPlayer, int32_t& outExisting, int32_t& outPending) const;

  std::bitset<8> mBits;
  const KDCPUnitSelector* mSelector;  ///< not owned
  KDCPSpecialUnitInformation mInformation;
  int32_t mClassID = 0;
  int32_t mAIFamily = 0;
  int32_t mDefine = kNoDefine;
  int32_t mPopulationLimit = 0;
};

class KDCPUnitSelector {
 public:
  explicit KDCPUnitSelector(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDCPUnitSelector() = default;
  KDCPUnitSelector(const KDCPUnitSelector&) = delete;
  KDCPUnitSelector& operator=(const KDCPUnitSelector&) = delete;

  static constexpr int32_t kDefaultGroupSize = 6;

  /// What an attack group recruits by: the whole selection, then the
  /// pool-first form when that chose neither a unit nor a class (a player
  /// that can train nothing for the group, or has no room to size it by).
  void Fill(KDCPUnitSelectionGroup& ioSelection) const;
  /// The pool-first form: the group size is the strategy's,
  /// else the player's attack-force minimum, else 6, within the military
  /// allowance. Requirements naming a class (kind 3) come first, then
  /// pooled units (in pool order, skipping units already listed); the rest
  /// are favourite land units to train.
  void Select(KDCPUnitSelectionGroup& ioSelection) const;
  /// The requirement's count of its class: a moving class usable for
  /// attack, defence or transport is taken from the pool, else listed to
  /// train; a building class goes to the build manager once per unit; any
  /// other class is dropped. The number of units taken or listed.
  int32_t AllocateNamedFromPool(KDCPUnitSelectionGroup& ioSelection, const KDCPUnitRequirement& inRequirement) const;

  /// The whole selection: buildable classes, files, group size, domain
  /// split, pruning, candidates, requirements and favourites, in order.
  void SelectUnits(KDCPUnitSelectionGroup& ioSelection) const;
  /// A requirement naming units (kind 3), once per unit the strategy
  /// still wants: a moving class usable for attack, defence or transport
  /// goes to be trained; a building goes to the build manager; any other
  /// class is dropped. The number of classes listed to train.
  int32_t AllocateAlreadyDefinedUnits(KDCPUnitSelectionGroup& ioSelection, KDCPUnitRequirement& ioRequirement) const;

  // The steps, in the order SelectUnits runs them.
  void CollectBuildableClasses(KDCPUnitSelectionGroup& ioSelection) const;
  void ChooseGroupSize(KDCPUnitSelectionGroup& ioSelection) const;
  void ChooseDomainWeights(KDCPUnitSelectionGroup& ioSelection) const;
  void PruneClasses(KDCPUnitSelectionGroup& ioSelection) const;
  /// The air, sea and land candidates from the buildable classes.
  void BuildCandidates(const KDCPUnitSelectionGroup& inSelection, std::vector<int32_t>& outAir,
                       std::vector<int32_t>& outSea, std::vector<int32_t>& outLand) const;
  void GiveUpEmptyDomains(KDCPUnitSelectionGroup& ioSelection) const;
  void ChooseCounterUnits(KDCPUnitSelectionGroup& ioSelection) const;
  void AllocateMostCommonUnits(KDCPUnitSelectionGroup& ioSelection, KDCPUnitRequirement& ioRequirement) const;
  void AllocateSpecialUnits(KDCPUnitSelectionGroup& ioSelection, const KDCPUnitRequirement& inRequirement) const;
  void AllocateCalamityUnits(KDCPUnitSelectionGroup& ioSelection, const KDCPUnitRequirement& inRequirement) const;
  void FillWithFavorites(KDCPUnitSelectionGroup& ioSelection) const;

  /// The strategy's counter of the class's domain.
  static int32_t& DomainCounter(KDCPCombatStrategy& ioStrategy, const KDUnitClass& inClass);
  /// A uniform draw among the buildable classes of the family; 0 when none.
  static int32_t DrawClassOfFamily(const KDCPUnitSelectionGroup& inSelection, int32_t inAIFamily);
  static bool IsBuildable(const KDCPUnitSelectionGroup& inSelection, int32_t inClassID);
  /// Recruits the available unit at the index: its id joins the group,
  /// its reference goes and it leaves the list.
  static void Recruit(KDCPUnitSelectionGroup& ioSelection, size_t inIndex);

 private:
  KDComputerPlayer* mPlayer;  ///< not owned
};
