// The game form's heads-up controls: which control takes a press over the
// view, the per-pass refresh of the icon bar and chat lines, the chat
// column's messages, and the interface thread's operations on the form.
#include <algorithm>

#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUICSpellIcon.h"
#include "kadrel/ui/KDUIBUpgrade.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/ui/KDUICUnitIconBar.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIMiniMap.h"
#include "kadrel/ui/KDUITLObjectives.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassImprovement.h"

namespace {
/// The first kind in which inUnit's class can be improved at all, or none:
/// the one improvement button beside the portrait offers that kind, so that
/// every unit with an improvable attribute can be improved from it.
int32_t FirstImprovableKind(const KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return KDUIBUpgrade::kNoKind;
  for (int32_t theKind = 0; theKind < KDUIBUpgrade::kSpecialKind; ++theKind) {
    if (KDUnitClassImprovement::IsApplicable(*inUnit->mUnitClass, theKind) &&
        KDUnitClassImprovement::GetStep(*inUnit->mUnitClass, theKind) > 0.0f) {
      return theKind;
    }
  }
  return KDUIBUpgrade::kNoKind;
}

/// The form as the interface thread reaches it: game messages go to the chat
/// column and pointer modes to the form; the other screens' operations are
/// theirs to add.
class KDMainGameOperations : public KDGameFormOperations {
 public:
  explicit KDMainGameOperations(KDUIFMainGame& inForm) : mForm(inForm) {}
  UIForm* GetForm() override { return &mForm; }
  void AddGameMessage(const KDGameMessageRecord& inRecord) override { mForm.AddGameMessage(inRecord); }
  void SetCivilizationName(const UWideString& inName) override { mForm.SetStatusBarText(inName.ToUTF8()); }
  void SetPointerMode(int32_t inMode) override { mForm.SetPointerMode(inMode); }
  void ToggleCommandPage() override { mForm.ToggleCivTechPage(); }
  void CloseCommandPage() override {
    if (mForm.GetCivTechPageShown()) mForm.ToggleCivTechPage();
  }
  void AddDialogMessage(const KDDialogMessageRecord& inRecord) override { mForm.ShowDialogMessage(inRecord); }
  void ShowHeadsUpDisplay() override { mForm.LeaveCinematicDisplay(); }
  void HideHeadsUpDisplay() override { mForm.EnterCinematicDisplay(); }
  void ResetAfterGame() override { mForm.ResetAfterGame(); }
  void PauseScreenMedia() override { mForm.PauseScreenMedia(); }
  void ResumeScreenMedia() override { mForm.ResumeScreenMedia(); }
  void StopScreenTexts() override { mForm.StopScreenTexts(false); }
  void BindHotKeyActions() override { mForm.BindGameHotKeys(); }
  void RefreshPlayerEventButtons() override { mForm.RefreshPlayerEventButtons(); }
  void UpdatePlayerEventButton(uint32_t inTechnology) override {
    mForm.RefreshPlayerEventButton(static_cast<int32_t>(inTechnology));
  }
  void RefreshObjectives() override { mForm.RefreshObjectivesList(); }
  void RefreshScores() override { mForm.RefreshMessageLabels(); }

 private:
  KDUIFMainGame& mForm;
};
}  // namespace

void KDUIFMainGame::RegisterOperations() {
  if (gGameFormOperations != nullptr) return;
  mOperations = std::make_unique<KDMainGameOperations>(*this);
  gGameFormOperations = mOperations.get();
}

void KDUIFMainGame::UnregisterOperations() {
  if (mOperations != nullptr && gGameFormOperations == mOperations.get()) gGameFormOperations = nullptr;
  mOperations.reset();
}

bool KDUIFMainGame::IsPointOverHeadsUpControl(const UIPoint& inPoint) const {
  const UIControl* theUnder = FindControlAt(inPoint);
  // Labels (chat lines, the help line) only show text: the map beneath
  // them takes the press.
  return theUnder != nullptr && theUnder != mCommand && theUnder != mSelect &&
         dynamic_cast<const UITextLabel*>(theUnder) == nullptr;
}

KDUICUnitIconBar* KDUIFMainGame::GetUnitIconBar() const {
  for (uint32_t i = 0; i < GetControlCount(); ++i) {
    if (auto* theBar = dynamic_cast<KDUICUnitIconBar*>(GetControlAt(i))) return theBar;
  }
  return nullptr;
}

KDUIChatColumn& KDUIFMainGame::GetChatColumn() {
  if (!mChatColumnFound) {
    // The chat lines of the form, top first.
    std::vector<KDUICChatLine*> theLines;
    for (uint32_t i = 0; i < GetControlCount(); ++i) {
      if (auto* theLine = dynamic_cast<KDUICChatLine*>(GetControlAt(i))) theLines.push_back(theLine);
    }
    std::stable_sort(theLines.begin(), theLines.end(), [](const KDUICChatLine* inA, const KDUICChatLine* inB) {
      return inA->GetRectangle().mTop < inB->GetRectangle().mTop;
    });
    mChatColumn.SetLines(std::move(theLines));
    mChatColumn.SetHeld(mChatHeld);
    mChatColumnFound = true;
  }
  return mChatColumn;
}


