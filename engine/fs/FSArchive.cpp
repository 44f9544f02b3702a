// Archives: a header, the members' data on block bounds, then one directory
// of tags and members at the end of the file. Every count, size and offset
// read is checked against the file before it is used.
#include "engine/fs/FSArchive.h"

#include <zlib.h>

#include "engine/fs/FSHostPath.h"
#include "engine/fs/FSMemoryFile.h"

namespace {

// Packs files into one archive and reads them back by name. Create writes a placeholder header,
// the member data and the directory, then fills in the header and reopens the result. Open and
// OpenFromMemory both hand a source to OpenSource, which lets ReadIndex check it and fill the
// tags, members and lookup index. Member lookups normalize and case-fold the name before searching
// that index, and ReadFile then reads from the shared source under mSourceLock.
constexpr uint32_t kArchiveMagic = 0x52415346;  // "FSAR"
constexpr uint32_t kArchiveVersion = 1;
// Eight 32-bit words: magic, version, block size, tag count, member count, directory offset,
// directory length and CRC.
constexpr uint32_t kHeaderSize = 32;
// Smallest directory records: a tag with an empty value, a member.
constexpr uint32_t kMinTagRecord = 2 + 1 + 4;
// Name length, one name byte, then offset, size and CRC: 15 bytes.
constexpr uint32_t kMinMemberRecord = 2 + 1 + 12;

// Passing the previous result as inCrc continues a running CRC, so data can be fed in pieces.
uint32_t Crc(uint32_t inCrc, const unsigned char* inBytes, uint32_t inCount) {
  return static_cast<uint32_t>(crc32(inCrc, inBytes, inCount));
}

// CRC-32 of the first seven header words (little-endian) and the directory,
// so that damage to either is seen; members carry CRCs of their own.
uint32_t DirectoryCrc(const uint32_t (&inHeader)[8], const unsigned char* inDirectory, uint32_t inCount) {
  // 28 bytes are seven words; the eighth holds the CRC itself and can't cover itself. Shifting the
  // bytes out by hand gives the same CRC on any host byte order.
  unsigned char theHeader[28];
  for (unsigned i = 0; i < 7; ++i)
    for (unsigned b = 0; b < 4; ++b) theHeader[i * 4 + b] = static_cast<unsigned char>(inHeader[i] >> (8 * b));
  return Crc(Crc(0, theHeader, sizeof theHeader), inDirectory, inCount);
}

ESResult ReadName(FSBasicFile& inFile, std::string& outName) {
  uint16_t theLength = 0;
  ESResult theResult = inFile.Read(theLength);
  if (theResult != keseOK) return theResult;
  // The length is checked before the resize, so a damaged value can't cause a read past the end.
  if (theLength == 0 || theLength > FSArchive::kMaxNameLength || theLength > inFile.GetRemaining())
    return keseCorruptData;
  outName.resize(theLength);
  return inFile.Read(outName.data(), theLength);
}

ESResult WriteName(FSBasicFile& inFile, const std::string& inName) {
  // The 16-bit cast relies on names having been held to kMaxNameLength earlier, by SetTag, Create
  // or ReadName.
  const ESResult theResult = inFile.Write(static_cast<uint16_t>(inName.size()));
  return theResult != keseOK ? theResult : inFile.Write(inName.data(), static_cast<uint32_t>(inName.size()));
}

// Zero bytes up to the next multiple of inBlockSize.
ESResult PadToBlock(FSBasicFile& inFile, uint32_t inBlockSize) {
  static const unsigned char kZeros[256] = {};
  const uint64_t thePosition = inFile.GetPosition();
  // The outer remainder turns a full block into 0 when the position is already aligned. With
  // blocks of 2048, position 5000 needs 2048 - 904 = 1144 bytes and position 6144 needs none.
  uint64_t thePadding = (inBlockSize - thePosition % inBlockSize) % inBlockSize;
  // Offsets are stored in 32 bits; the sum is 64-bit so that it can exceed that limit and be
  // caught here.
  if (thePosition + thePadding > UINT32_MAX) return keseOutOfRange;
  while (thePadding > 0) {
    const uint32_t theCount = thePadding < sizeof kZeros ? static_cast<uint32_t>(thePadding) : sizeof kZeros;
    const ESResult theResult = inFile.Write(kZeros, theCount);
    if (theResult != keseOK) return theResult;
    thePadding -= theCount;
  }
  return keseOK;
}

}  // namespace

