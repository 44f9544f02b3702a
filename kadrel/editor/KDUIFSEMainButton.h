// A tab button of the scenario editor: a 31 x 31 check button with two
// images of "textures\SE Buttons". Checking it unchecks the other tab
// buttons and switches the editor to its tab: through message 1057 when the
// interface thread exists, else at once. A click never unchecks it.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"
#include "kadrel/ui/KDUIHelpSource.h"

class KDUIFScenarioEditor;

class KDUIFSEMainButton : public UICheckBox, public KDUIHelpSource {
 public:
  KDUIFSEMainButton(KDUIFScenarioEditor* inForm, uint32_t inID, uint32_t inTab, uint32_t inEntityGroup,
                    const GE2DPoint& inNormal, const GE2DPoint& inPressed, float inX, float inY, uint32_t inHelp);
  /// Checks the button as a click does (and switches the tab).
  void Check();
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  uint32_t GetTab() const { return mTab; }
  uint32_t GetEntityGroup() const { return mEntityGroup; }
  uint32_t GetHelpString() const { return mHelp; }
  /// The help line names the tab.
  bool SetHelpString(std::string& outText) const override;
  const GE2DPoint& GetNormalImage() const { return mNormal; }
  const GE2DPoint& GetPressedImage() const { return mPressed; }

 private:
  KDUIFScenarioEditor* mEditor;
  uint32_t mTab;
  uint32_t mEntityGroup;
  GE2DPoint mNormal, mPressed;  ///< top-left corners of the 32 x 32 images
  uint32_t mHelp;
};
