// The per-class improvements a player buys: sixteen kinds, each with its
// level, the value it raises and the cost of a level.
#pragma once

#include <array>
#include <cstdint>

class KDUnitClass;

class KDUnitClassImprovement {
 public:
  static constexpr int32_t kKinds = 16;

  virtual ~KDUnitClassImprovement() = default;

  /// Whether kind inKind applies to the class (kinds 13 and 15 never do).
  static bool IsApplicable(const KDUnitClass& inClass, int32_t inKind);
  /// 1 for kinds 2 to 7, 2 for the others.
  static int32_t GetCost(int32_t inKind);
  /// The smallest step of a level: 0.1 for kind 0, 0.05 for kind 14, 1 else.
  static float GetSmallestStep(int32_t inKind);
  /// Kinds 8, 9, 12 and 15 raise whole numbers.
  static bool IsIntegerKind(int32_t inKind);
  /// The class value a step is a fraction of.
  static float GetBase(const KDUnitClass& inClass, int32_t inKind);
  /// base × the upgrade-table fraction of the kind (0.1 when that is 0;
  /// always 0 for kind 12).
  static float GetStep(const KDUnitClass& inClass, int32_t inKind);
  /// String id of the kind's name in the main string table; 0 for none.
  static uint32_t GetNameStringID(const KDUnitClass& inClass, int32_t inKind);

  std::array<int32_t, kKinds> mLevels{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  ///< 1: none bought
  int32_t mPoints = 0;  ///< Σ levels added × cost
};