FSArchive::FSArchive(const FSFileSpec& inFile) : mFile(inFile) {}

FSArchive::~FSArchive() = default;

ESResult FSArchive::Open() {
  // The source is a separate copy of mFile, since OpenSource takes ownership of what it reads
  // from.
  auto theFile = std::make_unique<FSFileSpec>(mFile);
  const ESResult theResult = theFile->Open(kfsOpenRead);
  if (theResult != keseOK) {
    Close();
    return theResult;
  }
  return OpenSource(std::move(theFile));
}

ESResult FSArchive::OpenFromMemory(const void* inBytes, uint32_t inByteCount) {
  return OpenSource(std::make_unique<FSMemoryFile>(inBytes, inByteCount));
}

// The old archive is dropped first, even if the new one then proves unreadable. mSource is set
// only after ReadIndex succeeds. The lock is taken after Close returns because Close locks the
// same non-recursive mutex.
ESResult FSArchive::OpenSource(std::unique_ptr<FSBasicFile> inSource) {
  Close();
  const ESResult theResult = ReadIndex(*inSource);
  if (theResult != keseOK) {
    Close();
    return theResult;
  }
  std::lock_guard<std::mutex> theGuard(mSourceLock);
  mSource = std::move(inSource);
  return keseOK;
}

// Also forgets the tags and invalidates any Member pointer obtained from FindMember.
void FSArchive::Close() {
  std::lock_guard<std::mutex> theGuard(mSourceLock);
  mSource.reset();
  mTags.clear();
  mMembers.clear();
  mMemberIndex.clear();
}

// Parses into local tables and moves them into the object only at the end, so a failure part way
// leaves no half-filled index.
ESResult FSArchive::ReadIndex(FSBasicFile& inSource) {
  const uint32_t theFileLength = inSource.GetLength();
  if (theFileLength < kHeaderSize) return keseCorruptData;
  ESResult theResult = inSource.SetPosition(0);
  if (theResult != keseOK) return theResult;
  uint32_t theHeader[8];
  for (uint32_t& theWord : theHeader) {
    theResult = inSource.Read(theWord);
    if (theResult != keseOK) return keseCorruptData;
  }
  const uint32_t theBlockSize = theHeader[2], theTagCount = theHeader[3], theMemberCount = theHeader[4];
  const uint32_t theDirectoryOffset = theHeader[5], theDirectoryLength = theHeader[6];
  if (theHeader[0] != kArchiveMagic || theHeader[1] != kArchiveVersion) return keseCorruptData;
  if (theBlockSize == 0 || theBlockSize > kMaxBlockSize) return keseCorruptData;
  // The directory ends the file exactly.
  if (theDirectoryOffset < kHeaderSize || theDirectoryOffset > theFileLength ||
      theFileLength - theDirectoryOffset != theDirectoryLength)
    return keseCorruptData;
  // Dividing avoids the overflow that multiplying a huge count could cause. A 30-byte directory
  // allows at most 30 / 15 = 2 members, which bounds the loops below.
  if (theTagCount > theDirectoryLength / kMinTagRecord || theMemberCount > theDirectoryLength / kMinMemberRecord)
    return keseCorruptData;

  std::vector<unsigned char> theBytes(theDirectoryLength);
  if (inSource.SetPosition(theDirectoryOffset) != keseOK || inSource.Read(theBytes.data(), theDirectoryLength) != keseOK)
    return keseCorruptData;
  // Checked before parsing, so the records below are read only from a directory that matches its
  // header.
  if (DirectoryCrc(theHeader, theBytes.data(), theDirectoryLength) != theHeader[7]) return keseCorruptData;
  FSMemoryFile theDirectory(theBytes.data(), theDirectoryLength);

  std::vector<std::pair<std::string, std::string>> theTags;
  std::set<std::string> theTagNames;
  for (uint32_t i = 0; i < theTagCount; ++i) {
    std::string theName, theValue;
    uint32_t theValueLength = 0;
    // The value length is held against the bytes left before it sizes a string; zero is allowed.
    if (ReadName(theDirectory, theName) != keseOK || theDirectory.Read(theValueLength) != keseOK ||
        theValueLength > theDirectory.GetRemaining())
      return keseCorruptData;
    theValue.resize(theValueLength);
    if (theDirectory.Read(theValue.data(), theValueLength) != keseOK) return keseCorruptData;
    // Tag names must be unique with exact spelling, unlike member names, which are compared
    // case-folded.
    if (!theTagNames.insert(theName).second) return keseCorruptData;
    theTags.emplace_back(std::move(theName), std::move(theValue));
  }

  std::vector<Member> theMembers;
  std::map<std::string, size_t> theIndex;
  for (uint32_t i = 0; i < theMemberCount; ++i) {
    Member theMember;
    std::string theName;
    if (ReadName(theDirectory, theName) != keseOK || theDirectory.Read(theMember.mOffset) != keseOK ||
        theDirectory.Read(theMember.mSize) != keseOK || theDirectory.Read(theMember.mCrc) != keseOK)
      return keseCorruptData;
    // A member must lie wholly between the header and the directory. The offset is tested first so
    // the subtraction can't wrap: with the directory at 5000 and an offset of 4096, the size may
    // be at most 904.
    if (theMember.mOffset < kHeaderSize || theMember.mOffset > theDirectoryOffset ||
        theMember.mSize > theDirectoryOffset - theMember.mOffset)
      return keseCorruptData;
    std::vector<std::string> theComponents;
    if (FSSplitRelativeName(theName, theComponents) != keseOK) return keseCorruptData;
    theMember.mName = FSJoinStoredName(theComponents);
    // The index maps the folded name to the position the member is about to take. Names differing
    // only in case are refused, since a lookup could not tell them apart.
    if (!theIndex.emplace(FSFoldCase(theMember.mName), theMembers.size()).second) return keseCorruptData;
    theMembers.push_back(std::move(theMember));
  }
  // Leftover bytes mean the counts and the records disagree.
  if (theDirectory.GetRemaining() != 0) return keseCorruptData;

  mTags = std::move(theTags);
  mMembers = std::move(theMembers);
  mMemberIndex = std::move(theIndex);
  return keseOK;
}

