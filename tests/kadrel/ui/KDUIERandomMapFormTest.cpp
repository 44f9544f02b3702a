// The random-map form over the game's own forms: which types get picture
// buttons and which go to the combo box, the current type marked, a picked
// type sent to every machine and set, the type already set sending
// nothing, and the lobby's map button that opens the form; the types'
// previews on the form's buttons, the lobby's map preview and the loading
// screen's map picture. Also the sample controls form's animated button.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/ui/KDUIESSEvents.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUIERandomMapForm.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUIRandomMapButton.h"
#include "kadrel/ui/KDUICAnimationControl.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"

namespace {
TEST(KDRandomMapArrangeTypes, FifteenNamedTypesGetButtonsTheRestTheList) {
  struct Case {
    const char* mName;
    std::vector<int32_t> mNames;  ///< display-name string per type, 0 none
    size_t mButtons;
    std::vector<uint32_t> mListed;
  };
  const std::vector<int32_t> theTwenty(20, 27000);
  std::vector<int32_t> theUnnamedThird(4, 27000);
  theUnnamedThird[2] = 0;
  for (const Case& theCase : {Case{"twenty named", theTwenty, 15, {15, 16, 17, 18, 19}},
                              Case{"one without a name", theUnnamedThird, 3, {2}}, Case{"none", {}, 0, {}}}) {
    const KDRandomMapChoices theChoices = KDRandomMapArrangeTypes(theCase.mNames);
    EXPECT_EQ(theChoices.mButtons.size(), theCase.mButtons) << theCase.mName;
    EXPECT_EQ(theChoices.mListed, theCase.mListed) << theCase.mName;
    for (size_t i = 1; i < theChoices.mButtons.size(); ++i) {
      EXPECT_LT(theChoices.mButtons[i - 1], theChoices.mButtons[i]) << theCase.mName << ": in the types' order";
    }
  }
}

/// Keeps the map-type messages the single player's machine is given.
class KDRMRecordingHost : public KDLocalHost {
 public:
  void Send(NEMessage* inMessage) override {
    if (auto* const theOptions = dynamic_cast<KDMGameOptions*>(inMessage)) {
      mSent.push_back(std::to_string(theOptions->mOptionID) + " " + std::to_string(theOptions->mValue) + " " +
                      theOptions->mText.ToUTF8());
    }
  }
  std::vector<std::string> mSent;
};

class KDRandomMapFormTest : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedTypes = KDRandomMap::sRandomMapGenerators;
    KDRandomMap::sRandomMapGenerators.clear();
    // Seventeen types; the fourth has no display-name string.
    for (int32_t i = 0; i < 17; ++i) {
      KDRandomMap::MapTypes theType;
      theType.mName = UWideString("Type " + std::to_string(i));
      theType.mDisplayName = UWideString("Shown " + std::to_string(i));
      theType.mStringID = i == 3 ? 0 : 27100 + i;
      KDRandomMap::sRandomMapGenerators.push_back(theType);
    }
    mSavedMapType = KDGetWorldSetupOptions().mMapType;
    KDGetWorldSetupOptions().mMapType = UWideString("Type 5");
    KDSetLocalHost(&mHost);
    gUIManager->Push(Form(12), true);
    KDUIERandomMapOpen();
  }
  void TearDown() override {
    KDSetLocalHost(nullptr);
    KDGetWorldSetupOptions().mMapType = mSavedMapType;
    KDRandomMap::sRandomMapGenerators = mSavedTypes;
    KDUIManagerFixture::TearDown();
  }
  std::string Forms() const override { return KDReadGameForms(); }

  UIForm& Map() { return *Form(kkdrmForm); }
  /// The picture button and name label of pair inPair.
  UIControl& Button(uint32_t inPair) { return *Map().GetControlByID(9 + 2 * inPair); }
  std::string Label(uint32_t inPair) { return Map().GetControl<UITextLabel>(8 + 2 * inPair)->GetText(); }
  static bool Red(const std::string& inText) { return inText.rfind("/r255/g0/b0#", 0) == 0; }
  void Press(UIControl& inControl) {
    gUIManager->Lock();
    Click(inControl);
    gUIManager->Unlock();
    Settle();
  }

  std::vector<KDRandomMap::MapTypes> mSavedTypes;
  UWideString mSavedMapType;
  KDRMRecordingHost mHost;
};

