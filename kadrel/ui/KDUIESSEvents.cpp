// The loading screen's events: laying out who plays, the game's options and
// a scenario's loading text on form 23, and the wait for a key.
#include "kadrel/ui/KDUIESSEvents.h"

#include <algorithm>
#include <cctype>
#include <atomic>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UEncryption.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UILayoutUtility.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIPictureDrawing.h"
#include "engine/ui/UIStringMetrics.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDLoadScreen.h"
#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDUIERandomMapForm.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Raised on the interface thread by the open event and read through GetOpenCount; being atomic, it
// can be polled from another thread without a lock.
std::atomic<uint32_t> sOpenCount{0};

// Controls and backgrounds of form 23.
constexpr uint32_t kLoadScreenNoticeLabel = 0;
// Taken off for a new game, and again whenever a scenario's own picture is put behind the screen.
constexpr uint32_t kLoadScreenHiddenControl = 1;
// The "First" ids are bases to which a row or bar index is added. Row 2 of a loaded game has name
// label 4 + 2 = 6 and bar 20 + 2 = 22; bar 5 of a new game is control 36 + 5 = 41. The 16 name
// labels end at 19, just below the first row bar, so more rows would run into the next range.
constexpr uint32_t kLoadScreenFirstNameLabel = 4;
constexpr uint32_t kLoadScreenFirstRowBar = 20;
constexpr uint32_t kLoadScreenFirstPlayerBar = 36;
constexpr uint32_t kLoadScreenScenarioTextLabel = 52;
constexpr uint32_t kLoadScreenMapPicture = 54;
constexpr uint32_t kLoadScreenSummaryLabel = 71;
constexpr uint32_t kLoadScreenSecondNoticeLabel = 72;
constexpr uint32_t kLoadScreenBlackBackground = 224;
constexpr uint32_t kLoadScreenScenarioPicture = 197;
constexpr uint32_t kLoadScreenComputerNameString = 30241;
constexpr float kLoadScreenTextMargin = 4.0f;
/// The loaded game's name labels 4..19 and the room left of the widest name.
constexpr uint32_t kLoadScreenNameLabels = 16;
constexpr float kLoadScreenNameGap = 5.0f;
/// The civilization picture: bands of 30 pixels, 390 wide, one under another.
constexpr const char* kLoadScreenCivilizationTexture = "textures\\LoadScreenCiv1";
constexpr float kLoadScreenBandWidth = 390.0f;
// Bands count from 0 at the top of the picture: band 2 covers pixel rows 60 to 90.
constexpr float kLoadScreenBandHeight = 30.0f;
/// The band of a human who takes no part in play (civilization 12's).
constexpr int32_t kLoadScreenObserverCivilization = 12;

// The two notices of the loading screen, stored enciphered.
constexpr const char* kLoadScreenStoredNotice =
    "168BC561F55B697CBE0A9B8A811043E23535A7951E124E1D1291342B2219"
    "872A0C08437EB5FFFD4E23B3B880D5509450C49C939F56E7A86DE453294ECCF44B4";
constexpr const char* kLoadScreenStoredSecondNotice =
    "16BA1411A52BDCACBF1B7B8FA0545236E074D7914A827ADC3350210B471D"
    "97EBDC0992BFD16FD98F327318A121C5A0D4D";

// A notice that can't be deciphered gives empty text, so its label is blanked and the screen still
// opens.
std::string LoadScreenDecipher(const char* inStored) {
  UWideString thePlain;
  if (UEDecryptUWideString(UWideString(inStored), thePlain) != keseOK) return std::string();
  return thePlain.ToUTF8();
}

// A control the form lacks is skipped, which lets callers run over whole id ranges without testing
// each one.
void LoadScreenShow(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* theControl = inForm->GetControlByID(inID)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

void LoadScreenSetLabel(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* theLabel = inForm->GetControl<UITextLabel>(inID)) theLabel->SetText(inText);
}

void LoadScreenShowBackground(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIBackground* theBackground = inForm->GetBackgroundByID(inID)) theBackground->SetShown(inShown);
}

