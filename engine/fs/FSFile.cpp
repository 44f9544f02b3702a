// Disk files: buffered reading, and writing through a temporary file that
// replaces the target when it is closed.
#include "engine/fs/FSFile.h"

#include <cerrno>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSHostPath.h"
#include "engine/fs/FSTemporaryFile.h"

// Offers one byte stream over a disk file or over bytes held in memory, and adds file
// specifications that name either a host file or an archive member. Open asks GetHostPath for the
// place, which a specification works out from its volume, directory and name; a member is instead
// read whole from its archive and served from memory. Writing goes to a temporary file that takes
// the target's name in Close, while Discard drops it. Reads, writes and seeks share one 32-bit
// position and a tracked length.
FSFile::FSFile(const std::string& inHostPath) : mHostPath(inHostPath) {}

// Only the path is copied. The stream and the temporary file stay with the original, since two
// owners would both close and rename them.
FSFile::FSFile(const FSFile& inOther) : FSBasicFile(), mHostPath(inOther.mHostPath) {}

FSFile& FSFile::operator=(const FSFile& inOther) {
  if (this != &inOther) {
    // Closing commits a file that was open for writing, and its result is dropped here. Without
    // the self-assignment test, assigning a file to itself would close it.
    Close();
    mHostPath = inOther.mHostPath;
  }
  return *this;
}

// A file still open for writing is committed here, with no way to report a failure. Call Close
// first to learn the result, or Discard to abandon the content.
FSFile::~FSFile() { Close(); }

ESResult FSFile::GetHostPath(std::string& outHostPath) const {
  if (mHostPath.empty()) return keseInvalidName;
  outHostPath = mHostPath;
  return keseOK;
}

ESResult FSFile::Open(uint32_t inMode) {
  std::string thePath;
  const ESResult theResult = GetHostPath(thePath);
  if (theResult != keseOK) return theResult;
  return OpenHostFile(thePath, inMode);
}

ESResult FSFile::OpenHostFile(const std::string& inHostPath, uint32_t inMode) {
  // Whatever was open is closed even if the new open fails. mMode is set only at the end, so each
  // early return leaves the object closed.
  Close();
  if (inMode == kfsOpenRead) {
    FILE* theStream = fopen(inHostPath.c_str(), "rb");
    if (theStream == nullptr) return errno == ENOENT || errno == ENOTDIR ? keseFileNotFound : keseOpenFailed;
    struct stat theInfo;
    // On some hosts fopen can open a folder for reading, so the type is checked on the opened
    // descriptor.
    if (fstat(fileno(theStream), &theInfo) != 0 || !S_ISREG(theInfo.st_mode)) {
      fclose(theStream);
      return keseOpenFailed;
    }
    if (static_cast<uint64_t>(theInfo.st_size) > UINT32_MAX) {
      fclose(theStream);
      return keseOutOfRange;  // positions are 32-bit
    }
    mStream = theStream;
    mLength = static_cast<uint32_t>(theInfo.st_size);
  } else if (inMode == kfsOpenWrite) {
    const ESResult theReplaceable = FSCheckReplaceable(inHostPath);
    if (theReplaceable != keseOK) return theReplaceable;
    // Keep the mode of the file being replaced; a new file gets rw-r--r--.
    struct stat theInfo;
    const unsigned theMode = stat(inHostPath.c_str(), &theInfo) == 0 ? (theInfo.st_mode & 07777) : 0644;
    std::string theTemplate;
    const int theDescriptor = FSCreateTemporaryFile(inHostPath, theMode, theTemplate);
    if (theDescriptor < 0) return keseOpenFailed;
    mStream = fdopen(theDescriptor, "wb");
    // Until fdopen succeeds the descriptor has no other owner, so both it and the temporary file
    // have to be removed here.
    if (mStream == nullptr) {
      close(theDescriptor);
      unlink(theTemplate.c_str());
      return keseOpenFailed;
    }
    mTargetPath = inHostPath;
    mTemporaryPath = theTemplate;
    mLength = 0;
  } else {
    return keseUnsupported;
  }
  mMode = inMode;
  mPosition = 0;
  return keseOK;
}