TEST_F(KDRandomMapFormTest, TheNamedTypesGetButtonsAndTheCurrentOneIsRed) {
  ASSERT_EQ(gUIManager->GetCurrentForm(), &Map());
  // Types 0, 1, 2 and 4 to 15 hold the fifteen buttons; 3 and 16 the list.
  for (uint32_t thePair = 0; thePair < kkdrmPictureButtons; ++thePair) {
    const uint32_t theType = thePair < 3 ? thePair : thePair + 1;
    EXPECT_TRUE(Button(thePair).IsShown()) << thePair;
    EXPECT_NE(Label(thePair).find("Shown " + std::to_string(theType)), std::string::npos) << thePair;
    EXPECT_EQ(Red(Label(thePair)), theType == 5) << thePair;
    // The button is the random-map button of its type; its label names it.
    const auto* const theButton = dynamic_cast<const KDUIRandomMapButton*>(&Button(thePair));
    ASSERT_NE(theButton, nullptr) << thePair;
    EXPECT_EQ(theButton->GetRandomMap(), static_cast<int32_t>(theType)) << thePair;
    EXPECT_EQ(theButton->GetText(), "") << thePair;
  }
  auto* const theCombo = Map().GetControl<UIComboBox>(kkdrmCombo);
  ASSERT_EQ(theCombo->GetLineCount(), 2u);
  EXPECT_EQ(theCombo->GetLine(0), "Shown 3");
  EXPECT_EQ(theCombo->GetLine(1), "Shown 16");
  int32_t theLine = 0;
  EXPECT_NE(theCombo->GetCurrentSelection(theLine), 0) << "the current type has a button";
}

TEST_F(KDRandomMapFormTest, APickedTypeIsSentAndSetAndTheSameTypeSendsNothing) {
  struct Case {
    const char* mName;
    int32_t mPair;  ///< -1: the combo box's first line
    const char* mSent;
    const char* mType;
  };
  for (const Case& theCase : {Case{"the type already set", 4, nullptr, "Type 5"},
                              Case{"a picture button", 6, "2 7 Type 7", "Type 7"},
                              Case{"the combo box", -1, "2 3 Type 3", "Type 3"}}) {
    mHost.mSent.clear();
    if (gUIManager->GetCurrentForm() != &Map()) KDUIERandomMapOpen();
    if (theCase.mPair >= 0) {
      Press(Button(static_cast<uint32_t>(theCase.mPair)));
      EXPECT_TRUE(Red(Label(static_cast<uint32_t>(theCase.mPair)))) << theCase.mName;
    } else {
      Press(*Map().GetControlByID(kkdrmCombo));  // steps to its first line
      for (uint32_t thePair = 0; thePair < kkdrmPictureButtons; ++thePair) EXPECT_FALSE(Red(Label(thePair)));
    }
    Press(*Map().GetControlByID(kkdrmAccept));
    EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12)) << theCase.mName << ": the form closes either way";
    EXPECT_EQ(mHost.mSent, theCase.mSent != nullptr ? std::vector<std::string>{theCase.mSent}
                                                      : std::vector<std::string>{})
        << theCase.mName;
    EXPECT_EQ(KDGetWorldSetupOptions().mMapType.ToUTF8(), theCase.mType) << theCase.mName;
  }
}

TEST_F(KDRandomMapFormTest, ADoubleClickOnAPictureButtonChoosesItAndAcceptsAtOnce) {
  auto& theButton = dynamic_cast<KDUIRandomMapButton&>(Button(8));
  gUIManager->Lock();
  theButton.DoubleClick(UIPoint{}, 0);
  gUIManager->Unlock();
  Settle();
  EXPECT_TRUE(theButton.GetFlag());
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
  EXPECT_EQ(mHost.mSent, std::vector<std::string>{"2 9 Type 9"});
  EXPECT_EQ(KDGetWorldSetupOptions().mMapType.ToUTF8(), "Type 9");
}

