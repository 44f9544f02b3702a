// The program's entry sequence: one instance only, the engine services, the
// string tables, the stored preferences and the data paths, the start-up
// steps and nodes, the user-interface loop, and the orderly shutdown through
// the callbacks each step registered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSPersistent;
class GERasterizer;
class UIManager;

/// What the entry needs of the user interface, which lives in a component
/// above this one: make the user-interface object, run its loop (0 for a
/// normal end), delete it.
struct KDUserInterfaceHooks {
  bool (*mCreate)() = nullptr;
  /// The game's interface manager for start-up step 5 (the engine's plain
  /// one when not set): rasterizer, window width and height, screen.
  UIManager* (*mCreateManager)(GERasterizer*, uint32_t, uint32_t, uint32_t) = nullptr;
  int32_t (*mRun)(const UWideString& inCommandLine) = nullptr;
  void (*mDelete)() = nullptr;
};

/// What the entry needs of the saved-game component, which lives above this
/// one: start and stop the save/load thread (true when a thread exists
/// afterwards), and make the prototypes of the saved-game sections.
struct KDSaveLoadHooks {
  bool (*mSetUp)() = nullptr;
  bool (*mShutDown)() = nullptr;
  FSPersistent* (*mMakeSectionPrototype)(uint32_t inSectionID) = nullptr;
  /// Deletes whatever the game state still holds (KDGameState::Reset).
  void (*mResetGameState)() = nullptr;
  /// The saved-game conversion: reads the game inName of the host folder
  /// inFolder at once (the caller holds the world write lock), and writes
  /// the game there as inName.
  ESResult (*mLoadAtOnce)(const std::string& inFolder, const std::string& inName) = nullptr;
  ESResult (*mSaveAs)(const std::string& inFolder, const std::string& inName) = nullptr;
};

/// What the entry needs of the data pre-loading thread, which lives above
/// this component: make it (true when it exists afterwards), end its loop,
/// delete it.
struct KDPreLoadingHooks {
  bool (*mCreate)() = nullptr;
  void (*mQuit)() = nullptr;
  void (*mDelete)() = nullptr;
};

struct KDEntryOptions {
  /// The start-up folder (host path): the executable's folder, which holds
  /// the string tables, with "data/" below it.
  std::string mStartupDirectory;
  /// Folder of the single-instance lock ("" for the usual one).
  std::string mInstanceLockFolder;
  UWideString mCommandLine;
  KDUserInterfaceHooks mUserInterface;
  KDSaveLoadHooks mSaveLoad;
  KDPreLoadingHooks mPreLoading;
  void* mInstance = nullptr;
};

/// String ids of the start-up failure messages.
inline constexpr uint32_t kkdsRendererFailed = 10093;
inline constexpr uint32_t kkdsSoundFailed = 10094;
/// The name of the single-instance lock.
inline constexpr const char* kkdInstanceName = "CorvantaPresentsKadrel";

/// The entry sequence; 0, or 1 when the interface could not run its loop
/// (its hot keys could not be loaded).
int KDMain(const KDEntryOptions& inOptions);

// The start-up steps, in the order the entry runs them.
bool KDStartEngine(UWideString& outErrorText);
bool KDCreateMainWindow();
bool KDInitSounds();
void KDCreateManagers();
void KDRegisterMessagesAndChecksum();
void KDQueueDatabaseNodes();
void KDCreateGameServices();
void KDCreateWorkerObjects();
/// The orderly stop after the user-interface loop, before the engine's
/// shutdown callbacks run.
void KDShutdownGame();

/// The saved-game hooks the entry was given (the entry sets them first).
const KDSaveLoadHooks& KDGetEntrySaveLoadHooks();
void KDSetEntrySaveLoadHooks(const KDSaveLoadHooks& inHooks);

/// The six campaign numbers read from strings 50, 51, 52, 53, 55 and 54.
extern uint32_t gCampaignNumbers[6];

/// The shutdown callbacks that have run since start-up, by their letters
/// ('A', 'E', 'C', 'D', 'F', 'G', 'H', and 'P' for the persistent list), in
/// the order they ran. Cleared when the entry starts.
const std::vector<char>& KDGetShutdownCallbacksRun();

// ---- The start-up node table ----------------------------------------------
/// Which step queues a node.
enum KDStartupStep : uint8_t {
  kkdStepCreateMainWindow,
  kkdStepStartEngine,
  kkdStepCreateManagers,
  kkdStepMessagesAndChecksum,
  kkdStepDatabaseNodes,
  kkdStepGameServices,
};
struct KDStartupNodeEntry {
  uint32_t mID;
  const char* mFileName;  ///< a table file, or null for a node with a function
  std::vector<uint32_t> mDependencies;
  KDStartupStep mStep;
  bool mRunAtOnce;    ///< the entry runs it right after queueing it
  bool mReaderBuilt;  ///< this build can do the node's work
};
/// Every start-up node in queue order.
const std::vector<KDStartupNodeEntry>& KDGetStartupNodeTable();
/// Queues node inID as its table entry says (false for an id not in it).
bool KDQueueStartupNode(uint32_t inID);
