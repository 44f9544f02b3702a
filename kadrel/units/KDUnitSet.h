// A unit set: a named set of unit classes given by families (with class-id
// exceptions) or class ids, widened by included sets and narrowed by
// excluded ones.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "engine/u/UWideString.h"

class KDUnitSet;
class KDUnitSetManager;

/// The answers already worked out for one class, by set: each set is worked
/// out once per class however many sets include it.
using KDUnitSetAnswers = std::map<const KDUnitSet*, bool>;

class KDUnitSet {
 public:
  static constexpr int32_t kMaxFamily = 80;

  virtual ~KDUnitSet() = default;

  /// Whether the class exists and has this set's bit among its set bits.
  bool ContainsUnitClass(int32_t inClassID) const;
  /// The membership rule. A set met again while its own answer is being
  /// worked out (a cycle of includes or excludes in the table) contains
  /// nothing for that question.
  bool ComputeContainsUnitClass(int32_t inClassID) const;
  /// The same with answers kept in ioKnown for the same class across calls,
  /// so that sets reached through many includes are worked out once.
  bool ComputeContainsUnitClass(int32_t inClassID, KDUnitSetAnswers& ioKnown) const;
  /// The ids of the set in ascending order: only-id sets list their ids,
  /// others every class id 0..2048 that belongs.
  void CollectUnitClasses(std::vector<int32_t>& ioClassIDs) const;
  /// Calls inFunction with class ids 1..2048 that belong, ascending, until it
  /// answers false.
  void ForEachUnitClass(const std::function<bool(int32_t)>& inFunction) const;
  /// No family and no class id (included sets are not considered).
  bool IsEmpty() const { return mFamilies.empty() && mClassIDs.empty(); }

  void AddFamily(int32_t inFamily);
  void AddClassID(int32_t inClassID);
  void AddIncludedSet(KDUnitSet* inSet) { mIncludedSets.push_back(inSet); }
  void AddExcludedSet(KDUnitSet* inSet) { mExcludedSets.push_back(inSet); }
  void Reset();

  const UWideString& GetName() const { return mName; }
  void SetName(const UWideString& inName) { mName = inName; }
  int32_t GetIndex() const { return mIndex; }
  void SetIndex(int32_t inIndex) { mIndex = inIndex; }
  bool IsEditorListed() const { return mEditorListed != 0; }
  void SetEditorListed(bool inListed) { mEditorListed = inListed ? 1 : 0; }
  /// The manager whose quick-test switch the walks follow (null: rule test).
  void SetManager(const KDUnitSetManager* inManager) { mManager = inManager; }
  const std::set<int32_t>& GetFamilies() const { return mFamilies; }
  const std::set<int32_t>& GetClassIDs() const { return mClassIDs; }

 private:
  bool Belongs(int32_t inClassID) const;
  bool ComputeContains(int32_t inClassID, std::vector<const KDUnitSet*>& ioAsking, KDUnitSetAnswers& ioKnown) const;

  std::set<int32_t> mFamilies;  ///< 1..80
  UWideString mName;
  std::set<int32_t> mClassIDs;  ///< above 0
  std::vector<KDUnitSet*> mIncludedSets;  ///< not owned; an entry may be null
  std::vector<KDUnitSet*> mExcludedSets;  ///< not owned; an entry may be null
  int32_t mIndex = 0;  ///< position in the manager's list and bit in every class's set bits
  uint8_t mFamilyFilter = 0;
  uint8_t mEditorListed = 0;
  const KDUnitSetManager* mManager = nullptr;
};
