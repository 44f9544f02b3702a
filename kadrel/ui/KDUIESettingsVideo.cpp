// The settings screen's video tab.
#include "kadrel/ui/KDUIESettingsVideo.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/ge/GERasterizer.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UISlider.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDGraphicsQuality.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kGSVFirstShadowString = 34020;
/// The 3-D view after a mode change, in 1600 × 1200 reference units.
constexpr KDViewRectangle kGSVModeChangeView{0, 0, 1600, 1085};

/// What this run last refilled the cards and the modes for.
std::string sGSVLastRasterizerText;
std::string sGSVLastCardText;

/// The selected line, or -1 when the list has none (or is not there).
int32_t GSVSelection(const UIForm& inForm, uint32_t inControl) {
  // A missing control and a list without a selection both end as -1, so callers need one test
  // only. GetCurrentSelection reports success with 0.
  const auto* theList = inForm.GetControl<UIListBoxBase>(inControl);
  int32_t theLine = -1;
  if (theList == nullptr || theList->GetCurrentSelection(theLine) != 0) return -1;
  return theLine;
}

// Gives an empty string when nothing is selected. The two change handlers compare this text with
// the one they remembered.
std::string GSVSelectedText(const UIForm& inForm, uint32_t inControl) {
  const auto* theList = inForm.GetControl<UIListBoxBase>(inControl);
  const int32_t theLine = GSVSelection(inForm, inControl);
  return theList != nullptr && theLine >= 0 ? theList->GetLine(static_cast<uint32_t>(theLine)) : std::string();
}

void GSVSetChecked(UIForm& ioForm, uint32_t inControl, bool inChecked) {
  if (auto* theBox = ioForm.GetControl<UICheckBox>(inControl)) theBox->SetChecked(inChecked);
}

// A form without the box answers with inDefault. The OK steps pass the live preference there, so a
// missing box leaves that setting as it was.
bool GSVChecked(const UIForm& inForm, uint32_t inControl, bool inDefault) {
  const auto* theBox = inForm.GetControl<UICheckBox>(inControl);
  return theBox != nullptr ? theBox->GetChecked() : inDefault;
}

// Both sides are widened to 64 bits before comparing, so a negative stored size matches no mode
// instead of wrapping round to a large unsigned number. The refresh rate is left out, because the
// preferences compared here hold size and depth alone.
bool GSVSameMode(const GEDisplayMode& inMode, int32_t inWidth, int32_t inHeight, int32_t inBits) {
  return static_cast<int64_t>(inMode.mWidth) == inWidth && static_cast<int64_t>(inMode.mHeight) == inHeight &&
         static_cast<int64_t>(inMode.mBitsPerPixel) == inBits;
}

/// The selected mode line k and the mode list it indexes; false when there
/// is no selected line or it lies past the list built now for inRasterizer
/// and inCard (the list shown may have been built for other choices).
bool GSVSelectedMode(const UIForm& inForm, uint32_t inRasterizer, uint32_t inCard, GEDisplayMode& outMode) {
  const int32_t theLine = GSVSelection(inForm, kkdgsModeList);
  if (theLine < 0) return false;
  // The list is built again by the same filter and sort that filled the control, so line k on
  // screen is entry k here as long as the rendering system and card are the same.
  const std::vector<GEDisplayMode> theModes = KDSettingsModeList(gDisplayModeList, inRasterizer, inCard);
  if (static_cast<size_t>(theLine) >= theModes.size()) return false;
  outMode = theModes[static_cast<size_t>(theLine)];
  return true;
}
}  // namespace

// Each field decides only when the ones before it are equal: 1024 x 768 x 32 comes before 1024 x
// 768 x 16, and both before 800 x 600 x 32. Two equal modes give false in both directions, which
// std::sort requires of its comparison.
bool KDSettingsModeBefore(const GEDisplayMode& inA, const GEDisplayMode& inB) {
  if (inA.mWidth != inB.mWidth) return inA.mWidth > inB.mWidth;
  if (inA.mHeight != inB.mHeight) return inA.mHeight > inB.mHeight;
  if (inA.mBitsPerPixel != inB.mBitsPerPixel) return inA.mBitsPerPixel > inB.mBitsPerPixel;
  return inA.mRefreshRate > inB.mRefreshRate;
}

