// A player's civilization: the attributes it bought with its points, the
// attributes of kind 21 held back after loading until the game starts, a
// name and two flags. Saved with the player.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

class KDCivilization {
 public:
  static constexpr int32_t kNoBonusRecord = 100000;
  static constexpr int32_t kDeferredKind = 21;
  static constexpr ESResult kApplyFailed = keseUnsupported;  ///< 13, passed on by the player's restore

  /// The price of adding the attribute to this (or inOther's) list; false
  /// when it exceeds the points while the point rule is on.
  bool GetAttributeCost(uint16_t inAttributeID, int32_t& outCost, const KDCivilization* inOther = nullptr) const;
  /// Charged: refused (false, nothing changes) when the price is not allowed.
  bool AddAttribute(uint16_t inAttributeID, uint32_t inPlayer, bool inCharge);
  /// Adds every attribute of inCivilization until one is refused.
  bool ApplyAttributes(const KDCivilization& inCivilization, uint32_t inPlayer, bool inCharge);
  /// Applies the kind-21 attributes again for player 0 (unit limit or
  /// player count changed).
  void ReapplyCategory21();
  /// After loading: kind-21 attributes wait in the deferred list; the rest
  /// are applied. 0 or kApplyFailed.
  ESResult ApplyAfterLoad(uint32_t inPlayer);
  /// When the game starts: the deferred list is applied and emptied.
  ESResult ApplyDeferred(uint32_t inPlayer);
  /// Every attribute again, uncharged (after class upgrades are re-derived).
  void ReapplyAll(uint32_t inPlayer);

  ESResult Restore(FSBasicFile& inFile);
  ESResult Persist(FSBasicFile& outFile) const;

  void SetPoints(int32_t inValue) { mPoints = mSecondPoints = inValue; }
  void SetName(const UWideString& inName) {
    mName = inName;
    mFlagB = 0;
  }
  void SetLimit(int32_t inLimit) { mLimit = inLimit; }

  // Saved
  std::vector<uint16_t> mAttributes;
  // Derived: filled by ApplyAfterLoad, emptied when the game starts
  std::vector<uint16_t> mDeferred;
  // Saved
  UWideString mName;
  int32_t mPoints = 0;
  int32_t mSecondPoints = 0;
  // Derived from the civilization table entry
  int32_t mBonusRecord = kNoBonusRecord;
  int32_t mLimit = 100000;
  // Saved
  uint8_t mFlagA = 1;
  uint8_t mFlagB = 1;  ///< cleared when an attribute is added or the name set
};
