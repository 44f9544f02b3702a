// The game screen's status area and messages: counters, population, the
// scenario timer's label and text, the result notice, the event buttons,
// repeat suppression, wrapping, peers' markup, dialog speakers and the
// narration's pause and resume.
#include <gtest/gtest.h>

#include "engine/tm/TMTime.h"

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/se/SESoundManager.h"
#include "engine/u/ULanguage.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"
#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
/// A mono 16-bit wave file of inMilliseconds of silence at 8000 Hz.
void WriteSilentWave(const std::filesystem::path& inPath, uint32_t inMilliseconds) {
  // At 8000 samples a second and two bytes a sample, one millisecond takes 16 bytes, so 60000 ms
  // gives 960000 bytes of samples.
  const uint32_t theBytes = inMilliseconds * 16;
  std::ofstream theFile(inPath, std::ios::binary);
  // Writes the low inSize bytes of the value, lowest byte first, as the wave format needs whatever
  // the byte order of the machine. Word(8000, 4) puts 40 1F 00 00.
  const auto Word = [&](uint32_t inValue, int inSize) {
    for (int i = 0; i < inSize; ++i) theFile.put(static_cast<char>(inValue >> (8 * i) & 0xFF));
  };
  theFile << "RIFF";
  // The RIFF size leaves out its own tag and size field, 8 bytes. What remains before the samples
  // is 4 for WAVE, 24 for the format chunk and 8 for the data chunk's head, hence 36.
  Word(36 + theBytes, 4);
  theFile << "WAVEfmt ";
  // The format chunk's fields must come in this order and size: chunk length 16, PCM, one channel,
  // sample rate, bytes a second, bytes a sample frame, bits a sample.
  Word(16, 4);
  Word(1, 2);
  Word(1, 2);
  Word(8000, 4);
  Word(16000, 4);
  Word(2, 2);
  Word(16, 2);
  theFile << "data";
  Word(theBytes, 4);
  for (uint32_t i = 0; i < theBytes; ++i) theFile.put(0);
}
}  // namespace

// Shared ground for the status tests: the base fixture supplies the form and players, this one a
// string table the test fills, and each test adds just the controls it needs. Tests may set the
// two gKD hooks freely, since TearDown clears them.
class KDUIGameScreenStatus : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    gResource = &mStrings;
  }
  // The globals are cleared before the base is torn down and before mStrings is destroyed with the
  // fixture, so none is left pointing into a finished test.
  void TearDown() override {
    gResource = nullptr;
    gKDFindScenarioTimer = nullptr;
    gKDLocalPlayerEvents = nullptr;
    KDGameFormFixture::TearDown();
  }
  // Builds a control from a minimal record and hands it to the form. The returned pointer is for
  // the test to look through; nothing here deletes it.
  template <class T>
  T* Add(uint32_t inID, const UIRectangle& inPlace, uint32_t inType = 0) {
    UIControlRecord theRecord;
    theRecord.mID = inID;
    theRecord.mType = inType;
    auto* theControl = new T(mForm.get(), theRecord, inPlace);
    mForm->AddControl(theControl);
    return theControl;
  }
  /// The seven message lines, 383 the oldest.
  void AddMessageLines(float inWidth = 300.0f) {
    // Seven rows 14 apart, from 383 at y = 30 down to 389 at y = 114.
    for (uint32_t i = 0; i < 7; ++i) {
      Add<KDUICChatLine>(383 + i, {10.0f, 30.0f + 14.0f * static_cast<float>(i), inWidth, 14.0f}, KDUICChatLine::kControlType);
    }
  }
  // Collects the visible lines, oldest first, as "name|text"; a line without a sender's name
  // therefore starts with the bar. AddMessageLines must have run, as the lookup result is used
  // unchecked.
  std::vector<std::string> ShownMessages() const {
    std::vector<std::string> theLines;
    for (uint32_t theID = 383; theID <= 389; ++theID) {
      const auto* theLine = mForm->GetControl<KDUICChatLine>(theID);
      if (theLine->GetVisible()) theLines.push_back(theLine->GetName() + "|" + UIMarkup::EncodeUTF8(theLine->GetMessage()));
    }
    return theLines;
  }
  // With inSuppression left at 0 the message may repeat at once; a positive value is the time
  // during which the same text is held back.
  static KDGameMessageRecord Message(const std::string& inText, uint32_t inSuppression = 0) {
    KDGameMessageRecord theRecord;
    theRecord.mText = UWideString(inText);
    theRecord.mDisplayTime = 60000;
    theRecord.mRepeatInterval = inSuppression;
    return theRecord;
  }
  UResourceFile mStrings;
};

