// Dialog lines: their record, which waiting line shows, what the camera
// does for its speaker, the simulation's answer when a line is done, and
// the time a line stays.
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMPresentationFixture.h"

namespace {

class KDSMDialogMessageTest : public KDSMPresentationFixture {
 protected:
  // The default camera value -1 leaves the camera alone, and the duration of 2500 is what the
  // timing test expects for lines without a usable sound.
  KDSMDialogMessage Line(const char* inText, uint8_t inCinematic, int32_t inCamera = -1, int32_t inSpeaker = 0) {
    KDSMDialogMessage theMessage(UWideString(inText), inCinematic);
    theMessage.mCameraValue = inCamera;
    theMessage.mSpeakerUnit = inSpeaker;
    theMessage.mDuration = 2500;
    return theMessage;
  }
  std::vector<std::string> Waiting() const {
    std::vector<std::string> theTexts;
    for (const KDSMDialogMessage& m : mManager->mDialogMessages) theTexts.push_back(m.mText.ToUTF8());
    return theTexts;
  }
};

TEST_F(KDSMDialogMessageTest, RecordRoundTrip) {
  KDSMDialogMessage theMessage = Line("Hold the bridge", 1, 1003, 77);
  theMessage.mSound = "Campaign/line1.wav";
  theMessage.mSpeakerClass = 40;
  FSMemoryFile theFile;
  ASSERT_EQ(theMessage.Persist(2, 25, theFile), keseOK);
  // Writing leaves the position at the end, so the read has to start over from the front.
  theFile.Rewind();
  KDSMDialogMessage theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.mText.ToUTF8(), "Hold the bridge");
  EXPECT_EQ(theRead.mSound.ToUTF8(), "Campaign/line1.wav");
  EXPECT_EQ(theRead.mCameraValue, 1003);
  EXPECT_EQ(theRead.mSpeakerClass, 40);
  EXPECT_EQ(theRead.mDuration, 2500);
  EXPECT_EQ(theRead.mSpeakerUnit, 77);
  EXPECT_EQ(theRead.mCinematic, 1);
  // Restore has to use up exactly the bytes Persist wrote; otherwise whatever follows the record
  // in a file would be read from the wrong place.
  EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
  // Cut anywhere, the record reports the failure.
  for (uint32_t theLength = 0; theLength < theFile.GetLength(); ++theLength) {
    FSMemoryFile theCut(theFile.GetData(), theLength);
    KDSMDialogMessage theHalf;
    EXPECT_NE(theHalf.Restore(2, 25, theCut), keseOK) << theLength;
  }
}

TEST_F(KDSMDialogMessageTest, InCinematicModeOnlyACinematicLineShows) {
  mManager->QueueDialogMessage(Line("game", 0));
  mManager->QueueDialogMessage(Line("film", 1));
  gCinematicMode = 1;
  mManager->ShowNextDialogMessage();
  ASSERT_EQ(mPosts.size(), 1u);
  // A posted text is the line, a bar and the speaker's name; with speaker 0 nothing follows the
  // bar. The cinematic line has overtaken "game", which was queued first.
  EXPECT_EQ(mPosts[0].mText, "film|");
  EXPECT_EQ(Waiting(), std::vector<std::string>{"game"});
  EXPECT_EQ(mManager->mDialogBusy, 1);
  // Nothing cinematic left: the screen's texts stop and busy stays clear.
  mManager->ShowNextDialogMessage();
  EXPECT_EQ(PostKinds(), (std::vector<std::string>{"line", "stop"}));
  EXPECT_EQ(mManager->mDialogBusy, 0);
  EXPECT_EQ(Waiting(), std::vector<std::string>{"game"});
  // A cinematic scenario shows them in order, whatever their flag.
  gCinematicScenario = 1;
  mManager->ShowNextDialogMessage();
  EXPECT_EQ(mPosts.back().mText, "game|");
}

TEST_F(KDSMDialogMessageTest, CameraValues) {
  KDComplexUnit* const theSpeaker = Add(20, 20);
  mManager->mEffects.push_back(std::make_unique<KDSMEffect>(UWideString("wave"), 2));
  // Camera value 1001 asks for the effect with serial 1, that is 1001 - 1000.
  mManager->mEffects.back()->mSerial = 1;
  struct Case {
    int32_t mCamera;
    bool mFollows;
    bool mMoves;
    bool mRunsEffect;
  };
  // Value 0 makes the camera follow the speaker, 5 moves to the speaker without following, and
  // 1001 runs an effect; -1 does none of these.
  const Case theCases[] = {
      {-1, false, false, false},
      {0, true, true, false},
      {5, false, true, false},
      {1001, false, false, true},
      {1005, false, false, false},  // no effect has number 5: the text alone
  };
  for (const Case& c : theCases) {
    // Each round starts unfollowed, in view mode 3 and centred on 4, 4, far from the speaker at
    // 20, 20. Mode 0 or a look-at near 20 can then only come from this round's line.
    gCameraControl.StopFollowingUnit();
    gCameraControl.SetViewMode(3);
    gCameraControl.CenterOnPoint(GE3DPoint(4.0f, 4.0f, 0.0f), true);
    mManager->mExecutedEffects.clear();
    mPosts.clear();
    mManager->QueueDialogMessage(Line("line", 0, c.mCamera, static_cast<int32_t>(theSpeaker->mUnitID)));
    mManager->ShowNextDialogMessage();
    EXPECT_EQ(PostKinds(), std::vector<std::string>{"line"}) << c.mCamera;
    EXPECT_EQ(gCameraControl.mFollowedUnit == theSpeaker, c.mFollows) << c.mCamera;
    EXPECT_EQ(gCameraControl.mViewMode == 0, c.mMoves) << c.mCamera;
    if (c.mMoves) {
      EXPECT_NEAR(gCameraControl.GetLookAt().x, 20.0f, 1.0f) << c.mCamera;
      EXPECT_NEAR(gCameraControl.GetLookAt().y, 20.0f, 1.0f) << c.mCamera;
    }
    EXPECT_EQ(mManager->mExecutedEffects.size(), c.mRunsEffect ? 1u : 0u) << c.mCamera;
    EXPECT_TRUE(mManager->mDialogMessages.empty());
  }
}

