// The effect editor: list operations, showing and committing an effect, the
// category and action changes and the automatic names.
#include "kadrel/editor/KDSETSEffect.h"

#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSETAI.h"
#include "kadrel/editor/KDSETSETGame.h"
#include "kadrel/editor/KDSETSETMedia.h"
#include "kadrel/editor/KDSETSETObject.h"
#include "kadrel/editor/KDSETSETPlayer.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Shows one user effect at a time and hands the part that depends on its category to one of
// several category editors, which all share the single control set in mControls. FillControls
// loads the record and picks the editor, and ReadControls stores the result. A category chosen in
// the combo changes only mCurrentCategory until ReadControls writes it. Because the controls are
// shared, the old category editor has to hide its controls before the new one lays out its own.
constexpr uint32_t kEECategoryLabelString = 30352, kEECategoryNames = 29321;
constexpr int32_t kEEOffset = KDScenarioManager::kBuiltInEffects;
}  // namespace

int32_t KDSEEChangeEffectType::ProcessEvent(UIForm* /*inForm*/, uintptr_t /*inArgument*/) {
  // The cast gives null if the screen has no effect editor in that slot, and the event then does
  // nothing.
  if (auto* theEditor = dynamic_cast<KDSETSEffect*>(mScreen->GetEditor(kSETSEffects))) theEditor->ChangeEffectType();
  return kuieDone;
}

KDSETSEffect::KDSETSEffect(KDSETriggerScreen* inScreen) : KDSETSBaseObject(inScreen) {
  KDSETriggerScreen& s = *inScreen;
  mControls = std::make_unique<KDSETSEControlSet>(s);
  mCategoryLabel = s.AddControl(new UITextLabel(s.GetForm(), KDSETriggerScreen::Record(kSETSECategoryLabel, kuictTextLabel,
                                                                                        KDSETriggerScreen::Text(kEECategoryLabelString)),
                                                UIRectangle{230, 305, 70, 16}),
                                kSETSEGroup, true);
  mCategoryCombo = s.AddControl(new KDSETSNameComboBox(s.GetForm(), KDSETriggerScreen::Record(kSETSECategoryCombo, kuictComboBox, std::string()),
                                                       UIRectangle{300, 305, 180, 19}),
                                kSETSEGroup, true);
  std::vector<UWideString> theNames;
  for (int32_t c = 1; c < kSETSECategoryCount; ++c) theNames.push_back(KDGetString(kEECategoryNames + static_cast<uint32_t>(c - 1)));
  mCategoryCombo->SetNames(theNames);
  auto* theEvent = new KDSEEChangeEffectType(inScreen);
  mCategoryCombo->SetTriggerEvent(kuitrChanged, theEvent);
  // The combo keeps the event once it is attached; this drops only the constructor's own
  // reference.
  theEvent->Dereference();
  // Every category needs an editor here, because FillControls, ReadControls and ComposeName use
  // the current one without a null check. A new category needs its entry as well as its name
  // string.
  mCategoryEditors[kkdsmeNone] = std::make_unique<KDSETSETNoEffect>();
  mCategoryEditors[kkdsmeObject] = std::make_unique<KDSETSETObject>(inScreen);
  mCategoryEditors[kkdsmePlayer] = std::make_unique<KDSETSETPlayer>(inScreen);
  mCategoryEditors[kkdsmeTrigger] = std::make_unique<KDSETSETTrigger>(inScreen);
  mCategoryEditors[kkdsmeMedia] = std::make_unique<KDSETSETMedia>(inScreen);
  mCategoryEditors[kkdsmeGame] = std::make_unique<KDSETSETGame>(inScreen);
  mCategoryEditors[kkdsmeComputerPlayer] = std::make_unique<KDSETSETAI>(inScreen);
}

KDSETSEffect::~KDSETSEffect() = default;

KDSETSEffectType* KDSETSEffect::GetCategoryEditor(int32_t inCategory) const {
  return inCategory >= 0 && inCategory < kSETSECategoryCount ? mCategoryEditors[static_cast<size_t>(inCategory)].get() : nullptr;
}

KDSMEffect* KDSETSEffect::GetEffect() const {
  KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  if (theManager == nullptr) return nullptr;
  // mCurrentIndex counts user effects from 0, while the manager's list begins with the built-in
  // ones, so user effect 0 sits at kEEOffset. An index of -1 falls just below that and gives null,
  // and so does anything from the first camera effect on.
  const int32_t theIndex = mCurrentIndex + kEEOffset;
  if (theIndex < kEEOffset || theIndex >= theManager->GetFirstCameraEffect()) return nullptr;
  return theManager->GetEffect(theIndex);
}

// ---- List operations ----------------------------------------------------------------

void KDSETSEffect::SortAlphabetically() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->SortEffects();
}
void KDSETSEffect::MoveDown() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveEffectDown(mCurrentIndex + kEEOffset);
}
void KDSETSEffect::MoveUp() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->MoveEffectUp(mCurrentIndex + kEEOffset);
}
void KDSETSEffect::DeleteEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DeleteEffect(mCurrentIndex + kEEOffset);
  // The record may already be gone here. That is fine for HideControls, which is given only the
  // control set.
  if (KDSETSEffectType* theCategory = CurrentCategoryEditor()) theCategory->HideControls(*mControls);
}
void KDSETSEffect::DuplicateEntry() {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->DuplicateEffect(mCurrentIndex + kEEOffset);
}
void KDSETSEffect::NewEntry() {
  // The extra 1 puts the new effect right behind the current one: with mCurrentIndex at 2, the
  // manager is given kEEOffset + 3.
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->NewEffect(mCurrentIndex + kEEOffset + 1);
}
void KDSETSEffect::GetEntryNames(std::vector<UWideString>& outNames) {
  if (KDScenarioManager* theManager = KDSETriggerScreen::Manager()) theManager->ListUserEffectNames(outNames);
}