// ---- Counters and population.

TEST_F(KDUIGameScreenStatus, ACounterShowingTheValueIsNotRewritten) {
  auto* theGold = Add<UIButton>(6, {0, 0, 40, 16});
  auto* theWood = Add<UIButton>(7, {44, 0, 40, 16});
  mOwner->mResources[KDPlayer::kFirstResource] = 100;
  mOwner->mResources[KDPlayer::kFirstResource + 1] = 7;
  theGold->SetText("0100");  // the same number written otherwise
  // A stale value beside the matching one proves that the refresh did run, so the untouched "0100"
  // was left alone by comparing numbers, not by doing nothing.
  theWood->SetText("6");
  mForm->RefreshStatusArea();
  EXPECT_EQ(theGold->GetText(), "0100");
  EXPECT_EQ(theWood->GetText(), "7");
}

// ---- The research bar.

struct ResearchBarCase {
  const char* mName;
  bool mNamed;        ///< the player's record names the building
  bool mForeign;      ///< the building is another player's
  int32_t mTimeLeft;  ///< ms of the 10000 ms research left (0: nothing in work)
  int32_t mPercent;
};

// Runs each research case on the status fixture and undoes the changes made to the two players,
// whose records the test body writes to directly.
class KDUIGameScreenResearchBar : public KDUIGameScreenStatus, public ::testing::WithParamInterface<ResearchBarCase> {
 protected:
  void TearDown() override {
    mOwner->mResearchBuildingID = 0;
    // The trees go first, while mData still exists, because their items were added with node data
    // kept in it.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) thePlayer->mTechTree.reset();
    KDUIGameScreenStatus::TearDown();
  }
  // A deque leaves the addresses of its elements unchanged when more are appended, which a vector
  // does not promise.
  std::deque<KDTechTreeNodeData> mData;
};

TEST_P(KDUIGameScreenResearchBar, ShowsTheRemainingPartOfTheNamedBuildingsWork) {
  const ResearchBarCase& theCase = GetParam();
  auto* theBar = Add<UIStatusBar>(25, {280, 4, 150, 12});
  // No case expects 77, so a bar that the refresh failed to set cannot pass by chance.
  theBar->SetValue(77);
  KDPlayer* const theOwner = theCase.mForeign ? mEnemy : mOwner;
  KDTestGiveTree(theOwner);
  KDTestAddTechItem(mData, theOwner, 1001, 0, {}, 10000, 0);
  KDComplexUnit* theBuilding = Placed(MakeClass(60, 2), 10, 10, theOwner);
  theBuilding->mIsComplete = 1;
  theBuilding->mResearchItem = theCase.mTimeLeft > 0 ? 1001 : kkdNoTechnology;
  theBuilding->mProductionTimeLeft = theCase.mTimeLeft;
  // The name is always written to mOwner's record, even when the building belongs to mEnemy; that
  // mismatch is what the foreign case tests.
  if (theCase.mNamed) mOwner->mResearchBuildingID = theBuilding->mUnitID;
  mForm->RefreshStatusArea();
  EXPECT_EQ(theBar->GetValue(), theCase.mPercent);
}

