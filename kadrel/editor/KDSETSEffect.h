// The effect editor: component editor 2 of the trigger screen. It shows the
// selected scenario effect's name and description in the screen's boxes, a
// combo of the six categories and below it the category's editor: an action
// combo and the chosen action's controls. The effect record is edited in
// place; its category changes only on commit, and a category once used keeps
// its last action. Automatic names (beginning with "<") follow the settings.
// Interface thread, inside the editor form's update and events (which hold
// the world write lock while the editor is open).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/UIEvent.h"
#include "kadrel/editor/KDSETSBaseObject.h"

class KDSETSEffectType;
class KDSETSNameComboBox;
class KDSMEffect;
class UITextLabel;
struct KDSETSEControlSet;

inline constexpr uint32_t kSETSECategoryLabel = 2400, kSETSECategoryCombo = 2401;
/// Effect categories 0 (none) .. 6 (computer players).
inline constexpr int32_t kSETSECategoryCount = 7;

/// The category combo's change: the effect editor's ChangeEffectType.
class KDSEEChangeEffectType : public UIEvent {
 public:
  explicit KDSEEChangeEffectType(KDSETriggerScreen* inScreen) : mScreen(inScreen) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
};

class KDSETSEffect : public KDSETSBaseObject {
 public:
  explicit KDSETSEffect(KDSETriggerScreen* inScreen);
  ~KDSETSEffect() override;

  void SortAlphabetically() override;
  void MoveDown() override;
  void DeleteEntry() override;
  void Deactivate() override {}
  void DuplicateEntry() override;
  void GetEntryNames(std::vector<UWideString>& outNames) override;
  void Activate() override;
  void ReadControls() override;
  void HideControls() override;
  void FillControls() override;
  void MoveUp() override;
  void NewEntry() override;
  void ShowControls() override;
  void ComposeName() override;

  /// The category combo changed: the new category's editor shows the
  /// effect's values; the effect keeps its category until commit.
  void ChangeEffectType();
  /// The current category's action combo changed.
  void ChangeEffectAction();

  /// The effect shown, or null (camera paths' own effects are not listed).
  KDSMEffect* GetEffect() const;
  int32_t GetCurrentCategory() const { return mCurrentCategory; }
  KDSETSEffectType* GetCategoryEditor(int32_t inCategory) const;
  KDSETSEControlSet& GetControls() const { return *mControls; }
  KDSETSNameComboBox* GetCategoryCombo() const { return mCategoryCombo; }
  UITextLabel* GetCategoryLabel() const { return mCategoryLabel; }

 private:
  KDSETSEffectType* CurrentCategoryEditor() const { return GetCategoryEditor(mCurrentCategory); }
  /// Shows the category combo's line of mCurrentCategory.
  void SelectCategoryLine();

  int32_t mCurrentCategory = 1;
  std::unique_ptr<KDSETSEControlSet> mControls;
  std::array<std::unique_ptr<KDSETSEffectType>, kSETSECategoryCount> mCategoryEditors;
  UITextLabel* mCategoryLabel = nullptr;
  KDSETSNameComboBox* mCategoryCombo = nullptr;
};
