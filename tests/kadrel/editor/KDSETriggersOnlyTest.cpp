// The editor's script-only save and load: Ctrl+S writes the script and its
// report, Ctrl+L reads it back into another scenario; a damaged file
// changes nothing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSETriggersOnly.h"
#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/ui/KDUIFError.h"

namespace {

// Runs the script-only save and load, partly by key presses on an open editor and partly by direct
// calls, and judges them by comparing byte strings. Bytes serialises a manager in memory,
// ReadScriptFile fetches what lies on disk, and AddScript fills a manager with a trigger wired to
// its own effect. The load tests put a different script in the manager before loading, so that a
// load that changed nothing, or changed too much, shows in the comparison.
constexpr uint32_t kKeyS = 31;
constexpr uint32_t kKeyL = 38;

// Binary mode keeps line ends as they are, so the text can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadScriptFile(const std::filesystem::path& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

std::string Bytes(KDScenarioManager& inManager) {
  FSMemoryFile theFile;
  EXPECT_EQ(inManager.Persist(2, 25, theFile), keseOK);
  // Persist leaves the position behind the written bytes; without the rewind the read would start
  // at the end.
  theFile.Rewind();
  std::string theBytes(theFile.GetLength(), '\0');
  if (!theBytes.empty()) theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  return theBytes;
}

void AddScript(KDScenarioManager& ioManager, const std::string& inName) {
  ioManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString(inName + " effect"), kkdsmeGame));
  auto theTrigger = std::make_unique<KDSMTrigger>();
  theTrigger->mName = UWideString(inName);
  // The effect was pushed first, so its index is the last one whatever the list already held.
  // front() relies on a new trigger coming with an effect wrapper.
  theTrigger->mEffectWrappers.front()->mEffectIndex = static_cast<int32_t>(ioManager.mEffects.size()) - 1;
  ioManager.mTriggers.push_back(std::move(theTrigger));
}

class KDSETriggersOnlyTest : public KDSEEditorFixture {
 protected:
  std::filesystem::path ScriptFile() const { return mFolder / kSETriggersOnlyFile; }
  std::filesystem::path ReportFile() const { return mFolder / kSETriggersReportFile; }
  // Null when no form is current or the current form is not an error box.
  KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
};

TEST_F(KDSETriggersOnlyTest, CtrlSWritesTheScriptAndItsReportAndCtrlLReadsItIntoAnotherScenario) {
  AddScript(*mManager, "Moved");
  OpenEditor();
  PressKey(kKeyS, {kgeKeyControl});
  ASSERT_TRUE(std::filesystem::exists(ScriptFile()));
  EXPECT_EQ(ReadScriptFile(ScriptFile()), Bytes(*mManager));
  int32_t theSize = 0;
  const std::vector<int32_t> theTiles = KDSETriggersReport::CollectTileTypes(gWorld.mMap, theSize);
  EXPECT_EQ(ReadScriptFile(ReportFile()), KDSETriggersReport::Write(*mManager, theTiles, theSize));
  // rfind with position 0 looks at the start alone, so this holds just when the report opens with
  // the trigger's name.
  EXPECT_EQ(ReadScriptFile(ReportFile()).rfind("Moved\n", 0), 0u);
  // Another scenario (another map's script) takes the saved one whole.
  const std::string theSaved = Bytes(*mManager);
  mManager->Reset();
  // A load that appended instead of replacing would leave two triggers here.
  AddScript(*mManager, "Other");
  PressKey(kKeyL, {kgeKeyControl});
  ASSERT_EQ(mManager->mTriggers.size(), 1u);
  EXPECT_EQ(mManager->mTriggers[0]->mName.ToUTF8(), "Moved");
  EXPECT_EQ(Bytes(*mManager), theSaved);
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(KDSETriggersOnlyTest, LoadingWithoutAFileKeepsTheScript) {
  AddScript(*mManager, "Kept");
  EXPECT_EQ(KDUIELoadScenarioTriggersOnly::Load(*mManager, mFolder.string() + "/"), keseFileNotFound);
  ASSERT_EQ(mManager->mTriggers.size(), 1u);
  EXPECT_EQ(mManager->mTriggers[0]->mName.ToUTF8(), "Kept");
}

TEST_F(KDSETriggersOnlyTest, ATruncatedFileLeavesTheScriptUntouchedAndIsTold) {
  AddScript(*mManager, "Saved");
  AddScript(*mManager, "Saved too");
  ASSERT_EQ(KDUIESaveScenarioTriggersOnly::Save(*mManager, mFolder.string() + "/"), keseOK);
  const std::string theWhole = ReadScriptFile(ScriptFile());
  mStrings.SetString(kSETriggersLoadFailedString, UWideString("unreadable"));
  mManager->Reset();
  AddScript(*mManager, "Current");
  const std::string theCurrent = Bytes(*mManager);
  OpenEditor();
  // Empty, cut within the first bytes, cut in the middle, and short of just the last byte.
  for (const size_t theLength : {size_t{0}, size_t{3}, theWhole.size() / 2, theWhole.size() - 1}) {
    // The temporary stream closes at the end of the statement, so the shortened file is complete
    // on disk before the key press reads it.
    std::ofstream(ScriptFile(), std::ios::binary | std::ios::trunc) << theWhole.substr(0, theLength);
    PressKey(kKeyL, {kgeKeyControl});
    EXPECT_EQ(Bytes(*mManager), theCurrent) << theLength;
    ASSERT_NE(Box(), nullptr) << theLength;
    EXPECT_EQ(Box()->GetMessage(), "unreadable");
    // Otherwise the next length would find this box still open and pass without a new one.
    KDCloseOpenDialogs(*this);
  }
}

TEST_F(KDSETriggersOnlyTest, ASaveThatCannotOpenWritesNeitherFile) {
  AddScript(*mManager, "Lost");
  // The start-up directory is a file: nothing can be made in it.
  const std::string theBlocked = (mFolder / "blocked").string();
  std::ofstream(theBlocked) << "x";
  EXPECT_NE(KDUIESaveScenarioTriggersOnly::Save(*mManager, theBlocked + "/"), keseOK);
  EXPECT_FALSE(std::filesystem::exists(ReportFile()));
  EXPECT_FALSE(std::filesystem::exists(ScriptFile()));
}

}  // namespace
