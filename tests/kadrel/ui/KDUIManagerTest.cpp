// The game's interface manager: forms and controls by id, effects on
// controls, the screenshot key and the event factories.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

#include "engine/fs/FSPath.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIFormDatabase.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUIScreenEvents.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/ui/KDUIB3DSceneDrawing.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectInstancePackage.h"
#include "support/RTSPlainEffects.h"

namespace {
/// Records what the manager asks of the interface effects.
class RecordingEffectHost : public KDUIEffectHost {
 public:
  // Numbers count up from 7, so the first start gives 7. That value cannot be mistaken for the -1
  // of a failed creation or for a zero default.
  int32_t Start(RTSEffect* inDefinition, UIForm*, const Placement& inPlacement) override {
    mCalls.push_back("start");
    mLastDefinition = inDefinition;
    mLastPlacement = inPlacement;
    return mNext++;
  }
  // Hands back the number it was given, as an added effect joins an instance that is already
  // numbered. The placement is not recorded here, so mLastPlacement still holds that of the last
  // Start.
  int32_t Add(int32_t inNumber, RTSEffect* inDefinition, UIForm*, const Placement&) override {
    mCalls.push_back("add " + std::to_string(inNumber));
    mLastDefinition = inDefinition;
    return inNumber;
  }
  void End(int32_t inNumber) override { mCalls.push_back("end " + std::to_string(inNumber)); }
  void Remove(int32_t inNumber) override { mCalls.push_back("remove " + std::to_string(inNumber)); }
  void RemoveAll() override {}
  void Update(uint32_t, uint32_t) override {}
  void PrepareDraw() override {}
  uint32_t GetDrawnCount() const override { return 0; }
  // Notes just the size, which lets a test check both that the pass reached the host and which
  // screen dimensions it passed on.
  void Draw(GERasterizer&, uint32_t, uint32_t inWidth, uint32_t inHeight) override {
    mCalls.push_back("draw " + std::to_string(inWidth) + "x" + std::to_string(inHeight));
  }

  // Calls in the order they came, each with its number or size as text, so one vector comparison
  // checks order, arguments and the absence of extra calls.
  std::vector<std::string> mCalls;
  RTSEffect* mLastDefinition = nullptr;
  Placement mLastPlacement;
  int32_t mNext = 7;
};

/// The process's first effect start takes number 0, which a control's
/// effect reads as none started; in the game the menu scenes' effects
/// start first. A test run alone starts after them too.
void PassTheFirstEffectNumber() {
  // The counter is shared by the whole process, so it is moved on only while still 0. After any
  // earlier start the numbers already in use are left alone.
  if (gNextEffectNumber == 0) gNextEffectNumber = 1;
}

// Puts a recording host and a two-entry effect table in the manager's way, so that the tests can
// read what it asks for without playing an effect.
class KDUIManagerEffects : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    // Two definitions, each with a reference of its own, at table entries 1 and 2.
    for (auto& theDefinition : mDefinitions) theDefinition = new RTSEffect();
    auto theHost = std::make_unique<RecordingEffectHost>();
    // The raw pointer is taken before the move, since the manager owns the host afterwards. It may
    // be used until TearDown replaces the host.
    mHost = theHost.get();
    Manager().SetEffectHost(std::move(theHost));
    // Table entries count from 1 while the array counts from 0: entry 1 gives mDefinitions[0] and
    // entry 2 gives mDefinitions[1]. Every other index, 0 and 5 among them, gives null.
    Manager().SetEffectLookup([this](int32_t inIndex) -> RTSEffect* {
      return inIndex == 1 || inIndex == 2 ? mDefinitions[static_cast<size_t>(inIndex - 1)] : nullptr;
    });
  }
  void TearDown() override {
    // The order matters: the recording host goes first, then the fixture takes the manager down,
    // and the definitions lose the test's references last, so nothing the manager still refers to
    // is freed under it.
    Manager().SetEffectHost(nullptr);
    KDUIManagerFixture::TearDown();
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
  }
  RTSEffect* mDefinitions[2] = {};
  RecordingEffectHost* mHost = nullptr;
};