// Takes over the bytes and opens them read-only. mStream stays null, so code that uses the stream
// must test mInMemory or the mode first.
void FSFile::OpenBytes(std::vector<unsigned char>&& inBytes) {
  Close();
  mBytes = std::move(inBytes);
  mInMemory = true;
  mMode = kfsOpenRead;
  mPosition = 0;
  mLength = static_cast<uint32_t>(mBytes.size());
}

// Only forgets the state and closes nothing, so the stream must be closed before the call.
// mHostPath is kept, which lets the same object be opened again.
void FSFile::Reset() {
  mStream = nullptr;
  mMode = kfsOpenClosed;
  mTargetPath.clear();
  mTemporaryPath.clear();
  mWriteFailed = false;
  mInMemory = false;
  mBytes.clear();
  mPosition = 0;
  mLength = 0;
}

ESResult FSFile::Close() {
  if (mMode == kfsOpenClosed) return keseOK;
  ESResult theResult = keseOK;
  // The steps run in order and stop at the first failure: the data is flushed and synced before
  // the rename, so the target's name never passes to content that failed to reach the disk. An
  // earlier failed Write skips them all, and the old target stays.
  if (mMode == kfsOpenWrite) {
    // Renamed while still open: the lock on the temporary file lasts until
    // it has its final name, so no other writer takes it for abandoned.
    const bool theGood = !mWriteFailed && fflush(mStream) == 0 && fsync(fileno(mStream)) == 0 &&
                         rename(mTemporaryPath.c_str(), mTargetPath.c_str()) == 0;
    if (!theGood) unlink(mTemporaryPath.c_str());
    const bool theClosed = fclose(mStream) == 0;
    theResult = theGood && theClosed ? keseOK : keseWriteFailed;
  } else if (mStream != nullptr) {
    fclose(mStream);
  }
  Reset();
  return theResult;
}

// Turns the short count of the other overload into an error. With 10 bytes left and 20 asked, that
// one gives 10 and keseOK, and this one gives keseReadFailed.
ESResult FSFile::Read(void* outBuffer, uint32_t inByteCount) {
  uint32_t theRead = 0;
  const ESResult theResult = Read(outBuffer, inByteCount, theRead);
  if (theResult != keseOK) return theResult;
  return theRead == inByteCount ? keseOK : keseReadFailed;
}

ESResult FSFile::Read(void* outBuffer, uint32_t inByteCount, uint32_t& outBytesRead) {
  outBytesRead = 0;
  if (mMode == kfsOpenClosed) return keseNotOpen;
  if (mMode != kfsOpenRead) return keseReadFailed;
  // The length was fixed at opening, so bytes appended to the file by others since then are not
  // read.
  const uint32_t theCount = inByteCount < GetRemaining() ? inByteCount : GetRemaining();
  if (theCount == 0) return keseOK;
  if (mInMemory) {
    std::memcpy(outBuffer, mBytes.data() + mPosition, theCount);
    outBytesRead = theCount;
  } else {
    outBytesRead = static_cast<uint32_t>(fread(outBuffer, 1, theCount, mStream));
    // A short read without a stream error means the file was cut while open; it is reported
    // through the count alone.
    if (outBytesRead != theCount && ferror(mStream)) {
      mPosition += outBytesRead;
      return keseReadFailed;
    }
  }
  mPosition += outBytesRead;
  return keseOK;
}

