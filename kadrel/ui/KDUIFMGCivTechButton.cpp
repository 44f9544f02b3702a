// The civilization technology page's button: texts, progress and clicks.
#include "kadrel/ui/KDUIFMGCivTechButton.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIStringMetrics.h"
#include "engine/u/UWideString.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The resource names: string 30128 + resource.
constexpr int32_t kkduiResourceNameBase = 30128;
// Margin in pixels between the button's edge and its icon and text. The constructor, Refresh and
// CopyData share it: the width a text is cut to must agree with the place it is drawn at.
constexpr float kkduiBorder = 2.0f;

// Decodes UTF-8 by the lead byte: it gives the sequence length and the first bits, and each
// following byte adds six more. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9. ByteOffset
// steps by the same length rule; change both together, or a cut index found here lands inside a
// character there.
std::u32string ToCodePoints(const std::string& inText) {
  std::u32string theText;
  for (size_t i = 0; i < inText.size();) {
    const auto theByte = static_cast<unsigned char>(inText[i]);
    const size_t theLength = theByte < 0x80 ? 1 : theByte < 0xE0 ? 2 : theByte < 0xF0 ? 3 : 4;
    char32_t theCode = theLength == 1 ? theByte : theLength == 2 ? theByte & 0x1Fu : theLength == 3 ? theByte & 0x0Fu : theByte & 0x07u;
    for (size_t k = 1; k < theLength && i + k < inText.size(); ++k) {
      theCode = (theCode << 6) | (static_cast<unsigned char>(inText[i + k]) & 0x3Fu);
    }
    theText.push_back(theCode);
    i += theLength;
  }
  return theText;
}

/// The byte offset of code point inIndex of inText.
size_t ByteOffset(const std::string& inText, size_t inIndex) {
  size_t theOffset = 0;
  for (size_t theSeen = 0; theOffset < inText.size() && theSeen < inIndex; ++theSeen) {
    const auto theByte = static_cast<unsigned char>(inText[theOffset]);
    theOffset += theByte < 0x80 ? 1 : theByte < 0xE0 ? 2 : theByte < 0xF0 ? 3 : 4;
  }
  // A last sequence cut short by the end of the text can step past the end, and substr throws on
  // such an offset, so the result is held to the size.
  return theOffset < inText.size() ? theOffset : inText.size();
}
}  // namespace

std::pair<std::string, std::string> KDSplitToTwoLines(const std::string& inText, uint32_t inPixelHeight, float inWidth,
                                                      bool inFitsOnSecond) {
  const std::u32string theCodes = ToCodePoints(inText);
  // The cut counts code points, not bytes, so it must go through ByteOffset before it is used on
  // inText.
  uint32_t theCut = UIGetStringCutOffIndex(theCodes, inPixelHeight, inWidth);
  if (theCut >= theCodes.size()) return inFitsOnSecond ? std::pair{std::string(), inText} : std::pair{inText, std::string()};
  // Whole words: the cut moves back to the last blank before it.
  uint32_t theWord = theCut;
  while (theWord > 0 && theCodes[theWord] != U' ') --theWord;
  // Without a blank after the first character the search ends at 0 and the cut stays inside the
  // word. With "Iron Working" cut at 8 it moves back to 4, giving "Iron" and " Working", whose
  // leading blank is then dropped.
  if (theWord > 0) theCut = theWord;
  const size_t theOffset = ByteOffset(inText, theCut);
  std::string theRest = inText.substr(theOffset);
  if (!theRest.empty() && theRest.front() == ' ') theRest.erase(0, 1);
  return {inText.substr(0, theOffset), theRest};
}

KDUIFMGCivTechButton::KDUIFMGCivTechButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIButton(inForm, inRecord, inRectangle) {
  // The inner height is halved: the text lines take the upper half, the icon the lower. A button
  // 44 high has an inner height of 40, so the icon is 20 by 20, starts 22 below the top, and
  // leaves a gap of 20 for two lines of 10.
  const float theInner = mRectangle.mHeight - 2.0f * kkduiBorder;
  const float theSide = (mRectangle.mHeight - 2.0f * kkduiBorder) / 2.0f;
  mIcon = {mRectangle.mLeft + kkduiBorder, mRectangle.mTop + kkduiBorder + theInner / 2.0f, theSide,
           mRectangle.mTop + mRectangle.mHeight - kkduiBorder - (mRectangle.mTop + kkduiBorder + theInner / 2.0f)};
  const float theGap = mIcon.mTop - (mRectangle.mTop + kkduiBorder);
  // Held to at least 1 so that a very flat button does not ask for a text height of 0.
  mTextHeight = static_cast<uint32_t>(std::max(1.0f, std::floor(theGap / 2.0f)));
}