ESResult FSArchive::Create(const std::string& inDirectory, const std::vector<std::string>& inFiles,
                           uint32_t inBlockSize) {
  if (inBlockSize == 0 || inBlockSize > kMaxBlockSize) return keseOutOfRange;
  // Check every name before anything is written.
  std::vector<Member> theMembers;
  // Serves only to detect duplicates; Open rebuilds the real index from the finished file.
  std::map<std::string, size_t> theIndex;
  for (const std::string& theName : inFiles) {
    std::vector<std::string> theComponents;
    const ESResult theResult = FSSplitRelativeName(theName, theComponents);
    if (theResult != keseOK) return theResult;
    Member theMember;
    theMember.mName = FSJoinStoredName(theComponents);
    // Measured after joining, because the normalized name is the one written.
    if (theMember.mName.size() > kMaxNameLength) return keseInvalidName;
    if (!theIndex.emplace(FSFoldCase(theMember.mName), theMembers.size()).second) return keseAlreadyExists;
    theMembers.push_back(std::move(theMember));
  }
  for (const auto& theTag : mTags)
    if (theTag.second.size() > UINT32_MAX) return keseOutOfRange;

  const auto theTags = mTags;  // Close forgets them
  Close();
  mTags = theTags;
  FSFileSpec theOutput(mFile);
  ESResult theResult = theOutput.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  // Reserves the header's 32 bytes: the directory's offset, length and CRC are known only once
  // everything else is written.
  const uint32_t theZeroHeader[8] = {};
  // From here on, the first failure stays in theResult and the guarded writes after it are
  // skipped, up to the single check that discards the output.
  for (const uint32_t theWord : theZeroHeader)
    if (theResult == keseOK) theResult = theOutput.Write(theWord);

  unsigned char theBuffer[65536];
  for (size_t i = 0; i < theMembers.size() && theResult == keseOK; ++i) {
    // Each member starts on a block bound. With blocks of 2048 the first starts at 2048; if it
    // holds 3000 bytes it ends at 5048 and the next starts at 6144.
    theResult = PadToBlock(theOutput, inBlockSize);
    if (theResult != keseOK) break;
    // Opened under the caller's spelling, while the archive stores the normalized name; inFiles
    // and theMembers share their indexes.
    FSFileSpec theSource("", inDirectory, inFiles[i]);
    theResult = theSource.Open(kfsOpenRead);
    if (theResult != keseOK) break;
    Member& theMember = theMembers[i];
    // Taken after the padding, so it points at the first data byte.
    theMember.mOffset = theOutput.GetPosition();
    theMember.mCrc = Crc(0, nullptr, 0);
    for (;;) {
      uint32_t theRead = 0;
      theResult = theSource.Read(theBuffer, sizeof theBuffer, theRead);
      // A successful read of zero bytes marks the end of the source; an empty file keeps the
      // initial CRC.
      if (theResult != keseOK || theRead == 0) break;
      theResult = theOutput.Write(theBuffer, theRead);
      if (theResult != keseOK) break;
      theMember.mCrc = Crc(theMember.mCrc, theBuffer, theRead);
      theMember.mSize += theRead;
    }
  }

  // The directory: tags in order, then members.
  FSMemoryFile theDirectory;
  for (const auto& theTag : mTags) {
    if (theResult == keseOK) theResult = WriteName(theDirectory, theTag.first);
    if (theResult == keseOK) theResult = theDirectory.Write(static_cast<uint32_t>(theTag.second.size()));
    if (theResult == keseOK)
      theResult = theDirectory.Write(theTag.second.data(), static_cast<uint32_t>(theTag.second.size()));
  }
  for (const Member& theMember : theMembers) {
    if (theResult == keseOK) theResult = WriteName(theDirectory, theMember.mName);
    if (theResult == keseOK) theResult = theDirectory.Write(theMember.mOffset);
    if (theResult == keseOK) theResult = theDirectory.Write(theMember.mSize);
    if (theResult == keseOK) theResult = theDirectory.Write(theMember.mCrc);
  }
  // The directory follows the last member directly, without padding, and must end the file, as
  // ReadIndex demands.
  const uint32_t theDirectoryOffset = theOutput.GetPosition();
  if (theResult == keseOK) theResult = theDirectory.Save(theOutput);
  uint32_t theHeader[8] = {kArchiveMagic,
                           kArchiveVersion,
                           inBlockSize,
                           static_cast<uint32_t>(mTags.size()),
                           static_cast<uint32_t>(theMembers.size()),
                           theDirectoryOffset,
                           theDirectory.GetLength(),
                           0};
  // Computed while the last word is still 0, which is harmless because DirectoryCrc leaves that
  // word out.
  theHeader[7] = DirectoryCrc(theHeader, theDirectory.GetData(), theDirectory.GetLength());
  if (theResult == keseOK) theResult = theOutput.SetPosition(0);
  for (const uint32_t theWord : theHeader)
    if (theResult == keseOK) theResult = theOutput.Write(theWord);
  // After a failure the archive stays closed, but the tags restored above remain for another
  // attempt.
  if (theResult != keseOK) {
    theOutput.Discard();
    return theResult;
  }
  theResult = theOutput.Close();
  if (theResult != keseOK) return theResult;
  // Reading the new file back runs all of ReadIndex's checks and makes the members available.
  return Open();
}

