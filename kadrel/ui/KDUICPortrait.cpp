// The portrait: bars, count, cancelling clicks and help.
#include "kadrel/ui/KDUICPortrait.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassImprovement.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// World-table rows: the most improvement points a class takes, and the
/// first of the improvement durations (one row per kind).
constexpr int64_t kPortraitLimitRow = 47;
constexpr int64_t kPortraitDurationRowBase = 57;
constexpr int64_t kPortraitClickSound = 1158;
constexpr uint32_t kPortraitImprovementHelp = 11004;
constexpr uint32_t kPortraitResearchHelp = 11005;

// The portrait's own reference can keep a unit object alive after it has left the world. So the
// unit must have hit points, and its ID must still lead to this very object.
bool PortraitInWorld(const KDComplexUnit& inUnit) {
  return inUnit.mHitPoints > 0 && gWorld.FindUnit(inUnit.mUnitID) == &inUnit;
}

/// "%s" of a string-table text filled with inName.
std::string PortraitFormat(uint32_t inString, const std::string& inName) {
  const std::string theFormat = KDGetString(inString).ToUTF8();
  const size_t thePlace = theFormat.find("%s");
  // Replaces the first mark by plain joining, not printf, so a percent sign in a name does no
  // harm. A text without the mark comes back unchanged, without the name.
  return thePlace == std::string::npos ? theFormat : theFormat.substr(0, thePlace) + inName + theFormat.substr(thePlace + 2);
}
}  // namespace

KDUICPortrait::KDUICPortrait(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle) {}

KDUICPortrait::~KDUICPortrait() {
  // The form is going too: let go without marking anything.
  if (mButton != nullptr) mButton->ReleaseTextures();
  // Returns the reference SetUnit took.
  if (mUnit != nullptr) mUnit->Dereference();
}

// Reads the front of the owner's queue for the unit's class, so units of one class and owner
// report the same improvement and progress. Without an owner, a class, a queued entry or a kind in
// range the result is kNoImprovement and outDone is 0.
int32_t KDUICPortrait::GetImprovement(const KDComplexUnit& inUnit, float& outDone) {
  outDone = 0.0f;
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner == nullptr || inUnit.mUnitClass == nullptr) return kNoImprovement;
  const auto theEntry = theOwner->mQueuedImprovements.find(inUnit.mUnitClass->mClassID);
  if (theEntry == theOwner->mQueuedImprovements.end() || theEntry->second.mAttributes.empty()) return kNoImprovement;
  const int32_t theKind = theEntry->second.mAttributes.front();
  if (theKind < 0 || theKind >= KDUnitClassImprovement::kKinds) return kNoImprovement;
  // The duration: the kind's first time at level 1, its second after.
  const KDUnitClassUpgrade* theUpgrade = theOwner->GetClassUpgrade(inUnit.mUnitClass->mClassID);
  // One row per kind from the base: kind 2 reads row 59. The range test above keeps the row and
  // the level index below within bounds.
  const KDWorldEntry& theRow = KDWorldTable::GetRule(kPortraitDurationRowBase + theKind);
  const bool theFirst = theUpgrade == nullptr || theUpgrade->mImprovements.mLevels[static_cast<size_t>(theKind)] == 1;
  const auto theDuration = static_cast<float>(theFirst ? theRow.mIntValue : theRow.mSecondIntValue);
  // A duration of 0 or less (a damaged table) would divide by nothing:
  // the bar shows the improvement as done.
  if (theDuration <= 0.0f) {
    outDone = 1.0f;
  } else {
    // The timer holds the time left, so it is taken from the duration: 40 with 10 left gives 0.75.
    // The clamp covers a timer outside 0 to the duration.
    outDone = std::clamp((theDuration - theEntry->second.mTimer) / theDuration, 0.0f, 1.0f);
  }
  return theKind;
}

// Giving the same unit again just refreshes the figures, without releasing and acquiring its
// textures. For a new unit the old button goes first, because mButton was reached through the old
// unit and is let go while that unit is still referenced.
void KDUICPortrait::SetUnit(KDComplexUnit* inUnit) {
  if (inUnit == mUnit) {
    Update();
    return;
  }
  if (mButton != nullptr) mButton->ReleaseTextures();
  mButton = nullptr;
  mPicture.clear();
  if (mUnit != nullptr) mUnit->Dereference();
  mUnit = inUnit;
  if (mUnit != nullptr) {
    mUnit->Reference();
    // An upgraded class may have a button of its own, which goes before the plain class's button.
    // With neither, the portrait has no picture.
    mButton = mUnit->mClassUpgrade != nullptr && mUnit->mClassUpgrade->mButtonObject != nullptr
                  ? mUnit->mClassUpgrade->mButtonObject
                  : (mUnit->mUnitClass != nullptr ? mUnit->mUnitClass->mButtonObject : nullptr);
    if (mButton != nullptr) {
      mButton->AcquireTextures();
      // The name is copied, so CopyData draws from mPicture without touching the unit or the
      // button.
      mPicture = mButton->GetTextureName().ToUTF8();
    }
  }
  // Cleared so that Update sees any bar of the new unit as newly shown and refreshes the help.
  // Invalidate is called separately because the picture changes even when no bar does.
  mShowResearch = mShowImprovement = false;
  Invalidate();
  Update();
}

