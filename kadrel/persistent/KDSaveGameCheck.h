// The checks made before a saved game or scenario file is trusted, and the
// reader that takes one section out of a scenario file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/core/KDFileNames.h"

class FSBasicFile;
class FSFile;
class FSMemoryFile;
class FSPersistent;
class KDPSaveGameHeader;

/// True when the file is an acceptable game file: its header reads with
/// (2, 25) and passes KDCheckSaveGameHeader. On success the file is left
/// open for reading at its start; on failure it is closed and outErrorText
/// holds the text to show (7152, 7153 or the check's own).
bool KDCheckSaveGameFile(FSFile& ioFile, UWideString& outErrorText);

/// The header-level checks (version, section ids, chunk sizes, campaign) on
/// a restored header, with inFile positioned after the header. A failing
/// rule with a text of its own puts it into gLoadSaveErrorMessage and
/// outErrorText; a failing chunk walk leaves both as they are.
bool KDCheckSaveGameHeader(const KDPSaveGameHeader& inHeader, UWideString& outErrorText, FSBasicFile& inFile);

/// Whether the version pair is one the reader accepts (1.182 to 2.25).
bool KDIsAcceptedSaveGameVersion(uint32_t inMajor, uint32_t inMinor);
/// Whether the id list has no id 0 (false, 7156 in outStringID) and each
/// required section exactly once (false, 7157).
bool KDCheckSectionIDs(const std::vector<uint32_t>& inIDs, uint32_t& outStringID);
/// Passes over one chunk header and its data for each listed id: 0 when all
/// are whole; kkdsgBadSection when a size cannot be read; kkdsgDamaged when a
/// chunk is larger than 0x80000000 bytes or than the rest of the stream, or
/// when the chunks together declare more than kkdsgMaxInflatedSize bytes
/// uncompressed; otherwise the chunk reader's code.
ESResult KDWalkSaveGameChunks(const std::vector<uint32_t>& inIDs, FSBasicFile& inFile);

/// Reads the first chunk with section id inSectionID of the file inFileName,
/// found through the data search path, and makes its object (the caller owns
/// it). keseNotFound when the file lists no such section.
ESResult KDReadChunkFromGameFile(const UWideString& inFileName, uint32_t inSectionID, FSPersistent*& outObject);

/// True when the name ends in ".scn", compared without regard to case.
bool KDHasScenarioExtension(const UWideString& inName);
/// True while a file whose name ends in ".scn" is being read.
bool KDIsLoadingScenarioFile();
void KDSetLoadingScenarioFile(bool inLoading);