TEST_F(KDRandomMapFormTest, CancelKeepsTheType) {
  Press(Button(7));
  Press(*Map().GetControlByID(kkdrmCancel));
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
  EXPECT_TRUE(mHost.mSent.empty());
  EXPECT_EQ(KDGetWorldSetupOptions().mMapType.ToUTF8(), "Type 5");
}

/// The texture a preview drawing shows and the rows it takes; an empty name
/// for no drawing.
struct Shown {
  std::string mTexture;
  float mV0 = 0.0f, mV1 = 0.0f;
  float mRed = 0.0f;
};
Shown ShownBy(const std::shared_ptr<const UIDrawHook>& inHook) {
  const auto* const theDrawing = dynamic_cast<const UIPictureDrawing*>(inHook.get());
  if (theDrawing == nullptr || theDrawing->GetPictures().size() != 1) return Shown{};
  const UIPictureDrawing::Picture& thePicture = theDrawing->GetPictures()[0];
  return Shown{thePicture.mTexture->GetName().ToUTF8(), thePicture.mV0, thePicture.mV1, thePicture.mColour.mRed};
}

/// Types 0 and 16 have pictures of their own, the others show the
/// placeholder; a "Random" type stands for a file's map that is none.
class KDRandomMapPreviewTest : public KDRandomMapFormTest {
 public:
  void SetUp() override {
    KDRandomMapFormTest::SetUp();
    mConductor = gConductor;
    mMedia = std::make_unique<KDTestMediaFolder>();
    ASSERT_TRUE(mMedia->IsReady());
    for (const char* theName : {"Type 0", "Type 16", "Random", "DefaultRandomMap"}) {
      mMedia->PutFile(std::string("textures/") + theName + ".tga");
    }
    KDRandomMap::MapTypes theRandom;
    theRandom.mName = UWideString("Random");
    theRandom.mStringID = 27007;
    KDRandomMap::sRandomMapGenerators.push_back(theRandom);
  }
  void TearDown() override {
    if (gUIManager != nullptr) {
      // The drawings hold the pictures beyond the folder's life.
      for (uint32_t thePair = 0; thePair < kkdrmPictureButtons; ++thePair) {
        dynamic_cast<UIButton&>(Button(thePair)).SetPictures(nullptr, nullptr);
      }
      if (auto* theButton = Form(kkduiLobbyForm)->GetControl<UIButton>(kkdlcMapPreview)) theButton->SetPictures(nullptr, nullptr);
      if (auto* theBitmap = Form(kkduiLobbyForm)->GetControl<UIPicture>(kkdlcMapPreviewBitmap)) theBitmap->SetDrawing(nullptr);
      if (auto* theMap = Form(kkduiLoadingForm)->GetControl<UIPicture>(54)) theMap->SetDrawing(nullptr);
      for (uint32_t theBar = 36; theBar < 44; ++theBar) {
        if (auto* theStatus = Form(kkduiLoadingForm)->GetControl<UIStatusBar>(theBar)) theStatus->SetForeground(nullptr);
      }
    }
    mMedia.reset();
    gConductor = mConductor;
    {
      KDGameOptions& theSetup = KDGetWorldSetupOptions();
      TSWriteLockGuard theGuard(*theSetup.GetLock());
      theSetup.mGameKind = kkdlgNewGame;
    }
    KDRandomMapFormTest::TearDown();
  }
  void SetMap(const char* inMapType, int32_t inKind) {
    KDGameOptions& theSetup = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mMapType = UWideString(inMapType);
    theSetup.mGameKind = inKind;
  }

  SEConductor* mConductor = nullptr;
  std::unique_ptr<KDTestMediaFolder> mMedia;
};