// Replaces a value in place, so a tag keeps its position in the directory. The change lives in
// memory until Create writes it; Close and a new Open drop it.
ESResult FSArchive::SetTag(const std::string& inName, const std::string& inValue) {
  if (inName.empty() || inName.size() > kMaxNameLength) return keseInvalidName;
  for (auto& theTag : mTags) {
    if (theTag.first == inName) {
      theTag.second = inValue;
      return keseOK;
    }
  }
  mTags.emplace_back(inName, inValue);
  return keseOK;
}

// Matches the exact spelling and leaves outValue untouched when the tag is missing.
ESResult FSArchive::GetTag(const std::string& inName, std::string& outValue) const {
  for (const auto& theTag : mTags) {
    if (theTag.first == inName) {
      outValue = theTag.second;
      return keseOK;
    }
  }
  return keseNotFound;
}

// Returns null both for an unacceptable name and for an absent member. The pointer refers into
// mMembers, so it lasts only until the archive is closed or reopened.
const FSArchive::Member* FSArchive::FindMember(const std::string& inName) const {
  std::vector<std::string> theComponents;
  if (FSSplitRelativeName(inName, theComponents) != keseOK) return nullptr;
  const auto theFound = mMemberIndex.find(FSFoldCase(FSJoinStoredName(theComponents)));
  return theFound == mMemberIndex.end() ? nullptr : &mMembers[theFound->second];
}

