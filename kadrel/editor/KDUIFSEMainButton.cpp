// The editor's tab buttons.
#include "kadrel/editor/KDUIFSEMainButton.h"

#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
UIControlRecord TabButtonRecord(uint32_t inID) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = kuictCheckBox;
  theRecord.mPicture = "textures\\SE Buttons";
  return theRecord;
}
}  // namespace

KDUIFSEMainButton::KDUIFSEMainButton(KDUIFScenarioEditor* inForm, uint32_t inID, uint32_t inTab, uint32_t inEntityGroup,
                                     const GE2DPoint& inNormal, const GE2DPoint& inPressed, float inX, float inY,
                                     uint32_t inHelp)
    : UICheckBox(inForm, TabButtonRecord(inID), UIRectangle{inX, inY, 31.0f, 31.0f}),
      mEditor(inForm),
      mTab(inTab),
      mEntityGroup(inEntityGroup),
      mNormal(inNormal),
      mPressed(inPressed),
      mHelp(inHelp) {}

void KDUIFSEMainButton::Check() {
  for (uint32_t theTab = 0; theTab < kSETabCount; ++theTab) {
    // A tab may have no button. The others are unchecked with SetChecked and not Check, so that
    // only this button asks for a tab switch.
    KDUIFSEMainButton* theOther = mEditor->GetTabButton(theTab);
    if (theOther != nullptr && theOther != this) theOther->SetChecked(false);
  }
  SetChecked(true);
  // The switch runs under the world write lock: the interface thread's 1057
  // handler takes it; without that thread the caller holds what it needs.
  if (gUserInterfaceThread != nullptr) {
    // Only posts the request: the button already shows as checked while the switch itself is still
    // to come.
    gUserInterfaceThread->PostEditorEnableGroup(mEntityGroup, mTab);
  } else {
    mEditor->SwitchTab(mEntityGroup, mTab);
  }
}

bool KDUIFSEMainButton::SetHelpString(std::string& outText) const { return KDSEHelpText(mHelp, outText); }

// Only button 0 released inside counts; anything else is reported as unused. A click on the
// checked button is used up but does nothing, so the current tab is not switched to a second time.
bool KDUIFSEMainButton::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  if (!GetChecked()) Check();
  return true;
}