TEST_F(KDSMDialogMessageTest, TheSimulationsAnswerWhenALineIsDone) {
  mManager->QueueDialogMessage(Line("one", 0));
  mManager->QueueDialogMessage(Line("two", 0));
  mManager->ShowNextDialogMessage();
  ASSERT_EQ(mManager->mDialogBusy, 1);
  // 0: the line is done and nothing more shows now.
  mManager->OnDialogEnded(0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  EXPECT_EQ(Waiting(), std::vector<std::string>{"two"});
  EXPECT_EQ(mPosts.size(), 1u);
  // 1: the next line shows at once.
  mManager->OnDialogEnded(1);
  EXPECT_EQ(mPosts.back().mText, "two|");
  EXPECT_EQ(mManager->mDialogBusy, 1);
  // The update shows a waiting line only while none is on screen.
  mManager->QueueDialogMessage(Line("three", 0));
  // "two" is still on screen, so this update leaves the queue as it is; the update after
  // OnDialogEnded(0) is the one that shows "three".
  mManager->Update();
  EXPECT_EQ(Waiting(), std::vector<std::string>{"three"});
  mManager->OnDialogEnded(0);
  mManager->Update();
  EXPECT_TRUE(Waiting().empty());
  EXPECT_EQ(mPosts.back().mText, "three|");
}

TEST_F(KDSMDialogMessageTest, EmptyQueueStopsTheTextsAndNoCommunicationsShowsNothing) {
  mManager->ShowNextDialogMessage();
  EXPECT_EQ(PostKinds(), std::vector<std::string>{"stop"});
  gCommunications = nullptr;
  mManager->QueueDialogMessage(Line("later", 0));
  // The update shows a line only while this flag is clear, so a flag left set would hold "later"
  // back. ShowNextDialogMessage has to clear it even when there is nowhere to show the line.
  mManager->mDialogBusy = 1;
  mManager->ShowNextDialogMessage();
  EXPECT_EQ(mManager->mDialogBusy, 0);
  EXPECT_EQ(Waiting(), std::vector<std::string>{"later"});
  EXPECT_EQ(mPosts.size(), 1u);
}

TEST_F(KDSMDialogMessageTest, ALineStaysForItsSoundOrItsDuration) {
  MakeSounds({{"speech.wav", 1200}});
  // The game screen plays the sound it is handed: a name that would leave
  // its folder reaches it as none.
  std::string theHanded;
  // This replaces the fixture's hook, so it has to add to mPosts itself for the time check below
  // to see the line.
  KDSMGetInterfaceHooks().mAddDialogLine = [&](const KDSMDialogMessage& inMessage, const UWideString&, uint32_t inTime) {
    theHanded = inMessage.mSound.ToUTF8();
    mPosts.push_back({"line", inMessage.mText.ToUTF8(), inTime});
  };
  struct Case {
    const char* mSound;
    uint32_t mTime;
    const char* mHanded;
  };
  // The 1200 ms sound gives 1500, its length plus 300; in the other rows the line's own 2500
  // applies. "gone.wav" is handed on although no such sound was made, since its name stays inside
  // the folder.
  const Case theCases[] = {{"speech.wav", 1500, "speech.wav"},
                           {"", 2500, ""},
                           {"gone.wav", 2500, "gone.wav"},
                           {"../speech.wav", 2500, ""},
                           {"/tmp/speech.wav", 2500, ""}};
  for (const Case& c : theCases) {
    KDSMDialogMessage theMessage = Line("x", 0);
    theMessage.mSound = c.mSound;
    mManager->QueueDialogMessage(theMessage);
    mManager->ShowNextDialogMessage();
    EXPECT_EQ(mPosts.back().mTime, c.mTime) << c.mSound;
    EXPECT_EQ(theHanded, c.mHanded) << c.mSound;
    EXPECT_TRUE(mManager->mDialogMessages.empty()) << c.mSound;
  }
}

TEST_F(KDSMDialogMessageTest, TheSpeakersClassNamesAGoneSpeaker) {
  // No unit has this number, so the name has to come from the class given in mSpeakerClass.
  KDSMDialogMessage theMessage = Line("x", 0, -1, 0x00FFFFF0);
  theMessage.mSpeakerClass = kSoldierID;
  mManager->QueueDialogMessage(theMessage);
  mManager->ShowNextDialogMessage();
  ASSERT_EQ(mPosts.size(), 1u);
  EXPECT_EQ(mPosts[0].mText, "x|" + mSoldier->GetNameString().ToUTF8());
}

}  // namespace
