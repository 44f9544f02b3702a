// The Map tab's tests: the editor fixture over a small terrain table (with a
// water entry at index 8 and a cliff), a graphics object that records what
// the map actions asked of it and the locks held meanwhile, and elevation
// files written into the start-up folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/ui/KDUIFileComboBox.h"

/// Records the map actions' calls; GetDrawingStopped notes whether the
/// caller still held the world write lock or the UI manager's lock.
class KDSERecordingMapGraphics : public KDSEMapGraphics {
 public:
  bool StopDrawing() override {
    mCalls.push_back("stop");
    return true;
  }
  bool GetDrawingStopped() override {
    TSReadWriteLock* theLock = gWorld.GetLock();
    if (theLock != nullptr && theLock->IsWriteLockedByCurrentThread()) mHeldWorldLock = true;
    if (gUIManager != nullptr && gUIManager->GetDoesMyThreadHaveThisLocked()) mHeldUILock = true;
    if (mCalls.empty() || mCalls.back() != "wait") mCalls.push_back("wait");
    return mStops;
  }
  void StartDrawing() override { mCalls.push_back("start"); }
  uint32_t GetStopTimeout() override { return 30; }
  std::vector<std::string> mCalls;
  bool mStops = true;
  bool mHeldWorldLock = false, mHeldUILock = false;
};

/// A recording graphics object the map actions use while it lives; the
/// game's own comes back when it goes.
class KDSEInstalledMapGraphics : public KDSERecordingMapGraphics {
 public:
  KDSEInstalledMapGraphics() { KDSESetMapGraphics(this); }
  ~KDSEInstalledMapGraphics() override { KDSESetMapGraphics(nullptr); }
  KDSEInstalledMapGraphics(const KDSEInstalledMapGraphics&) = delete;
  KDSEInstalledMapGraphics& operator=(const KDSEInstalledMapGraphics&) = delete;
};

class KDSEMapFixture : public KDSEEditorFixture {
 public:
  void SetUp() override {
    KDReleaseDatabaseTables();
    std::string theTerrains = "table = DBTerrain\n";
    for (int32_t i = 0; i < 9; ++i) {
      const int32_t theName = i == 0 ? 500 : i == 1 ? 501 : i == 8 ? 502 : 0;
      theTerrains += "[record]\nBaseTexture = \"t" + std::to_string(i) + "\"\nTextureSetSlot = " + std::to_string(i) +
                     "\nID = " + std::to_string(i == 2 || i == 3 ? 9 : i) + "\nNameStringID = " +
                     std::to_string(theName) + "\nShowInEditor = " + (theName != 0 ? "1" : "0") + "\n";
    }
    LoadTable(kkdttTerrain, theTerrains);
    LoadTable(kkdttCliffTerrain, "table = DBCliffTerrain\n[record]\nName = \"rock\"\nID = 0\nValues = 2 3 0\n");
    mDBStrings.SetString(500, UWideString("Grass"));
    mDBStrings.SetString(501, UWideString("beach"));
    mDBStrings.SetString(502, UWideString("Water"));
    mOldDBStrings = gDBResource;
    gDBResource = &mDBStrings;
    KDSESetMapGraphics(&mGraphics);
    // A minimap another suite left behind would read that suite's players.
    mOldMiniMap = gMiniMap;
    gMiniMap = nullptr;
    KDSEEditorFixture::SetUp();
    mStrings.SetString(36300, UWideString("unusable %s"));
    mStrings.SetString(36301, UWideString("drawing went on"));
    mStrings.SetString(36302, UWideString("generation failed"));
    mStrings.SetString(36303, UWideString("no real type"));
  }
  void TearDown() override {
    KDSEEditorFixture::TearDown();
    KDSESetMapGraphics(nullptr);
    gWorld.SetMap(nullptr);
    gMiniMap = mOldMiniMap;
    gDBResource = mOldDBStrings;
    KDReleaseDatabaseTables();
  }
  static void LoadTable(uint32_t inType, const std::string& inText) {
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
    ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
  }
  KDUIFSEMap& Tab() { return *dynamic_cast<KDUIFSEMap*>(Editor()->GetTabGroup(kSETabMap)); }
  /// Types into a box as the designer does: the old text erased first.
  static void Type(UIEditBox& inBox, const std::string& inText) {
    while (!inBox.GetText(0).empty()) inBox.KeyPressed(14, 0);
    for (char theCharacter : inText) inBox.CharacterTyped(static_cast<unsigned char>(theCharacter));
  }
  /// Writes an elevation pair into the elevation folder.
  void WriteElevation(const std::string& inName, const std::string& inHeader, const std::vector<int16_t>& inSamples,
                      size_t inDropBytes = 0) {
    const std::filesystem::path theFolder = mFolder / "data" / "Scenarios" / "Elevation Maps";
    std::filesystem::create_directories(theFolder);
    std::ofstream(theFolder / (inName + ".txt")) << inHeader;
    std::string theBytes;
    for (int16_t theSample : inSamples) {
      theBytes += static_cast<char>(static_cast<uint16_t>(theSample) & 0xFF);
      theBytes += static_cast<char>(static_cast<uint16_t>(theSample) >> 8);
    }
    theBytes.resize(theBytes.size() - std::min(inDropBytes, theBytes.size()));
    std::ofstream(theFolder / (inName + ".dat"), std::ios::binary) << theBytes;
  }
  /// Chooses an elevation map by name in the tab's list (after a refresh).
  void ChooseElevation(const std::string& inName) {
    KDUIFileComboBox* theBox = Tab().GetElevationBox();
    theBox->Refresh(false);
    ASSERT_EQ(theBox->SelectFile(inName), 0) << inName;
    theBox->FireTrigger(kuitrChanged, 0);
  }
  void CreateMap() {
    Click(*Editor()->GetControlByID(kSEMCreateMap));
    Settle();
  }
  KDMap* Map() const { return dynamic_cast<KDMap*>(gWorld.mMap); }

  KDSERecordingMapGraphics mGraphics;
  UResourceFile mDBStrings;
  UResourceFile* mOldDBStrings = nullptr;
  KDMiniMap* mOldMiniMap = nullptr;
};