ESResult FSFile::Write(const void* inBuffer, uint32_t inByteCount) {
  if (mMode == kfsOpenClosed) return keseNotOpen;
  if (mMode != kfsOpenWrite) return keseWriteFailed;
  // Written as a subtraction because the sum could wrap. At position 4294967290, five more bytes
  // fit and six do not.
  if (inByteCount > UINT32_MAX - mPosition) {
    // The flag stays set until the file is closed, so Close drops the temporary file even if later
    // writes succeed.
    mWriteFailed = true;
    return keseOutOfRange;
  }
  if (inByteCount != 0 && fwrite(inBuffer, 1, inByteCount, mStream) != inByteCount) {
    mWriteFailed = true;
    return keseWriteFailed;
  }
  mPosition += inByteCount;
  // After seeking back, overwriting existing bytes leaves the length as it is; only writing past
  // the end extends it.
  if (mPosition > mLength) mLength = mPosition;
  return keseOK;
}

ESResult FSFile::SetPosition(uint32_t inPosition) {
  if (mMode == kfsOpenClosed) return keseNotOpen;
  // The end itself is a valid position, but nothing beyond it, so a write cannot leave a gap.
  if (inPosition > mLength) return keseOutOfRange;
  if (!mInMemory && fseek(mStream, static_cast<long>(inPosition), SEEK_SET) != 0) return keseReadFailed;
  mPosition = inPosition;
  return keseOK;
}

// While open, the tracked length counts written bytes that stdio may still be buffering. When
// closed, the disk is asked, and 0 stands equally for an empty file, a missing one and a path that
// cannot be resolved.
uint32_t FSFile::GetLength() const {
  if (mMode != kfsOpenClosed) return mLength;
  std::string thePath;
  struct stat theInfo;
  if (GetHostPath(thePath) != keseOK || stat(thePath.c_str(), &theInfo) != 0 || !S_ISREG(theInfo.st_mode))
    return 0;
  return static_cast<uint64_t>(theInfo.st_size) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(theInfo.st_size);
}

// After the write branch Reset has marked the file closed, so the final Close does nothing; for a
// file open for reading it does the closing.
void FSFile::Discard() {
  if (mMode == kfsOpenWrite) {
    fclose(mStream);
    unlink(mTemporaryPath.c_str());
    Reset();
  }
  Close();
}

ESResult FSFile::Delete() {
  // Discarding rather than closing keeps a pending write from being renamed onto the very file
  // that is to be removed.
  Discard();
  std::string thePath;
  const ESResult theResult = GetHostPath(thePath);
  if (theResult != keseOK) return theResult;
  if (unlink(thePath.c_str()) != 0)
    return errno == ENOENT || errno == ENOTDIR ? keseFileNotFound : keseFailed;
  return keseOK;
}

// File specifications: Windows-style names mapped onto the host when used,
// and members of archives.
namespace {

bool EndsInSeparator(const std::string& inText) {
  return !inText.empty() && (inText.back() == '\\' || inText.back() == '/');
}


}  // namespace

FSFileSpec::FSFileSpec() = default;

FSFileSpec::FSFileSpec(const std::string& inFileName) : mFileName(inFileName) {}

FSFileSpec::FSFileSpec(const std::string& inVolume, const std::string& inDirectory, const std::string& inFileName)
    : mVolume(inVolume), mDirectory(inDirectory), mFileName(inFileName) {}

FSFileSpec::FSFileSpec(FSArchive& inArchive, const std::string& inMemberName)
    : mVolume(inArchive.GetFileSpec().GetVolume()),
      mDirectory(inArchive.GetFileSpec().GetDirectory()),
      mFileName(inMemberName),
      mArchive(&inArchive) {
  // Each specification of a member holds its own reference, given back in the destructor or on
  // assignment, so the archive outlives the specifications that name it.
  mArchive->AddReference();
}

FSFileSpec::FSFileSpec(const FSFileSpec& inOther)
    : FSFile(inOther),
      mVolume(inOther.mVolume),
      mDirectory(inOther.mDirectory),
      mFileName(inOther.mFileName),
      mArchive(inOther.mArchive) {
  if (mArchive != nullptr) mArchive->AddReference();
}

