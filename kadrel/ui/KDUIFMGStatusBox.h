// The status box of the command panel: the current object's name and owner,
// its hit-point bar, up to nine attribute buttons with values (attack,
// range, speed, rate, armour, the kind-12 value, capacity), and the
// resource it holds. It drives controls of the game form by id; the
// attribute button is its own control type (1005). Interface thread and the
// form's data copy, under the world read lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"
#include "kadrel/ui/KDUIBUpgrade.h"

class GETexture;
class KDUnit;
class KDUnitClass;
class KDUnitClassUpgrade;
class UIControl;
class UIForm;
class KDUIFMGStatusBar;
class UITextLabel;
class UIPictureDrawing;
class KDUICPortrait;
class KDUIFMGUnitImprovementButton;

/// The nine attribute buttons of the box.
inline constexpr uint32_t kkduifmgsbMaxAttributes = 9;

/// One look of the icon atlas: a part of one of its three textures.
struct KDStatusIcon {
  GETexture* mTexture = nullptr;  ///< the atlas's own reference; null when its texture is missing
  float mU0 = 0.0f, mV0 = 0.0f, mU1 = 0.0f, mV1 = 0.0f;
  uint32_t mWidth = 0, mHeight = 0;
};

/// Attribute kinds the box shows.
enum KDStatusAttributeKind : int32_t {
  kkdsaRate = 0,
  kkdsaAttack = 1,
  kkdsaRange = 11,
  kkdsaKind12 = 12,
  kkdsaSpeed = 14,
  kkdsaCapacity = 15,  ///< also the resource attribute
};

/// An attribute icon with its number of upgrades (control type 1005).
class KDUIFMGAttribute : public KDUIBUpgrade {
 public:
  static constexpr uint32_t kControlType = 1005;
  KDUIFMGAttribute(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
      : KDUIBUpgrade(inForm, inRecord, inRectangle, false) {}
  /// The attribute's kind and its atlas pair (normal look inPair, pressed inPair + 1).
  void SetAttribute(int32_t inKind, int32_t inPair);
  int32_t GetAttributeKind() const { return mAttributeKind; }
  int32_t GetAtlasPair() const { return mPair; }
  /// The upgrade count drawn over the icon when at least 1; true when it changed.
  bool SetNumber(int32_t inNumber);
  int32_t GetNumber() const { return mNumber; }
  void CopyData(UIDrawList& outItems) const override;
  /// The icon's column at the button's left edge: 16 pixels wide while the
  /// scenario editor runs, else 2 % of the window's width less one.
  UIRectangle GetIconRectangle() const;

 private:
  int32_t mAttributeKind = -1;
  int32_t mPair = -1;
  int32_t mNumber = 0;
};

/// base + difference, nudged 0.0001 towards the difference's side and
/// rounded half up: what the box writes for an upgraded class value.
int32_t KDRoundAttributeValue(float inBase, float inDifference);
/// "%d:%.2d" of a remaining time in ms.
std::string KDFormatTimer(int32_t inMilliseconds);

/// Whose class and upgrade the attack and range slots read.
struct KDAttackSource {
  const KDUnitClass* mClass = nullptr;          ///< null when the object shows no attack of its own kind
  const KDUnitClassUpgrade* mUpgrade = nullptr;  ///< may be null: the class's values alone
  bool mOther = false;     ///< the deck unit's or the weapon class's values, not the object's own
  bool mForced = false;    ///< a weapon class: the attack and rate slots show whatever the flags say
  bool mUnarmed = false;   ///< a deck building without a living deck unit: no attack, range, speed or rate
};
/// A deck building (class 507) fights with its living deck unit; a class
/// that names a weapon class fires it, and takes the weapon's attack and
/// range when it has no attack of its own.
KDAttackSource KDFindAttackSource(const KDUnit& inObject);

/// The ids of the controls a status box drives; 0 where the form has no
/// such control. The defaults are the game form's.
struct KDStatusBoxControls {
  uint32_t mPortrait = 0;  ///< the object's picture (the game form shows its own elsewhere)
  uint32_t mHitPointBar = 30, mSecondBar = 31;
  uint32_t mNameLabel = 43, mOwnerLabel = 100;
  uint32_t mFirstAttribute = 69, mFirstValueLabel = 32;  ///< nine ids each, in slot order
  uint32_t mFirstImprovement = 381;                       ///< two ids
  uint32_t mImprovementHint = 68;
};

class KDUIFMGStatusBox {
 public:
  explicit KDUIFMGStatusBox(UIForm& inForm) : mForm(inForm) {}
  /// Takes the form's controls of those ids (by default the game form's:
  /// bars 30 and 31, name 43, owner 100, attribute buttons 69-77 with
  /// labels 32-40, improvements 381 and 382, the improvement hint 68).
  void AttachControls(const KDStatusBoxControls& inIDs = {});
  /// Lays the box out for a new object, or empties it.
  void ShowObject(KDUnit* inObject);
  /// The per-frame values of the object shown.
  void RefreshValues(KDUnit* inObject);
  /// The upgrade counts of the shown attributes.
  void RefreshUpgradeCounts(KDUnit* inObject);

