// A user-interface object on the test's thread with a recording graphics
// thread, a UI manager with small forms, and hooks that record what the
// handlers hand on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GEWindowEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/se/SEConductor.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

/// A rasterizer whose restore answer can be set.
class KDTestRasterizer : public GERecordingRasterizer {
 public:
  int32_t ResetDevice(uint32_t inScreen) override {
    GERecordingRasterizer::ResetDevice(inScreen);
    return mResetResult;
  }
  std::atomic<int32_t> mResetResult{kgeDeviceReady};
};

/// Counts its performances; reports its release through a flag.
class KDCountingAction : public KDAction {
 public:
  explicit KDCountingAction(bool inUndoable, std::atomic<int>* inCount = nullptr, bool* inReleased = nullptr)
      : KDAction(inUndoable), mCount(inCount), mReleased(inReleased) {}
  ~KDCountingAction() override {
    if (mReleased != nullptr) *mReleased = true;
  }
  void Perform() override {
    if (mCount != nullptr) ++*mCount;
  }
  void Undo() override { ++mUndone; }
  int mUndone = 0;

 private:
  std::atomic<int>* mCount;
  bool* mReleased;
};

/// The game form's operations on a plain form: records what it is asked.
class KDRecordingGameForm : public KDGameFormOperations {
 public:
  explicit KDRecordingGameForm(UIForm* inForm) : mForm(inForm) {}
  UIForm* GetForm() override { return mForm; }
  void AddGameMessage(const KDGameMessageRecord& inRecord) override { mMessages.push_back(inRecord.mExtraText); }
  UIForm* mForm;
  std::vector<UWideString> mMessages;
};

inline constexpr const char* kkduiTestForms = R"(<forms>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="23" name="Loading">
    <control type="statusbar" id="2" rect="0 0 100 10"/>
    <control type="label" id="3" rect="0 20 100 10"/>
    <control type="statusbar" id="23" rect="0 40 100 10"/>
    <control type="statusbar" id="39" rect="0 60 100 10"/>
    <control type="statusbar" id="51" rect="0 80 100 10"/>
  </form>
  <form id="90" name="Sample"><control type="edit" id="2" rect="0 0 200 20" max="40"/></form>
  <form id="91" name="Other"/>
  <form id="92" name="Third"/>
</forms>)";

class KDUserInterfaceFixture : public ::testing::Test {
 public:
  void SetUp() override {
    // Messages a previous test left are not this test's.
    TSThread* theThread = TSScheduler::GetCurrentThread();
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    while (theThread->Receive(theID, theA, theB) == keseOK) {
    }
    GEClearInputEvents();
    while (GEPollWindowEvent() != kgeWindowEventNone) {
    }
    KDGetWindowState() = KDWindowState{};
    gPreferences.GetData().mFullScreenMode = 1;
    gPreferences.GetData().mAllowScreenshots = 1;
    gUIManager = MakeManager();
    ASSERT_EQ(gUIManager->LoadDatabaseText(Forms()), keseOK);
    gRasterizer = &mRasterizer;
    gGraphicsThread = new KDGraphics(&mRasterizer, 0, gUIManager, 0);
    gISKeyboard = new ISKeyboard();
    gISMouse = new ISMouse();
    gConductor = new SEConductor();
    mInterface = std::make_unique<KDUserInterface>();
    mInterface->GetHotKeyStore() = KDHotKeyStore{[] { return 0; }, [] {}};
    KDScreenHooks& theHooks = KDGetScreenHooks();
    theHooks.mLobby = [this](uint32_t inID, uintptr_t inA, uintptr_t) {
      std::lock_guard theGuard(mLock);
      mLobby.push_back({inID, inA});
    };
    theHooks.mGameFlow = [](uint32_t, uintptr_t, uintptr_t) {};
    KDClearChatLog();
  }

  void TearDown() override {
    mInterface.reset();
    gGraphicsThread->StopDrawingAndWait();
    gGraphicsThread->Quit();
    delete gGraphicsThread;
    gGraphicsThread = nullptr;
    gRasterizer = nullptr;
    delete gUserInterfaceLayer;
    gUserInterfaceLayer = nullptr;
    gGameFormOperations = nullptr;
    delete gUIManager;
    gUIManager = nullptr;
    delete gISKeyboard;
    gISKeyboard = nullptr;
    delete gISMouse;
    gISMouse = nullptr;
    delete gConductor;
    gConductor = nullptr;
    KDGetScreenHooks() = KDScreenHooks{};
    KDGetCommunicationsLink() = KDCommunicationsLink{};
    gWorld.mGameInProgress = false;
    gWorld.mEditorGame = false;
    KDClearChatLog();
  }

  /// The manager under test and its form database.
  virtual UIManager* MakeManager() { return new UIManager(&mRasterizer, nullptr, 800, 600, nullptr, 0); }
  virtual std::string Forms() const { return kkduiTestForms; }

  std::vector<std::pair<uint32_t, uintptr_t>> Lobby() {
    std::lock_guard theGuard(mLock);
    return mLobby;
  }
  /// Runs passes on this thread until inDone, pausing inPause between
  /// passes, for at most a minute of wall clock: what is waited for happens
  /// on other threads and processes, which a loaded machine holds back for
  /// seconds. Answers whether inDone held.
  bool RunUntil(const std::function<bool()>& inDone,
                std::chrono::milliseconds inPause = std::chrono::milliseconds(0)) {
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!inDone()) {
      if (std::chrono::steady_clock::now() > theDeadline) return false;
      mInterface->RunPass();
      if (inPause.count() > 0) std::this_thread::sleep_for(inPause);
    }
    return true;
  }
  UIForm* Form(uint32_t inID) { return gUIManager->GetFormByID(inID); }

  KDTestRasterizer mRasterizer;
  std::unique_ptr<KDUserInterface> mInterface;
  std::mutex mLock;
  std::vector<std::pair<uint32_t, uintptr_t>> mLobby;
};