// Observers are answered before the colour table is asked, so the colour stored in their slot has
// no effect.
UIColour LoadScreenSlotColour(const KDPlayerSlotOptions& inSlot) {
  if (KDLobbySlot::Kind(inSlot) == kkdlkObserver) return UIColour{0.25f, 0.25f, 0.25f, 1.0f};
  const KDColor theColour = KDColorTable::GetColor(KDLobbySlot::Colour(inSlot));
  return UIColour{theColour.mRed, theColour.mGreen, theColour.mBlue, 1.0f};
}

/// Bars of a loaded game: one row a human, in slot order. Returns the local
/// player's row, -1 when it has none.
int32_t LoadScreenShowRows(UIForm* inForm, const KDGameOptions& inSetup) {
  // A screen opened again keeps nothing of the last game's rows.
  for (uint32_t i = 0; i < kLoadScreenNameLabels; ++i) {
    // Labels and bars are hidden in pairs before the rows are filled, because the loop below turns
    // on only as many as there are humans.
    LoadScreenShow(inForm, kLoadScreenFirstNameLabel + i, false);
    LoadScreenShow(inForm, kLoadScreenFirstRowBar + i, false);
  }
  // Counts the humans met so far, not slots, so skipped slots leave no gap: human, computer, human
  // fills rows 0 and 1 from slots 0 and 2.
  uint32_t theRow = 0;
  int32_t theOwnRow = -1;
  for (const KDPlayerSlotOptions& theSlot : inSetup.mPlayerSlots) {
    if (!KDLobbySlot::IsHuman(theSlot)) continue;
    if (KDLobbySlot::IsLocal(theSlot)) theOwnRow = static_cast<int32_t>(theRow);
    LoadScreenShow(inForm, kLoadScreenFirstNameLabel + theRow, true);
    // Escaped because the label interprets markup; the width measurement below strips the text
    // again before measuring it.
    LoadScreenSetLabel(inForm, kLoadScreenFirstNameLabel + theRow, UIMarkup::Escape(theSlot.mName.ToUTF8()));
    if (auto* theBar = inForm->GetControl<UIStatusBar>(kLoadScreenFirstRowBar + theRow)) {
      theBar->SetValue(0);
      theBar->SetBarColour(LoadScreenSlotColour(theSlot));
      theBar->SetDisplayMode(1);
    }
    ++theRow;
  }
  // The name labels end where the first one ends and start far enough left
  // for the widest name shown.
  auto* const theFirst = inForm->GetControl<UITextLabel>(kLoadScreenFirstNameLabel);
  // Without label 4 there is no right edge to align to, and without rows no name to measure; the
  // labels then keep their rectangles.
  if (theFirst == nullptr || theRow == 0) return theOwnRow;
  float theWidest = 0.0f;
  for (uint32_t i = 0; i < theRow; ++i) {
    if (auto* theLabel = inForm->GetControl<UITextLabel>(kLoadScreenFirstNameLabel + i)) {
      theWidest = std::max(theWidest, UIGetStringWidth(UIMarkup::StripMarkup(theLabel->GetText()), theLabel->GetPixelHeight()));
    }
  }
  // With the first label at 100 and 200 wide, the right edge is 300; a widest name of 120 plus the
  // gap of 5 puts the common left edge at 175. The first label's right edge survives the change,
  // so laying the screen out again starts from the same 300.
  const float theRight = theFirst->GetRectangle().mLeft + theFirst->GetRectangle().mWidth;
  const float theLeft = theRight - (theWidest + kLoadScreenNameGap);
  // Hidden labels are moved too, so the whole column shares one left edge.
  for (uint32_t i = 0; i < kLoadScreenNameLabels; ++i) {
    auto* theLabel = inForm->GetControl<UITextLabel>(kLoadScreenFirstNameLabel + i);
    if (theLabel == nullptr) continue;
    UIRectangle theRectangle = theLabel->GetRectangle();
    // Only the left edge moves. A label whose right edge lies left of the new one gets width 0
    // rather than a negative width.
    const float theLabelRight = theRectangle.mLeft + theRectangle.mWidth;
    theRectangle.mLeft = theLeft;
    theRectangle.mWidth = std::max(0.0f, theLabelRight - theLeft);
    theLabel->SetRectangle(theRectangle);
  }
  return theOwnRow;
}

