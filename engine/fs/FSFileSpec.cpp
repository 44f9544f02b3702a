// File specifications: Windows-style names mapped onto the host when used,
// and members of archives.
#include "engine/fs/FSFileSpec.h"

#include <cerrno>
#include <tuple>

#include <sys/stat.h>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSHostPath.h"

namespace {

// Keeps a name as text and works out the host path afresh in each call that needs it, so a changed
// default folder or folder text takes effect on the next use. ResolveFolder turns volume and
// directory into a host folder, and GetHostPath adds the file name. When mArchive is set, Open and
// GetExists ask the archive instead, and the calls that would change or list the disk give
// keseUnsupported. GetFirstFile fills the listing that GetNextFile then steps through.
bool EndsInSeparator(const std::string& inText) {
  return !inText.empty() && (inText.back() == '\\' || inText.back() == '/');
}


}  // namespace

FSFileSpec::FSFileSpec() = default;

FSFileSpec::FSFileSpec(const std::string& inFileName) : mFileName(inFileName) {}

FSFileSpec::FSFileSpec(const std::string& inVolume, const std::string& inDirectory, const std::string& inFileName)
    : mVolume(inVolume), mDirectory(inDirectory), mFileName(inFileName) {}

// The volume and directory are those of the archive's own file, so GetFile shows the member as if
// it lay beside the archive.
FSFileSpec::FSFileSpec(FSArchive& inArchive, const std::string& inMemberName)
    : mVolume(inArchive.GetFileSpec().GetVolume()),
      mDirectory(inArchive.GetFileSpec().GetDirectory()),
      mFileName(inMemberName),
      mArchive(&inArchive) {
  mArchive->AddReference();
}

// The listing is not copied: GetNextFile on the copy gives keseFileNotFound until the copy runs
// its own GetFirstFile.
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
  // The new reference is taken before the old one is given up, so that assigning between two
  // members of one archive cannot drop its last reference in between.
  if (inOther.mArchive != nullptr) inOther.mArchive->AddReference();
  if (mArchive != nullptr) mArchive->Dereference();
  mVolume = inOther.mVolume;
  mDirectory = inOther.mDirectory;
  mFileName = inOther.mFileName;
  mArchive = inOther.mArchive;
  mListing.clear();
  mListingNext = 0;
  return *this;
}

FSFileSpec::~FSFileSpec() {
  // Commits a write that is still open; a caller that does not want it must call Discard first.
  Close();
  if (mArchive != nullptr) mArchive->Dereference();
}

std::string FSFileSpec::GetFile() const {
  std::string theResult = mVolume + mDirectory;
  // "Saves" and "a.kds" give "Saves\a.kds", while "Saves/" gives "Saves/a.kds". An empty directory
  // gets no separator, which would turn a relative name into an absolute one.
  if (!mDirectory.empty() && !EndsInSeparator(mDirectory) && !mFileName.empty()) theResult += '\\';
  return theResult + mFileName;
}

ESResult FSFileSpec::ResolveFolder(std::string& outHostFolder) const {
  // This host has one volume, the root.
  if (!mVolume.empty() && mVolume != "/") return keseInvalidName;
  return FSResolveDirectory(mDirectory, outHostFolder);
}

ESResult FSFileSpec::GetHostPath(std::string& outHostPath) const {
  if (mArchive != nullptr) return keseUnsupported;
  std::string theFolder;
  ESResult theResult = ResolveFolder(theFolder);
  if (theResult != keseOK) return theResult;
  std::vector<std::string> theComponents;
  // Unlike the directory, the file name may not be absolute: a leading separator fails here.
  // outHostPath is written only on success.
  theResult = FSSplitRelativeName(mFileName, theComponents);
  if (theResult != keseOK) return theResult;
  outHostPath = FSMapComponents(theFolder, theComponents);
  return keseOK;
}