void KDUIFMainGame::ShowEffectIcons(const KDComplexUnit* inUnit) {
  // The powers and area effects acting on the unit, in the order they came,
  // one to an icon; the icons left over are hidden.
  uint32_t theShown = 0;
  for (uint32_t i = 0; i < GetControlCount(); ++i) {
    auto* theIcon = dynamic_cast<KDUICSpellIcon*>(GetControlAt(i));
    if (theIcon == nullptr) continue;
    // Every pass runs this: a control is touched only when it changes, so
    // that an unchanged icon costs no redraw.
    if (inUnit == nullptr || theShown >= inUnit->mEffectIcons.size()) {
      theIcon->SetSpell(0, 0);
      if (theIcon->IsShown()) theIcon->SetDisplayMode(0);
      continue;
    }
    const KDEffectIcon& theEffect = inUnit->mEffectIcons[theShown++];
    theIcon->SetSpell(theEffect.mCalamityIndex, theEffect.mTemplateIndex);
    if (!theIcon->IsShown()) theIcon->SetDisplayMode(1);
  }
}

void KDUIFMainGame::UpdateHeadsUpControls() {
  if (KDUICUnitIconBar* theBar = GetUnitIconBar(); theBar != nullptr && theBar->IsShown()) {
    theBar->Refresh();
    theBar->MouseMove(mLastMouse);
  }
  // The status area: the portrait shows the first selected unit.
  for (uint32_t i = 0; i < GetControlCount(); ++i) {
    auto* thePortrait = dynamic_cast<KDUICPortrait*>(GetControlAt(i));
    if (thePortrait == nullptr) continue;
    const KDSelectedGroup* theSelection = KDGetLocalSelection();
    KDComplexUnit* theFirst = theSelection != nullptr && theSelection->GetMemberCount() > 0 ? theSelection->GetMember(0) : nullptr;
    thePortrait->SetUnit(theFirst);
    thePortrait->MouseMove(mLastMouse);
    // One improvement button beside the portrait, for the first kind the
    // unit takes.
    if (mUpgradeButton == nullptr) {
      UIControlRecord theRecord;
      theRecord.mID = kkduiUpgradeButtonControl;
      theRecord.mPixelHeight = 10;
      const UIRectangle& thePlace = thePortrait->GetRectangle();
      mUpgradeButton = new KDUIBUpgrade(this, theRecord, {thePlace.mLeft - 44.0f, thePlace.mTop, 40.0f, 24.0f}, false);
      mUpgradeButton->SetText("+");
      AddControl(mUpgradeButton);
    }
    const int32_t theKind = FirstImprovableKind(theFirst);
    if (theKind != mUpgradeButton->GetKind()) mUpgradeButton->SetKind(theKind);
    const KDPlayer* theOwner = theFirst != nullptr ? theFirst->GetOwner() : nullptr;
    const int32_t theLevel = theOwner != nullptr && theFirst->mUnitClass != nullptr
                                 ? theOwner->GetImprovementLevel(theFirst->mUnitClass->mClassID, mUpgradeButton->GetKind())
                                 : -1;
    mUpgradeButton->SetDisplayMode(theFirst != nullptr ? 1 : 0);
    mUpgradeButton->SetValueText(theLevel > 0 ? std::to_string(theLevel) : std::string());
    ShowEffectIcons(theFirst);
    break;
  }
  for (uint32_t i = 0; i < GetControlCount(); ++i) {
    if (auto* theMiniMap = dynamic_cast<KDUIMiniMap*>(GetControlAt(i))) {
      theMiniMap->Refresh();
      theMiniMap->MouseMove(mLastMouse, GetButton(0).mHeld);
    }
  }
  if (auto* theObjectives = GetControl<KDUITLObjectives>(kkduiObjectivesControl); theObjectives != nullptr && theObjectives->IsShown()) {
    theObjectives->MouseMove(mLastMouse);
  }
  GetChatColumn().Update();
  mMainScreenOutput->Refresh(false);
  if (auto* theHelp = GetControl<UITextLabel>(kkduiHelpLineControl)) {
    if (theHelp->GetText() != mHelpText) theHelp->SetText(mHelpText);
    // No help over the world while a cinematic hides the heads-up display.
    const uint32_t theMode = mHelpShown && !mHelpText.empty() && !mCinematicDisplay ? 1 : 0;
    if (theHelp->GetDisplayMode() != theMode) theHelp->SetDisplayMode(theMode);
  }
}

void KDUIFMainGame::HoldMessages(bool inHeld) {
  mChatHeld = inHeld;
  // Lines not looked for yet take the state when they are.
  if (mChatColumnFound) mChatColumn.SetHeld(inHeld);
}
