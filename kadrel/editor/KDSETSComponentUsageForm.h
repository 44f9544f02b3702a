// The "where used" form of the trigger screen: pushed over the editor form,
// it names the entry chosen in the component list and lists every trigger,
// condition, effect, object and area that refers to it; a click on a line
// jumps to that entry in its component tab and the form stays; OK pops it.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"

class KDScenarioManager;
class KDSETriggerScreen;
class UIManager;

inline constexpr uint32_t kSETSUsageFormID = 1016, kSETSUsageList = 2016, kSETSUsageOK = 2, kSETSUsageTitle = 0;

/// One line: a referring entry, its component tab and its line there.
struct KDSETSUIComponentData {
  UWideString mName;
  int32_t mComponent = 0;
  int32_t mListIndex = 0;
  bool operator==(const KDSETSUIComponentData&) const = default;
};

class KDSETSUIComponentListBox : public UIListBox {
 public:
  KDSETSUIComponentListBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                           KDSETriggerScreen* inScreen)
      : UIListBox(inForm, inRecord, inRectangle), mScreen(inScreen) {}
  void Clear();
  void AddLine(const KDSETSUIComponentData& inLine);
  const std::vector<KDSETSUIComponentData>& GetData() const { return mData; }
  bool MouseDown(const UIPoint&, uint32_t inButton) override { return inButton == 0 || inButton == 1; }
  /// Left or right: the engine's selection, then the jump to the line's entry.
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The text of a line: the tab's name, a colon, a blank and the quoted name.
  static std::string LineText(const KDSETSUIComponentData& inLine);

 private:
  KDSETriggerScreen* mScreen;  ///< not owned
  std::vector<KDSETSUIComponentData> mData;
};

/// The OK button: pops the top form (this one).
class KDSETSCUOK : public UIButton {
 public:
  using UIButton::UIButton;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
};

class KDSETSComponentUsageForm : public UIForm {
 public:
  KDSETSComponentUsageForm(UIManager* inManager, KDSETriggerScreen* inScreen);

  /// Titles the form after inName and lists the entries that refer to
  /// scenario entry inScenarioIndex of component tab inComponent.
  void Fill(const UWideString& inName, int32_t inComponent, int32_t inScenarioIndex);
  /// Puts the form on the interface thread's form stack.
  void Push();
  /// The entry's own name (without a shown "[%d]" prefix); empty when none.
  static UWideString EntryName(const KDScenarioManager& inManager, int32_t inComponent, int32_t inScenarioIndex);
  /// The referring entries, in the order the form lists them.
  static std::vector<KDSETSUIComponentData> FindUsers(const KDScenarioManager& inManager, int32_t inComponent,
                                                      int32_t inScenarioIndex);

  KDSETSUIComponentListBox* GetList() const { return mUsageListBox; }
  UITextLabel* GetTitle() const { return mTitleLabel; }
  KDSETSCUOK* GetOKButton() const { return mOkButton; }

 private:
  KDSETSUIComponentListBox* mUsageListBox = nullptr;  ///< owned by the form
  KDSETSCUOK* mOkButton = nullptr;
  UITextLabel* mTitleLabel = nullptr;
  UWideString mName;
  int32_t mComponent = 0;
  int32_t mScenarioIndex = 0;
};