TEST_F(KDUIManagerEffects, AnIndexWithoutADefinitionGivesMinusOneAndChangesNothing) {
  UIControl* theControl = Form(90)->GetControlByID(2);
  // The arguments are the control, the key and the table index. Index 5 has no definition in the
  // lookup, so the host must not be called and no entry for the control may be left in the map.
  EXPECT_EQ(Manager().CreateEffectForControl(theControl, 0, 5), -1);
  EXPECT_TRUE(mHost->mCalls.empty());
  EXPECT_TRUE(Manager().GetControlEffects().empty());
}

TEST_F(KDUIManagerEffects, ASecondEffectOnOneKeyKeepsTheInstanceNumber) {
  UIControl* theControl = Form(90)->GetControlByID(2);
  // Key 3 of the control gets definition 1, and 7 is the first number the recording host gives
  // out.
  ASSERT_EQ(Manager().CreateEffectForControl(theControl, 3, 1), 7);
  // The control (0, 0, 256 x 26 at 1024 x 768) is placed from the screen centre, y upward.
  EXPECT_FLOAT_EQ(mHost->mLastPlacement.mX, 128.0f - 512.0f);
  // Half the screen height less the control's centre: 768 / 2 - 26 / 2 = 371, so a control at the
  // top edge has a large positive y. The x above is 128 - 512 = -384.
  EXPECT_FLOAT_EQ(mHost->mLastPlacement.mY, 384.0f - 13.0f);
  // The size is 13, half the control's height of 26, and not 128, half its width.
  EXPECT_FLOAT_EQ(mHost->mLastPlacement.mSize, 13.0f);
  // The same key with another definition ends what plays under 7 and adds the new one to that same
  // number, so a caller that kept the 7 can go on using it.
  EXPECT_EQ(Manager().CreateEffectForControl(theControl, 3, 2), 7);
  EXPECT_EQ(mHost->mCalls, (std::vector<std::string>{"start", "end 7", "add 7"}));
  EXPECT_EQ(Manager().GetControlEffects().at(theControl).at(3).mDefinition, mDefinitions[1]);
  // Form 11 does not own the control, so its clean-up must leave the entry alone. The same call
  // for form 90, the owner, empties the map and removes instance 7 from the host.
  Manager().RemoveFormEffects(Form(11));
  EXPECT_EQ(Manager().GetControlEffects().size(), 1u);
  Manager().RemoveFormEffects(Form(90));
  EXPECT_TRUE(Manager().GetControlEffects().empty());
  EXPECT_EQ(mHost->mCalls.back(), "remove 7");
}

TEST_F(KDUIManagerFixture, AControlEffectPlaysInTheManagersOwnEffectsUntilItIsRemoved) {
  // This test keeps the host that the manager made for itself. The cast gives access to its effect
  // manager, where the playing package can be looked up by number.
  auto* const theHost = dynamic_cast<KDUIFXEffectHost*>(Manager().GetEffectHost());
  ASSERT_NE(theHost, nullptr);
  RTSEffect* const theDefinition = new RTSEffect();
  theDefinition->mEndless = 1;
  Manager().SetEffectLookup([theDefinition](int32_t inIndex) { return inIndex == 4 ? theDefinition : nullptr; });
  // Has to run before the effect is created, because the test then requires a number above 0.
  PassTheFirstEffectNumber();
  UIControl* const theControl = Form(90)->GetControlByID(2);
  const int32_t theNumber = Manager().CreateEffectForControl(theControl, 0, 4);
  ASSERT_GT(theNumber, 0);
  // The frames advance it at the control's centre (0, 0, 256 x 26 at 1024 x 768).
  for (uint32_t t = 1; t <= 3; ++t) {
    // Each pass is 50 long and the clock reads 1050, 1100 and 1150. PrepareDraw follows each
    // update, as it would in a frame, and builds the draw list that later delays the release.
    theHost->Update(50, 1000 + 50 * t);
    theHost->PrepareDraw();
  }
  RTSEffectInstancePackage* const thePackage = theHost->GetManager().FindPackage(theNumber, true);
  ASSERT_NE(thePackage, nullptr);
  ASSERT_EQ(thePackage->GetInstanceCount(), 1u);
  const RTSEffectInstance* const theInstance = thePackage->GetInstance(0);
  EXPECT_FLOAT_EQ(theInstance->mPosition.x, 128.0f - 512.0f);
  EXPECT_FLOAT_EQ(theInstance->mPosition.y, 384.0f - 13.0f);
  EXPECT_FLOAT_EQ(theInstance->mScale, 13.0f);
  EXPECT_GT(theInstance->mAge, 0.0f);
  // The manager's use and the instance's.
  EXPECT_EQ(theDefinition->mDataUseCount, 2);
  // The package can no longer be found right after the removal, but the definition's use count
  // falls later, since the last prepared draw list still holds the instance.
  Manager().RemoveControlEffect(theControl, 0);
  EXPECT_EQ(theHost->GetManager().FindPackage(theNumber, true), nullptr);
  // The last frame's draw list lets go at the next frame.
  theHost->Update(50, 1300);
  theHost->PrepareDraw();
  // With the draw list replaced, both uses are gone. The definition itself still exists through
  // the test's own reference, which is why its count can be read here and why Dereference comes
  // last.
  EXPECT_EQ(theDefinition->mDataUseCount, 0);
  theDefinition->Dereference();
}

