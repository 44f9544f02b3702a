// Saving and loading games by name: the running game turned into sections
// and handed to the save/load thread, files opened, checked and read into
// the game state, the pause around both, and autosave pruning.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSFile;
class FSFileSpec;
class FSMemoryFile;
class FSPersistent;
class KDGameState;
class KDPSaveGameHeader;

using KDPersistentList = std::vector<std::unique_ptr<FSPersistent>>;

/// Makes the object of one section of a save from the running game. The
/// sections whose classes live in other components (effects 10, environment
/// 12, zones 13) are installed by them; the others have built-in sources,
/// which may be replaced.
using KDSaveSectionSource = FSPersistent* (*)();
void KDSetSaveSectionSource(uint32_t inSectionID, KDSaveSectionSource inSource);

extern UWideString gLastLoadedGameName;
extern UWideString gLastLoadedGameDate;

// Saving
ESResult KDSaveGameFile(const UWideString& inName, uint32_t inSaveTime, bool inQuiet, const UWideString& inFolder,
                        bool inSynchronous);
ESResult KDSaveGameToMemoryFile(std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inSynchronous);
ESResult KDWriteSaveGame(const UWideString& inName, uint32_t inSaveTime, std::unique_ptr<FSMemoryFile> inMemoryFile,
                         std::unique_ptr<FSFileSpec> inFileSpec, bool inSynchronous);
/// The sections in file order: 1, 2, 4, 3, 6, 10, 12, 13, 5, 7, 8, 11. A
/// required section without a source is keseNotInitialized.
ESResult KDBuildPersistentList(KDPersistentList& outList);
void KDFillSaveGameHeader(const UWideString& inName, KDPSaveGameHeader& outHeader, const KDPersistentList& inList);
/// Serialises every section into a chunk and makes the save job: run at
/// once when synchronous (its failure text goes to gLoadSaveErrorMessage),
/// else queued on the save/load thread. The list is emptied on success.
ESResult KDWriteSaveGameChunks(KDPersistentList& ioList, std::unique_ptr<FSMemoryFile> inMemoryFile,
                               std::unique_ptr<FSFileSpec> inFileSpec, uint32_t inSaveTime, bool inSynchronous);

// Opening and pausing
/// Names the file start-up directory + inFolder + inName and opens it: for
/// reading (failure 7152) or for writing into a temporary file beside it
/// (failure 10049); the old file is only replaced when the write completes.
ESResult KDOpenGameFile(FSFileSpec& ioSpec, bool inForReading, const UWideString& inName,
                        const UWideString& inFolder);
ESResult KDPauseForSaveLoad(bool inLoadMode, bool inQuiet);
ESResult KDResumeAfterSaveLoad(bool inLoadMode, bool inQuiet);
/// Restores the master volume taken by the pause, and nothing else: for a
/// load that failed after its pause.
void KDRestoreVolumeAfterFailedLoad();
ESResult KDFindFileInDataPath(const UWideString& inName, const UWideString& inFolder, FSFileSpec& outSpec);
/// The 32-bit value that closes a saved game or scenario file.
bool KDReadClosingValue(FSFileSpec& ioSpec, uint32_t& outValue);
/// A set-up's saved game (kind 2, "Saved Games\\") or scenario (kind 1,
/// "Scenarios\\") of that name: its path on this machine and its closing
/// value, when that equals the value its header records.
bool KDFindSetupFile(int32_t inGameKind, const UWideString& inFileName, std::string& outPath, uint32_t& outChecksum);
/// asctime of the local time ("Date/time failed." without a clock); with
/// inDateOnly the text ends before its line break.
UWideString KDGetDateTimeText(bool inDateOnly);

// Loading
ESResult KDRequestLoadGame(const UWideString& inName, bool inApplyAtOnce, bool inQuiet, const UWideString& inFolder,
                           bool inResumeGraphics);
ESResult KDLoadGameFromFile(FSFile& ioFile, bool inApplyAtOnce, bool inQuiet, bool inRestartDrawing);
/// Applied at once the file is read into gGameState (not ioState) and
/// started: see KDLoadAndStartGame.
ESResult KDLoadGameIntoState(FSFile& ioFile, bool inApplyAtOnce, KDGameState& ioState);
/// Resets gGameState, reads the file into it and, unless its options carry
/// a protected text (then kkdsgCannotStart), clears the world and starts
/// the read game in it as a load.
ESResult KDLoadAndStartGame(FSFile& ioFile);
/// 0 when the file was read into the game state, else kkdsgInvalidFile.
ESResult KDReadGameFile(KDGameState& ioState, FSFile& ioFile);

// Entries of the in-game quick save and load
/// Writes the running game into inSpec (open for writing) at once:
/// KDWriteSaveGame, synchronous. On success the writer took both objects.
ESResult KDWriteGameFile(const UWideString& inName, uint32_t inSaveTime, std::unique_ptr<FSMemoryFile>& ioMemoryFile,
                         std::unique_ptr<FSFileSpec>& ioSpec);
/// Loads the file start-up directory + inName as a saved game, applied at
/// once. The file and its header are checked before anything is replaced:
/// a file that fails the check is refused with the world untouched
/// (outErrorText holds the reader's text). outChecked, when given, tells
/// whether the checks passed, so that a failure after them (when the running
/// game may already be partly replaced) can be told from one before.
ESResult KDLoadGameFile(const UWideString& inName, bool inQuiet, bool inRestartDrawing, UWideString& outErrorText,
                        bool* outChecked = nullptr);

/// Deletes the least autosaves (by file order) matching inPattern in
/// inFolder so that at most inKeep - 1 remain for the new one to join.
void KDPruneAutosaves(const UWideString& inPattern, const UWideString& inFolder, int32_t inKeep);