// Works out flags, bars and count afresh from the unit. They are filled only for a unit of the
// local player; for any other unit, or none, flags and count are reset and CopyData draws just the
// back and the picture.
void KDUICPortrait::Update() {
  const bool theOldResearch = mShowResearch, theOldImprovement = mShowImprovement;
  const int32_t theOldCount = mCount;
  const KDPlayer* theOwner = mUnit != nullptr ? mUnit->GetOwner() : nullptr;
  if (mUnit != nullptr && theOwner != nullptr && theOwner->IsLocalPlayer()) {
    mShowResearch = mUnit->mProductionTimeLeft > 0 && mUnit->mResearchItem != kkdNoTechnology;
    float theDone = 0.0f;
    mShowImprovement = GetImprovement(*mUnit, theDone) != kNoImprovement;
    const float l = mRectangle.mLeft, r = mRectangle.mLeft + mRectangle.mWidth - 1.0f;
    const float t = mRectangle.mTop, b = mRectangle.mTop + mRectangle.mHeight - 1.0f;
    // With both bars showing, research takes the upper half and improvement the lower, sharing one
    // pixel row. At top 0 and height 41 the middle is 20: research covers 0 to 21 and improvement
    // 20 to 41. A bar alone takes the whole height.
    const float theMiddle = t + (b - t) / 2.0f;
    const bool theBoth = mShowResearch && mShowImprovement;
    mResearchBar = mImprovementBar = {};
    if (mShowResearch) {
      const float theRemaining = mUnit->GetResearchRemainingFraction();
      const float theBottom = theBoth ? theMiddle + 1.0f : b + 1.0f;
      // This bar is as long as the research still to do and shrinks, while the improvement bar is
      // as long as the part done and grows.
      mResearchBar = {l, t, (r - l) * theRemaining, theBottom - t};
    }
    if (mShowImprovement) {
      const float theTop = theBoth ? theMiddle : t;
      mImprovementBar = {l, theTop, (r - l) * theDone, b + 1.0f - theTop};
    }
    const int32_t theLimit = KDWorldTable::GetIntValue(kPortraitLimitRow);
    const int32_t thePoints = mUnit->mClassUpgrade != nullptr ? mUnit->mClassUpgrade->mImprovements.mPoints : 0;
    // A limit of 0 or less means no limit. With limit 5, 7 points show as 5; negative points show
    // as 0, which draws no number.
    mCount = std::max(0, theLimit > 0 ? std::min(thePoints, theLimit) : thePoints);
  } else {
    mShowResearch = mShowImprovement = false;
    mCount = 0;
  }
  // Formats the number only on a change, or when the text is empty although the count is not, or
  // the reverse.
  if (mCount != theOldCount || mCountText.empty() != (mCount == 0)) mCountText = mCount != 0 ? std::to_string(mCount) : std::string();
  if (theOldResearch != mShowResearch || theOldImprovement != mShowImprovement) {
    Invalidate();
    // The help depends on which bars show, so the form is asked for it again when one appears or
    // goes.
    if (mForm != nullptr) mForm->UpdateHelpString();
  }
}

// True only while both bars show, as the half matters only then. MouseDown and SetHelpString share
// this test, so the help names the item whose half the pointer is in.
bool KDUICPortrait::OverResearchBar(const UIPoint& inPoint) const {
  return mShowResearch && mShowImprovement && inPoint.mY < mRectangle.mTop + mRectangle.mHeight / 2.0f;
}

// Buttons above 1 are left to others; 0 and 1 are taken even when there is nothing to cancel. What
// is cancelled comes from the unit's present state, not from the last Update, so work that has
// ended meanwhile is not cancelled.
bool KDUICPortrait::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton > 1) return false;
  if (mUnit == nullptr || !PortraitInWorld(*mUnit)) return true;
  float theDone = 0.0f;
  const int32_t theResearch = mUnit->mResearchItem;
  const int32_t theImprovement = GetImprovement(*mUnit, theDone);
  const bool theHasResearch = theResearch != kkdNoTechnology;
  const bool theHasImprovement = theImprovement != kNoImprovement;
  KDMessage* theMessage = nullptr;
  const bool theCanCancelResearch = mUnit->CanProduce();
  // Research is chosen when it is alone, when the click is in the upper half of two bars, or when
  // the improvement has no bar to click on. If the unit cannot produce, such a click does nothing
  // and does not fall through to the improvement.
  if (theHasResearch && (!theHasImprovement || OverResearchBar(inPoint) || !mShowImprovement)) {
    if (theCanCancelResearch) {
      theMessage = new KDMRemoveTechnology(mUnit->mUnitID, static_cast<uint32_t>(theResearch), true, false);
    }
  } else if (theHasImprovement && (!theHasResearch || mShowImprovement)) {
    theMessage = new KDMRemoveImprovement(mUnit->mUnitID, static_cast<uint32_t>(theImprovement));
  }
  if (theMessage != nullptr) {
    // The cancellation goes out as a message to all players, and the unit is not changed here. The
    // click sound is played only when a message was sent.
    KDSendToAllPlayers(theMessage);
    if (KDSoundObject* theSound = KDGetSoundObject(kPortraitClickSound)) theSound->StartInstanceID();
  }
  return true;
}