KDUIFMGCivTechButton::~KDUIFMGCivTechButton() {
  // Gives back the texture use that Setup counted for the object still shown.
  if (mObject != nullptr) mObject->ReleaseTextures();
}

void KDUIFMGCivTechButton::Setup(const KDTechTreeNode* inRecord) {
  // The old object's use is released before the pointer is replaced, so every acquire is matched
  // by one release. A null record leaves no object, no event and no technology.
  if (mObject != nullptr) mObject->ReleaseTextures();
  mObject = inRecord != nullptr ? inRecord->mButton : nullptr;
  if (mObject != nullptr) mObject->AcquireTextures();
  SetControlTriggerEvent(this, kkduiButtonTrigger, KDCreateProductionButtonEvent(inRecord, 0, -1));
  mTechID = inRecord != nullptr ? inRecord->GetID() : kkdttNoTechnology;
  Invalidate();
}

float KDUIFMGCivTechButton::GetProgressWidth() const {
  // The added pixel keeps a sliver visible for tiny fractions: 20 * 0.25 gives 5 + 1 = 6. A
  // fraction of 1 gives 21, wider than the icon, which is why CopyData limits it.
  return mFraction > 0.0f ? std::floor(mIcon.mWidth * mFraction) + 1.0f : 0.0f;
}

// Const because CopyData calls it; the results go into mutable members. Without a player or record
// the progress is cleared, but the texts and the other looks keep their last values.
void KDUIFMGCivTechButton::Refresh() const {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDTechTreeNode* theRecord = KDGetLocalTechRecord(mTechID);
  mFraction = 0.0f;
  mProgressShown = false;
  if (thePlayer == nullptr || theRecord == nullptr) return;
  for (const KDPResearchNode& theEntry : thePlayer->mResearchQueue) {
    if (theEntry.mTechnologyID != mTechID) continue;
    const auto theTotal = static_cast<int32_t>(
        std::lround(std::fabs(static_cast<float>(theRecord->GetResearchTime()) * thePlayer->mResearchTimeFactor)));
    // A free technology (or a factor of 0) has no total to divide by: it
    // shows no progress.
    if (theTotal == 0) break;
    // The fraction is what remains, not what is done: 12.4 left of a total of 30 rounds to 12 and
    // gives 0.4, so the green part shrinks as research advances.
    const auto theRemaining = static_cast<int32_t>(std::lround(std::fabs(theEntry.mRemaining)));
    mFraction = static_cast<float>(theRemaining) / static_cast<float>(theTotal);
    // Still queued, but less than half a unit is left and it rounds to 0. The overlay would
    // vanish, so CopyData writes "1" instead.
    if (mFraction == 0.0f) mProgressShown = true;
    break;
  }
  const bool theCanResearch = thePlayer->CanResearchTech(mTechID, 0, 1, true, 3, false, false, nullptr, nullptr);
  // A technology with progress counts as available even when it cannot be started again, which
  // keeps the dither off it.
  mAvailable = mFraction > 0.0f || (theCanResearch && theRecord->mIsOffered != 0);
  mDoneLook = !mAvailable && theRecord->mIsResearched != 0;
  mVisible = !((theRecord->GetKind() == 2 || theRecord->GetKind() == 12) && thePlayer->IsAtLastEpoch());
  std::string theCost;
  // Resources 2 to 6 take their names from strings 30130 to 30134; those costing nothing are left
  // out.
  for (int32_t theResource = 2; theResource <= 6; ++theResource) {
    const int32_t theAmount = theRecord->GetCost(theResource, 0, 1.0f);
    if (theAmount == 0) continue;
    char thePart[96];
    std::snprintf(thePart, sizeof thePart, "%d%s ", theAmount, KDGetDBText(kkduiResourceNameBase + theResource).c_str());
    theCost += thePart;
  }
  const float theCostX = mIcon.mLeft + mIcon.mWidth + 2.0f;
  const float theRight = mRectangle.mLeft + mRectangle.mWidth - kkduiBorder;
  // A cost that fits on one line goes to the lower line, whereas a short name below goes to the
  // upper one.
  const auto [theCost1, theCost2] = KDSplitToTwoLines(theCost, mTextHeight, theRight - theCostX, true);
  mCost[0] = theCost1;
  mCost[1] = theCost2;
  const std::string theName = theRecord->mData != nullptr ? KDGetDBText(theRecord->mData->mNameStringID) : std::string();
  const auto [theName1, theName2] = KDSplitToTwoLines(theName, mTextHeight, theRight - (mRectangle.mLeft + kkduiBorder), false);
  mName[0] = theName1;
  mName[1] = theName2;
}