// ---- Showing ----------------------------------------------------------------------------

void KDSETSEffect::Activate() {
  // The player combos take the world's present player count at each activation, before the
  // category editor lays out its controls.
  for (KDSETSUICBPlayer* theCombo : mControls->mPlayerCombos) theCombo->mPlayerCount = gWorld.mScenarioPlayerCount;
  if (KDSETSEffectType* theCategory = CurrentCategoryEditor()) theCategory->LayOutControls(*mControls);
  mScreen->HideDescription();
  mScreen->ShowSortButton();
  mScreen->ShowShowIDsCheckBox();
}

void KDSETSEffect::HideControls() {
  mScreen->SetShown(mCategoryLabel, false);
  mScreen->SetShown(mCategoryCombo, false);
}

void KDSETSEffect::ShowControls() {
  mScreen->SetShown(mCategoryLabel, true);
  mScreen->SetShown(mCategoryCombo, true);
}

void KDSETSEffect::SelectCategoryLine() {
  if (mCurrentCategory >= 1 && mCurrentCategory < kSETSECategoryCount) {
    // The handler would find the category unchanged: held back all the same.
    KDSETSESelect(mCategoryCombo, mCurrentCategory - 1);
  }
}

void KDSETSEffect::FillControls() {
  KDSMEffect* theEffect = GetEffect();
  if (theEffect == nullptr) return;
  mScreen->ShowDescription();
  mScreen->GetNameBox()->SetText(theEffect->mName.ToUTF8());
  mScreen->GetDescriptionBox()->SetText(theEffect->mDescription.ToUTF8());
  // Must run while mCurrentCategory still names the old category. Hiding after the new layout
  // would take away shared controls that the new editor has just shown.
  if (KDSETSEffectType* theOld = CurrentCategoryEditor()) theOld->HideControls(*mControls);
  // A category outside 0..6 (a damaged file) shows the no-effect editor and
  // keeps its stored value.
  mCurrentCategory = theEffect->mCategory >= 0 && theEffect->mCategory < kSETSECategoryCount ? theEffect->mCategory : kkdsmeNone;
  SelectCategoryLine();
  KDSETSEffectType* theCategory = CurrentCategoryEditor();
  theCategory->LayOutControls(*mControls);
  // Filling follows the layout because a layout may reset controls to start values, as the
  // set-animation editor does with its time box. The name is composed last, from the filled
  // controls.
  theCategory->FillControls(*theEffect, *mControls);
  ComposeName();
}

void KDSETSEffect::ReadControls() {
  KDSMEffect* theEffect = GetEffect();
  if (theEffect == nullptr) return;
  theEffect->mName = UWideString(mScreen->GetNameBox()->GetText(0));
  theEffect->mDescription = UWideString(mScreen->GetDescriptionBox()->GetText(0));
  // The category editor writes its fields first and the category follows, so a type picked in
  // ChangeEffectType reaches the record only here.
  CurrentCategoryEditor()->ReadControls(*theEffect, *mControls);
  // The combo cannot choose category 0: it is only ever the stored one.
  if (mCurrentCategory != kkdsmeNone) theEffect->mCategory = mCurrentCategory;
  ComposeName();
}

void KDSETSEffect::ChangeEffectType() {
  const int32_t theLine = KDSETSEControlSet::Line(mCategoryCombo);
  // No chosen line means no change, and a choice equal to the current category returns below, so
  // unsaved entries in the controls are not filled over from the record.
  if (theLine < 0) return;
  const int32_t theCategory = theLine + 1;
  if (theCategory == mCurrentCategory) return;
  if (KDSETSEffectType* theOld = CurrentCategoryEditor()) theOld->HideControls(*mControls);
  mCurrentCategory = theCategory;
  KDSETSEffectType* theNew = CurrentCategoryEditor();
  theNew->LayOutControls(*mControls);
  // The new editor is filled from a record that may still hold the old category and its values.
  // Without an effect, the controls are only laid out.
  if (const KDSMEffect* theEffect = GetEffect()) theNew->FillControls(*theEffect, *mControls);
  ComposeName();
}

void KDSETSEffect::ChangeEffectAction() {
  KDSMEffect* theEffect = GetEffect();
  if (theEffect == nullptr) return;
  if (KDSETSEffectType* theCategory = CurrentCategoryEditor()) theCategory->ChangeAction(*theEffect, *mControls);
  // The line is remembered before the list is rebuilt and selected again afterwards, so an action
  // change that alters the effect's name shows up without losing the user's place.
  const int32_t theLine = mScreen->GetSelectedLine();
  if (theLine >= 0) {
    mScreen->RefreshList();
    mScreen->GetComponentList()->SetCurrentSelection(theLine);
  }
}

void KDSETSEffect::ComposeName() {
  // The automatic name is composed only for an existing effect while something is selected. The
  // list refresh below does not depend on this and also shows names changed by ReadControls.
  if (KDSMEffect* theEffect = GetEffect(); theEffect != nullptr && mHasSelection != 0) {
    CurrentCategoryEditor()->ComposeName(*theEffect, *mControls);
  }
  const int32_t theLine = mScreen->GetSelectedLine();
  if (theLine >= 0) {
    mScreen->RefreshList();
    mScreen->GetComponentList()->SetCurrentSelection(theLine);
  }
}