TEST_F(KDUIManagerEffects, TheInterfacePassDrawsTheControlEffectsAfterItsPolygons) {
  Manager().DrawPolygons();
  // No effect was created, yet the host is asked once, with the manager's full size. Whether there
  // is something to draw is left to the host.
  EXPECT_EQ(mHost->mCalls, (std::vector<std::string>{"draw 1024x768"}));
}

TEST_F(KDUIManagerFixture, AControlEffectIsDrawnAtItsControlOverTheInterface) {
  auto* const theHost = dynamic_cast<KDUIFXEffectHost*>(Manager().GetEffectHost());
  ASSERT_NE(theHost, nullptr);
  // A visible sprite that outlives the test, on the shared sprite buffers
  // the renderer's set-up makes.
  RTSEffect* const theDefinition = RTSMakePlainEffect(100000);
  // The sprite buffers are static and shared, so this call is paired with ReleaseVertexBuffers at
  // the end of the test; otherwise they would outlast this test's rasterizer.
  RTSEffectInstanceManager::CreateVertexBuffers(&mRasterizer, 0);
  Manager().SetEffectLookup([theDefinition](int32_t inIndex) { return inIndex == 4 ? theDefinition : nullptr; });
  PassTheFirstEffectNumber();
  // Nothing to draw: the interface pass leaves the depth buffer alone.
  Manager().CopyData();
  // Cleared after CopyData, so that the counts below cover the calls of DrawPolygons alone.
  mRasterizer.ClearCalls();
  Manager().DrawPolygons();
  EXPECT_EQ(theHost->MakeDrawing(1024, 768), nullptr);
  EXPECT_EQ(mRasterizer.CountCalls("ClearDepthStencil"), 0u);

  UIControl* const theControl = Form(90)->GetControlByID(2);
  ASSERT_GT(Manager().CreateEffectForControl(theControl, 0, 4), 0);
  // The new effect needs an update before CopyData, which prepares what the pass will draw. The
  // drawn count is checked first, so a failure there is told apart from one in the drawing.
  theHost->Update(50, 1050);
  Manager().CopyData();
  ASSERT_GT(theHost->GetDrawnCount(), 0u);
  mRasterizer.ClearCalls();
  Manager().DrawPolygons();
  const std::vector<std::string> theCalls = mRasterizer.GetCalls();
  const auto theClear = std::find(theCalls.begin(), theCalls.end(), "ClearDepthStencil");
  ASSERT_NE(theClear, theCalls.end());
  // The search starts at the depth clear and not at the beginning, so it proves the order: a
  // vertex buffer drawn before the clear would not count. rfind with position 0 tests for a
  // prefix, whatever arguments follow the name.
  const auto theSprites = std::find_if(theClear, theCalls.end(), [](const std::string& inCall) {
    return inCall.rfind("DrawVertexBuffer", 0) == 0;
  });
  EXPECT_NE(theSprites, theCalls.end());

  // Placements from the window's centre, y upward, land on their pixels
  // (the control's centre among them), in the middle of the depth range.
  const std::shared_ptr<KDUIB3DSceneDrawing> theDrawing = theHost->MakeDrawing(1024, 768);
  ASSERT_NE(theDrawing, nullptr);
  EXPECT_EQ(theDrawing->mEffects.get(), &theHost->GetManager());
  const UMMatrix theProjection = theDrawing->ComputeProjection();
  // The centre, two opposite corners and the control's centre. The corners would show a wrong
  // scale or a flipped axis, which the centre alone would hide.
  const struct {
    float mX, mY, mPixelX, mPixelY;
  } kPoints[] = {{0.0f, 0.0f, 512.0f, 384.0f},
                 {-512.0f, 384.0f, 0.0f, 0.0f},
                 {512.0f, -384.0f, 1024.0f, 768.0f},
                 {128.0f - 512.0f, 384.0f - 13.0f, 128.0f, 13.0f}};
  for (const auto& thePoint : kPoints) {
    // Row by row product of the matrix with a column vector. The z of 0 and w of 1 make the
    // placement a point in the plane of the interface.
    float theClip[4] = {};
    const float thePosition[4] = {thePoint.mX, thePoint.mY, 0.0f, 1.0f};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) theClip[r] += theProjection(r, c) * thePosition[c];
    }
    ASSERT_NE(theClip[3], 0.0f);
    // After the division by w, x runs from -1 to 1 and is mapped to 0 to 1024. For the control,
    // -384 / 512 = -0.75, and 0.25 * 512 = 128.
    EXPECT_NEAR((theClip[0] / theClip[3] + 1.0f) * 512.0f, thePoint.mPixelX, 1e-3f) << thePoint.mX;
    // Pixels count downward, so y is subtracted from 1. For the control, 371 / 384 is about 0.966,
    // which leaves 13 pixels from the top.
    EXPECT_NEAR((1.0f - theClip[1] / theClip[3]) * 384.0f, thePoint.mPixelY, 1e-3f) << thePoint.mY;
    EXPECT_NEAR(theClip[2] / theClip[3], 0.5f, 1e-6f);
  }
  Manager().RemoveControlEffect(theControl, 0);
  RTSEffectInstanceManager::ReleaseVertexBuffers();
  theDefinition->Dereference();
}

