// The editor's click selection.
#include "kadrel/editor/KDSEAMouseClick.h"

#include "kadrel/editor/KDSEUnit.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Changes the editor selection by one clicked unit. The pick happens when the click is built, and
// only a message id and a unit id are kept; Perform looks the unit up again and applies the
// message through the form. One click can wait at a time: a nonzero mMessageID blocks new ones
// until Perform resets it.
constexpr int32_t kSEClickTargetStrategy = 1;  ///< the command-target pick
constexpr int32_t kSEUnclickableClass = 780;
constexpr int32_t kSEClickableNatureKind = 28;
}  // namespace

void KDSEAMouseClick::BuildClick(uint8_t inMessageID, uint32_t inUnitID) {
  if (mMessageID != 0) return;
  mMessageID = inMessageID;
  mUnitID = inUnitID;
  KDQueueInterfaceAction(this);
}

void KDSEAMouseClick::BuildClickSelection(uint32_t inModifiers, const GE2DPoint& inPoint) {
  KDUnit* thePicked = gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(inPoint, false, kkdUPCPSLocal, true) : nullptr;
  if (thePicked == nullptr) {
    if (inModifiers == 0) BuildClick(kSEMUnselectAll, 0);
    return;
  }
  const KDUnitClass* theClass = thePicked->mUnitClass;
  const KDPlayer* theOwner = thePicked->GetOwner();
  const bool theNature = theOwner != nullptr && theOwner->GetNumber() == 0;
  // A picked unit that fails this test builds no click, so the selection stays as it was instead
  // of being cleared. For a unit of player 0 whose class has type flag bit 0, only kind 28 passes.
  const bool theAllowed = theClass != nullptr && theClass->mClassID != kSEUnclickableClass &&
                          (!theNature || (theClass->mTypeFlags & 1u) == 0 || theClass->mKind == kSEClickableNatureKind);
  if (theAllowed) {
    // The queue modifier is tested first, so with both modifiers held the unit is added, not
    // toggled.
    const uint8_t theID = (inModifiers & kkdModifierQueue) != 0   ? kSEMAlwaysAdd
                          : (inModifiers & kkdModifierForce) != 0 ? kSEMToggleUnit
                                                                  : kSEMSelectUnit;
    BuildClick(theID, thePicked->mUnitID);
  }
  // Gives back the reference that came with the pick; the waiting click needs only the id.
  thePicked->Dereference();
}

void KDSEAMouseClick::Prepare(float, float, bool, uint32_t, bool inOrienting, float, bool) {
  if (mMessageID != 0 || inOrienting) return;
  KDUnit* thePicked =
      gUnitPicker != nullptr ? gUnitPicker->GetPickedUnit(KDGetMousePoint(), false, kSEClickTargetStrategy, true) : nullptr;
  if (thePicked == nullptr) {
    BuildClick(kSEMUnselectAll, 0);
    return;
  }
  // An unselected unit under the cursor builds nothing, so the selection survives.
  if (thePicked->mEditorSelected != 0) BuildClick(kSEMToggleUnit, thePicked->mUnitID);
  thePicked->Dereference();
}

void KDSEAMouseClick::Perform() {
  if (mMessageID == 0) return;
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  if (theForm != nullptr) {
    auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(mUnitID));
    switch (mMessageID) {
      case kSEMSelectUnit:
        theForm->ClearSelection();
        if (theUnit != nullptr) theForm->AddToSelection(theUnit);
        break;
      case kSEMToggleUnit:
        // A unit that is gone by now leaves the selection unchanged.
        if (theUnit == nullptr || theUnit->mEditorSelected != 0) {
          if (theUnit != nullptr) theForm->RemoveFromSelection(theUnit);
        } else {
          theForm->AddToSelection(theUnit);
        }
        break;
      case kSEMUnselectAll: theForm->ClearSelection(); break;
      case kSEMAlwaysAdd:
        if (theUnit != nullptr && theUnit->mEditorSelected == 0) theForm->AddToSelection(theUnit);
        break;
      default: break;
    }
    if (KDSEUnit* theTab = theForm->GetUnitsTab()) theTab->ShowSelection();
  }
  // Reset even without a form, otherwise BuildClick would refuse every later click.
  mMessageID = 0;
  mUnitID = 0;
}