void KDUICPortrait::MouseMove(const UIPoint& inPoint) {
  // Must be read before mMouse is overwritten; comparing old and new half limits the help update
  // to moves that cross the middle.
  const bool theWasOver = OverResearchBar(mMouse);
  mMouse = inPoint;
  if (mShowResearch && mShowImprovement && theWasOver != OverResearchBar(inPoint) && mForm != nullptr) {
    mForm->UpdateHelpString();
  }
}

// Fills outText for the bar under the last pointer position, which MouseMove keeps in mMouse. The
// result is true only when there is text to show; outText is cleared first, so a refusal leaves no
// earlier help behind.
bool KDUICPortrait::SetHelpString(std::string& outText) const {
  outText.clear();
  if (mUnit == nullptr || mUnit->mUnitClass == nullptr) return false;
  const KDPlayer* theOwner = mUnit->GetOwner();
  auto theResearchHelp = [&]() {
    const KDTechTreeNode* theNode = theOwner != nullptr && theOwner->mTechTree != nullptr
                                       ? theOwner->mTechTree->GetDatabaseRecord(mUnit->mResearchItem)
                                       : nullptr;
    // An item without a record or data in the owner's tech tree gives no help.
    if (theNode == nullptr || theNode->mData == nullptr) return false;
    outText = PortraitFormat(kPortraitResearchHelp, KDGetDBText(theNode->mData->mNameStringID));
    return !outText.empty();
  };
  if (mShowImprovement) {
    if (OverResearchBar(mMouse)) return theResearchHelp();
    float theDone = 0.0f;
    const int32_t theKind = GetImprovement(*mUnit, theDone);
    // The queue may have emptied since Update set the flag, so the kind is checked again before
    // its name is looked up.
    if (theKind == kNoImprovement) return false;
    outText = PortraitFormat(kPortraitImprovementHelp,
                             KDGetString(KDUnitClassImprovement::GetNameStringID(*mUnit->mUnitClass, theKind)).ToUTF8());
    return !outText.empty();
  }
  // Research on its own is explained only while the unit can produce, the condition under which
  // MouseDown would cancel it.
  if (mShowResearch && mUnit->CanProduce()) return theResearchHelp();
  return false;
}

// Adds the back, picture, bars and number in that order, so the later items lie over the earlier
// ones. The bars are half transparent and let the picture show through.
void KDUICPortrait::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  if (!mPicture.empty()) {
    UIDrawItem thePicture;
    thePicture.mKind = UIDrawItem::kPicture;
    thePicture.mRectangle = mRectangle;
    thePicture.mPicture = mPicture;
    outItems.push_back(thePicture);
  }
  const float theRight = mRectangle.mLeft + mRectangle.mWidth;
  // One item serves for both parts of a bar. In a control from 0 to 41 a bar 10 wide is followed
  // by a red part from 10 to 41, so together they span the whole width.
  auto theBar = [&](const UIRectangle& inBar, const UIColour& inColour) {
    UIDrawItem theItem;
    theItem.mKind = UIDrawItem::kRectangle;
    theItem.mRectangle = inBar;
    theItem.mColour = inColour;
    outItems.push_back(theItem);
    // The red back bar from the bar's end to the control's right edge.
    theItem.mRectangle = {inBar.mLeft + inBar.mWidth, inBar.mTop, theRight - (inBar.mLeft + inBar.mWidth), inBar.mHeight};
    theItem.mColour = {1.0f, 0.15f, 0.15f, 0.5f};
    outItems.push_back(theItem);
  };
  if (mShowResearch) theBar(mResearchBar, {0.15f, 1.0f, 0.15f, 0.5f});
  if (mShowImprovement) theBar(mImprovementBar, {1.0f, 1.0f, 0.15f, 0.5f});
  if (mCount != 0) {
    // The number at the top right, half the control's height.
    UIDrawItem theText;
    theText.mKind = UIDrawItem::kText;
    // At least 1 pixel, so a very low control does not ask for text of height 0.
    theText.mPixelHeight = std::max<uint32_t>(1, static_cast<uint32_t>(mRectangle.mHeight / 2.0f));
    // The text's width is estimated at 0.55 of its height per character. In a control 40 high the
    // digits are 20 high, and "12" starts 22 pixels left of the right edge.
    theText.mRectangle = {theRight - static_cast<float>(theText.mPixelHeight) * 0.55f * static_cast<float>(mCountText.size()),
                          mRectangle.mTop, mRectangle.mWidth, static_cast<float>(theText.mPixelHeight)};
    theText.mText = mCountText;
    theText.mFace = mFace;
    theText.mColour = {1.0f, 1.0f, 1.0f, 1.0f};
    outItems.push_back(theText);
  }
}
