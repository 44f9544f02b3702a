// Search paths: folders and archives looked through in order.
#include "engine/fs/FSPath.h"

#include <memory>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSHostPath.h"

// Keeps an ordered list of folder and archive entries and answers lookups by walking it from the
// front. AddDirectory and AddArchive both build an Entry for Insert, which refuses duplicates; a
// null mArchive marks a folder. Each archive entry owns one reference, given back by RemoveArchive
// or the destructor. The mutex is not recursive, so a method that holds it must not call another
// that locks it.
FSPath::FSPath(const std::string& inVolume, const std::string& inDirectory) {
  // The result is dropped: a folder that is refused leaves the path empty.
  AddDirectory(inVolume, inDirectory, true);
}

// Entries hold plain pointers, so the references have to be given back by hand here.
FSPath::~FSPath() {
  for (const Entry& theEntry : mEntries)
    if (theEntry.mArchive != nullptr) theEntry.mArchive->Dereference();
}

ESResult FSPath::Insert(Entry inEntry, bool inAppend) {
  std::lock_guard<std::mutex> theGuard(mLock);
  for (const Entry& theEntry : mEntries) {
    // Archives compare by pointer, folders by their text as given, so two spellings of one folder
    // make two entries.
    const bool theSame = inEntry.mArchive != nullptr
                             ? theEntry.mArchive == inEntry.mArchive
                             : theEntry.mArchive == nullptr && theEntry.mVolume == inEntry.mVolume &&
                                   theEntry.mDirectory == inEntry.mDirectory;
    if (theSame) return keseAlreadyExists;
  }
  // Taken after the duplicate check, so a refused archive's count stays as it was.
  if (inEntry.mArchive != nullptr) inEntry.mArchive->AddReference();
  mEntries.insert(inAppend ? mEntries.end() : mEntries.begin(), std::move(inEntry));
  return keseOK;
}

ESResult FSPath::AddDirectory(const std::string& inDirectory, bool inAppend) {
  return AddDirectory("", inDirectory, inAppend);
}

ESResult FSPath::AddDirectory(const std::string& inVolume, const std::string& inDirectory, bool inAppend) {
  if (!inVolume.empty() && inVolume != "/") return keseInvalidName;
  std::string theFolder;
  // Resolving only validates the text here: theFolder is discarded, and searches resolve
  // mDirectory anew.
  const ESResult theResult = FSResolveDirectory(inDirectory, theFolder);
  if (theResult != keseOK) return theResult;
  return Insert(Entry{inVolume, inDirectory, nullptr}, inAppend);
}

ESResult FSPath::AddArchive(FSArchive* inArchive, bool inAppend) {
  if (inArchive == nullptr) return keseFailed;
  return Insert(Entry{"", "", inArchive}, inAppend);
}

ESResult FSPath::RemoveArchive(FSArchive* inArchive) {
  std::lock_guard<std::mutex> theGuard(mLock);
  for (auto theEntry = mEntries.begin(); theEntry != mEntries.end(); ++theEntry) {
    // Folder entries have a null mArchive, so without the null test a null argument would match
    // one and erase it.
    if (theEntry->mArchive == inArchive && inArchive != nullptr) {
      mEntries.erase(theEntry);
      inArchive->Dereference();
      return keseOK;
    }
  }
  return keseNotFound;
}

bool FSPath::GetHasArchive(const FSArchive* inArchive) const {
  std::lock_guard<std::mutex> theGuard(mLock);
  for (const Entry& theEntry : mEntries)
    if (theEntry.mArchive == inArchive && inArchive != nullptr) return true;
  return false;
}

ESResult FSPath::FindFile(const std::string& inName, FSFileSpec& outFile) const {
  std::vector<std::string> theComponents;
  const ESResult theResult = FSSplitRelativeName(inName, theComponents);
  if (theResult != keseOK) return theResult;
  std::lock_guard<std::mutex> theGuard(mLock);
  for (const Entry& theEntry : mEntries) {
    if (theEntry.mArchive != nullptr) {
      // An archive gets the name as asked; the split components serve the folder entries.
      if (theEntry.mArchive->FindFile(inName, outFile) == keseOK) return keseOK;
      continue;
    }
    std::string theFolder;
    // A folder that cannot be resolved is passed over, so later entries still get their turn.
    if (FSResolveDirectory(theEntry.mDirectory, theFolder) != keseOK) continue;
    if (FSHostFileExists(FSMapComponents(theFolder, theComponents))) {
      outFile = FSFileSpec(theEntry.mVolume, theEntry.mDirectory, inName);
      return keseOK;
    }
  }
  return keseFileNotFound;
}

ESResult FSPath::FindFile(const std::string& inName, FSFileSpec*& outFile) const {
  outFile = nullptr;
  // Owned here until the lookup succeeds, so a failure frees it and leaves outFile null.
  auto theFile = std::make_unique<FSFileSpec>();
  const ESResult theResult = FindFile(inName, *theFile);
  if (theResult == keseOK) outFile = theFile.release();
  return theResult;
}

ESResult FSPath::ListFiles(const std::string& inPattern, std::set<std::string>& outNames) const {
  std::vector<std::string> theComponents;
  const ESResult theResult = FSSplitRelativeName(inPattern, theComponents);
  if (theResult != keseOK) return theResult;
  // "Scenarios\*.scn" splits into the bare pattern "*.scn" and the subfolder "Scenarios". A
  // successful split must give at least one component, as back() needs one.
  const std::string theBarePattern = theComponents.back();
  theComponents.pop_back();
  const std::string theSubfolder = FSJoinStoredName(theComponents);
  std::lock_guard<std::mutex> theGuard(mLock);
  for (const Entry& theEntry : mEntries) {
    if (theEntry.mArchive != nullptr) {
      theEntry.mArchive->ListFiles(theSubfolder, theBarePattern, outNames);
      continue;
    }
    std::string theFolder;
    if (FSResolveDirectory(theEntry.mDirectory, theFolder) != keseOK) continue;
    if (!theComponents.empty()) theFolder = FSMapComponents(theFolder, theComponents) + '/';
    // The set merges names, so a file present in several entries is listed once.
    for (const std::string& theName : FSListHostFolder(theFolder, theBarePattern)) outNames.insert(theName);
  }
  return keseOK;
}

uint32_t FSPath::GetArchiveCount() const {
  std::lock_guard<std::mutex> theGuard(mLock);
  uint32_t theCount = 0;
  for (const Entry& theEntry : mEntries)
    if (theEntry.mArchive != nullptr) ++theCount;
  return theCount;
}

FSArchive* FSPath::GetArchive(uint32_t inIndex) const {
  std::lock_guard<std::mutex> theGuard(mLock);
  for (const Entry& theEntry : mEntries) {
    if (theEntry.mArchive == nullptr) continue;
    // Folders do not use up the index: with folder, A, folder, B, index 1 passes A, drops to 0 and
    // returns B.
    if (inIndex == 0) return theEntry.mArchive;
    --inIndex;
  }
  return nullptr;
}

bool FSPath::GetIsArchiveFile(const FSFileSpec& inFile) const {
  // Being an archive member is not enough: the archive must be one this path holds now.
  return inFile.GetIsArchiveFile() && GetHasArchive(inFile.GetArchive());
}

ESResult FSPath::GetFileArchiveStatus(const std::string& inName, bool& outIsInArchive) const {
  outIsInArchive = false;
  FSFileSpec theFile;
  const ESResult theResult = FindFile(inName, theFile);
  if (theResult == keseOK) outIsInArchive = theFile.GetIsArchiveFile();
  return theResult;
}
