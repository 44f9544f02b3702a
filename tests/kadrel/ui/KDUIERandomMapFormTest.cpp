// The random-map form over the game's own forms: which types get picture
// buttons and which go to the combo box, the current type marked, a picked
// type sent to every machine and set, the type already set sending
// nothing, and the lobby's map button that opens the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDUIERandomMapForm.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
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

TEST_F(KDRandomMapFormTest, CancelKeepsTheType) {
  Press(Button(7));
  Press(*Map().GetControlByID(kkdrmCancel));
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
  EXPECT_TRUE(mHost.mSent.empty());
  EXPECT_EQ(KDGetWorldSetupOptions().mMapType.ToUTF8(), "Type 5");
}
}  // namespace
