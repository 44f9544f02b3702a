// The editor's tests: the game's UI manager with the save and load screens,
// the editor installed and opened on a world with a scenario manager, and
// the form's and loader thread's effects recorded instead of drawn or posted.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEInstall.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDUIFSEMainButton.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"

inline constexpr const char* kSETestForms = R"(<forms>
  <form id="3" name="Save">
    <control type="filelist" id="4" rect="20 20 300 400"/>
    <control type="edit" id="5" rect="20 440 300 24" max="60"/>
  </form>
  <form id="4" name="Load">
    <control type="filelist" id="4" rect="20 20 300 400"/>
  </form>
  <form id="11" name="Game"><control type="label" id="1" rect="0 0 10 10"/></form>
  <form id="12" name="Main"/>
  <form id="90" name="Sample"/>
</forms>)";

/// What the form asked of the graphics, camera and window.
class KDSERecordingFormServices : public KDSEFormServices {
 public:
  void ShowWorldLayers() override { ++mWorldLayers; }
  void ShowInterfaceOnly() override { ++mInterfaceOnly; }
  void SetViewRectangle(const KDViewRectangle& inRectangle, bool) override { mViews.push_back(inRectangle); }
  void RedrawAll() override {}
  void SilenceSounds() override { ++mSilenced; }
  void SetCursorArea(const GERectangle& inArea) override { mCursorAreas.push_back(inArea); }
  void ClearBar(const GERectangle& inArea) override { mBars.push_back(inArea); }
  bool CameraEditorShown() override { return mCameraEditor; }
  void SetClearScreen(bool inClear) override { mClears.push_back(inClear); }
  void Reset() {
    mWorldLayers = mInterfaceOnly = mSilenced = 0;
    mViews.clear();
    mBars.clear();
  }
  int mWorldLayers = 0, mInterfaceOnly = 0, mSilenced = 0;
  std::vector<KDViewRectangle> mViews;
  std::vector<GERectangle> mCursorAreas, mBars;
  std::vector<bool> mClears;
  bool mCameraEditor = false;
};

/// The loader thread's hand-overs, in order, as words ("leave", "copy", …).
class KDSERecordingLoadServices : public KDSELoadServices {
 public:
  void PostLeaveEditor() override { Add("leave"); }
  void PostTestFromCopy() override { Add("copy"); }
  void PostTestInPlace() override { Add("in place"); }
  void PostEvent(UIEvent* inEvent) override {
    Add("event");
    if (mForward) KDSELoadServices::PostEvent(inEvent);
  }
  void PostQueueLoadedAction(KDAction* inAction) override {
    Add("loaded action");
    if (mForward) KDSELoadServices::PostQueueLoadedAction(inAction);
  }
  void QueueAction(KDAction* inAction) override {
    Add("text");
    KDSELoadServices::QueueAction(inAction);
  }
  void DeleteAllGhosts() override { Add("ghosts"); }
  std::vector<std::string> Log() {
    std::lock_guard theGuard(mLock);
    return mLog;
  }
  /// Waits (a minute of clock at most: a loaded machine holds the thread
  /// back) until the log holds inCount entries.
  bool WaitFor(size_t inCount) {
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Log().size() < inCount && std::chrono::steady_clock::now() < theDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Log().size() >= inCount;
  }
  bool mForward = false;  ///< posts go on to the interface thread too

 private:
  void Add(const std::string& inWord) {
    std::lock_guard theGuard(mLock);
    mLog.push_back(inWord);
  }
  std::mutex mLock;
  std::vector<std::string> mLog;
};

/// A tab that counts what the form asks of it.
class KDSECountingTab : public KDUIFSEMainGroup {
 public:
  using KDUIFSEMainGroup::KDUIFSEMainGroup;
  void Deactivate() override { ++mDeactivated; }
  void Activate() override { ++mActivated; }
  void Refresh() override { ++mRefreshed; }
  void Commit() override { ++mCommitted; }
  void AfterQuickLoad() override { ++mAfterQuickLoad; }
  void UpdateKeyboard() override { ++mKeyboard; }
  int mDeactivated = 0, mActivated = 0, mRefreshed = 0, mCommitted = 0, mAfterQuickLoad = 0, mKeyboard = 0;
};

/// A table file: the record count, then records of inRecordSize bytes with
/// the given 32-bit fields (record, byte offset, value).
struct KDSEField {
  uint32_t mRecord, mOffset;
  int32_t mValue;
};
inline FSMemoryFile KDSEMakeTable(uint32_t inCount, uint32_t inRecordSize, const std::vector<KDSEField>& inFields) {
  std::vector<uint8_t> theBytes(4 + static_cast<size_t>(inCount) * inRecordSize, 0);
  std::memcpy(theBytes.data(), &inCount, 4);
  for (const KDSEField& f : inFields) std::memcpy(theBytes.data() + 4 + f.mRecord * inRecordSize + f.mOffset, &f.mValue, 4);
  return FSMemoryFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
}