std::vector<GEDisplayMode> KDSettingsModeList(const std::vector<KDRasterizerModeList>& inTable, uint32_t inRasterizer,
                                              uint32_t inCard) {
  std::vector<GEDisplayMode> theModes;
  // The rendering system must be checked before the card, since the second test already indexes
  // the table with it.
  if (inRasterizer >= inTable.size() || inCard >= inTable[inRasterizer].mScreens.size()) return theModes;
  for (const KDDisplayModeEntry& theEntry : inTable[inRasterizer].mScreens[inCard].mModes) {
    const GEDisplayMode& theMode = theEntry.mMode;
    // A zero width would make the division below meaningless.
    if (theMode.mWidth == 0) continue;
    // The exact comparison works because 0.75 has an exact float form and a true 4:3 size divides
    // to just that: 768 / 1024 and 1200 / 1600 pass, while 1024 / 1280 gives 0.8 and is dropped.
    if (static_cast<float>(theMode.mHeight) / static_cast<float>(theMode.mWidth) == 0.75f) theModes.push_back(theMode);
  }
  std::sort(theModes.begin(), theModes.end(), KDSettingsModeBefore);
  return theModes;
}

int32_t KDSettingsModeLine(const std::vector<GEDisplayMode>& inModes, const KDPreferenceData& inStored,
                           const KDPreferenceData& inDefault) {
  for (size_t i = inModes.size(); i-- > 0;) {
    if (GSVSameMode(inModes[i], inStored.mGameWindowWidth, inStored.mGameWindowHeight, inStored.mGameBitDepth)) {
      return static_cast<int32_t>(i);
    }
  }
  for (size_t i = 0; i < inModes.size(); ++i) {
    if (GSVSameMode(inModes[i], inDefault.mGameWindowWidth, inDefault.mGameWindowHeight, inDefault.mGameBitDepth)) {
      return static_cast<int32_t>(i);
    }
  }
  // Also the answer for an empty list, so a caller must not take 0 as proof that a line exists.
  return 0;
}

void KDFillSettingsCards(UIForm& ioForm, const KDPreferenceData& inCopy) {
  auto* theCards = ioForm.GetControl<UIListBoxBase>(kkdgsCardCombo);
  if (theCards == nullptr) return;
  theCards->DeleteAllEntries();
  // With no rendering system selected, the cards of the first one are listed.
  const int32_t theRasterizer = std::max(GSVSelection(ioForm, kkdgsRasterizerList), 0);
  if (static_cast<size_t>(theRasterizer) < gDisplayModeList.size()) {
    for (const KDScreenModeList& theScreen : gDisplayModeList[static_cast<size_t>(theRasterizer)].mScreens) {
      theCards->AppendLine(theScreen.mName);
    }
  }
  // Cards are appended in table order, so a line number is also the screen number that mScreenID
  // holds. Changing the order of the lines would break this, and KDSettingsSelectedCard with it.
  theCards->SetCurrentSelection(inCopy.mScreenID);
}

void KDFillSettingsModes(UIForm& ioForm, const KDPreferenceData& inCopy) {
  auto* theList = ioForm.GetControl<UIListBoxBase>(kkdgsModeList);
  if (theList == nullptr) return;
  uint32_t theRasterizer = 0, theCard = 0;
  // Reads the selections from the form and not from inCopy, so the rendering systems and cards
  // must be filled and selected before the modes.
  KDSettingsSelectedCard(ioForm, theRasterizer, theCard);
  const std::vector<GEDisplayMode> theModes = KDSettingsModeList(gDisplayModeList, theRasterizer, theCard);
  theList->DeleteAllEntries();
  for (const GEDisplayMode& theMode : theModes) {
    char theText[64];
    // The refresh rate is not part of the text, so modes that differ only in it show as identical
    // lines; the line number tells them apart.
    std::snprintf(theText, sizeof theText, "%u x %u x %u Bit", theMode.mWidth, theMode.mHeight, theMode.mBitsPerPixel);
    theList->AppendLine(theText);
  }
  theList->SetCurrentSelection(KDSettingsModeLine(theModes, inCopy, gDefaultPreferenceData));
}