// The value is the percentage left, cut to a whole number: 2599 of 10000 is 25.99 and shows 25.
// The last two cases have half the work left, so they would show 50 if the building were wrongly
// taken into account.
INSTANTIATE_TEST_SUITE_P(Buildings, KDUIGameScreenResearchBar,
                         ::testing::Values(ResearchBarCase{"AQuarterLeftRoundsDown", true, false, 2599, 25},
                                           ResearchBarCase{"JustBegun", true, false, 10000, 100},
                                           ResearchBarCase{"NothingInWork", true, false, 0, 0},
                                           ResearchBarCase{"NoBuildingNamed", false, false, 5000, 0},
                                           ResearchBarCase{"AnotherPlayersBuilding", true, true, 5000, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One call of KDFormatPopulation and the exact text expected, markup included.
struct PopulationCase {
  const char* mName;
  int32_t mPopulation, mLimit, mFullLimit;
  bool mHalved, mCap;
  const char* mText;
};

class KDUIGameScreenPopulation : public ::testing::TestWithParam<PopulationCase> {};

TEST_P(KDUIGameScreenPopulation, FormatsAsTheCivilizationAsks) {
  const PopulationCase& theCase = GetParam();
  EXPECT_EQ(KDFormatPopulation(theCase.mPopulation, theCase.mLimit, theCase.mFullLimit, theCase.mHalved, theCase.mCap),
            theCase.mText);
}

// Halving rounds the population down and the limit up: 7 and 9 become 3 and 5. With mCap set, a
// limit of 9 below the full 11 gets colour and blink markup in front of it; once the limit equals
// the full 11 the text is plain again.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUIGameScreenPopulation,
    ::testing::Values(PopulationCase{"Plain", 7, 9, 11, false, false, "7/9"},
                      PopulationCase{"Halved", 7, 9, 11, true, false, "3/5"},
                      PopulationCase{"HalvedUnderTheCap", 7, 9, 11, true, true, "3///r255/g128/b255/fb5"},
                      PopulationCase{"CapReached", 7, 11, 11, false, true, "7/11"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ---- The scenario timer.

struct TimerCase {
  const char* mName;
  // Both times are in milliseconds. The end matters to the text when counting down, where the time
  // left is shown; the cases counting up leave it at 0.
  uint32_t mCurrent, mEnd;
  bool mDown;
  const char* mMinutes;  ///< the template of string 30530
  const char* mText;
};

class KDUIGameScreenTimerText : public ::testing::TestWithParam<TimerCase> {
 protected:
  // The string table is local to the test body, so the global must not keep its address for the
  // next test.
  void TearDown() override { gResource = nullptr; }
};

TEST_P(KDUIGameScreenTimerText, UsesTheRightTemplateByPosition) {
  UResourceFile theStrings;
  theStrings.SetString(kkduiTimerMinutesString, UWideString(GetParam().mMinutes));
  theStrings.SetString(kkduiTimerSecondsString, UWideString("%d s"));
  gResource = &theStrings;
  KDUIScenarioTimer theTimer;
  theTimer.mName = "Siege";
  theTimer.mCurrentTime = GetParam().mCurrent;
  theTimer.mEndTime = GetParam().mEnd;
  theTimer.mCountsDown = GetParam().mDown;
  EXPECT_EQ(KDFormatScenarioTimer(theTimer), GetParam().mText);
}

// 75000 ms is 1 minute 15 and takes the minutes template; 60000 less 1000 leaves 59 s, under a
// minute, and takes the seconds one. In the stray case the first two conversions receive 1 and 15,
// giving "115", and the other two add nothing.
INSTANTIATE_TEST_SUITE_P(
    Times, KDUIGameScreenTimerText,
    ::testing::Values(TimerCase{"SeventyFiveSeconds", 75000, 0, false, "%d:%02d", "Siege : 1:15"},
                      TimerCase{"FiftyNineLeft", 1000, 60000, true, "%d:%02d", "Siege : 59 s"},
                      // A translation with a stray conversion reads no argument
                      // that is not there.
                      TimerCase{"StrayConversions", 75000, 0, false, "%s%s%s%n", "Siege : 115"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Labels 14 to 23 are ten places shared with the countdowns, and the index passed in says how many
// are already taken.
TEST_F(KDUIGameScreenStatus, WithEveryCountdownUsedTheTimerTakesTheLastLabel) {
  for (uint32_t theID = 14; theID <= 23; ++theID) Add<UITextLabel>(theID, {600, 30, 150, 14})->SetDisplayMode(0);
  mStrings.SetString(kkduiTimerSecondsString, UWideString("%d s"));
  // Stands in for a running timer: returning true reports that one was found, and 5000 of 20000
  // counting down must read as 15 s.
  gKDFindScenarioTimer = [](KDUIScenarioTimer& outTimer) {
    outTimer.mName = "Hold";
    outTimer.mCurrentTime = 5000;
    outTimer.mEndTime = 20000;
    outTimer.mCountsDown = true;
    return true;
  };
  // Three used places lead to label 14 + 3 = 17. Ten would lead to 24, past the end, so the timer
  // falls back on 23.
  for (const auto& [theUsed, theLabel] : {std::pair{10, 23u}, std::pair{3, 17u}}) {
    int32_t theIndex = theUsed;
    mForm->UpdateScenarioTimerLabel(theIndex);
    auto* theShown = mForm->GetControl<UITextLabel>(theLabel);
    EXPECT_TRUE(theShown->IsShown()) << theLabel;
    EXPECT_EQ(theShown->GetText(), "Hold : 15 s");
  }
}

TEST_F(KDUIGameScreenStatus, TheRunningGamesScenarioCounterShowsUntilItRunsOut) {
  auto* theLabel = Add<UITextLabel>(14, {600, 30, 150, 14});
  theLabel->SetDisplayMode(0);
  mStrings.SetString(kkduiTimerMinutesString, UWideString("%d:%02d"));
  auto* theScenario = new KDScenarioManager();
  // The world's slot takes ownership, so theScenario stays usable only until the reset at the end
  // of the test. No hook is set here, so the timer has to come from this manager.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theScenario);
  int32_t theIndex = 0;
  mForm->UpdateScenarioTimerLabel(theIndex);
  EXPECT_FALSE(theLabel->IsShown()) << "no counter yet";
  // Of 600 seconds, 75 have passed after the first Advance. The label must show that elapsed 1:15,
  // not the 8:45 still to go.
  theScenario->StartCounter(UWideString("Thaw"), 600, false, false);
  theScenario->mCounter->Advance(75000);
  mForm->UpdateScenarioTimerLabel(theIndex);
  EXPECT_TRUE(theLabel->IsShown());
  EXPECT_EQ(theLabel->GetText(), "Thaw : 1:15");
  // Once it has run out, the form shows it no more.
  theLabel->SetDisplayMode(0);
  theScenario->mCounter->Advance(600000);
  mForm->UpdateScenarioTimerLabel(theIndex);
  // The label was hidden by hand before this call, so the check shows that a counter 675 seconds
  // into its 600 does not bring it back; it says nothing about the call hiding a visible label.
  EXPECT_FALSE(theLabel->IsShown());
  // The slot is global and would otherwise carry this scenario into later tests.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
}

// ---- The result notice and the event buttons.

TEST_F(KDUIGameScreenStatus, TheFirstResultShowsThePictureNotTheText) {
  auto* theNotice = Add<UITextLabel>(13, {250, 150, 300, 20});
  for (uint32_t theID = 428; theID <= 431; ++theID) Add<UITextLabel>(theID, {300, 200, 200, 40})->SetDisplayMode(0);
  mStrings.SetString(30401, UWideString("Victory!"));
  mForm->ShowGameResultNotice(true);
  EXPECT_EQ(theNotice->GetText(), "Victory!");
  // The notice receives its text even while the picture takes its place on the screen.
  EXPECT_FALSE(theNotice->IsShown());
  EXPECT_TRUE(mForm->GetControlByID(428)->IsShown());
  EXPECT_FALSE(mForm->GetControlByID(429)->IsShown());
  // Within the 15 seconds a later refresh keeps the picture.
  mForm->ShowGameResultNotice(true);
  EXPECT_TRUE(mForm->GetControlByID(428)->IsShown());
}

struct ResultPictureCase {
  const char* mName;
  const char* mLanguage;
  bool mVictory;
  uint32_t mPicture;
};

class KDUIGameScreenResultPicture : public KDUIGameScreenStatus, public ::testing::WithParamInterface<ResultPictureCase> {
 protected:
  void TearDown() override {
    USetProgramLanguage(mSavedLanguage);
    KDUIGameScreenStatus::TearDown();
  }
  // Initialized when the fixture is constructed, before the test body changes the language, so
  // TearDown can put the earlier one back.
  std::string mSavedLanguage = UGetProgramLanguage();
};

TEST_P(KDUIGameScreenResultPicture, ThePictureOfTheProgramsLanguageGroup) {
  const ResultPictureCase& theCase = GetParam();
  USetProgramLanguage(theCase.mLanguage);
  Add<UITextLabel>(13, {250, 150, 300, 20});
  for (uint32_t theID = 428; theID <= 431; ++theID) Add<UITextLabel>(theID, {300, 200, 200, 40})->SetDisplayMode(0);
  mForm->ShowGameResultNotice(theCase.mVictory);
  // All four pictures are checked, so showing the right one together with a wrong one fails too.
  for (uint32_t theID = 428; theID <= 431; ++theID) {
    EXPECT_EQ(mForm->GetControlByID(theID)->IsShown(), theID == theCase.mPicture) << theID;
  }
}

// English has its own pair, 428 for victory and 429 for defeat, while the Japanese and Arabic
// cases draw on the pair 430 and 431. Codes with a region must find their group as well.
INSTANTIATE_TEST_SUITE_P(Languages, KDUIGameScreenResultPicture,
                         ::testing::Values(ResultPictureCase{"EnglishVictory", "en-GB", true, 428},
                                           ResultPictureCase{"EnglishDefeat", "en-GB", false, 429},
                                           ResultPictureCase{"JapaneseVictory", "ja", true, 430},
                                           ResultPictureCase{"ArabicDefeat", "ar-EG", false, 431}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIGameScreenStatus, MoreThanThirtyEventsShowThirtyButtons) {
  for (uint32_t i = 0; i < 30; ++i) Add<UIButton>(318 + i, {770, 180.0f + 9.0f * static_cast<float>(i), 26, 8})->SetDisplayMode(0);
  gKDLocalPlayerEvents = [] {
    std::vector<KDUIPlayerEventEntry> theEvents;
    // Five more events than buttons, with counts running 0, 1, 2 in turn, so that buttons 318 and
    // 320 get counts 0 and 2.
    for (int32_t i = 0; i < 35; ++i) theEvents.push_back({100 + i, i % 3});
    return theEvents;
  };
  mForm->RefreshPlayerEventButtons();
  uint32_t theShown = 0;
  for (uint32_t i = 0; i < 30; ++i) theShown += mForm->GetControlByID(318 + i)->IsShown() ? 1 : 0;
  EXPECT_EQ(theShown, 30u);
  EXPECT_EQ(mForm->GetControl<UIButton>(318)->GetText(), "");   // count 0: none shown
  EXPECT_EQ(mForm->GetControl<UIButton>(320)->GetText(), "3");  // count 2: shown as 3
}

// ---- Game messages.

TEST_F(KDUIGameScreenStatus, TheSameTextWithinItsSuppressionTimeShowsOnce) {
  AddMessageLines();
  // The calls follow each other directly, well inside the 5000 ms, so the second is dropped. The
  // pair without suppression checks that equal text alone is not enough to drop a message.
  mForm->AddGameMessage(Message("Your town is under attack", 5000));
  mForm->AddGameMessage(Message("Your town is under attack", 5000));
  mForm->AddGameMessage(Message("Unsuppressed"));
  mForm->AddGameMessage(Message("Unsuppressed"));
  EXPECT_EQ(ShownMessages(), (std::vector<std::string>{"|Your town is under attack", "|Unsuppressed", "|Unsuppressed"}));
}

TEST_F(KDUIGameScreenStatus, ALongTextWrapsWithoutTheNameAndTheOldestDropsOff) {
  AddMessageLines(120.0f);
  // Six lines fill all but one of the seven places, so a long message needing two rows or more
  // must push out "old 0".
  for (int i = 0; i < 6; ++i) mForm->AddGameMessage(Message("old " + std::to_string(i)));
  KDGameMessageRecord theLong = Message("a long message that cannot fit on one line of the column");
  theLong.mSender = UWideString("Ann");
  mForm->AddGameMessage(theLong);
  const std::vector<std::string> theShown = ShownMessages();
  ASSERT_EQ(theShown.size(), 7u);
  EXPECT_NE(theShown[0], "|old 0");  // scrolled off the top
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix "Ann|".
  size_t theFirstLong = 0;
  while (theFirstLong < theShown.size() && theShown[theFirstLong].rfind("Ann|", 0) != 0) ++theFirstLong;
  // Requires at least one row after the named one; otherwise the loop below would check nothing.
  ASSERT_LT(theFirstLong, theShown.size() - 1);
  for (size_t i = theFirstLong + 1; i < theShown.size(); ++i) EXPECT_EQ(theShown[i].rfind("|", 0), 0u) << theShown[i];
}

TEST_F(KDUIGameScreenStatus, AZeroWidthLineEnds) {
  AddMessageLines(0.0f);
  // No character fits a width of 0, so wrapping must still come to an end over 5000 of them. The
  // real check is that this call returns, since there are only seven lines to count.
  mForm->AddGameMessage(Message(std::string(5000, 'x')));
  EXPECT_LE(ShownMessages().size(), 7u);
}

TEST_F(KDUIGameScreenStatus, APeersPictureMarkupShowsLiterally) {
  AddMessageLines(600.0f);
  KDGameMessageRecord theChat = Message("hello");
  theChat.mSender = UWideString("/t[evil]Bob");
  theChat.mExtraText = UWideString("/t[evil] look");
  mForm->AddGameMessage(theChat);
  UIDrawList theItems;
  // The newest message stands on the bottom line, 389. Its draw items are examined because they
  // show what the markup turned into, which the stored text would not.
  mForm->GetControl<KDUICChatLine>(389)->CopyData(theItems);
  std::string theText;
  for (const UIDrawItem& theItem : theItems) {
    EXPECT_TRUE(theItem.mPicture.empty()) << theItem.mPicture;
    // The pieces are joined before the search, as one line may be drawn as several items.
    theText += theItem.mText;
  }
  EXPECT_NE(theText.find("/t[evil]Bob"), std::string::npos);
}

// ---- Dialog lines and narration.

class KDUIGameScreenDialog : public KDUIGameScreenStatus {
 protected:
  // Adds the speaker's label 28 and the text label 1, then a sound manager reading from a private
  // folder with one minute-long wave, so narration can really play.
  void SetUp() override {
    KDUIGameScreenStatus::SetUp();
    Add<UITextLabel>(28, {170, 300, 120, 16});
    Add<UITextLabel>(1, {291, 300, 340, 40});
    // The process number keeps test programs running side by side out of each other's folder.
    mFolder = std::filesystem::temp_directory_path() / ("kdnarration-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder);
    WriteSilentWave(mFolder / "speech.wav", 60000);
    FSPath* thePath = new FSPath("", mFolder.string() + "/");
    gSoundManager = new SESoundManager(thePath, nullptr, 50, 0);
    // Gives up the reference held by this function once the manager has been built on the path;
    // thePath must not be used afterwards.
    thePath->Dereference();
  }
  void TearDown() override {
    // Narration is stopped while its sound manager still exists, and the folder is removed only
    // after the manager that plays from it is gone. This also cleans up when an ASSERT ends a test
    // early.
    mForm->StopScreenTexts(false);
    delete gSoundManager;
    gSoundManager = nullptr;
    std::filesystem::remove_all(mFolder);
    KDUIGameScreenStatus::TearDown();
  }
  std::filesystem::path mFolder;
};

TEST_F(KDUIGameScreenDialog, AGoneSpeakerIsNamedByItsClass) {
  mLand->mName = UWideString("Scout");
  KDDialogMessageRecord theLine;
  theLine.mText = UWideString("They come!");
  theLine.mSpeakerUnit = 0x1000999;  // no such unit
  theLine.mSpeakerClass = mLand->mClassID;
  mForm->ShowDialogMessage(theLine);
  EXPECT_EQ(mForm->GetControl<UITextLabel>(1)->GetText(), "They come!");
  // The label holds markup, so the class name is expected in its escaped form.
  EXPECT_EQ(mForm->GetControl<UITextLabel>(28)->GetText(), UIMarkup::Escape(mLand->GetNameString().ToUTF8()));
  EXPECT_TRUE(mForm->GetControlByID(28)->IsShown());
}

TEST_F(KDUIGameScreenDialog, PauseAndResumeKeepTheNarrationsPlace) {
  KDDialogMessageRecord theLine;
  theLine.mText = UWideString("Listen.");
  theLine.mSound = "speech";
  mForm->ShowDialogMessage(theLine);
  ASSERT_GE(mForm->GetNarrationSound(), 0);
  ASSERT_GE(mForm->GetNarrationSoundFile(), 0);
  // The line gives no display time of its own; its scroll time comes from the sound's length,
  // 60000 ms, plus 300.
  EXPECT_EQ(mForm->GetDialogScrollTime(), 60000u + 300u);
  mForm->PauseScreenMedia();
  // Pausing ends the playing instance, so its number becomes -1, but keeps the sound file and the
  // place reached, both needed to resume.
  EXPECT_EQ(mForm->GetNarrationSound(), -1);
  EXPECT_GE(mForm->GetNarrationSoundFile(), 0);
  const uint32_t thePlace = mForm->GetNarrationPosition();
  EXPECT_LT(thePlace, 60000u);
  mForm->ResumeScreenMedia();
  ASSERT_GE(mForm->GetNarrationSound(), 0);
  // The new instance starts where the old one stopped (a little wall time
  // may have passed since).
  const uint32_t theLeft = gSoundManager->GetTimeLeftInMilli(mForm->GetNarrationSound());
  EXPECT_LE(theLeft, 60000u - thePlace);
  // Up to 2000 ms may pass between resuming and asking. If the pause came at 40, between 57960 and
  // 59960 may be left; a narration started over would exceed the upper bound once the place is
  // above 0. The slack is added on the left to keep the unsigned arithmetic from wrapping.
  EXPECT_GE(theLeft + 2000u, 60000u - thePlace);
  mForm->StopScreenTexts(false);
  EXPECT_EQ(mForm->GetNarrationSound(), -1);
  EXPECT_EQ(mForm->GetNarrationSoundFile(), -1);
  EXPECT_FALSE(mForm->GetControlByID(1)->IsShown());
}

TEST_F(KDUIGameScreenDialog, ALineEndsOnceItHasScrolledItsTimeWithoutThePause) {
  KDDialogMessageRecord theLine;
  theLine.mText = UWideString("Hold the ford.");
  theLine.mDisplayTime = 1000;
  mForm->ShowDialogMessage(theLine);
  // Read after the line is shown, so it is not earlier than the line's own start. Later times are
  // made up from it, and the test never has to wait.
  const uint32_t theStart = TMGetTime();
  mForm->AdvanceDialogScroll(theStart + 600);
  EXPECT_TRUE(mForm->GetControlByID(1)->IsShown());
  mForm->PauseScreenMedia();
  // A pass during the pause moves the time mark to 5000 without counting the gap. The scrolled
  // time stays at about 600, then reaches 900 at 5300 and 1100 at 5500, beyond the 1000 allowed.
  mForm->AdvanceDialogScroll(theStart + 5000);
  EXPECT_TRUE(mForm->GetControlByID(1)->IsShown());
  mForm->ResumeScreenMedia();
  mForm->AdvanceDialogScroll(theStart + 5300);
  EXPECT_TRUE(mForm->GetControlByID(1)->IsShown());
  EXPECT_EQ(mForm->GetDialogScrollTime(), 1000u);
  mForm->AdvanceDialogScroll(theStart + 5500);
  EXPECT_FALSE(mForm->GetControlByID(1)->IsShown());
  // A scroll time of 0 means that no line is showing any more.
  EXPECT_EQ(mForm->GetDialogScrollTime(), 0u);
}

// ---- The cinematic display.

TEST_F(KDUIGameScreenStatus, LeavingTheCinematicDisplayGivesBackTheHeadsUpControls) {
  auto* theCounter = Add<UIButton>(6, {0, 0, 40, 16});
  auto* theHidden = Add<UIButton>(7, {44, 0, 40, 16});
  // One control is hidden beforehand, so that leaving must restore the earlier state rather than
  // show everything.
  theHidden->SetDisplayMode(0);
  mForm->EnterCinematicDisplay();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmCinematic);
  EXPECT_FALSE(theCounter->IsShown());
  EXPECT_TRUE(mForm->mPointerBusy);
  mForm->LeaveCinematicDisplay();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(theCounter->IsShown());
  EXPECT_FALSE(theHidden->IsShown());  // hidden before: stays hidden
  EXPECT_FALSE(mForm->mPointerBusy);
}

TEST_F(KDUIGameScreenStatus, TheStatusPassShowsNoIdleCountDuringACinematic) {
  auto* theIdle = Add<UITextLabel>(206, {0, 20, 40, 12});
  theIdle->SetDisplayMode(0);
  // A count above 0 would make an ordinary pass show the label, so only the cinematic can be what
  // keeps it hidden.
  mOwner->mIdleCitizenCount = 3;
  mForm->EnterCinematicDisplay();
  mForm->RefreshStatusArea();
  EXPECT_FALSE(theIdle->IsShown());
  mForm->LeaveCinematicDisplay();
  // The label was hidden on entry and is not given back by leaving; it takes this next pass to
  // show it.
  mForm->RefreshStatusArea();
  EXPECT_TRUE(theIdle->IsShown());
}

TEST_F(KDUIGameScreenStatus, TheIdleCitizenCountBlinksOnItsButton) {
  auto* theIdle = Add<UIBlinkingButton>(206, {0, 20, 40, 12}, kuictBlinkingButton);
  theIdle->SetDisplayMode(0);
  // Starts with the whole button blinking, so the refresh has to switch that off and move the
  // blinking into the text.
  theIdle->SetIsBlinking(true);
  mOwner->mIdleCitizenCount = 5;
  mForm->RefreshStatusArea();
  EXPECT_EQ(theIdle->GetText(), "/bk5");
  EXPECT_FALSE(theIdle->GetIsBlinking()) << "only the count blinks";
  EXPECT_TRUE(theIdle->IsShown());
  // Joins only the text items, leaving out whatever else the button draws, to get what a player
  // would read.
  const auto Drawn = [&] {
    UIDrawList theItems;
    theIdle->CopyData(theItems);
    std::string theText;
    for (const UIDrawItem& theItem : theItems) {
      if (theItem.mKind == UIDrawItem::kText) theText += theItem.mText;
    }
    return theText;
  };
  theIdle->UpdateTextBlink(0);
  EXPECT_EQ(Drawn(), "5") << "the count, not its markup";
  // Clears the mark left by earlier changes, so the check below sees only what the change of blink
  // phase sets.
  theIdle->ClearDirty();
  // One phase length after time 0 the count is in its hidden half: nothing is drawn, and the
  // button must ask to be redrawn.
  theIdle->UpdateTextBlink(UIControl::kBlinkPhase);
  EXPECT_TRUE(theIdle->GetDirty());
  EXPECT_EQ(Drawn(), "");
  mOwner->mIdleCitizenCount = 0;
  mForm->RefreshStatusArea();
  EXPECT_FALSE(theIdle->IsShown());
}
