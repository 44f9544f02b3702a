// How an attack subgroup moves in order: its units are sorted into buckets
// (rear, fast, ranged by role, ranged by reach, the rest), each bucket
// becomes a node, a ring of units around the place, and every unit gets a
// location goal at its slot of the node's circle formation.
//
// Simulation thread, inside the tick. Owned by its subgroup; nothing here is
// saved: the subgroup arranges again when it next moves in formation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDCPAttackSubGroup;
class KDComplexUnit;
class KDFormation;

/// The five buckets of one arrangement: A ranged units of role 6, B fast
/// units, C the rest, E the rear (by object type); D ranged units (by reach).
class KDCPAttackFormationUnitAnalysis {
 public:
  virtual ~KDCPAttackFormationUnitAnalysis() = default;
  std::multimap<int32_t, KDComplexUnit*> mA, mB, mC, mE;
  std::multimap<float, KDComplexUnit*> mD;
};

/// One ring of units.
class KDCPAttackFormationNode {
 public:
  KDCPAttackFormationNode() = default;
  virtual ~KDCPAttackFormationNode();
  KDCPAttackFormationNode(const KDCPAttackFormationNode&) = delete;
  KDCPAttackFormationNode& operator=(const KDCPAttackFormationNode&) = delete;

  std::vector<KDComplexUnit*> mControllers;  ///< placement order; not counted
  KDFormation* mFormation = nullptr;         ///< one reference once applied
  std::array<float, 4> mBounds{};            ///< max y, min x, max x, min y
  std::array<float, 3> mCentre{};
  int32_t mFormationType = 0;
  KDCPAttackFormationNode* mParent = nullptr;
  int32_t mRowValue = 0;
  uint32_t mFlags = 0;  ///< 4: specials paired; 8: the circle starts at a quarter turn
  int32_t mIndex = 0;
  float mSpacing = 1.0f;
  float mRadius = 0.0f;
  uint8_t mApplied = 0;
};

class KDCPAttackFormation {
 public:
  static constexpr float kRearHealth = 0.45f;  ///< a lead unit below this share of its health stays behind

  explicit KDCPAttackFormation(KDCPAttackSubGroup* inSubGroup) : mSubGroup(inSubGroup) {}
  virtual ~KDCPAttackFormation();
  KDCPAttackFormation(const KDCPAttackFormation&) = delete;
  KDCPAttackFormation& operator=(const KDCPAttackFormation&) = delete;

  /// Every unit of the subgroup into exactly one bucket.
  virtual void AnalyzeUnits(KDCPAttackFormationUnitAnalysis& outAnalysis) const;
  /// New nodes from a fresh analysis.
  virtual void Arrange();
  /// Each node's units get goals at their slots around the point; the flip
  /// takes effect at the next arrangement.
  virtual void Apply(const U2DPoint& inPoint, float inHeading, bool inAllowFlip);
  virtual void ClearNodes();
  virtual void OrientNode(KDCPAttackFormationNode&, float) {}
  virtual void BuildNodes(KDCPAttackFormationUnitAnalysis& ioAnalysis) { BuildRings(ioAnalysis); }
  virtual void BuildRings(KDCPAttackFormationUnitAnalysis& ioAnalysis);
  /// One node holding the whole bucket, or null for an empty bucket.
  virtual KDCPAttackFormationNode* CreateRingNode(const std::multimap<int32_t, KDComplexUnit*>& inBucket,
                                                  KDCPAttackFormationNode* inParent, uint32_t inFlags, int32_t inValue,
                                                  int32_t inType, float inSpacing, bool inPairSpecials,
                                                  bool inQuarterTurn);

  const std::vector<std::unique_ptr<KDCPAttackFormationNode>>& GetNodes() const { return mNodes; }

  std::vector<std::unique_ptr<KDCPAttackFormationNode>> mNodes;
  uint8_t mArrived = 0;
  uint8_t mAllowFlip = 0;

 private:
  void ApplyNode(KDCPAttackFormationNode& ioNode);
  /// The subgroup owns the formation, so a counted reference would keep
  /// both alive.
  KDCPAttackSubGroup* mSubGroup;
};