void KDUIFMGCivTechButton::CopyData(UIDrawList& outItems) const {
  // Must come first: the visibility test and everything drawn after it use what Refresh computes.
  Refresh();
  if (!mVisible) return;
  UIButton::CopyData(outItems);
  // Looks at the last item the base class added, so this has to run before any picture or text is
  // appended.
  if (!outItems.empty() && outItems.back().mKind == UIDrawItem::kRectangle && mDoneLook) {
    outItems.back().mColour = UIColour{0.0f, 0.0f, 1.0f, 1.0f};
  }
  auto thePicture = [&](const std::string& inName, const UIRectangle& inPlace) {
    UIDrawItem theItem;
    theItem.mKind = UIDrawItem::kPicture;
    theItem.mRectangle = inPlace;
    theItem.mPicture = inName;
    outItems.push_back(theItem);
  };
  if (!mAvailable) thePicture("textures\\Dither", mRectangle);
  if (mObject != nullptr) thePicture(mObject->GetTextureName().ToUTF8(), mIcon);
  if (mFraction > 0.0f) {
    const float theGreen = std::min(GetProgressWidth(), mIcon.mWidth);
    UIDrawItem theItem;
    theItem.mRectangle = {mIcon.mLeft, mIcon.mTop, theGreen, mIcon.mHeight};
    theItem.mColour = {0.0f, 1.0f, 0.0f, 0.5f};
    outItems.push_back(theItem);
    // Red fills what green leaves, so the two widths add up to the icon's width.
    theItem.mRectangle = {mIcon.mLeft + theGreen, mIcon.mTop, mIcon.mWidth - theGreen, mIcon.mHeight};
    theItem.mColour = {1.0f, 0.0f, 0.0f, 0.5f};
    outItems.push_back(theItem);
  }
  const float theTextLeft = mRectangle.mLeft + kkduiBorder;
  const float theLine = static_cast<float>(mTextHeight);
  AppendText(outItems, mName[0], {theTextLeft, mRectangle.mTop + kkduiBorder, mRectangle.mWidth, theLine});
  AppendText(outItems, mName[1], {theTextLeft, mRectangle.mTop + kkduiBorder + theLine, mRectangle.mWidth, theLine});
  const float theCostX = mIcon.mLeft + mIcon.mWidth + 2.0f;
  AppendText(outItems, mCost[0], {theCostX, mIcon.mTop, mRectangle.mWidth, theLine});
  AppendText(outItems, mCost[1], {theCostX, mIcon.mTop + theLine, mRectangle.mWidth, theLine});
  if (mProgressShown) AppendText(outItems, "1", {theTextLeft, mIcon.mTop + mIcon.mHeight / 2.0f, mIcon.mWidth, theLine});
}

bool KDUIFMGCivTechButton::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton == 1) {
    mRightPressed = true;
    return true;
  }
  return UIButton::MouseDown(inPoint, inButton);
}

bool KDUIFMGCivTechButton::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 1) {
    // A right release counts only if the press began on this button. The flag is cleared on a
    // release outside too, so that one cancels nothing.
    if (!mRightPressed) return false;
    mRightPressed = false;
    if (inInside) {
      KDSendToAllPlayers(new KDMRemoveTechnology(static_cast<uint32_t>(-1), static_cast<uint32_t>(mTechID), true, false));
      if (mForm != nullptr) KDCloseCommandPopups(*mForm);
    }
    return true;
  }
  if (inButton != 0 || !GetPressed()) return false;
  // The base class is told the release was outside; the click is fired below instead, after the
  // pop-ups are closed.
  const bool theResult = UIButton::MouseUp(inPoint, inButton, false);
  if (inInside) {
    if (mForm != nullptr) KDCloseCommandPopups(*mForm);
    FireTrigger(kkduiButtonTrigger, reinterpret_cast<uintptr_t>(this));
  }
  return theResult;
}