bool FSArchive::GetHasFile(const std::string& inName) const { return FindMember(inName) != nullptr; }

ESResult FSArchive::FindFile(const std::string& inName, FSFileSpec& outFile) {
  std::vector<std::string> theComponents;
  // Split here as well, although FindMember does it again, so that a bad name is reported
  // differently from a missing file.
  const ESResult theResult = FSSplitRelativeName(inName, theComponents);
  if (theResult != keseOK) return theResult;
  const Member* theMember = FindMember(inName);
  if (theMember == nullptr) return keseFileNotFound;
  // Carries the stored spelling, which may differ in case from inName.
  outFile = FSFileSpec(*this, theMember->mName);
  return keseOK;
}

ESResult FSArchive::FindFile(const std::string& inName, FSFileSpec*& outFile) {
  outFile = nullptr;
  auto theFile = std::make_unique<FSFileSpec>();
  const ESResult theResult = FindFile(inName, *theFile);
  // Ownership passes to the caller, who must delete the object; on failure outFile stays null.
  if (theResult == keseOK) outFile = theFile.release();
  return theResult;
}

ESResult FSArchive::ReadFile(const std::string& inName, std::vector<unsigned char>& outBytes) const {
  const Member* theMember = FindMember(inName);
  if (theMember == nullptr) return keseFileNotFound;
  // Seeking and reading share the source's single position, so another thread's read between the
  // two would fetch the wrong bytes.
  std::lock_guard<std::mutex> theGuard(mSourceLock);
  if (mSource == nullptr) return keseNotOpen;
  // The index was checked against the archive's length when it was opened.
  std::vector<unsigned char> theBytes(theMember->mSize);
  if (mSource->SetPosition(theMember->mOffset) != keseOK ||
      mSource->Read(theBytes.data(), theMember->mSize) != keseOK)
    return keseCorruptData;
  // Damage to a member's data shows up here, not at opening. outBytes is assigned only after this
  // check passes.
  if (Crc(0, theBytes.data(), theMember->mSize) != theMember->mCrc) return keseCorruptData;
  outBytes = std::move(theBytes);
  return keseOK;
}

std::string FSArchive::GetFileName(uint32_t inIndex) const {
  return inIndex < mMembers.size() ? mMembers[inIndex].mName : std::string();
}

// Adds to outNames without clearing it, so results from several calls can be merged. An
// unacceptable folder name adds nothing.
void FSArchive::ListFiles(const std::string& inFolder, const std::string& inPattern,
                          std::set<std::string>& outNames) const {
  std::vector<std::string> theComponents;
  std::string theFolder;
  if (!inFolder.empty()) {
    if (FSSplitRelativeName(inFolder, theComponents) != keseOK) return;
    // The closing backslash matches the form of theMemberFolder below, which keeps its own; an
    // empty inFolder leaves theFolder empty and selects top-level members.
    theFolder = FSFoldCase(FSJoinStoredName(theComponents)) + '\\';
  }
  for (const Member& theMember : mMembers) {
    const size_t theSlash = theMember.mName.rfind('\\');
    const std::string theMemberFolder =
        theSlash == std::string::npos ? std::string() : FSFoldCase(theMember.mName.substr(0, theSlash + 1));
    const std::string theBareName = theMember.mName.substr(theSlash == std::string::npos ? 0 : theSlash + 1);
    // Folders must be equal, so subfolders are not searched: Art\Tiles\a.bmp is listed as a.bmp
    // for Art\Tiles, but not for Art.
    if (theMemberFolder == theFolder && FSMatchPattern(inPattern, theBareName)) outNames.insert(theBareName);
  }
}