class KDSEEditorFixture : public KDUIManagerFixture {
 public:
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mFolder = std::filesystem::temp_directory_path() /
              ("orvane_editor_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    mOldStartup = gStartupDirectory;
    gStartupDirectory = mFolder.string() + "/";
    gResource = &mStrings;
    for (uint32_t theID : {100u, 200u, 300u}) mStrings.SetString(theID, UWideString("<" + std::to_string(theID) + ">"));
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    KDUIFScenarioEditor::SetServices(&mServices);
    KDSELoadThread::SetServices(&mLoad);
    KDInstallScenarioEditor();
    Manager().SetScenarioEditorActive(true);
    Manager().CreateScenarioEditorForm();
    ASSERT_NE(Editor(), nullptr);
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    Manager().DestroyScenarioEditorForm();
    gScenarioEditorOpen = false;
    KDSELoadThread::StopAndWait(nullptr, 2000);
    KDSELoadThread::SetFailCreation(false);
    KDUIFScenarioEditor::SetServices(nullptr);
    KDSELoadThread::SetServices(nullptr);
    KDGetScenarioEditorHooks() = KDScenarioEditorHooks{};
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    Manager().SetScenarioEditorActive(false);
    gResource = nullptr;
    if (mArchive != nullptr) {
      KDReleaseDataPath();
      gDataPath = mOldDataPath;
      gDataArchive = mOldArchive;
      mArchive->Dereference();
      mArchive = nullptr;
    }
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  /// Makes the data archive of the start-up folder hold inNames (relative to
  /// its "data" folder; loose copies are written, stored and removed again)
  /// and puts the game's data search path in place, as start-up does.
  void UseDataArchive(const std::vector<std::string>& inNames) {
    const std::string theData = gStartupDirectory + kkdDataFolder;
    for (const std::string& theName : inNames) {
      std::filesystem::create_directories((mFolder / "data" / theName).parent_path());
      std::ofstream(mFolder / "data" / theName) << "x";
    }
    mArchive = new FSArchive(FSFileSpec("", theData, std::string(kkdDataArchiveName) + kkdArchiveExtension));
    ASSERT_EQ(mArchive->Create(theData, inNames, 512), keseOK);
    for (const std::string& theName : inNames) std::filesystem::remove(mFolder / "data" / theName);
    mOldArchive = gDataArchive;
    mOldDataPath = gDataPath;
    // The search path about to be made gives this reference back; the
    // original is kept for the tear-down.
    if (mOldDataPath != nullptr) mOldDataPath->AddReference();
    gDataArchive = mArchive;
    KDSetDataSearchPath();
  }
  std::string Forms() const override { return kSETestForms; }
  KDUIFScenarioEditor* Editor() { return KDGetScenarioEditorForm(); }
  /// Opens the editor as the end of its start-up load does.
  void OpenEditor() {
    KDUILockGuard theGuard(gUIManager);
    gUIManager->SwapForm(Editor(), true);
  }
  /// Puts a counting tab in place of inTab's group.
  KDSECountingTab* CountingTab(uint32_t inTab) {
    auto theTab = std::make_unique<KDSECountingTab>(Editor());
    KDSECountingTab* theRaw = theTab.get();
    Editor()->SetTabGroup(static_cast<uint32_t>(kSETabTable[inTab].mGroup), std::move(theTab));
    return theRaw;
  }
  void ClickTab(uint32_t inTab) {
    Click(*Editor()->GetTabButton(inTab));
    Settle();
  }
  void ClickCommand(uint32_t inButton) {
    Click(*Editor()->GetControlByID(inButton));
    Settle();
  }
  /// A key press with modifier keys held, through the keyboard as a person types.
  void PressKey(uint32_t inKey, const std::vector<uint32_t>& inModifiers) {
    gISKeyboard->StartThread();
    const auto Key = [](GEInputEvent::Kind inKind, uint32_t inCode) {
      GEInputEvent theEvent;
      theEvent.mKind = inKind;
      theEvent.mKey = inCode;
      GEPushInputEvent(theEvent);
    };
    for (uint32_t theModifier : inModifiers) Key(GEInputEvent::kKeyDown, theModifier);
    Key(GEInputEvent::kKeyDown, inKey);
    Key(GEInputEvent::kKeyUp, inKey);
    for (uint32_t theModifier : inModifiers) Key(GEInputEvent::kKeyUp, theModifier);
    Settle();
  }

  std::filesystem::path mFolder;
  std::string mOldStartup;
  FSArchive* mArchive = nullptr;  ///< UseDataArchive's, one reference
  FSArchive* mOldArchive = nullptr;
  FSPath* mOldDataPath = nullptr;
  UResourceFile mStrings;
  KDScenarioManager* mManager = nullptr;
  KDSERecordingFormServices mServices;
  KDSERecordingLoadServices mLoad;
};
