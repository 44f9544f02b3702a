// A saved game taken apart for comparison: its header and each section's
// data uncompressed, in file order. Two saves of one game differ in their
// names and dates, and in whether the simulation clock ran when they were
// made; where else they differ is named down to the section and the byte,
// which a comparison of the compressed files cannot show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSChunk.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

struct KDSavedGameSection {
  uint32_t mTagID = 0;
  std::vector<unsigned char> mBytes;  ///< uncompressed
};

struct KDSavedGameImage {
  bool mRead = false;  ///< the header and every section it lists were read
  KDPSaveGameHeader mHeader;
  std::vector<KDSavedGameSection> mSections;
};

/// Reads a whole saved game from the start of inFile.
inline KDSavedGameImage KDReadSavedGameImage(FSBasicFile& inFile) {
  KDSavedGameImage theImage;
  if (theImage.mHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, inFile) != keseOK) return theImage;
  for (size_t i = 0; i < theImage.mHeader.mSectionIDs.size(); ++i) {
    FSChunk theChunk;
    if (theChunk.LoadChunkFromFile(inFile) != keseOK) return theImage;
    theImage.mSections.push_back(KDSavedGameSection{theChunk.GetTagID(), theChunk.GetData()});
  }
  theImage.mRead = true;
  return theImage;
}

/// Reads the saved game inName of the folder inFolder.
inline KDSavedGameImage KDReadSavedGameImage(const std::string& inFolder, const std::string& inName) {
  FSFileSpec theSpec("", inFolder, inName);
  if (theSpec.Open(kfsOpenRead) != keseOK) return {};
  FSMemoryFile theFile(1000, true, 1);
  const ESResult theLoad = theFile.Load(theSpec);
  theSpec.Close();
  if (theLoad != keseOK) return {};
  return KDReadSavedGameImage(theFile);
}

/// The data of the first section under inTagID (empty when none).
inline std::vector<unsigned char> KDSavedSectionBytes(const KDSavedGameImage& inImage, uint32_t inTagID) {
  for (const KDSavedGameSection& theSection : inImage.mSections) {
    if (theSection.mTagID == inTagID) return theSection.mBytes;
  }
  return {};
}

/// The bytes around inAt, in hexadecimal, for a report.
inline std::string KDBytesAround(const std::vector<unsigned char>& inBytes, size_t inAt) {
  std::string theText;
  const size_t theFirst = inAt >= 8 ? inAt - 8 : 0;
  for (size_t i = theFirst; i < std::min(inBytes.size(), inAt + 24); ++i) {
    char theByte[4];
    std::snprintf(theByte, sizeof theByte, "%02x", inBytes[i]);
    if (i == inAt) theText += '[';
    theText += theByte;
    if (i == inAt) theText += ']';
    theText += ' ';
  }
  return theText;
}

/// Where two byte strings first differ: empty when they are the same.
inline std::string KDFirstByteDifference(const std::vector<unsigned char>& inFirst,
                                         const std::vector<unsigned char>& inSecond) {
  const auto theEnd = inFirst.begin() + static_cast<std::ptrdiff_t>(std::min(inFirst.size(), inSecond.size()));
  const auto theAt = std::mismatch(inFirst.begin(), theEnd, inSecond.begin()).first;
  if (theAt == theEnd && inFirst.size() == inSecond.size()) return {};
  const auto theOffset = static_cast<size_t>(theAt - inFirst.begin());
  return "byte " + std::to_string(theOffset) + " of " + std::to_string(inFirst.size()) + " against " +
         std::to_string(inSecond.size()) + ": " + KDBytesAround(inFirst, theOffset) + "| " +
         KDBytesAround(inSecond, theOffset);
}

/// The offset of the clock's running byte in the simulation's block, which
/// opens the multiplayer section after the generator's seed and a reserved
/// word. A game saved from its own turn was running; one saved just after
/// its load, before its clock starts, was not. The reader ignores the byte.
inline constexpr size_t kKDClockRunningByte = 8;

/// Where two saved games first differ apart from their names, dates and
/// clock states: empty when they are the same.
inline std::string KDSavedGameDifference(const KDSavedGameImage& inFirst, const KDSavedGameImage& inSecond) {
  if (!inFirst.mRead || !inSecond.mRead) return "a saved game could not be read";
  KDPSaveGameHeader theHeaders[2] = {inFirst.mHeader, inSecond.mHeader};
  FSMemoryFile theHeaderFiles[2];
  std::vector<unsigned char> theHeaderBytes[2];
  for (int i = 0; i < 2; ++i) {
    theHeaders[i].mName = UWideString("name");
    theHeaders[i].mSaveDate = UWideString("date");
    if (theHeaders[i].Persist(kkdsgMajorVersion, kkdsgMinorVersion, theHeaderFiles[i]) != keseOK) {
      return "a header could not be written";
    }
    const unsigned char* const theBytes = theHeaderFiles[i].GetData();
    theHeaderBytes[i].assign(theBytes, theBytes + theHeaderFiles[i].GetLength());
  }
  if (std::string theAt = KDFirstByteDifference(theHeaderBytes[0], theHeaderBytes[1]); !theAt.empty()) {
    return "header, " + theAt;
  }
  if (inFirst.mSections.size() != inSecond.mSections.size()) return "the counts of sections";
  for (size_t i = 0; i < inFirst.mSections.size(); ++i) {
    const KDSavedGameSection& a = inFirst.mSections[i];
    const KDSavedGameSection& b = inSecond.mSections[i];
    if (a.mTagID != b.mTagID) return "the tag of section " + std::to_string(i);
    std::vector<unsigned char> theSecond = b.mBytes;
    if (a.mTagID == kkdcidMultiplayer && a.mBytes.size() > kKDClockRunningByte &&
        theSecond.size() > kKDClockRunningByte) {
      theSecond[kKDClockRunningByte] = a.mBytes[kKDClockRunningByte];
    }
    if (std::string theAt = KDFirstByteDifference(a.mBytes, theSecond); !theAt.empty()) {
      return "section " + std::to_string(a.mTagID) + ", " + theAt;
    }
  }
  return {};
}