// Each picture button shows the middle band of its type's preview (the
// placeholder for a type without one), darker while held; the combo box
// names the further types while the chosen one has a button.
TEST_F(KDRandomMapPreviewTest, EveryButtonShowsItsTypesPreviewOrThePlaceholder) {
  UResourceFile theStrings;
  theStrings.SetString(kkdrmOtherTypesString, UWideString("Other maps"));
  gResource = &theStrings;
  auto* const theOpen = new KDUIERandomMapEvent(KDUIERandomMapEvent::kOpen);
  theOpen->ProcessEvent(&Map(), 0);
  theOpen->Dereference();
  gResource = nullptr;
  struct Case {
    uint32_t mPair;
    const char* mTexture;
  };
  for (const Case& theCase : {Case{0, "textures\\Type 0"}, Case{1, "textures\\DefaultRandomMap"},
                              Case{kkdrmPictureButtons - 1, "textures\\DefaultRandomMap"}}) {
    auto& theButton = dynamic_cast<UIButton&>(Button(theCase.mPair));
    const Shown theNormal = ShownBy(theButton.GetNormalPicture());
    const Shown thePressed = ShownBy(theButton.GetPressedPicture());
    EXPECT_EQ(theNormal.mTexture, theCase.mTexture) << theCase.mPair;
    EXPECT_EQ(thePressed.mTexture, theCase.mTexture) << theCase.mPair;
    // A 220 x 56 button (in design points) keeps a 4:3 picture's shape:
    // about a third of its rows, from the middle.
    const UIRectangle& theRectangle = theButton.GetRectangle();
    const float theShown = (4.0f / 3.0f) * theRectangle.mHeight / theRectangle.mWidth;
    EXPECT_NEAR(theShown, 0.34f, 0.01f);
    EXPECT_NEAR(theNormal.mV0, 0.5f - theShown / 2.0f, 1e-4f) << theCase.mPair;
    EXPECT_NEAR(theNormal.mV1, 0.5f + theShown / 2.0f, 1e-4f) << theCase.mPair;
    EXPECT_LT(thePressed.mRed, theNormal.mRed) << theCase.mPair;
  }
  // Type 16 went to the combo box, which shows the "other types" text while
  // the chosen type 5 has a button.
  auto* const theCombo = Map().GetControl<UIComboBox>(kkdrmCombo);
  EXPECT_EQ(theCombo->GetEmptyText(), "Other maps");
  int32_t theLine = 0;
  EXPECT_NE(theCombo->GetCurrentSelection(theLine), 0);
}

// The lobby shows the map's preview on button 179 while the options may
// change and on bitmap 196 while they are locked; a locked file's map that
// is no random-map type shows "Random"'s; an unknown type while the
// options may change shows none.
TEST_F(KDRandomMapPreviewTest, TheLobbyShowsTheMapsPreviewOnTheButtonOrTheLockedBitmap) {
  struct Case {
    const char* mName;
    const char* mMapType;
    int32_t mKind;
    bool mLocked;
    const char* mTexture;  ///< on 179 (open) or 196 (locked); "" none
  };
  gUIManager->Push(Form(kkduiLobbyForm), true);
  ASSERT_TRUE(gUIManager->IsFormVisible(kkduiLobbyForm));
  UIForm* const theLobby = Form(kkduiLobbyForm);
  auto* const theButton = theLobby->GetControl<UIButton>(kkdlcMapPreview);
  auto* const theBitmap = theLobby->GetControl<UIPicture>(kkdlcMapPreviewBitmap);
  ASSERT_NE(theButton, nullptr);
  ASSERT_NE(theBitmap, nullptr);
  for (const Case& theCase :
       {Case{"own picture", "Type 0", kkdlgNewGame, false, "textures\\Type 0"},
        Case{"placeholder", "Type 2", kkdlgNewGame, false, "textures\\DefaultRandomMap"},
        Case{"no random-map type", "Far Shore", kkdlgNewGame, false, ""},
        Case{"scenario of no type", "Ford", kkdlgScenario, true, "textures\\Random"},
        Case{"saved game of a type", "Type 16", kkdlgSavedGame, true, "textures\\Type 16"}}) {
    SCOPED_TRACE(theCase.mName);
    SetMap(theCase.mMapType, theCase.mKind);
    KDLobbyRefreshOptions();
    EXPECT_EQ(theButton->IsShown(), !theCase.mLocked);
    EXPECT_EQ(theBitmap->IsShown(), theCase.mLocked);
    if (theCase.mLocked) {
      EXPECT_EQ(ShownBy(theBitmap->GetDrawing()).mTexture, theCase.mTexture);
    } else {
      EXPECT_TRUE(theButton->GetEnabled());
      EXPECT_EQ(ShownBy(theButton->GetNormalPicture()).mTexture, theCase.mTexture);
      EXPECT_EQ(ShownBy(theButton->GetPressedPicture()).mTexture, theCase.mTexture);
    }
  }
}