FSFileSpec& FSFileSpec::operator=(const FSFileSpec& inOther) {
  if (this == &inOther) return *this;
  FSFile::operator=(inOther);
  // The new reference is taken before the old one is released, so the count does not dip when both
  // sides name the same archive.
  if (inOther.mArchive != nullptr) inOther.mArchive->AddReference();
  if (mArchive != nullptr) mArchive->Dereference();
  mVolume = inOther.mVolume;
  mDirectory = inOther.mDirectory;
  mFileName = inOther.mFileName;
  mArchive = inOther.mArchive;
  // The listing belongs to the folder named before, so a search has to be started again with
  // GetFirstFile.
  mListing.clear();
  mListingNext = 0;
  return *this;
}

FSFileSpec::~FSFileSpec() {
  Close();
  if (mArchive != nullptr) mArchive->Dereference();
}

std::string FSFileSpec::GetFile() const {
  std::string theResult = mVolume + mDirectory;
  // Directory "Scenarios" and file "a.scn" give "Scenarios\a.scn". No separator is added after
  // "Scenarios/" or when the file name is empty.
  if (!mDirectory.empty() && !EndsInSeparator(mDirectory) && !mFileName.empty()) theResult += '\\';
  return theResult + mFileName;
}

ESResult FSFileSpec::ResolveFolder(std::string& outHostFolder) const {
  // This host has one volume, the root.
  if (!mVolume.empty() && mVolume != "/") return keseInvalidName;
  return FSResolveDirectory(mDirectory, outHostFolder);
}

ESResult FSFileSpec::GetHostPath(std::string& outHostPath) const {
  // Members have no host path. This refusal also stops Create, which asks for the path before it
  // touches the disk.
  if (mArchive != nullptr) return keseUnsupported;
  std::string theFolder;
  ESResult theResult = ResolveFolder(theFolder);
  if (theResult != keseOK) return theResult;
  std::vector<std::string> theComponents;
  theResult = FSSplitRelativeName(mFileName, theComponents);
  if (theResult != keseOK) return theResult;
  outHostPath = FSMapComponents(theFolder, theComponents);
  return keseOK;
}

ESResult FSFileSpec::Open(uint32_t inMode) {
  if (mArchive == nullptr) return FSFile::Open(inMode);
  Close();
  // Members are read-only. The check follows Close, so a refused mode still closes what was open.
  if (inMode != kfsOpenRead) return keseUnsupported;
  std::vector<unsigned char> theBytes;
  const ESResult theResult = mArchive->ReadFile(mFileName, theBytes);
  if (theResult != keseOK) return theResult;
  OpenBytes(std::move(theBytes));
  return keseOK;
}

ESResult FSFileSpec::Create() {
  std::string thePath;
  const ESResult theResult = GetHostPath(thePath);
  if (theResult != keseOK) return theResult;
  // The "x" makes fopen fail if the file exists, so testing and creating are one step and existing
  // content is not truncated. The object itself stays closed.
  FILE* theStream = fopen(thePath.c_str(), "wbx");
  if (theStream == nullptr) {
    if (errno == EEXIST) return keseAlreadyExists;
    return errno == ENOENT || errno == ENOTDIR ? keseFileNotFound : keseOpenFailed;
  }
  return fclose(theStream) == 0 ? keseOK : keseWriteFailed;
}

ESResult FSFileSpec::Delete() {
  if (mArchive != nullptr) return keseUnsupported;
  return FSFile::Delete();
}