void KDFillSettingsVideoTab(UIForm& ioForm, const KDPreferenceData& inCopy, bool inInGame) {
  // Values to show come from inCopy, which may hold detected defaults. Whether blood is allowed,
  // and whether a running game has high quality, are asked of the live block.
  const KDPreferenceData& theLive = gPreferences.GetData();
  if (auto* theSystems = ioForm.GetControl<UIListBoxBase>(kkdgsRasterizerList)) {
    theSystems->DeleteAllEntries();
    const std::string theStored = inCopy.mRasterizerName.ToUTF8();
    int32_t theSelected = -1;
    for (size_t i = 0; i < gDisplayModeList.size(); ++i) {
      theSystems->AppendLine(gDisplayModeList[i].mName);
      // The first entry with the stored name wins. If no name matches, -1 is selected and the card
      // and mode fills fall back to rendering system 0.
      if (theSelected < 0 && gDisplayModeList[i].mName == theStored) theSelected = static_cast<int32_t>(i);
    }
    theSystems->SetCurrentSelection(theSelected);
  }
  // The order matters: the cards depend on the rendering system selected above, and the modes on
  // both selections.
  KDFillSettingsCards(ioForm, inCopy);
  KDFillSettingsModes(ioForm, inCopy);

  KDSetSettingsControlShown(ioForm, kkdgsModelDetailLabel, !inInGame);
  KDSetSettingsControlShown(ioForm, kkdgsModelDetailCombo, !inInGame);
  GSVSetChecked(ioForm, kkdgsBloodCheck, inCopy.mShowBlood != 0);
  KDSetSettingsControlShown(ioForm, kkdgsBloodCheck, theLive.mIsBloodAllowed != 0);

  GSVSetChecked(ioForm, kkdgsAnimationsCheck, inCopy.mHighResolutionAnimations != 0);
  const int32_t theLastShadowLine = KDPreferences::SupportsFullShadows(inCopy.mScreenID) ? 3 : 1;
  if (auto* theShadows = ioForm.GetControl<UIListBoxBase>(kkdgsShadowCombo)) {
    theShadows->DeleteAllEntries();
    for (int32_t i = 0; i <= theLastShadowLine; ++i) {
      theShadows->AppendLine(KDGetString(kGSVFirstShadowString + static_cast<uint32_t>(i)).ToUTF8());
    }
    // A stored value below 0 would select nothing and be stored back as
    // "no selection"; it shows the first line.
    theShadows->SetCurrentSelection(std::clamp(inCopy.mShadowQuality, 0, theLastShadowLine));
  }
  GSVSetChecked(ioForm, kkdgsReflectionsCheck, inCopy.mRenderReflections != 0);
  // Any other stored value leaves the combo's selection as it is. The OK step accepts the same two
  // lines.
  if (inCopy.mModelDetail == 0 || inCopy.mModelDetail == 1) {
    if (auto* theDetail = ioForm.GetControl<UIListBoxBase>(kkdgsModelDetailCombo)) {
      theDetail->SetCurrentSelection(inCopy.mModelDetail);
    }
  }
  // In a game whose live quality is 90 or more, the notice takes the place of the slider and its
  // two labels.
  if (inInGame && theLive.mGraphicsQuality >= 90) {
    KDSetSettingsControlShown(ioForm, kkdgsQualitySlider, false);
    KDSetSettingsControlShown(ioForm, kkdgsQualityLabelA, false);
    KDSetSettingsControlShown(ioForm, kkdgsQualityLabelB, false);
    KDSetSettingsControlShown(ioForm, kkdgsQualityNotice, true);
  }
  if (auto* theQuality = ioForm.GetControl<UISlider>(kkdgsQualitySlider)) {
    // The slider runs backwards: with a range maximum of 100, quality 70 sits at position 30.
    // Signed 64-bit arithmetic lets a quality above the maximum go negative and be clamped to 0
    // instead of wrapping.
    const int64_t thePosition = static_cast<int64_t>(theQuality->GetRangeMaximum()) - inCopy.mGraphicsQuality;
    theQuality->SetPosition(static_cast<uint32_t>(std::clamp<int64_t>(thePosition, 0, theQuality->GetRangeMaximum())));
  }
  if (auto* theBrightness = ioForm.GetControl<UISlider>(kkdgsBrightnessSlider)) {
    // Scales 0 to 100 onto the slider's range: brightness 25 with a range maximum of 200 gives
    // position 50. The multiplication comes before the division so that the integer division does
    // not drop the fraction early.
    const int64_t thePosition =
        static_cast<int64_t>(std::clamp(inCopy.mBrightness, 0, 100)) * theBrightness->GetRangeMaximum() / 100;
    theBrightness->SetPosition(static_cast<uint32_t>(thePosition));
  }
  KDSetSettingsControlShown(ioForm, kkdgsAnimationsCheck, !inInGame);
}

