// The improvement button: what can be bought, clicks, refusals and help.
#include "kadrel/ui/KDUIBUpgrade.h"

#include <algorithm>

#include "engine/tm/TMTime.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDAUpgradeImprovement.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassImprovement.h"
#include "kadrel/world/KDWorld.h"

namespace {
// A sound number without a sound object plays nothing.
void UpgradeSound(int64_t inSound) {
  if (KDSoundObject* theSound = KDGetSoundObject(inSound)) theSound->StartInstanceID();
}
}  // namespace

KDUIBUpgrade::KDUIBUpgrade(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, bool inEditorMode)
    : UIButton(inForm, inRecord, inRectangle), mEditorMode(inEditorMode) {}

// Keeps mKind within 0..16: a negative or larger number becomes kNoKind. The dimmed look is worked
// out in SetValueText, so set the kind first and the text after it.
void KDUIBUpgrade::SetKind(int32_t inKind) {
  mKind = inKind >= 0 && inKind <= kNoKind ? inKind : kNoKind;
  Invalidate();
}

void KDUIBUpgrade::SetValueText(const std::string& inText) {
  mValueText = inText;
  // Worked out here and kept, so that CopyData, which may run on another thread, need not look up
  // the selection or the player.
  mDimmed = IsUnavailable();
  Invalidate();
}

// Looked up afresh on each call and not stored, so the button follows the selection. Null when
// nothing is selected or the editor has set no hook.
KDComplexUnit* KDUIBUpgrade::UnitInQuestion() const {
  if (mEditorMode) {
    // The unit selected in the scenario editor, which sits above this layer.
    const KDScenarioEditorHooks& theHooks = KDGetScenarioEditorHooks();
    KDUnit* theUnit = theHooks.mFirstSelectedUnit != nullptr ? theHooks.mFirstSelectedUnit() : nullptr;
    return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  }
  KDComplexUnit* theUnit = nullptr;
  return KDGetFirstSelectedUnit(theUnit) ? theUnit : nullptr;
}

// Only kinds 0 to 14 can be bought. outUnit is filled in even when the answer is false and may be
// null; outRefusal stays 0 unless the owner's check gives a reason. The editor asks only whether
// the kind applies to the class, not the world option or the owner.
bool KDUIBUpgrade::CanBuy(KDComplexUnit*& outUnit, int32_t& outRefusal) const {
  outRefusal = 0;
  outUnit = UnitInQuestion();
  if (outUnit == nullptr || outUnit->mUnitClass == nullptr || mKind < 0 || mKind >= kSpecialKind) return false;
  if (mEditorMode) return KDUnitClassImprovement::IsApplicable(*outUnit->mUnitClass, mKind);
  if (gWorld.mUnitImprovementOption != 1) return false;
  const KDPlayer* theOwner = outUnit->GetOwner();
  // Used here as a question, on a const player: the level itself is bought by the action that
  // ButtonUp creates.
  return theOwner != nullptr && theOwner->ImproveUnitAttribute(outUnit->mUnitClass->mClassID, mKind, &outRefusal);
}

// Decides the dimmed look and whether a press registers. It asks the owner a different question
// from CanBuy and gives no reason, so a button can look available and still be refused on the
// click; ButtonUp then sounds the refusal.
bool KDUIBUpgrade::IsUnavailable() const {
  const KDComplexUnit* theUnit = UnitInQuestion();
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr || mKind < 0 || mKind >= kSpecialKind) return true;
  if (mEditorMode) return !KDUnitClassImprovement::IsApplicable(*theUnit->mUnitClass, mKind);
  if (gWorld.mUnitImprovementOption != 1) return true;
  const KDPlayer* theOwner = theUnit->GetOwner();
  if (theOwner == nullptr || !theOwner->CanImproveAttribute(theUnit->mUnitClass->mClassID, mKind, 0)) return true;
  // A class whose step for this kind is 0 or less has nothing to gain, so the button is dimmed
  // even when the owner's check passes.
  return KDUnitClassImprovement::GetStep(*theUnit->mUnitClass, mKind) <= 0.0f;
}

bool KDUIBUpgrade::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  // Left (0) and right (1) are both taken, and both reach the base as button 0, so they press the
  // button alike. The press counts as handled even when nothing can be bought.
  if (inButton > 1) return false;
  if (!IsUnavailable()) UIButton::MouseDown(inPoint, 0);
  if (mForm != nullptr) mForm->UpdateHelpString();
  return true;
}