  uint32_t GetAttributeCount() const { return mAttributeCount; }
  /// The slot showing attribute inKind, or -1.
  int32_t GetSlotOfKind(int32_t inKind) const;
  /// The slots the layout asked for, counting those past the ninth that were
  /// reported and not taken.
  uint32_t GetRequestedSlots() const { return mRequested; }
  bool GetResourceShown() const { return mResourceShown; }
  /// The value label text of slot inSlot ("" outside 0..8 or without label).
  std::string GetSlotText(uint32_t inSlot) const;
  const std::string& GetNameText() const { return mName; }
  bool GetHitPointBarShown() const;
  /// The help line's string id of a control of the box that has no help of
  /// its own (the improvement hint); 0 none.
  int32_t GetHelpIDOf(const UIControl* inControl) const;
  /// The hit-point bar control (null when the form has none).
  const KDUIFMGStatusBar* GetHitPointBar() const { return mHitPoints; }
  /// The second bar control (special energy), null when the form has none.
  const KDUIFMGStatusBar* GetSecondBar() const { return mSecondBar; }
  /// The picture control (null when the box has none).
  const KDUICPortrait* GetPortrait() const { return mPortrait; }

  /// The icon atlas shared by every status box: 48 looks (even ids normal,
  /// odd ids pressed) cut from "textures\unit improvements_01", "_02" and
  /// "textures\unit upgrades_03". Load gives the first failure's code and
  /// keeps the looks whose texture loaded; Release drops them all.
  static ESResult LoadIconTextures();
  static void ReleaseIconTextures();
  /// Brings the three textures back after the display device was lost;
  /// stops at the first failure and gives its code.
  static ESResult ReloadIconTextures();
  static bool GetIconTexturesLoaded();
  /// Look inID (0 .. 47); false outside the atlas or without its texture.
  static bool GetIcon(int32_t inID, KDStatusIcon& outIcon);
  /// Adds look inID stretched over inRectangle to ioPictures (which takes
  /// its own reference to the texture); false when there is no such look.
  static bool AddIconPicture(int32_t inID, const UIRectangle& inRectangle, UIPictureDrawing& ioPictures);

 private:
  /// The attack and range the box writes for the object.
  static int32_t AttackValue(const KDUnit& inObject, const KDAttackSource& inSource);
  static int32_t RangeValue(const KDUnit& inObject, const KDAttackSource& inSource);
  /// Gives the next free slot to an attribute; false (reported) past the ninth.
  bool TakeSlot(int32_t inKind, int32_t inPair);
  void SetSlotText(int32_t inSlot, const std::string& inText);
  std::string BuildName(const KDUnit& inObject, bool inLeadingBlank) const;
  /// The improvement chosen for a whole, living object of a class that takes
  /// improvements shows on button 381; 382 stays empty. Until one is chosen
  /// the hint's help says that the object takes one.
  void ShowImprovements(const KDUnit& inObject);

  UIForm& mForm;
  /// Holds a reference to the object it shows until the box shows another
  /// or none: its owner empties the box before the form's controls go.
  KDUICPortrait* mPortrait = nullptr;
  std::array<KDUIFMGAttribute*, kkduifmgsbMaxAttributes> mButtons{};
  std::array<UITextLabel*, kkduifmgsbMaxAttributes> mLabels{};
  KDUIFMGStatusBar* mHitPoints = nullptr;
  KDUIFMGStatusBar* mSecondBar = nullptr;
  std::array<KDUIFMGUnitImprovementButton*, 2> mImprovements{};
  UIControl* mHint = nullptr;  ///< tells that the object takes an improvement
  int32_t mHintHelpID = 0;     ///< the hint's help line: 0 none
  UITextLabel* mNameLabel = nullptr;
  UITextLabel* mOwnerLabel = nullptr;
  uint32_t mAttributeCount = 0;
  uint32_t mRequested = 0;
  bool mResourceShown = false;
  std::string mName;
};