/// The scenario's own picture behind the loading screen, named inside the
/// scenarios' folder; its texture is loaded again only for another name.
void LoadScreenShowScenarioPicture(UIForm* inForm, KDUISCIFormManager& ioManager) {
  // Leaving here changes nothing on the form: the open event has already hidden the picture of an
  // earlier scenario.
  if (!ioManager.LookUpPicture() || ioManager.GetPictureFile() == nullptr) return;
  const std::string theName = ioManager.GetPictureDataName();
  UIBackground* const thePicture = inForm->GetBackgroundByID(kLoadScreenScenarioPicture);
  if (thePicture == nullptr) return;
  if (thePicture->GetPicture() != theName) {
    thePicture->UnloadBackground();
    thePicture->SetPicture(theName);
    thePicture->LoadBackground();
  }
  thePicture->SetShown(true);
  LoadScreenShow(inForm, kLoadScreenHiddenControl, false);
}

// Shows what the scenario form manager holds for the loading screen. Picture and text are
// independent: the picture goes up first, so a scenario without loading text still gets its
// background, and one without a picture still gets its text.
void LoadScreenShowLoadingText(UIForm* inForm) {
  KDUISCIFormManager* const theManager = KDUISCIFormManager::Get();
  if (theManager == nullptr) return;
  const std::string theText = theManager->GetLoadingText().ToUTF8();
  LoadScreenShowScenarioPicture(inForm, *theManager);
  if (theText.empty()) return;
  auto* theLabel = inForm->GetControl<UITextLabel>(kLoadScreenScenarioTextLabel);
  if (theLabel == nullptr) return;
  const KDLoadingTextPlacement thePlacement = KDParseLoadingText(theText);
  // Text that brings no placement, or a missing UI manager, leaves the label in the rectangle it
  // already has.
  if (thePlacement.mPlaced && gUIManager != nullptr) {
    UIRectangle theScreen;
    theScreen.mWidth = static_cast<float>(gUIManager->GetWindowWidth());
    theScreen.mHeight = static_cast<float>(gUIManager->GetWindowHeight());
    // The placement holds four edges while the layout call takes a position and a size, so width
    // and height are differences: edges 0.25 and 0.75 give a width of 0.5 of the window.
    UIRectangle theRectangle = UILayoutUtility::CalculateRectangle(
        thePlacement.mLeft, thePlacement.mTop, thePlacement.mRight - thePlacement.mLeft,
        thePlacement.mBottom - thePlacement.mTop, kuiaFraction, kuiaFraction, kuiaFraction, kuiaFraction, theScreen);
    theRectangle.mLeft += kLoadScreenTextMargin;
    theRectangle.mTop += kLoadScreenTextMargin;
    // The left edge has moved in by one margin, so the width loses two to keep the right side
    // clear as well: 512 wide at 256 becomes 504 wide at 260. Very small rectangles stop at 0.
    theRectangle.mWidth = std::max(0.0f, theRectangle.mWidth - 2.0f * kLoadScreenTextMargin);
    theRectangle.mHeight = std::max(0.0f, theRectangle.mHeight - 2.0f * kLoadScreenTextMargin);
    theLabel->SetRectangle(theRectangle);
  }
  theLabel->SetText(thePlacement.mText);
  theLabel->SetDisplayMode(1);
}

// The value goes in as markup, so a caller passing free text has to escape it first, as the
// summary does with the map's name.
std::string LoadScreenSummaryLine(uint32_t inLabel, const std::string& inValue) {
  return "/al" + KDGetString(inLabel).ToUTF8() + ":/ar" + inValue;
}