TEST_F(KDUIManagerFixture, TheGameFormsNeverReachTheEngineFactory) {
  std::vector<uint32_t> theAsked;
  // A manager of its own, so the factories can be registered before any form is loaded.
  KDUIManager theManager(&mRasterizer, 800, 600, 0);
  for (uint32_t theID : {11u, 12u, 90u}) {
    // Each factory notes the id it was asked for. It is registered for 11 and 12 as well, to show
    // that the manager makes those two itself and passes over a registered factory.
    theManager.RegisterFormFactory(theID, [&theAsked](UIManager* inManager, const UIFormRecord& inRecord) {
      theAsked.push_back(inRecord.mID);
      return new UIForm(inManager, inRecord);
    });
  }
  ASSERT_EQ(theManager.LoadDatabaseText(kkduiManagerTestForms), keseOK);
  for (uint32_t theID : {11u, 12u, 90u}) EXPECT_NE(theManager.GetFormByID(theID), nullptr);
  EXPECT_EQ(theAsked, std::vector<uint32_t>{90});
  // The game form is the game's own class, with its map controls.
  const auto* theGame = dynamic_cast<const KDUIFMainGame*>(theManager.GetFormByID(11));
  // The form text gives form 11 nothing but a label, so the command and select controls checked
  // next do not come from entries there.
  ASSERT_NE(theGame, nullptr);
  EXPECT_NE(theGame->GetCommandControl(), nullptr);
  EXPECT_NE(theGame->GetSelectControl(), nullptr);
}

TEST_F(KDUIManagerFixture, TheGameFormsTexturesAreLentOnlyWhileItShows) {
  // The process id in the name keeps test runs at the same time from sharing, and deleting, one
  // folder.
  const std::filesystem::path theFolder = std::filesystem::temp_directory_path() / ("game-form-textures-" + std::to_string(::getpid()));
  std::filesystem::create_directories(theFolder / "textures");
  std::ofstream(theFolder / "textures" / "gold.png") << "data";
  auto* const thePath = new FSPath("", theFolder.string() + "/");
  gTextureManager = new GETextureManager(thePath);
  // Form 11 goes on top of form 12, which makes it the form that shows; lending depends on that.
  gUIManager->Push(Form(12), true);
  gUIManager->Push(Form(11), true);
  auto* const theGame = dynamic_cast<KDUIFMainGame*>(Form(11));
  ASSERT_NE(theGame, nullptr);
  // Names use the game's backslash and leave out the file's extension. The reference returned
  // belongs to the test and is given back further down.
  GETexture* const theKept = theGame->GetResourceTexture("textures\\gold");
  ASSERT_NE(theKept, nullptr);
  GETexture* const theLent = Manager().GetGameFormTexture("textures\\gold");
  EXPECT_EQ(theLent, theKept);
  // Lending hands out a reference of its own, separate from theKept although both point to the
  // same texture, so each is dropped once.
  if (theLent != nullptr) theLent->Dereference();
  EXPECT_EQ(Manager().GetGameFormTexture("textures\\nothing"), nullptr);
  // Covered by another form, the game form lends nothing.
  gUIManager->Push(Form(90), true);
  EXPECT_EQ(Manager().GetGameFormTexture("textures\\gold"), nullptr);
  theKept->Dereference();
  // Two of the three forms pushed are popped, 90 and then 11, so the game form no longer shows
  // when the texture manager is deleted.
  gUIManager->Pop(true);
  gUIManager->Pop(true);
  delete gTextureManager;
  gTextureManager = nullptr;
  // The path is let go after the texture manager that was built on it.
  thePath->Dereference();
  std::filesystem::remove_all(theFolder);
}