// Asks CanBuy again at the release, since the selection or the owner's means may have changed
// since the press.
void KDUIBUpgrade::ButtonUp() {
  KDComplexUnit* theUnit = nullptr;
  int32_t theRefusal = 0;
  if (CanBuy(theUnit, theRefusal)) {
    UpgradeSound(kBuySound);
    (new KDAUpgradeImprovement(theUnit, mKind, true, !mEditorMode))->Dereference();
  } else if (!IsUnavailable() || theRefusal != 0) {
    // Reached when the button looked available or a reason was given; a dimmed button without a
    // reason stays silent. The sound plays on each refused click, while the text below is held
    // back.
    UpgradeSound(kRefusalSound);
    // One refusal a while: a player clicking on and on sees it once.
    const uint32_t theNow = TMGetTime();
    // A negative table value becomes 0 before the cast; otherwise it would turn into a huge
    // unsigned interval.
    const auto theInterval = static_cast<uint32_t>(std::max(0, KDWorldTable::GetIntValue(kRefusalIntervalRow)));
    // The count lets the first message through whatever the clock says. With an interval of 2000
    // and a message at 10000, a click at 11500 only sounds and one at 12001 shows the text again.
    // The unsigned difference stays right when the clock wraps.
    if (theRefusal != 0 && (mRefusalsShown == 0 || theNow - mLastRefusalTime > theInterval)) {
      const UWideString theText = KDGetString(static_cast<uint32_t>(theRefusal));
      // The interface thread gets the message if there is one; otherwise the record goes straight
      // to the game form's operations.
      if (gUserInterfaceThread != nullptr) {
        gUserInterfaceThread->PostWhiteGameMessage(theText, 0);
      } else if (gGameFormOperations != nullptr) {
        KDGameMessageRecord theRecord;
        theRecord.mExtraText = theText;
        theRecord.mDisplayTime = static_cast<uint32_t>(std::max(0, KDWorldTable::GetIntValue(25))) * 3;
        gGameFormOperations->AddGameMessage(theRecord);
      }
      mLastRefusalTime = theNow;
      ++mRefusalsShown;
    }
  }
  if (mForm != nullptr) mForm->UpdateHelpString();
}

bool KDUIBUpgrade::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 0) {
    if (inInside) ButtonUp();
    // The base is told the release was not inside, because ButtonUp has already dealt with the
    // click.
    UIButton::MouseUp(inPoint, 0, false);
    return true;
  }
  if (inButton == 1) {
    // A right release takes a level back, only over the button.
    KDComplexUnit* theUnit = UnitInQuestion();
    // The same action as a purchase, with false in place of true to take the level back. The
    // button drops its own reference at once.
    if (inInside && theUnit != nullptr) (new KDAUpgradeImprovement(theUnit, mKind, false, !mEditorMode))->Dereference();
    UIButton::MouseUp(inPoint, 0, false);
    if (mForm != nullptr) mForm->UpdateHelpString();
    return true;
  }
  return false;
}

// In the editor the line is the kind's name and level, or a text saying it does not apply. In the
// game it is the parsed help text, given only with advanced help switched on. False means there is
// no help to show.
bool KDUIBUpgrade::SetHelpString(std::string& outText) const {
  outText.clear();
  KDComplexUnit* theUnit = UnitInQuestion();
  if (mEditorMode) {
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return false;
    // Kind 15 is let through here, unlike in CanBuy, so the editor can name a kind that the button
    // does not sell.
    if (mKind < 0 || mKind >= kNoKind || !KDUnitClassImprovement::IsApplicable(*theUnit->mUnitClass, mKind)) {
      outText = " " + UIMarkup::Escape(KDGetString(kNotApplicableString).ToUTF8());
      return true;
    }
    // The kind's name and the level the owner has of it.
    const KDPlayer* theOwner = theUnit->GetOwner();
    const int32_t theLevel = theOwner != nullptr ? theOwner->GetImprovementLevel(theUnit->mUnitClass->mClassID, mKind) : 0;
    outText = UIMarkup::Escape(KDGetString(KDUnitClassImprovement::GetNameStringID(*theUnit->mUnitClass, mKind)).ToUTF8()) +
              " " + std::to_string(theLevel);
    return true;
  }
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr || mKind == kNoKind || gPreferences.GetData().mUseAdvancedHelp == 0) {
    return false;
  }
  const uint32_t theName = KDUnitClassImprovement::GetNameStringID(*theUnit->mUnitClass, mKind);
  // The carrying kind of a class that carries nothing says so instead of
  // naming itself.
  const KDUnitClass& theClass = *theUnit->mUnitClass;
  // Both base carrying values must be below 1; a class with either one keeps the kind's usual
  // name.
  const bool theNoLevels = mKind == kSpecialKind && theClass.mBaseCarryAmount < 1 && theClass.mBaseMaxObjectCarry < 1;
  const std::string theText = KDGetString(theNoLevels ? kSpecialKindString : theName).ToUTF8();
  KDUITOPTechGETextParser theParser(theUnit);
  outText = theParser.Parse(theText);
  // A text that parses to nothing counts as no help.
  return !outText.empty();
}

void KDUIBUpgrade::CopyData(UIDrawList& outItems) const {
  // Marks where this button's items begin, so the dimming below leaves items already in the list
  // alone.
  const size_t theFirst = outItems.size();
  UIButton::CopyData(outItems);
  if (!mValueText.empty()) {
    // The text takes the lower half, 2 pixels in from each side: a 60 × 40 button at (100, 200)
    // puts it at (102, 220), 56 × 20.
    UIControl::AppendText(outItems, UIMarkup::Escape(mValueText),
               UIRectangle{mRectangle.mLeft + 2, mRectangle.mTop + mRectangle.mHeight / 2, mRectangle.mWidth - 4, mRectangle.mHeight / 2});
  }
  // The dimmed look: nothing can be bought.
  if (mDimmed) {
    // Multiplies and does not set the alpha, so parts that were already translucent keep their
    // proportion: 1.0 becomes 0.45 and 0.5 becomes 0.225.
    for (size_t i = theFirst; i < outItems.size(); ++i) outItems[i].mColour.mAlpha *= 0.45f;
  }
}