ESResult FSFileSpec::Open(uint32_t inMode) {
  if (mArchive == nullptr) return FSFile::Open(inMode);
  // An open member is closed even when the mode is then refused.
  Close();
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
  // With "x" the test for an existing file and its creation are one step. The path was already
  // matched without regard to case, so "Test.kds" also collides with an existing "test.kds".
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
  // Reading through a closed copy leaves this object's own open state and position alone.
  FSFileSpec theSource(*this);
  ESResult theResult = theSource.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  theResult = inTarget.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  unsigned char theBuffer[65536];
  for (;;) {
    uint32_t theRead = 0;
    theResult = theSource.Read(theBuffer, sizeof theBuffer, theRead);
    // No bytes with keseOK means the end: 150000 bytes arrive as 65536, 65536 and 18928, then 0.
    if (theResult != keseOK || theRead == 0) break;
    theResult = inTarget.Write(theBuffer, theRead);
    if (theResult != keseOK) break;
  }
  if (theResult != keseOK) {
    inTarget.Discard();  // no half copy; an earlier target stays whole
    return theResult;
  }
  return inTarget.Close();
}

ESResult FSFileSpec::CreateDirectory() {
  if (mArchive != nullptr) return keseUnsupported;
  if (!mVolume.empty() && mVolume != "/") return keseInvalidName;
  // Resolve level by level so that every missing level is made.
  std::string theFolder;
  const ESResult theResult = ResolveFolder(theFolder);
  if (theResult != keseOK) return theResult;
  // The search starts at 1 to skip the root's slash. The folder ends in '/', so its last level is
  // made too: "/home/x/Saves/" tries "/home", "/home/x" and "/home/x/Saves".
  for (size_t theSlash = theFolder.find('/', 1); theSlash != std::string::npos;
       theSlash = theFolder.find('/', theSlash + 1)) {
    const std::string theLevel = theFolder.substr(0, theSlash);
    if (mkdir(theLevel.c_str(), 0755) != 0 && errno != EEXIST) return keseWriteFailed;
  }
  // mkdir also reports EEXIST when a plain file has the name, so the last level is checked to be a
  // folder.
  return FSHostFolderExists(theFolder) ? keseOK : keseWriteFailed;
}

bool FSFileSpec::GetExists() const {
  if (mArchive != nullptr) return mArchive->GetHasFile(mFileName);
  std::string thePath;
  return GetHostPath(thePath) == keseOK && FSHostFileExists(thePath);
}

ESResult FSFileSpec::GetFirstFile(const std::string& inPattern) {
  // The old listing goes first, so after a failed call GetNextFile finds nothing.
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
  if (mListingNext >= mListing.size()) return keseFileNotFound;
  // An open file belongs to the old name and is closed before the name changes. Past the end of
  // the listing neither happens.
  Close();
  mFileName = mListing[mListingNext++];
  return keseOK;
}

bool FSFileSpec::operator<(const FSFileSpec& inOther) const {
  // Without regard to case first, field by field; the exact texts break ties.
  const auto theFolded = [](const FSFileSpec& inSpec) {
    return std::make_tuple(FSFoldCase(inSpec.mVolume), FSFoldCase(inSpec.mDirectory), FSFoldCase(inSpec.mFileName));
  };
  // "A.kds" and "a.kds" both come before "b.kds"; between themselves the exact text puts "A.kds"
  // first.
  const auto theMine = theFolded(*this), theTheirs = theFolded(inOther);
  if (theMine != theTheirs) return theMine < theTheirs;
  return std::tie(mVolume, mDirectory, mFileName) < std::tie(inOther.mVolume, inOther.mDirectory, inOther.mFileName);
}

bool FSFileSpec::operator==(const FSFileSpec& inOther) const {
  // Because operator< falls back on the exact text, names that differ only in case are unequal.
  return mArchive == inOther.mArchive && !(*this < inOther) && !(inOther < *this);
}