// The answer can be 0 for an empty list too, so the results are not proven indexes;
// KDSettingsModeList checks them against the table.
void KDSettingsSelectedCard(const UIForm& inForm, uint32_t& outRasterizer, uint32_t& outCard) {
  outRasterizer = static_cast<uint32_t>(std::max(GSVSelection(inForm, kkdgsRasterizerList), 0));
  outCard = static_cast<uint32_t>(std::max(GSVSelection(inForm, kkdgsCardCombo), 0));
}

// Works straight on the live preferences. Each control that is missing or has no usable selection
// leaves its setting alone, and quality and brightness reach the rasterizer only when their value
// changed.
void KDApplySettingsVideoTab(const UIForm& inForm, uint32_t inRasterizer, uint32_t inCard) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  GEDisplayMode theMode;
  if (GSVSelectedMode(inForm, inRasterizer, inCard, theMode)) {
    thePreferences.mGameWindowWidth = static_cast<int32_t>(theMode.mWidth);
    thePreferences.mGameWindowHeight = static_cast<int32_t>(theMode.mHeight);
    thePreferences.mGameBitDepth = static_cast<int32_t>(theMode.mBitsPerPixel);
    // The texture depth follows the depth of the chosen mode.
    thePreferences.mTextureBitDepth = static_cast<int32_t>(theMode.mBitsPerPixel);
    KDSetViewRectangle(kGSVModeChangeView);
  }
  thePreferences.mShowBlood = GSVChecked(inForm, kkdgsBloodCheck, thePreferences.mShowBlood != 0) ? 1 : 0;
  const uint8_t theAnimations = GSVChecked(inForm, kkdgsAnimationsCheck, thePreferences.mHighResolutionAnimations != 0);
  if (theAnimations != thePreferences.mHighResolutionAnimations) thePreferences.mHighResolutionAnimations = theAnimations;
  // Without a selected line the stored shadow quality stays (stored, the
  // no-selection answer would index the shadow tables later).
  if (const int32_t theShadow = GSVSelection(inForm, kkdgsShadowCombo); theShadow >= 0) {
    thePreferences.mShadowQuality = theShadow;
  }
  thePreferences.mRenderReflections =
      GSVChecked(inForm, kkdgsReflectionsCheck, thePreferences.mRenderReflections != 0) ? 1 : 0;
  if (const auto* theQuality = inForm.GetControl<UISlider>(kkdgsQualitySlider)) {
    // The reverse of the fill: position 30 with a range maximum of 100 gives quality 70.
    const int32_t theValue = static_cast<int32_t>(theQuality->GetRangeMaximum() - theQuality->GetPosition());
    if (theValue != thePreferences.mGraphicsQuality) {
      thePreferences.mGraphicsQuality = std::min(theValue, 100);
      // Must follow the new quality value, and comes before the techniques are chosen for it.
      thePreferences.UpdateGraphicsDetail();
      if (gRasterizer != nullptr) {
        // A negative screen or quality would become a huge unsigned number in the cast, so both
        // are raised to 0 first.
        const auto theScreen = static_cast<uint32_t>(std::max(thePreferences.mScreenID, 0));
        const auto theSetting = static_cast<uint32_t>(std::max(thePreferences.mGraphicsQuality, 0));
        KDSelectQualityTechniques(gRasterizer, theScreen, theSetting);
        KDRevalidateQualityTechniques(gRasterizer, theScreen);
      }
    }
  }
  if (const auto* theBrightness = inForm.GetControl<UISlider>(kkdgsBrightnessSlider)) {
    // Position 50 with a range maximum of 200 gives 25; the cast cuts off any fraction.
    const int32_t theValue = static_cast<int32_t>(static_cast<float>(theBrightness->GetPosition()) /
                                                  static_cast<float>(theBrightness->GetRangeMaximum()) * 100.0f);
    if (theValue != thePreferences.mBrightness) {
      thePreferences.SetBrightness(theValue);
      if (gRasterizer != nullptr) {
        // The two factors are read after SetBrightness has taken the new value, so this order must
        // stay.
        gRasterizer->SetBrightness(thePreferences.mBrightnessFactor1, thePreferences.mBrightnessFactor2);
      }
    }
  }
  const int32_t theDetail = GSVSelection(inForm, kkdgsModelDetailCombo);
  // The -1 for no selection fails this test, and the stored detail stays.
  if (theDetail == 0 || theDetail == 1) thePreferences.mModelDetail = theDetail;
}