// The loading screen of a new game shows the random-map type's preview on
// picture 54; a game of another kind, opened after it, shows none.
TEST_F(KDRandomMapPreviewTest, TheLoadingScreenShowsTheRandomMapsPreviewForANewGameOnly) {
  UIForm* const theLoading = Form(kkduiLoadingForm);
  ASSERT_NE(theLoading, nullptr);
  auto* const theMap = theLoading->GetControl<UIPicture>(54);
  ASSERT_NE(theMap, nullptr);
  const auto Open = [theLoading] {
    auto* const theOpen = new KDUIESSEOpen({}, false);
    theOpen->ProcessEvent(theLoading, 0);
    theOpen->Dereference();
  };
  SetMap("Type 0", kkdlgNewGame);
  Open();
  EXPECT_TRUE(theMap->IsShown());
  EXPECT_EQ(ShownBy(theMap->GetDrawing()).mTexture, "textures\\Type 0");
  SetMap("Ford", kkdlgSavedGame);
  Open();
  EXPECT_FALSE(theMap->IsShown());
}
// A display mode 800 pixels wide or less asks for the reduced preview, as
// for every interface picture; a wider one, or no display, the full one.
TEST_F(KDRandomMapPreviewTest, ASmallDisplayLoadsTheReducedPreview) {
  class Display : public GERecordingRasterizer {
   public:
    explicit Display(uint32_t inWidth) {
      delete mScreens[0];
      mScreens[0] = new GEScreen("Screen", {GEDisplayMode{inWidth, 600, 60, 32, 2}}, true, false, 0, {});
      mScreens[0]->SetDisplayMode(GEDisplayMode{inWidth, 600, 60, 32, 2}, true);
    }
  };
  const KDMediaSources theSaved = KDGetMediaSources();
  const struct {
    uint32_t mWidth;  ///< 0: no display
    uint8_t mReduced;
  } kCases[] = {{640, 1}, {800, 1}, {801, 0}, {1024, 0}, {0, 0}};
  for (const auto& theCase : kCases) {
    std::unique_ptr<Display> theDisplay = theCase.mWidth != 0 ? std::make_unique<Display>(theCase.mWidth) : nullptr;
    KDMediaSources theSources = theSaved;
    theSources.mRasterizer = theDisplay.get();
    KDSetMediaSources(theSources);
    // Type 0 has its own picture; type 1 falls back to the placeholder.
    for (uint32_t theType : {0u, 1u}) {
      GETexture* const theTexture = KDRandomMap::LoadTypePreviewTexture(theType);
      ASSERT_NE(theTexture, nullptr) << theCase.mWidth;
      EXPECT_EQ(theTexture->GetDescription().mSwitches[kkdReducedSizeSwitch], theCase.mReduced)
          << theCase.mWidth << " " << theType;
      theTexture->Dereference();
    }
  }
  KDSetMediaSources(theSaved);
}

/// The game's own forms, the main screen current.
class KDSampleControlsFormTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return KDReadGameForms(); }
};

TEST_F(KDSampleControlsFormTest, TheAnimatedButtonLeavesTheFormOnlyWhenLetGoOverIt) {
  gUIManager->Push(Form(12), true);
  gUIManager->Push(Form(90), true);
  Settle();
  auto* const theButton = Form(90)->GetControl<KDUICAnimationControl>(10);
  ASSERT_NE(theButton, nullptr);
  const UIRectangle& thePlace = theButton->GetRectangle();
  const UIPoint theCentre{thePlace.mLeft + thePlace.mWidth / 2, thePlace.mTop + thePlace.mHeight / 2};
  gUIManager->Lock();
  Form(90)->MouseDown(theCentre, 0);
  EXPECT_EQ(theButton->GetAnimationIndex(), KDUICAnimationControl::kPressedAnimation);
  Form(90)->MouseUp(UIPoint{thePlace.mLeft - 40.0f, theCentre.mY}, 0);
  gUIManager->Unlock();
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(90)) << "let go away from it";
  gUIManager->Lock();
  Click(*theButton);
  gUIManager->Unlock();
  Settle();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
}
}  // namespace
