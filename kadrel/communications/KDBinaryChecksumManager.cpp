// Summing the program's files into the data checksum.
#include "kadrel/communications/KDBinaryChecksumManager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSHostPath.h"
#include "engine/fs/FSPath.h"

// Adds the bytes, or the write times and sizes, of registered files and the archives' tags into
// one 32-bit sum, and puts part of it into the version text. Entries and the data path have to be
// set before the first computing GetChecksum call, because its cached result stands until Clear.
// GetChecksum and ComputeFileChecksum both go through SumEntries, which lists each folder's
// matches and passes them to one of the two file sums. ComputeFileChecksum leaves the cache and
// gVersionString alone.
UWideString gVersionString = kKDBuildVersionString;
KDBinaryChecksumManager gBinaryChecksumManager;

namespace {
constexpr uint32_t kBlockSize = 2048;
}  // namespace

void KDBinaryChecksumManager::AddEntry(const std::string& inDirectory, const std::string& inPattern,
                                       bool inAttributes) {
  mEntries.push_back({inDirectory, inPattern, inAttributes});
}

void KDBinaryChecksumManager::Clear() {
  mEntries.clear();
  mChecksum = 0;
  mComputed = false;
  mDataPath = nullptr;
  gVersionString = kKDBuildVersionString;
}

uint32_t KDBinaryChecksumManager::GetChecksum(bool inCompute) {
  // An empty list is not marked as computed, so entries added later are still summed.
  if (mComputed || !inCompute || mEntries.empty()) return mChecksum;
  mChecksum = SumEntries(mEntries, false);
  mComputed = true;
  const uint32_t theVersion = gVersionString.Find("v");
  const UWideString theKept = theVersion == UWideString::kNotFound ? gVersionString
                                                                     : gVersionString.GetSubstring(theVersion);
  // A checksum of 0x12345 masks to 0x345, or 837, so "2004.09.27.v1.3" becomes "v1.3.0837". The
  // mask allows at most 8191, which fits the four digits.
  gVersionString = theKept + UWideString::Format(".%04u", mChecksum & 0x1FFFu);
  return mChecksum;
}

uint32_t KDBinaryChecksumManager::SumFileBytes(const std::string& inHostPath) {
  std::ifstream theFile(inHostPath, std::ios::binary);
  if (!theFile) return 0;  // a file that cannot be opened adds nothing
  uint32_t theSum = 0;
  char theBlock[kBlockSize];
  // A file longer than a block is read in whole blocks while a block
  // remains, the rest byte by byte; the sum is the same, the reads fewer.
  theFile.seekg(0, std::ios::end);
  auto theLeft = static_cast<uint64_t>(theFile.tellg());
  theFile.seekg(0, std::ios::beg);
  const bool theInBlocks = theLeft > kBlockSize;
  // A file of 5000 bytes gives two blocks and leaves 904 bytes for the loop below; one of exactly
  // 2048 bytes is read there entirely.
  while (theInBlocks && theLeft >= kBlockSize && theFile.read(theBlock, kBlockSize)) {
    // Plain char may be signed: without the cast 0xFF would add -1 instead of 255.
    for (char theByte : theBlock) theSum += static_cast<unsigned char>(theByte);
    theLeft -= kBlockSize;
  }
  char theByte = 0;
  while (theFile.get(theByte)) theSum += static_cast<unsigned char>(theByte);
  return theSum;
}

uint32_t KDBinaryChecksumManager::SumFileAttributes(const std::string& inHostPath) {
  std::error_code theError;
  const uint64_t theSize = std::filesystem::file_size(inHostPath, theError);
  if (theError) return 0;
  const auto theTime = std::filesystem::last_write_time(inHostPath, theError);
  if (theError) return 0;
  // The write time as a count of 100 ns steps since 1601, the form whose
  // high half the sum takes.
  const auto theSinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(theTime).time_since_epoch());
  const uint64_t theSteps = static_cast<uint64_t>(theSinceUnix.count() / 100) + 116444736000000000ull;
  // The time's high half steps about every 430 seconds, so writes within one such step sum alike.
  return static_cast<uint32_t>(theSteps >> 32) + static_cast<uint32_t>(theSize >> 32) +
         static_cast<uint32_t>(theSize);
}

uint32_t KDBinaryChecksumManager::SumEntries(const std::vector<Entry>& inEntries, bool inSkipArchives) const {
  uint32_t theSum = 0;
  // Wrapping addition gives the same sum in whatever order entries and files are visited.
  for (auto theEntry = inEntries.rbegin(); theEntry != inEntries.rend(); ++theEntry) {
    std::string theFolder;
    if (FSResolveDirectory(theEntry->mDirectory, theFolder) != keseOK) continue;
    for (const std::string& theName : FSListHostFolder(theFolder, theEntry->mPattern)) {
      // Nothing is put between the two, so the resolved folder must end in a separator.
      const std::string thePath = theFolder + theName;
      theSum += theEntry->mAttributes ? SumFileAttributes(thePath) : SumFileBytes(thePath);
    }
  }
  if (!inSkipArchives && mDataPath != nullptr) {
    for (uint32_t i = 0; i < mDataPath->GetArchiveCount(); ++i) {
      const FSArchive* theArchive = mDataPath->GetArchive(i);
      std::string theTag;
      int theValue = 0;
      // An archive without the tag, or whose tag does not start with a number, adds nothing.
      if (theArchive != nullptr && theArchive->GetTag("Timestamp", theTag) == keseOK &&
          std::sscanf(theTag.c_str(), "%d", &theValue) == 1) {
        theSum += static_cast<uint32_t>(theValue);
      }
    }
  }
  return theSum;
}

uint32_t KDBinaryChecksumManager::ComputeFileChecksum(const std::string& inDirectory, const std::string& inPattern,
                                                      bool inAttributes, bool inSkipArchives) const {
  return SumEntries({{inDirectory, inPattern, inAttributes}}, inSkipArchives);
}