// Builds the options' lines for the summary label. Options that select a string by offset or index
// are clamped first, so a value out of range picks the nearest valid entry instead of an unrelated
// string or a read past the speed table.
std::string LoadScreenSummary(const KDGameOptions& inSetup) {
  // Indexed by game speed 0 to 3; the ids don't follow one another, so they can't be reached by
  // adding an offset.
  static constexpr uint32_t kSpeeds[] = {30656, 31254, 30657, 31713};
  const auto String = [](uint32_t inID) { return KDGetString(inID).ToUTF8(); };
  const int32_t theEpoch = std::clamp(inSetup.mStartingEpoch, 5, 10);
  std::string theText;
  theText += LoadScreenSummaryLine(20002, UIMarkup::Escape(KDRandomMap::GetDisplayNameForType(inSetup.mMapType).ToUTF8())) + "\n";
  theText += LoadScreenSummaryLine(31715, String(inSetup.mGameVariant == 2 ? 34751 : 34750)) + "\n";
  // Epochs 5 to 9 use the consecutive strings 30150 to 30154, so 7 gives 30152; epoch 10 lies
  // outside that run and has its own id.
  theText += LoadScreenSummaryLine(20515, String(theEpoch == 10 ? 30159 : 30145 + static_cast<uint32_t>(theEpoch))) + "\n";
  theText += LoadScreenSummaryLine(30613, String(29700 + static_cast<uint32_t>(std::clamp(inSetup.mMapSize, 0, 4)))) + "\n";
  theText += LoadScreenSummaryLine(30277, std::to_string(inSetup.mGameUnitLimit)) + "\n";
  theText += LoadScreenSummaryLine(31700, String(kSpeeds[std::clamp(inSetup.mGameSpeed, 0, 3)])) + "\n";
  // The slider starts at 1, hence the base one below the first string: 1 gives 32750 and 10 gives
  // 32759. As the last line it takes no line break.
  theText += LoadScreenSummaryLine(30279, String(32749 + static_cast<uint32_t>(std::clamp(inSetup.mDifficultySlider, 1, 10))));
  return theText;
}
}  // namespace

void KDLoadScreenSetCivilizationPicture(UIStatusBar* ioBar, int32_t inCivilization) {
  if (ioBar == nullptr) return;
  // Cleared before anything can fail, so each early return below leaves the bar without a picture
  // rather than with the one from an earlier layout.
  ioBar->SetForeground(nullptr);
  const int32_t theBand = KDLoadScreenCivilizationBand(inCivilization);
  if (theBand < 0 || gTextureManager == nullptr || gUIManager == nullptr) return;
  GETextureDescription theDescription;
  GETexture* const theTexture = gTextureManager->LoadTexture(UWideString(kLoadScreenCivilizationTexture), theDescription);
  if (theTexture == nullptr) return;
  theTexture->SetStageAlphaMode(0, 2);
  theTexture->SetStageColorMode(0, 2);
  theTexture->SetStageMinFilterMode(0, 2);
  theTexture->SetStageMagFilterMode(0, 2);
  theTexture->SetStageMipFilterMode(0, 1);
  theTexture->SetStageMipMapBias(0, -1.0f);
  theTexture->SetStageTextureAddressingMode(0, 0);
  uint32_t theWidth = 0;
  uint32_t theHeight = 0;
  const std::vector<unsigned char>& theBytes = theTexture->GetBytes();
  // The pixel size is read from the image's own bytes, since the band's limits in pixels have to
  // be turned into fractions of the texture.
  const bool theSized = GESurface::GetImageFileAttributes(theBytes.data(), static_cast<uint32_t>(theBytes.size()), theWidth,
                                                          theHeight) == keseOK &&
                        theWidth > 0 && theHeight > 0;
  // A picture too small for the band shows nothing rather than a stretch
  // of its neighbours.
  const float theBottom = kLoadScreenBandHeight * static_cast<float>(theBand + 1);
  // Only the height can rule a band out; a texture narrower than a band is used at its full width
  // through the clamp below.
  if (theSized && theBottom <= static_cast<float>(theHeight)) {
    UIPictureDrawing::Picture thePicture;
    thePicture.mTexture = theTexture;
    thePicture.mRectangle = ioBar->GetRectangle();
    thePicture.mU1 = std::min(1.0f, kLoadScreenBandWidth / static_cast<float>(theWidth));
    // For band 2 of a texture 512 high, the slice runs from 60/512 to 90/512, about 0.117 to
    // 0.176. On a texture 512 wide it reaches across to 390/512, about 0.76.
    thePicture.mV0 = kLoadScreenBandHeight * static_cast<float>(theBand) / static_cast<float>(theHeight);
    thePicture.mV1 = theBottom / static_cast<float>(theHeight);
    thePicture.mColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f};
    auto theDrawing = std::make_shared<UIPictureDrawing>(static_cast<float>(gUIManager->GetWindowWidth()),
                                                         static_cast<float>(gUIManager->GetWindowHeight()));
    theDrawing->Add(thePicture);
    ioBar->SetForeground(std::move(theDrawing));
  }
  // The drawing holds its own reference.
  theTexture->Dereference();
}

