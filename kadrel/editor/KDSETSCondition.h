// The condition editor: component editor 1 of the trigger screen. It shows
// the selected scenario condition's name and description in the screen's
// boxes, a combo of condition types (2..9) and below it the chosen type's
// controls. A type chosen in the combo reaches the condition only on the
// next commit. Automatic names (beginning with "<") follow the settings.
// Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/editor/KDSETSBaseObject.h"

class KDSETSConditionType;
class KDSETSNameComboBox;
class KDSMCondition;
class UITextLabel;
struct KDSETSCControlSet;

inline constexpr uint32_t kSETCTypeLabel = 2300, kSETCTypeCombo = 2301;
/// Condition types the editor knows (0..9); 1, the objects' own, has no editor.
inline constexpr int32_t kSETCTypeCount = 10;

class KDSETSCondition : public KDSETSBaseObject {
 public:
  explicit KDSETSCondition(KDSETriggerScreen* inScreen);
  ~KDSETSCondition() override;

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

  /// The type combo's change: shows the new type's controls with the
  /// condition's present values; the condition keeps its type until commit.
  void ChangeType();

  /// The condition shown, or null.
  KDSMCondition* GetCondition() const;
  int32_t GetCurrentType() const { return mCurrentType; }
  KDSETSNameComboBox* GetTypeCombo() const { return mTypeComboBox; }
  KDSETSCControlSet& GetControls() const { return *mControls; }
  KDSETSConditionType* GetTypeEditor(int32_t inType) const;

 private:
  KDSETSConditionType* CurrentTypeEditor() const { return GetTypeEditor(mCurrentType); }

  int32_t mCurrentType = 1;
  std::array<std::unique_ptr<KDSETSConditionType>, kSETCTypeCount> mTypeEditors;
  std::unique_ptr<KDSETSCControlSet> mControls;
  UITextLabel* mTypeLabel = nullptr;
  KDSETSNameComboBox* mTypeComboBox = nullptr;
};