class KDUIManagerControls : public KDUIManagerFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDUIManagerControls, GameControlTypesNotInThisBuildMakeNoControl) {
  UIControlRecord theRecord;
  theRecord.mID = 40;
  theRecord.mType = GetParam();
  EXPECT_EQ(Manager().CreateControl(Form(90), theRecord), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Types, KDUIManagerControls,
                         ::testing::Values(1002u, 1004u, 1011u, 1012u, 1013u, 1015u, 1018u, 1019u));

// One row for each state of the saved-state flag, with whether F8 should then post a capture
// request.
struct ShotKeyCase {
  const char* mName;
  bool mSavedState;
  bool mShot;
};

class KDUIManagerScreenshotKey : public KDUIManagerFixture, public ::testing::WithParamInterface<ShotKeyCase> {};

TEST_P(KDUIManagerScreenshotKey, F8TakesAShotUnlessTheSavedStateIsSet) {
  // A global flag, set before the key is handled. The fixture's TearDown puts it back to false for
  // the next test.
  gWorld.mSavedState = GetParam().mSavedState;
  gUIManager->Push(Form(90), true);
  gISKeyboard->StartThread();
  GEInputEvent theKey;
  theKey.mKey = kgeKeyF8;
  // Feeds the key press straight to the keyboard object, so that UpdateKeyboard finds it without a
  // real device.
  gISKeyboard->Apply({theKey});
  EXPECT_EQ(Manager().UpdateKeyboard(), 0);
  uint32_t theID = 0;
  uintptr_t theA = 0, theB = 0;
  // The request goes through the interface thread's mailbox, so an empty mailbox is how the test
  // sees that no shot was asked for.
  const bool thePosted = mInterface->GetThread()->Receive(theID, theA, theB) == keseOK;
  ASSERT_EQ(thePosted, GetParam().mShot);
  if (!thePosted) return;
  // The request travels as an integer and the receiver owns it. The unique_ptr frees it, even if
  // the check below fails.
  std::unique_ptr<KDScreenCaptureRequest> theRequest(reinterpret_cast<KDScreenCaptureRequest*>(theA));
  EXPECT_EQ(theID, kkduiGraphicsRequestAndWait);
}

INSTANTIATE_TEST_SUITE_P(States, KDUIManagerScreenshotKey,
                         ::testing::Values(ShotKeyCase{"Free", false, true}, ShotKeyCase{"Saving", true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

namespace {
/// The fake tables with a start value in world-table entry 48.
class EditorOptionsTables : public KDFakeOptionsTables {
 public:
  uint32_t GetWorldTableWord(uint32_t inEntry, uint32_t inWord) const override {
    // This one word gets a value that can be recognised, and the session test looks for 77 in
    // every slot's mValueE. All other words come from the plain fake tables.
    if (inEntry == 48 && inWord == kkdwtSixthWord) return 77;
    return KDFakeOptionsTables::GetWorldTableWord(inEntry, inWord);
  }
};

/// Records the one-machine host's start and what is handed to it, with the
/// set-up's game kind at each (the seats are filled after the host resets
/// them, and before the load is asked for).
class EditorHost : public KDLocalHost {
 public:
  bool Start(const UWideString& inName, bool inLoading) override {
    mStartedAs.push_back(inName.ToUTF8());
    mLoading = inLoading;
    // Read inside the call, because the session goes on to change the set-up before it returns.
    // Start reports success so that the session carries on to the load.
    mKindAtStart = SetUpKind();
    return true;
  }
  void Send(NEMessage* inMessage) override {
    // Other messages pass unrecorded. A single entry in mPlayerCounts therefore means that the
    // load was asked for exactly once.
    if (auto* const theStart = dynamic_cast<KDMStartLoading*>(inMessage)) {
      mPlayerCounts.push_back(theStart->mPlayerCount);
      mKindAtLoad = SetUpKind();
    }
  }
  static int32_t SetUpKind() {
    const KDGameOptions& theSetUp = KDGetWorldSetupOptions();
    // Runs in the middle of StartEditorSession, by way of Start and Send, so it takes the read
    // lock for itself.
    TSReadLockGuard theGuard(*theSetUp.GetLock());
    return theSetUp.mGameKind;
  }
  std::vector<std::string> mStartedAs;
  std::vector<uint32_t> mPlayerCounts;
  bool mLoading = false;
  // -1 stands for not called yet, and differs from both 2, the kind left behind, and 3, the
  // editor's kind.
  int32_t mKindAtStart = -1, mKindAtLoad = -1;
};
}  // namespace

TEST_F(KDUIManagerFixture, TheEditorSessionSeatsTheDesignerAndFifteenComputersInTheSetUp) {
  EditorOptionsTables theTables;
  // Civilization 1 is none of epoch 5's: the second is its first.
  theTables.mCivilizations = {{0, 0}, {6, 9}, {5, 7}, {5, 9}};
  // The tables and the host are locals of this test, so both are uninstalled right after the
  // session starts and before they go out of scope.
  KDGameOptionsTables::Install(&theTables);
  KDGameOptions& theSetUp = KDGetWorldSetupOptions();
  {
    // What a lobby left behind is gone.
    TSWriteLockGuard theGuard(*theSetUp.GetLock());
    // The write lock covers just this block. It must be released before the session starts, since
    // that call works on the same set-up.
    theSetUp.mGameKind = 2;
    theSetUp.mPlayerSlots[3].mState = 4;
    theSetUp.mPlayerSlots[3].mTeam = 2;
    theSetUp.mPlayerSlots[9].mName = UWideString("Left over");
  }
  EditorHost theHost;
  KDSetLocalHost(&theHost);
  // Set to 1 so that the 0 expected afterwards proves the session cleared it.
  gGameState.mMultiplayer = 1;
  Manager().StartEditorSession();
  KDSetLocalHost(nullptr);
  KDGameOptionsTables::Install(nullptr);
  EXPECT_TRUE(Manager().GetScenarioEditorActive());
  EXPECT_EQ(gGameState.mMultiplayer, 0);
  // One host of this machine alone loads the editor's world, for all players.
  EXPECT_EQ(theHost.mStartedAs, std::vector<std::string>{"KDName"});
  EXPECT_TRUE(theHost.mLoading);
  EXPECT_EQ(theHost.mPlayerCounts, std::vector<uint32_t>{1});
  EXPECT_EQ(theHost.mKindAtStart, 2) << "the host is made before the seats are filled";
  EXPECT_EQ(theHost.mKindAtLoad, 3) << "the load is asked for once they are";
  TSReadLockGuard theGuard(*theSetUp.GetLock());
  EXPECT_EQ(theSetUp.mGameKind, 3);
  EXPECT_EQ(theSetUp.mMapSize, 1);
  EXPECT_EQ(theSetUp.mStartingEpoch, 5);
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    const KDPlayerSlotOptions& theSlot = theSetUp.mPlayerSlots[i];
    // Slot 0 is the designer's and differs from the others in state, name and mFlag1. The
    // remaining fields follow one rule for all slots.
    const bool theDesigner = i == 0;
    EXPECT_EQ(theSlot.mState, theDesigner ? 1 : 0) << i;
    EXPECT_EQ(theSlot.mName, KDGetString(theDesigner ? 20552 : 30241)) << i;
    // The starting epoch is 5. Entry 0 has {0, 0} and entry 1 begins at 6, so entry 2, with {5,
    // 7}, is the first that takes in 5; entry 3 would too but comes later.
    EXPECT_EQ(theSlot.mCivilization, 2) << i;
    EXPECT_EQ(theSlot.mPosition, static_cast<int32_t>(i)) << i;
    EXPECT_EQ(theSlot.mValueD, static_cast<int32_t>(i)) << i;
    EXPECT_EQ(theSlot.mFlag1, theDesigner ? 1 : 0) << i;
    EXPECT_EQ(theSlot.mFlag2, 1) << i;
    EXPECT_EQ(theSlot.mValueE, 77) << i;
    EXPECT_EQ(theSlot.mTeam, 0) << i;
  }
}

// ---- The factories.

struct FactoryCase {
  uint32_t mList;  ///< 1..15; 0 the form-event factory
  uint32_t mID;
  const char* mClass;
  std::vector<int32_t> mValues;
  std::vector<std::string> mTexts;
};

class KDUIEventFactories : public KDUIManagerFixture, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(KDUIEventFactories, MakeTheirClassWithItsValues) {
  const FactoryCase& theCase = GetParam();
  // The list number picks the factory, and the id is looked up within that list.
  KDUIEventFactory theFactory = theCase.mList == 0 ? KDGetFormEventFactory() : KDGetControlEventFactory(theCase.mList);
  ASSERT_NE(theFactory, nullptr);
  UIEvent* theEvent = theFactory(Form(90), theCase.mID);
  ASSERT_NE(theEvent, nullptr);
  auto* theNamed = dynamic_cast<KDUINamedEvent*>(theEvent);
  ASSERT_NE(theNamed, nullptr);
  EXPECT_STREQ(theNamed->GetClassName(), theCase.mClass);
  // Values and texts exist just on screen events. For other classes the name alone is compared, so
  // the empty lists in their rows say nothing about them.
  if (auto* theScreen = dynamic_cast<KDUIEScreenEvent*>(theEvent)) {
    EXPECT_EQ(theScreen->GetValues(), theCase.mValues);
    EXPECT_EQ(theScreen->GetTexts(), theCase.mTexts);
  }
  // The factory gives its caller a reference, and no control takes the event over here, so the
  // test drops it.
  theEvent->Dereference();
}

// Some events carry a number that tells apart several ids of one kind; in list 8 the ids 152 and
// 183 are themselves the value. A new row needs the list number as well as the id.
INSTANTIATE_TEST_SUITE_P(
    Table, KDUIEventFactories,
    ::testing::Values(FactoryCase{1, 201, "KDUIECEPasswordEntered", {}, {}},
                      FactoryCase{2, 213, "KDUIECLECloseChatLog", {}, {}},
                      FactoryCase{3, 77, "KDUIEGSEMusicQualityRadio", {}, {}},
                      FactoryCase{13, 261, "KDUIEGSESoundQualityRadio", {}, {}},
                      FactoryCase{5, 25, "KDUIEMGDisplayChat", {4}, {}},
                      FactoryCase{5, 27, "KDUIELoadUnit", {}, {}},
                      FactoryCase{5, 138, "KDUIEHKUnitSelection", {0, 32, 1, 0, 0}, {}},
                      FactoryCase{5, 142, "KDUIEMGIncrementRallyTimer", {3}, {}},
                      FactoryCase{5, 209, "KDUIEMGUnitBehavior", {5}, {}},
                      FactoryCase{5, 247, "KDUIEFormationChange", {}, {}},
                      FactoryCase{6, 185, "KDUIEEEECustomHotKeys", {}, {}},
                      FactoryCase{7, 93, "KDUIEPCELearningCampaign", {}, {}},
                      FactoryCase{8, 152, "KDUIEPGSEPlayerChecked", {152}, {}},
                      FactoryCase{8, 183, "KDUIEPGSEPlayerUnChecked", {183}, {}},
                      FactoryCase{9, 136, "KDUISIEMouseOverButton", {}, {}},
                      FactoryCase{9, 137, "KDUISIEMouseOutButton", {}, {}},
                      FactoryCase{10, 102, "KDUIESCLELoadFile", {}, {".scn", "Scenarios\\"}},
                      FactoryCase{12, 258, "KDUIESPLEGetInfo", {}, {".kds", "Saved Games\\"}},
                      FactoryCase{14, 110, "KDDSUIAdjustDyingSound", {}, {}},
                      FactoryCase{14, 117, "KDDSUIHideDebugSoundPanel", {}, {}},
                      FactoryCase{15, 254, "KDUIERRGELoadFile", {}, {".kdr", "Saved Games\\"}},
                      FactoryCase{4, 14, "KDUIESLESaveFile", {}, {".kds", "", "", ""}},
                      FactoryCase{0, 6, "KDUIECECancel", {}, {}},
                      FactoryCase{0, 21, "KDUIERRGEOpen", {}, {}}));

TEST_F(KDUIManagerFixture, IdsNoFactoryKnowsMakeNothing) {
  // Each id is tried against all 15 control lists and then through the manager, so adding one of
  // them to any list makes this test fail.
  for (uint32_t theID : {24u, 91u, 208u, 210u, 211u}) {
    for (uint32_t theList = 1; theList <= 15; ++theList) {
      EXPECT_EQ(KDGetControlEventFactory(theList)(Form(90), theID), nullptr) << theList << " " << theID;
    }
    EXPECT_EQ(Manager().CreateControlEvent(Form(90), theID), nullptr);
  }
  for (uint32_t theID : {2u, 3u, 8u, 9u}) EXPECT_EQ(Manager().CreateFormEvent(Form(90), theID), nullptr);
  // The manager's counts must match the lists walked above: control lists 1 to 15 and the one
  // form-event factory.
  EXPECT_EQ(Manager().GetControlEventFactoryCount(), 15u);
  EXPECT_EQ(Manager().GetFormEventFactoryCount(), 1u);
}

struct SaveLoadCase {
  const char* mName;
  bool mEditor;
  bool mInGame;
  const char* mExtension;
  // True when the load event should return to form 11, false when it should have no form to return
  // to.
  bool mMainGameForm;
};

class KDUIESaveLoadFactory : public KDUIManagerFixture, public ::testing::WithParamInterface<SaveLoadCase> {};

TEST_P(KDUIESaveLoadFactory, LoadsScenariosOnlyInTheEditorOutsideAGame) {
  const SaveLoadCase& theCase = GetParam();
  // Both flags are set before the factory is called, because it reads them when it makes the
  // event.
  Manager().SetScenarioEditorActive(theCase.mEditor);
  gWorld.mGameInProgress = theCase.mInGame;
  UIEvent* theEvent = KDGetControlEventFactory(4)(Form(90), 13);
  auto* theLoad = dynamic_cast<KDUIESLELoadFile*>(theEvent);
  ASSERT_NE(theLoad, nullptr);
  // Scenario mode is expected for .scn alone, which is the row with the editor active and no game
  // running. A test game started from the editor loads saved games, as the menu does.
  EXPECT_EQ(theLoad->GetScenarioMode(), std::string(theCase.mExtension) == ".scn");
  EXPECT_EQ(theLoad->GetReturnTo(), theCase.mMainGameForm ? Form(11) : nullptr);
  theEvent->Dereference();
  UIEvent* theInfo = KDGetControlEventFactory(4)(Form(90), 259);
  // Id 259 makes nothing in that same state, so the null is an expected answer and the reference
  // is dropped only when there is an event.
  EXPECT_EQ(theInfo == nullptr, theCase.mEditor && !theCase.mInGame);
  if (theInfo != nullptr) theInfo->Dereference();
}

INSTANTIATE_TEST_SUITE_P(Flags, KDUIESaveLoadFactory,
                         ::testing::Values(SaveLoadCase{"Menu", false, false, ".kds", true},
                                           SaveLoadCase{"Editor", true, false, ".scn", false},
                                           SaveLoadCase{"EditorTestGame", true, true, ".kds", true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIManagerFixture, TheDebugSoundPanelAdjustsNothingAndHides) {
  // Form 12 is put underneath so that there is a known form to come back to when the panel hides.
  gUIManager->Push(Form(12), true);
  gUIManager->Push(Form(91), true);
  UIControl* theAdjust = Form(91)->GetControlByID(1);
  // The button's event 107 reports failure, and the panel has to stay the current form.
  EXPECT_EQ(theAdjust->FireTrigger(kuitrReleased, 0), kuieFailed);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(91));
  // Control 11 carries event 117, which list 14 turns into KDDSUIHideDebugSoundPanel. It reports
  // done and takes the panel off, so form 12 is current again.
  EXPECT_EQ(Form(91)->GetControlByID(11)->FireTrigger(kuitrReleased, 0), kuieDone);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(12));
}
}  // namespace