// Compares the form with the live preferences first and with the rasterizer's current mode second.
// The first difference is handed to the interface thread, the second is returned to the caller as
// a flag.
uint32_t KDCheckSettingsDisplayChange(const UIForm& inForm) {
  uint32_t theRasterizer = 0, theCard = 0;
  KDSettingsSelectedCard(inForm, theRasterizer, theCard);
  GEDisplayMode theMode;
  if (!GSVSelectedMode(inForm, theRasterizer, theCard, theMode)) return 0;
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // Indexing the table is in range here: GSVSelectedMode succeeds only when the rendering system
  // and card both lie in it.
  if (gDisplayModeList[theRasterizer].mName != thePreferences.mRasterizerName.ToUTF8() ||
      static_cast<int64_t>(theCard) != thePreferences.mScreenID) {
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostChangeRasterizer(theRasterizer, theCard);
    // The posted request carries this change, so no flag is raised as well.
    return 0;
  }
  const GEScreen* theScreen = gRasterizer != nullptr ? gRasterizer->GetSelectedScreen() : nullptr;
  if (theScreen == nullptr) return 0;
  const GEDisplayMode& theCurrent = theScreen->GetCurrentMode();
  // Size and depth decide; choosing a line that differs only in refresh rate does not ask for a
  // new mode.
  const bool theSame = theCurrent.mWidth == theMode.mWidth && theCurrent.mHeight == theMode.mHeight &&
                       theCurrent.mBitsPerPixel == theMode.mBitsPerPixel;
  return theSame ? 0 : kkdgsNewDisplayModeFlag;
}

// Selecting the same line again leaves the card list and its selection untouched. The text is
// remembered after the refill, ready for the next change.
void KDSettingsRasterizerChanged(UIForm& ioForm) {
  const std::string theText = GSVSelectedText(ioForm, kkdgsRasterizerList);
  if (theText != sGSVLastRasterizerText) KDFillSettingsCards(ioForm, gPreferences.GetData());
  sGSVLastRasterizerText = theText;
}

void KDSettingsCardChanged(UIForm& ioForm) {
  const std::string theText = GSVSelectedText(ioForm, kkdgsCardCombo);
  if (theText != sGSVLastCardText) {
    // The fill gets a copy of the live block, so the mode preselected is the stored one, not the
    // one last clicked.
    const KDPreferenceData theCopy(gPreferences.GetData());
    KDFillSettingsModes(ioForm, theCopy);
  }
  sGSVLastCardText = theText;
}

void KDForgetSettingsListTexts() {
  // With the texts cleared, the next change to a line with a non-empty text refills its dependent
  // list, even if that line was the last one used before.
  sGSVLastRasterizerText.clear();
  sGSVLastCardText.clear();
}
