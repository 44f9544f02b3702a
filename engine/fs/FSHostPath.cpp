// Windows-style names onto host folders, case-insensitively, never leaving
// the folder a name is looked up in.
#include "engine/fs/FSHostPath.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

#include "engine/fs/FSInitialize.h"

namespace {

// Cuts a name into components and walks them down from a host folder, replacing each with the
// entry on disk that it matches. SplitComponents does the refusing for both folder texts and
// relative names; FSMapComponents checks nothing itself, so its components must have come through
// there. FSFoldCase defines what equal without regard to case means for mapping, patterns and
// sorting alike. Nothing is remembered between calls, so each one sees the disk as it is then.
bool IsSeparator(char inChar) { return inChar == '\\' || inChar == '/'; }

// Components of a folder or relative name; refuses what would climb out.
ESResult SplitComponents(const std::string& inText, std::vector<std::string>& outComponents) {
  outComponents.clear();
  std::string theCurrent;
  // Ends one component. It runs at each separator and once after the loop, since the last
  // component may have no separator behind it: "a\.\\b" gives "a" and "b". Only a component that
  // is exactly ".." is refused, so "..x" passes.
  auto theFlush = [&]() -> ESResult {
    if (theCurrent == "..") return keseInvalidName;
    if (!theCurrent.empty() && theCurrent != ".") outComponents.push_back(theCurrent);
    theCurrent.clear();
    return keseOK;
  };
  for (const char theChar : inText) {
    // ':' marks a drive letter or a stream name; neither means anything here.
    if (theChar == '\0' || theChar == ':') return keseInvalidName;
    if (IsSeparator(theChar)) {
      if (theFlush() != keseOK) return keseInvalidName;
    } else {
      theCurrent += theChar;
    }
  }
  return theFlush();
}

}  // namespace

std::string FSFoldCase(const std::string& inText) {
  std::string theResult = inText;
  for (char& theChar : theResult)
    if (theChar >= 'A' && theChar <= 'Z') theChar = static_cast<char>(theChar - 'A' + 'a');
  return theResult;
}

ESResult FSSplitRelativeName(const std::string& inName, std::vector<std::string>& outComponents) {
  outComponents.clear();
  if (inName.empty() || IsSeparator(inName.front())) return keseInvalidName;
  const ESResult theResult = SplitComponents(inName, outComponents);
  if (theResult != keseOK) return theResult;
  // A name such as "." leaves no components and so names no file. For a folder text the same empty
  // list is valid and means the base folder itself.
  return outComponents.empty() ? keseInvalidName : keseOK;
}

bool FSHostFileExists(const std::string& inHostPath) {
  // stat follows links, so a link to a regular file counts as one.
  struct stat theInfo;
  return stat(inHostPath.c_str(), &theInfo) == 0 && S_ISREG(theInfo.st_mode);
}

bool FSHostFolderExists(const std::string& inHostPath) {
  struct stat theInfo;
  return stat(inHostPath.c_str(), &theInfo) == 0 && S_ISDIR(theInfo.st_mode);
}

std::string FSMapComponents(const std::string& inHostFolder, const std::vector<std::string>& inComponents) {
  std::string thePath = inHostFolder;
  // Once a component is missing nothing below it can exist, so the remaining ones are appended
  // without looking at the disk.
  bool theParentExists = true;
  for (size_t i = 0; i < inComponents.size(); ++i) {
    const std::string& theWanted = inComponents[i];
    std::string theChosen = theWanted;
    struct stat theInfo;
    // An exact match skips the folder scan. lstat also accepts a link whose target is missing, as
    // the entry itself is there.
    if (theParentExists && lstat((thePath + theWanted).c_str(), &theInfo) != 0) {
      const std::string theFolded = FSFoldCase(theWanted);
      bool theFound = false;
      if (DIR* theDir = opendir(thePath.empty() ? "." : thePath.c_str())) {
        while (const dirent* theEntry = readdir(theDir)) {
          const std::string theName = theEntry->d_name;
          if (theName == "." || theName == "..") continue;
          if (FSFoldCase(theName) != theFolded) continue;
          // readdir has no fixed order, so the smallest match is taken to give the same result
          // each time: for "save", "SAVE" wins over "Save".
          if (!theFound || theName < theChosen) theChosen = theName;
          theFound = true;
        }
        closedir(theDir);
      }
      theParentExists = theFound;
    }
    thePath += theChosen;
    if (i + 1 < inComponents.size()) thePath += '/';
  }
  return thePath;
}

