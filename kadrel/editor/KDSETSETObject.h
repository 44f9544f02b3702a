// The object effects' editors: the category editor (action and object
// acted on) and its type editors. Order combos map their lines through a
// list of order codes (0..8 plain orders, 9 + kind the calamity of that
// kind); the replacement combo through a list of unit class ids sorted by
// name. A combo with no line keeps the action, object, target and class;
// the stance, attribute and operation store -1. Interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/editor/KDSETSEffectType.h"

class KDSETSETObject : public KDSETSETCategory {
 public:
  explicit KDSETSETObject(KDSETriggerScreen* inScreen);
  int32_t& Action(KDSMEffect& ioEffect) const override;

 protected:
  void LayOutHeader(KDSETSEControlSet& ioControls) override;
  void HideHeader(KDSETSEControlSet& ioControls) override;
  void ReadHeader(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void FillHeader(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  std::string NameBody(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
};

/// Actions 5 and 6: an order towards another object or an area.
class KDSETSETObjectOrder : public KDSETSEffectType {
 public:
  explicit KDSETSETObjectOrder(bool inToArea) : mToArea(inToArea) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  /// The order codes of the order combo's lines: 0..8, then 9 + kind for
  /// each calamity class offered to the editor, in class-table order.
  static void BuildOrders(std::vector<int32_t>& outCodes, std::vector<UWideString>& outNames);

  std::vector<int32_t> mCandidates;

 private:
  KDSETSEComboBox* OrderCombo(KDSETSEControlSet& ioControls) const { return ioControls.mRefreshCombos[mToArea ? 0 : 1]; }
  KDSETSEScenarioComboBox* TargetCombo(KDSETSEControlSet& ioControls) const { return ioControls.mScenarioCombos[mToArea ? 3 : 2]; }

  bool mToArea;
};

class KDSETSETObjectToObject : public KDSETSETObjectOrder {
 public:
  KDSETSETObjectToObject() : KDSETSETObjectOrder(false) {}
};

class KDSETSETObjectToArea : public KDSETSETObjectOrder {
 public:
  KDSETSETObjectToArea() : KDSETSETObjectOrder(true) {}
};

class KDSETSETSetObjectStance : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 8 (unit attributes 0..22, operations 0..2); the class attributes
/// of action 12 derive from it.
class KDSETSETSetObjectAttribute : public KDSETSEffectType {
 public:
  KDSETSETSetObjectAttribute() : KDSETSETSetObjectAttribute(29100, 23, 0, 3) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

 protected:
  KDSETSETSetObjectAttribute(uint32_t inFirstString, int32_t inLines, int32_t inFirstAttribute, int32_t inOperations)
      : mFirstString(inFirstString), mLines(inLines), mFirstAttribute(inFirstAttribute), mOperations(inOperations) {}

 private:
  uint32_t mFirstString;
  int32_t mLines;
  int32_t mFirstAttribute;
  int32_t mOperations;
};

class KDSETSETSetObjectClassAttribute : public KDSETSETSetObjectAttribute {
 public:
  KDSETSETSetObjectClassAttribute() : KDSETSETSetObjectAttribute(29123, 22, 23, 2) {}
};

class KDSETSETSetObjectOwner : public KDSETSEffectType {
 public:
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;
};

/// Action 10 (owners' type names; one check box) and 13 (the units' own
/// names; the shown box first).
class KDSETSETSetObjectName : public KDSETSEffectType {
 public:
  KDSETSETSetObjectName() : KDSETSETSetObjectName(false) {}
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

 protected:
  explicit KDSETSETSetObjectName(bool inUnits) : mUnits(inUnits) {}

 private:
  bool mUnits;
};

class KDSETSETSetObjectUnitName : public KDSETSETSetObjectName {
 public:
  KDSETSETSetObjectUnitName() : KDSETSETSetObjectName(true) {}
};

class KDSETSETReplaceObject : public KDSETSEffectType {
 public:
  /// Lists the player-unit classes of flag 8 loaded now, sorted by name.
  KDSETSETReplaceObject();
  void ReadControls(KDSMEffect& ioEffect, KDSETSEControlSet& ioControls) override;
  void HideControls(KDSETSEControlSet& ioControls) override;
  void FillControls(const KDSMEffect& inEffect, KDSETSEControlSet& ioControls) override;
  void LayOutControls(KDSETSEControlSet& ioControls) override;

  std::vector<int32_t> mCandidates;
};

/// The line of inCode in inCodes; 0 when absent and there are lines, else -1.
int32_t KDSETSECandidateLine(const std::vector<int32_t>& inCodes, int32_t inCode);