int32_t KDLoadScreenShowPlayers(UIForm* inForm, const KDGameOptions& inSetup, bool inSeveralPlayers) {
  if (inForm == nullptr) return -1;
  int32_t theOwnBar = -1;
  // Runs for a single player as well, who gets no bars, so those of an earlier game with several
  // players go away.
  for (uint32_t i = 0; i < 2 * kkdlsBarsPerColumn; ++i) LoadScreenShow(inForm, kLoadScreenFirstPlayerBar + i, false);
  if (inSeveralPlayers) {
    // The arrangement is indexed by bar and holds slot indices, negative where a bar stays empty.
    // The value returned from here is a bar index, not a slot.
    const KDLoadScreenBars theBars = KDLoadScreenArrangePlayers(inSetup.mPlayerSlots);
    for (uint32_t i = 0; i < theBars.size(); ++i) {
      if (theBars[i] < 0) continue;
      const KDPlayerSlotOptions& theSlot = inSetup.mPlayerSlots[static_cast<size_t>(theBars[i])];
      if (KDLobbySlot::IsLocal(theSlot)) theOwnBar = static_cast<int32_t>(i);
      auto* theBar = inForm->GetControl<UIStatusBar>(kLoadScreenFirstPlayerBar + i);
      if (theBar == nullptr) continue;
      // Names come from peers: shown as they are, never as markup.
      theBar->SetText(KDLobbySlot::IsHuman(theSlot) ? UIMarkup::Escape(theSlot.mName.ToUTF8())
                                                    : KDGetString(kLoadScreenComputerNameString).ToUTF8());
      theBar->SetBarColour(LoadScreenSlotColour(theSlot));
      // Set at each layout, so a bar used again doesn't keep the progress of an earlier load.
      theBar->SetValue(KDLobbySlot::Kind(theSlot) == kkdlkComputer ? 100 : 0);
      // An observer's own civilization setting is ignored in favour of the fixed observer band.
      KDLoadScreenSetCivilizationPicture(theBar, KDLobbySlot::Kind(theSlot) == kkdlkObserver
                                                     ? kLoadScreenObserverCivilization
                                                     : theSlot.mCivilization);
      theBar->SetDisplayMode(1);
      ESDebugOut("KDLoadScreenShowPlayers: bar %u (%s column) shows slot %d\n", kLoadScreenFirstPlayerBar + i,
                 i < kkdlsBarsPerColumn ? "left" : "right", theBars[i]);
    }
  }
  // The map's preview, for a random-map type only.
  uint32_t theType = 0;
  auto* const theMap = inForm->GetControl<UIPicture>(kLoadScreenMapPicture);
  // FindType answers 0 when it knows the type and then supplies theType. For other map types the
  // picture stays hidden, as the open event left it.
  if (theMap != nullptr && KDRandomMap::FindType(inSetup.mMapType, theType) == 0) {
    theMap->SetDrawing(KDRandomMapPreviewDrawing(theType, theMap->GetRectangle()));
    theMap->SetDisplayMode(1);
  }
  LoadScreenSetLabel(inForm, kLoadScreenSummaryLabel, LoadScreenSummary(inSetup));
  return theOwnBar;
}