ESResult FSResolveDirectory(const std::string& inDirectory, std::string& outHostFolder) {
  std::vector<std::string> theComponents;
  const ESResult theResult = SplitComponents(inDirectory, theComponents);
  if (theResult != keseOK) return theResult;
  // Read from the original text, because splitting drops the leading separator.
  const bool theAbsolute = !inDirectory.empty() && IsSeparator(inDirectory.front());
  const std::string theBase = theAbsolute ? "/" : FSGetDefaultDirectory();
  outHostFolder = FSMapComponents(theBase, theComponents);
  // Without components the path is the base, which already ends in '/'; otherwise the last
  // component still needs one.
  if (outHostFolder.back() != '/') outHostFolder += '/';
  return keseOK;
}

ESResult FSMapName(const std::string& inDirectory, const std::string& inName, std::string& outHostPath) {
  std::string theFolder;
  ESResult theResult = FSResolveDirectory(inDirectory, theFolder);
  if (theResult != keseOK) return theResult;
  std::vector<std::string> theComponents;
  theResult = FSSplitRelativeName(inName, theComponents);
  if (theResult != keseOK) return theResult;
  outHostPath = FSMapComponents(theFolder, theComponents);
  return keseOK;
}

bool FSMatchPattern(const std::string& inPattern, const std::string& inName) {
  const std::string thePattern = FSFoldCase(inPattern);
  const std::string theName = FSFoldCase(inName);
  // theStar is the last '*' met and theResume the place in the name where its run currently ends.
  size_t p = 0, n = 0, theStar = std::string::npos, theResume = 0;
  while (n < theName.size()) {
    if (p < thePattern.size() && (thePattern[p] == '?' || thePattern[p] == theName[n])) {
      ++p;
      ++n;
    } else if (p < thePattern.size() && thePattern[p] == '*') {
      theStar = p++;
      theResume = n;
    } else if (theStar != std::string::npos) {
      // On a mismatch the last '*' takes one more character and matching restarts behind it. For
      // "*.kds" and "a.b.kds" the first '.' matches but 'b' is not 'k', so the run grows until it
      // holds "a.b".
      p = theStar + 1;
      n = ++theResume;
    } else {
      return false;
    }
  }
  while (p < thePattern.size() && thePattern[p] == '*') ++p;
  return p == thePattern.size();
}

std::vector<std::string> FSListHostFolder(const std::string& inHostFolder, const std::string& inPattern) {
  std::vector<std::string> theNames;
  DIR* theDir = opendir(inHostFolder.c_str());
  if (theDir == nullptr) return theNames;
  while (const dirent* theEntry = readdir(theDir)) {
    const std::string theName = theEntry->d_name;
    if (theName == "." || theName == "..") continue;
    if (!FSMatchPattern(inPattern, theName)) continue;
    // The names are joined directly, so inHostFolder must end in '/'. Folders that match the
    // pattern are left out here.
    if (!FSHostFileExists(inHostFolder + theName)) continue;
    theNames.push_back(theName);
  }
  closedir(theDir);
  // Comparing the exact text on a tie gives names that differ only in case a fixed order.
  std::sort(theNames.begin(), theNames.end(), [](const std::string& inA, const std::string& inB) {
    const std::string theA = FSFoldCase(inA), theB = FSFoldCase(inB);
    return theA != theB ? theA < theB : inA < inB;
  });
  return theNames;
}

std::string FSJoinStoredName(const std::vector<std::string>& inComponents) {
  std::string theResult;
  for (const std::string& theComponent : inComponents) {
    if (!theResult.empty()) theResult += '\\';
    theResult += theComponent;
  }
  return theResult;
}