ESResult FSFileSpec::Copy(FSFileSpec& inTarget) {
  if (&inTarget == this) return keseInvalidName;
  // Reading through a copy leaves this object's own stream and position alone. The source is
  // opened first, so a missing one leaves the target untouched.
  FSFileSpec theSource(*this);
  ESResult theResult = theSource.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  theResult = inTarget.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  unsigned char theBuffer[65536];
  for (;;) {
    uint32_t theRead = 0;
    theResult = theSource.Read(theBuffer, sizeof theBuffer, theRead);
    // A zero count marks the end. A source of 150000 bytes gives 65536, 65536 and 18928, then 0.
    if (theResult != keseOK || theRead == 0) break;
    theResult = inTarget.Write(theBuffer, theRead);
    if (theResult != keseOK) break;
  }
  if (theResult != keseOK) {
    inTarget.Discard();  // no half copy; an earlier target stays whole
    return theResult;
  }
  // The target is replaced only here, so the result of Close is the result of the copy.
  return inTarget.Close();
}

ESResult FSFileSpec::CreateDirectory() {
  if (mArchive != nullptr) return keseUnsupported;
  if (!mVolume.empty() && mVolume != "/") return keseInvalidName;
  // Resolve level by level so that every missing level is made.
  std::string theFolder;
  const ESResult theResult = ResolveFolder(theFolder);
  if (theResult != keseOK) return theResult;
  // The search starts at index 1 to pass over the root slash. For "/a/b/" the levels made are "/a"
  // and then "/a/b".
  for (size_t theSlash = theFolder.find('/', 1); theSlash != std::string::npos;
       theSlash = theFolder.find('/', theSlash + 1)) {
    const std::string theLevel = theFolder.substr(0, theSlash);
    // An existing name is accepted without asking what it is; a plain file in the way fails at the
    // next level or in the final test.
    if (mkdir(theLevel.c_str(), 0755) != 0 && errno != EEXIST) return keseWriteFailed;
  }
  return FSHostFolderExists(theFolder) ? keseOK : keseWriteFailed;
}

bool FSFileSpec::GetExists() const {
  if (mArchive != nullptr) return mArchive->GetHasFile(mFileName);
  std::string thePath;
  return GetHostPath(thePath) == keseOK && FSHostFileExists(thePath);
}

ESResult FSFileSpec::GetFirstFile(const std::string& inPattern) {
  // Cleared before the checks, so that after a refused pattern GetNextFile finds nothing instead
  // of going on with an earlier search.
  mListing.clear();
  mListingNext = 0;
  if (mArchive != nullptr) return keseUnsupported;
  if (inPattern.empty() || inPattern.find_first_of("\\/:") != std::string::npos) return keseInvalidName;
  std::string theFolder;
  const ESResult theResult = ResolveFolder(theFolder);
  if (theResult != keseOK) return theResult;
  mListing = FSListHostFolder(theFolder, inPattern);
  return GetNextFile();
}

ESResult FSFileSpec::GetNextFile() {
  // At the end of the listing the name stays on the last match, and a file open under it stays
  // open.
  if (mListingNext >= mListing.size()) return keseFileNotFound;
  Close();
  mFileName = mListing[mListingNext++];
  return keseOK;
}

// Breaking ties by the exact text keeps names that differ only in case apart in ordered
// containers, yet next to each other.
bool FSFileSpec::operator<(const FSFileSpec& inOther) const {
  // Without regard to case first, field by field; the exact texts break ties.
  const auto theFolded = [](const FSFileSpec& inSpec) {
    return std::make_tuple(FSFoldCase(inSpec.mVolume), FSFoldCase(inSpec.mDirectory), FSFoldCase(inSpec.mFileName));
  };
  const auto theMine = theFolded(*this), theTheirs = theFolded(inOther);
  if (theMine != theTheirs) return theMine < theTheirs;
  return std::tie(mVolume, mDirectory, mFileName) < std::tie(inOther.mVolume, inOther.mDirectory, inOther.mFileName);
}

bool FSFileSpec::operator==(const FSFileSpec& inOther) const {
  // When neither side sorts before the other, all three texts are identical, so names differing
  // only in case are unequal.
  return mArchive == inOther.mArchive && !(*this < inOther) && !(inOther < *this);
}