// Resets the form, then lays it out by game kind. A new game gets the player layout and summary
// even with one player; another kind gets name rows only with several players. Hiding comes before
// showing throughout, because the same form serves one load after another.
int32_t KDUIESSEOpen::ProcessEvent(UIForm* inForm, uintptr_t) {
  ++sOpenCount;
  ESDebugOut("KDUIESSEOpen: loading screen for %zu players' media\n", mLoadList.size());
  if (inForm == nullptr) return kuieDone;
  // Undoes KDUIESSEOpenBlackBackground, which may have covered this same form.
  LoadScreenShowBackground(inForm, kLoadScreenBlackBackground, false);
  LoadScreenSetLabel(inForm, kLoadScreenNoticeLabel, LoadScreenDecipher(kLoadScreenStoredNotice));
  LoadScreenSetLabel(inForm, kLoadScreenSecondNoticeLabel, LoadScreenDecipher(kLoadScreenStoredSecondNotice));
  const KDGameOptions& theSetup = KDGetWorldSetupOptions();
  // Held to the end of the function, because the layout helpers read the shared set-up by
  // reference and take no lock themselves.
  TSReadLockGuard theGuard(*theSetup.GetLock());
  const bool theNewGame = theSetup.mGameKind == kkdlgNewGame;
  if (theNewGame) LoadScreenShow(inForm, kLoadScreenHiddenControl, false);
  // A screen opened again keeps no map of the last game.
  LoadScreenShow(inForm, kLoadScreenMapPicture, false);
  const bool theSeveral = gCommunications != nullptr && gCommunications->mPlayerCount > 1;
  // Holds a bar index after a new game's layout but a row index after the other one; both count
  // from 0 within their own group of controls.
  int32_t theOwnBar = -1;
  if (theNewGame) {
    theOwnBar = KDLoadScreenShowPlayers(inForm, theSetup, theSeveral);
  } else if (theSeveral) {
    theOwnBar = LoadScreenShowRows(inForm, theSetup);
  }
  // Passed on even when it is -1, so an index from an earlier load doesn't linger.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->SetOwnBarIndex(theOwnBar);
  // Text and picture are hidden before the scenario step, which shows each one only if the
  // scenario supplies it; the other order would hide what was just put up.
  LoadScreenShow(inForm, kLoadScreenScenarioTextLabel, false);
  LoadScreenShowBackground(inForm, kLoadScreenScenarioPicture, false);
  // Scenarios and campaign scenarios bring their own loading text.
  if (theSetup.mGameKind == kkdlgScenario || theSetup.mGameKind == 4) LoadScreenShowLoadingText(inForm);
  return kuieDone;
}

uint32_t KDUIESSEOpen::GetOpenCount() { return sOpenCount.load(); }

int32_t KDUIESSEOpenBlackBackground::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  LoadScreenShowBackground(inForm, kLoadScreenBlackBackground, true);
  // The scenario's picture is a background of the same form and would otherwise stay up alongside
  // the black one.
  LoadScreenShowBackground(inForm, kLoadScreenScenarioPicture, false);
  return kuieDone;
}

int32_t KDUIESSEWaitForKeyPress::ProcessEvent(UIForm* inForm, uintptr_t) {
  // The form holds the only references: keep this event alive while it
  // takes itself off.
  Reference();
  if (inForm != nullptr) {
    // Buttons and key are all cleared before the main screen is requested, so a second press or
    // key can't request it again.
    for (uint32_t theButton = 0; theButton < 3; ++theButton) inForm->SetMouseButtonUnpressedEvent(theButton, nullptr);
    inForm->SetAnyKeyReleasedEvent(nullptr);
  }
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostShowLoadedMainScreen();
  // Balances the Reference above and may destroy this event, so nothing after it may touch a
  // member.
  Dereference();
  return kuieDone;
}
