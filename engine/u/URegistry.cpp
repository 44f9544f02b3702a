// The registry stand-in: process-wide contents of the two roots, read from
// and written to one text file per root.
#include "engine/u/URegistry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <set>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UTextFile.h"

namespace {

// Keeps the contents of both roots in memory as sorted maps, one Store per root, and exchanges
// them with text files. Key and value access goes through WithRoot, which checks the path, takes
// the one lock and has LoadStore choose the folder and parse the file on first use; after that the
// maps alone are consulted. Changes only set a dirty mark, and SaveStore turns the whole root back
// into text when a key is closed or the roots are flushed. An open URegistry object holds no
// pointer into the maps, just a root and a path that is looked up again on each call.
constexpr std::string_view kHeader = "orvane-registry\t1";

struct Value {
  std::string mName;  ///< as first written
  URegistryValueType mType = kuRegistryDWord;
  uint32_t mDWord = 0;
  std::string mBytes;  ///< UTF-8 text or raw bytes
};

struct Key {
  // Kept beside the folded map key so that saving and listing show the original case; a later
  // spelling that differs only in ASCII case does not change it.
  std::string mPath;                    ///< as first written
  std::map<std::string, Value> mValues;  ///< by folded name
};

using KeyMap = std::map<std::string, Key>;  // by folded path

struct Store {
  // Set once loading has been tried, even if it failed, so mLoadResult sticks until SetFolders or
  // DiscardPendingChanges resets the store.
  bool mLoaded = false;
  ESResult mLoadResult = keseOK;  ///< a root whose file is damaged refuses everything
  // The maps differ from the file. It is cleared only by a successful write or a reset, so a
  // failed save is tried again at the next one.
  bool mDirty = false;
  std::string mFolder;
  KeyMap mKeys;
};

// One mutex guards the overrides and both stores. It is not recursive, so work run under it must
// not call a URegistry method that locks again. mStores is indexed by the URegistryRoot value, 0
// or 1.
struct State {
  std::mutex mLock;
  std::string mUserOverride;
  std::string mMachineOverride;
  Store mStores[2];
};

// Never destroyed: registry objects in static storage may still be closed
// while the program's statics are torn down.
State& TheState() {
  static State* sState = new State;
  return *sState;
}

// Changes ASCII letters only and leaves the bytes of multi-byte UTF-8 characters alone, so the
// result has the same length as the input. GetSubKeyNames relies on that when it cuts a stored
// path at the length of a folded prefix.
std::string Fold(std::string_view inText) {
  std::string theResult(inText);
  for (char& theCharacter : theResult) {
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  return theResult;
}

// The limit counts bytes, not characters. An empty name passes, so a key can hold one value
// without a name.
bool IsValidName(std::string_view inName) {
  return inName.size() <= URegistry::kMaxNameBytes && UIsValidUTF8(inName);
}

// A key path: non-empty keys separated by single backslashes.
bool IsValidPath(std::string_view inPath) {
  if (inPath.empty() || inPath.size() > URegistry::kMaxPathBytes || !UIsValidUTF8(inPath)) return false;
  size_t theStart = 0;
  for (;;) {
    const size_t theEnd = inPath.find('\\', theStart);
    const std::string_view thePart = inPath.substr(theStart, theEnd - theStart);
    // An empty part catches a leading, trailing or doubled backslash: "A\" yields "A" and then "",
    // and is refused.
    if (thePart.empty() || thePart.size() > URegistry::kMaxNameBytes) return false;
    if (theEnd == std::string_view::npos) return true;
    theStart = theEnd + 1;
  }
}

// Adds the key and every missing parent of it.
Key& AddKey(KeyMap& ioKeys, std::string_view inPath) {
  size_t theSlash = inPath.find('\\');
  while (theSlash != std::string_view::npos) {
    const std::string_view theParent = inPath.substr(0, theSlash);
    ioKeys.try_emplace(Fold(theParent), Key{std::string(theParent), {}});
    theSlash = inPath.find('\\', theSlash + 1);
  }
  return ioKeys.try_emplace(Fold(inPath), Key{std::string(inPath), {}}).first->second;
}

// ---- folders ----------------------------------------------------------

std::string HomeFolder() {
  const char* theHome = std::getenv("HOME");
  // A relative HOME would depend on the current directory, so it is passed over in favour of the
  // user database.
  if (theHome != nullptr && theHome[0] == '/') return theHome;
  const passwd* theEntry = ::getpwuid(::getuid());
  return theEntry != nullptr && theEntry->pw_dir != nullptr ? theEntry->pw_dir : "";
}

std::string DefaultUserFolder() {
  const char* theConfig = std::getenv("XDG_CONFIG_HOME");
  if (theConfig != nullptr && theConfig[0] == '/') return std::string(theConfig) + "/orvane";
  const std::string theHome = HomeFolder();
  return theHome.empty() ? "" : theHome + "/.config/orvane";
}

std::string UserFolder(const State& inState) {
  return inState.mUserOverride.empty() ? DefaultUserFolder() : inState.mUserOverride;
}

// Makes the folder and its missing parents.
bool MakeFolders(const std::string& inFolder, mode_t inMode) {
  if (inFolder.empty()) return false;
  for (size_t theSlash = inFolder.find('/', 1);; theSlash = inFolder.find('/', theSlash + 1)) {
    const std::string thePart = inFolder.substr(0, theSlash);
    if (::mkdir(thePart.c_str(), inMode) != 0 && errno != EEXIST) return false;
    if (theSlash == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports when a plain file has that name, so the last step confirms
  // that the path is a folder.
  struct stat theStat {};
  return ::stat(inFolder.c_str(), &theStat) == 0 && S_ISDIR(theStat.st_mode);
}

// The order is the override from SetFolders, then the environment, then the fixed default.
std::string ConfiguredMachineFolder(const State& inState) {
  if (!inState.mMachineOverride.empty()) return inState.mMachineOverride;
  const char* theFolder = std::getenv("ORVANE_MACHINE_CONFIG_DIR");
  if (theFolder != nullptr && theFolder[0] != '\0') return theFolder;
  return "/etc/xdg/orvane";
}

mode_t FileMode(URegistryRoot inRoot) {
  // The user's file holds the remembered online password: the user alone
  // reads it. Machine-wide values are for every user to read.
  return inRoot == kuRegistryCurrentUser ? 0600 : 0644;
}

mode_t FolderMode(URegistryRoot inRoot) { return inRoot == kuRegistryCurrentUser ? 0700 : 0755; }

// ---- the file form ----------------------------------------------------

std::string ToHex(std::string_view inBytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string theText;
  theText.reserve(inBytes.size() * 2);
  for (const char theByte : inBytes) {
    theText += kDigits[(static_cast<unsigned char>(theByte) >> 4) & 0xF];
    theText += kDigits[static_cast<unsigned char>(theByte) & 0xF];
  }
  return theText;
}

int HexDigit(char inCharacter) {
  if (inCharacter >= '0' && inCharacter <= '9') return inCharacter - '0';
  if (inCharacter >= 'a' && inCharacter <= 'f') return inCharacter - 'a' + 10;
  if (inCharacter >= 'A' && inCharacter <= 'F') return inCharacter - 'A' + 10;
  return -1;
}

// Accepts upper-case digits as well as the lower-case ones ToHex writes. Empty text is valid and
// gives an empty value; on failure outBytes may hold the bytes decoded so far.
bool FromHex(std::string_view inText, std::string& outBytes) {
  if (inText.size() % 2 != 0) return false;
  outBytes.clear();
  for (size_t i = 0; i < inText.size(); i += 2) {
    const int theHigh = HexDigit(inText[i]);
    const int theLow = HexDigit(inText[i + 1]);
    if (theHigh < 0 || theLow < 0) return false;
    outBytes += static_cast<char>((theHigh << 4) | theLow);
  }
  return true;
}

// Empty fields are kept, because both the name and the data of a value may be empty: "string",
// tab, tab gives three fields, the last two empty. The views point into inLine's text and are
// valid only as long as it is.
std::vector<std::string_view> SplitTabs(std::string_view inLine) {
  std::vector<std::string_view> theFields;
  for (;;) {
    const size_t theTab = inLine.find('\t');
    theFields.push_back(inLine.substr(0, theTab));
    if (theTab == std::string_view::npos) return theFields;
    inLine.remove_prefix(theTab + 1);
  }
}

const char* TypeName(URegistryValueType inType) {
  switch (inType) {
    case kuRegistryString: return "string";
    case kuRegistryBinary: return "binary";
    case kuRegistryDWord: return "dword";
  }
  return "?";
}

std::string FormatStore(const KeyMap& inKeys) {
  std::string theText(kHeader);
  theText += '\n';
  // Sorted folded paths put a parent before its children, since a prefix sorts first. Value lines
  // name no key, they belong to the key line above them, so each key's values must follow it
  // directly.
  for (const auto& [theFolded, theKey] : inKeys) {
    theText += "key\t" + UEscapeTextField(theKey.mPath) + '\n';
    for (const auto& [theFoldedName, theValue] : theKey.mValues) {
      theText += TypeName(theValue.mType);
      // Names and strings are escaped because a raw tab or line end inside them would be read back
      // as a field or line boundary.
      theText += '\t' + UEscapeTextField(theValue.mName) + '\t';
      if (theValue.mType == kuRegistryDWord) {
        theText += std::to_string(theValue.mDWord);
      } else if (theValue.mType == kuRegistryString) {
        theText += UEscapeTextField(theValue.mBytes);
      } else {
        theText += ToHex(theValue.mBytes);
      }
      theText += '\n';
    }
  }
  return theText;
}

// Parses one value line's type and data; false with the reason on error.
bool ParseValue(std::string_view inType, std::string_view inData, Value& outValue, std::string& outWhy) {
  if (inType == "dword") {
    outValue.mType = kuRegistryDWord;
    const char* theEnd = inData.data() + inData.size();
    // The conversion must use up the whole field: "12x" stops at the x and is refused, as are "-1"
    // and 4294967296, which is one above the 32-bit range.
    const auto [thePointer, theError] = std::from_chars(inData.data(), theEnd, outValue.mDWord);
    if (inData.empty() || theError != std::errc() || thePointer != theEnd) {
      outWhy = "a dword is not a 32-bit decimal number";
      return false;
    }
    return true;
  }
  bool theGood;
  if (inType == "string") {
    outValue.mType = kuRegistryString;
    theGood = UUnescapeTextField(inData, outValue.mBytes);
    if (!theGood) outWhy = "unknown escape in a string";
  } else {
    outValue.mType = kuRegistryBinary;
    theGood = FromHex(inData, outValue.mBytes);
    if (!theGood) outWhy = "binary data is not pairs of hex digits";
  }
  // The limit is on the decoded bytes, the same measure WriteValue uses, so a value accepted there
  // is also accepted when read back.
  if (theGood && outValue.mBytes.size() > URegistry::kMaxValueBytes) {
    outWhy = "value longer than the limit";
    return false;
  }
  return theGood;
}

// Builds a separate map and swaps it into outKeys only at the end, so a failure on any line leaves
// outKeys as it was and puts the line and reason in outError.
ESResult ParseStore(std::string_view inText, KeyMap& outKeys, std::string& outError) {
  KeyMap theKeys;
  std::set<std::string> theListed;  // folded paths of the key lines read
  Key* theKey = nullptr;
  uint32_t theLineNumber = 0;
  auto Fail = [&](const std::string& inWhy) {
    outError = "line " + std::to_string(theLineNumber) + ": " + inWhy;
    return keseCorruptData;
  };
  for (const std::string_view theLine : USplitTextLines(inText)) {
    ++theLineNumber;
    if (theLineNumber == 1) {
      // The header is compared before blank and comment lines are skipped, so nothing may stand
      // above it.
      if (theLine != kHeader) return Fail("not a registry file of this version");
      continue;
    }
    if (theLine.empty() || theLine.front() == '#') continue;
    if (!UIsValidUTF8(theLine)) return Fail("not UTF-8 text");
    const std::vector<std::string_view> theFields = SplitTabs(theLine);
    if (theFields[0] == "key") {
      std::string thePath;
      if (theFields.size() != 2 || !UUnescapeTextField(theFields[1], thePath) || !IsValidPath(thePath)) {
        return Fail("bad key line");
      }
      // Duplicates are judged by the key lines seen, not by the map: after "A\B" the map already
      // holds "a" as a parent, yet a later line for "A" is legitimate. "A" followed by "a" is
      // refused.
      if (!theListed.insert(Fold(thePath)).second) return Fail("key listed twice");
      // Pointers to std::map elements survive later insertions, so theKey stays valid while more
      // keys are added.
      theKey = &AddKey(theKeys, thePath);
      continue;
    }
    if (theFields[0] != "dword" && theFields[0] != "string" && theFields[0] != "binary") {
      return Fail("unknown line kind");
    }
    if (theFields.size() != 3) return Fail("a value line has type, name and data");
    if (theKey == nullptr) return Fail("value before any key");
    Value theValue;
    std::string theWhy;
    if (!UUnescapeTextField(theFields[1], theValue.mName) || !IsValidName(theValue.mName)) {
      return Fail("bad value name");
    }
    if (!ParseValue(theFields[0], theFields[2], theValue, theWhy)) return Fail(theWhy);
    std::string theFolded = Fold(theValue.mName);
    if (!theKey->mValues.emplace(std::move(theFolded), std::move(theValue)).second) {
      return Fail("value listed twice in its key");
    }
  }
  // Text that yields no lines has no header either; without this check it would pass as an empty
  // root.
  if (theLineNumber == 0) return Fail("empty file");
  outKeys.swap(theKeys);
  return keseOK;
}

// ---- loading and saving roots -------------------------------------------

std::string FilePath(const std::string& inFolder) { return inFolder + "/" + URegistry::kFileName; }

// Reads a root's file into inStore; a missing file is an empty root.
ESResult ReadStoreFile(const std::string& inPath, Store& ioStore, bool& outFound) {
  std::string theText;
  const ESResult theRead = UReadWholeFile(inPath, URegistry::kMaxFileBytes, theText);
  // Lets the caller tell a missing file from one that was read and held no keys, as both return
  // keseOK. Any other read error counts as found.
  outFound = theRead != keseFileNotFound;
  if (theRead == keseFileNotFound) return keseOK;
  if (theRead != keseOK) {
    ESDebugOut("URegistry: cannot read %s: %s\n", inPath.c_str(), ESResultName(theRead));
    return theRead;
  }
  std::string theError;
  if (ParseStore(theText, ioStore.mKeys, theError) != keseOK) {
    ESDebugOut("URegistry: %s is damaged (%s); it is left untouched and its values are not used\n",
               inPath.c_str(), theError.c_str());
    return keseCorruptData;
  }
  return keseOK;
}

// The caller must hold the lock. The first call picks the folder and reads the file; later calls
// return the remembered result without touching the disk.
ESResult LoadStore(State& ioState, URegistryRoot inRoot) {
  Store& theStore = ioState.mStores[inRoot];
  if (theStore.mLoaded) return theStore.mLoadResult;
  theStore.mLoaded = true;
  theStore.mKeys.clear();
  theStore.mDirty = false;
  std::string theSeed;
  if (inRoot == kuRegistryCurrentUser) {
    theStore.mFolder = UserFolder(ioState);
  } else {
    const std::string theConfigured = ConfiguredMachineFolder(ioState);
    theStore.mFolder = theConfigured;
    // Trying to make the folder is part of the test, so asking for the machine root may create it.
    // Only if that fails or it is not writable does the fall-back under the user folder apply.
    if (!MakeFolders(theConfigured, FolderMode(inRoot)) || ::access(theConfigured.c_str(), W_OK) != 0) {
      theStore.mFolder = UserFolder(ioState).empty() ? "" : UserFolder(ioState) + "/machine";
      // Set only in the fall-back case, and so doubles as the sign that a second place may be
      // read.
      theSeed = FilePath(theConfigured);
      ESDebugOut("URegistry: the machine-wide folder %s cannot be written; machine-wide values are kept in %s\n",
                 theConfigured.c_str(), theStore.mFolder.c_str());
    }
  }
  if (theStore.mFolder.empty()) {
    ESDebugOut("URegistry: no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)\n");
    return theStore.mLoadResult = keseNotInitialized;
  }
  bool theFound = false;
  theStore.mLoadResult = ReadStoreFile(FilePath(theStore.mFolder), theStore, theFound);
  // A machine root kept in the fall-back folder starts from the values an
  // administrator put in the machine folder.
  if (theStore.mLoadResult == keseOK && !theFound && !theSeed.empty()) {
    theStore.mLoadResult = ReadStoreFile(theSeed, theStore, theFound);
  }
  if (theStore.mLoadResult != keseOK) theStore.mKeys.clear();
  return theStore.mLoadResult;
}

ESResult SaveStore(Store& ioStore, URegistryRoot inRoot) {
  // A root that failed to load is skipped, which keeps a damaged file from being overwritten by an
  // empty one. A root never used, or unchanged, has nothing to write; all these cases count as
  // success.
  if (!ioStore.mLoaded || ioStore.mLoadResult != keseOK || !ioStore.mDirty) return keseOK;
  if (!MakeFolders(ioStore.mFolder, FolderMode(inRoot))) {
    ESDebugOut("URegistry: cannot create the folder %s\n", ioStore.mFolder.c_str());
    return keseWriteFailed;
  }
  const ESResult theResult =
      UWriteFileAtomically(FilePath(ioStore.mFolder), FormatStore(ioStore.mKeys), FileMode(inRoot));
  if (theResult == keseOK) ioStore.mDirty = false;
  return theResult == keseOK ? keseOK : keseWriteFailed;
}

ESResult SaveAll(State& ioState) {
  ESResult theResult = keseOK;
  for (const URegistryRoot theRoot : {kuRegistryCurrentUser, kuRegistryLocalMachine}) {
    // A failure in the first root does not stop the second from being written.
    const ESResult theSave = SaveStore(ioState.mStores[theRoot], theRoot);
    if (theSave != keseOK) theResult = theSave;
  }
  return theResult;
}

// Checks the root and path, then runs inWork on the root's contents under
// the lock, once they have been read.
template <class Work>
ESResult WithRoot(URegistryRoot inRoot, std::string_view inPath, Work inWork) {
  // The root is checked before it is used as an array index. When this or the load fails, inWork
  // does not run, so callers' out values stay as they were at the call.
  if (inRoot > kuRegistryLocalMachine || !IsValidPath(inPath)) return keseInvalidName;
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  const ESResult theLoad = LoadStore(theState, inRoot);
  if (theLoad != keseOK) return theLoad;
  return inWork(theState.mStores[inRoot]);
}

}  // namespace

// ---- URegistry ----------------------------------------------------------

URegistry::~URegistry() { CloseKey(); }

ESResult URegistry::SetFolders(const std::string& inUserFolder, const std::string& inMachineFolder) {
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  // Must come before the stores are reset, which drops their contents. Each store remembers the
  // folder it was loaded for, so pending changes go to the old folders. The switch takes place
  // whatever the result.
  const ESResult theResult = SaveAll(theState);
  theState.mUserOverride = inUserFolder;
  theState.mMachineOverride = inMachineFolder;
  for (Store& theStore : theState.mStores) theStore = Store{};
  return theResult;
}

std::string URegistry::GetFolder(URegistryRoot inRoot) {
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  if (inRoot > kuRegistryLocalMachine) return "";
  // Loading is what settles the folder, fall-back included. The result is ignored because the
  // folder is also known when its file is damaged; it is empty if none could be determined.
  LoadStore(theState, inRoot);
  return theState.mStores[inRoot].mFolder;
}

// CloseKey has to run before WithRoot, as both take the lock. If the open then fails, the object
// is left with no key open.
ESResult URegistry::Open(URegistryRoot inRoot, std::string_view inPath, bool inCreate) {
  // A failed write of the key before is reported by the debug output where
  // it happened; the new key opens regardless.
  CloseKey();
  const ESResult theResult = WithRoot(inRoot, inPath, [&](Store& ioStore) {
    // Only a key that is really added marks the store dirty; opening an existing one causes no
    // write, even with inCreate.
    if (ioStore.mKeys.count(Fold(inPath)) == 0) {
      if (!inCreate) return keseNotFound;
      AddKey(ioStore.mKeys, inPath);
      ioStore.mDirty = true;
    }
    return keseOK;
  });
  if (theResult == keseOK) {
    mRoot = inRoot;
    mPath = std::string(inPath);
    mOpen = true;
  }
  return theResult;
}

ESResult URegistry::CreateKey(URegistryRoot inRoot, std::string_view inPath) {
  return Open(inRoot, inPath, true);
}

ESResult URegistry::OpenKey(URegistryRoot inRoot, std::string_view inPath) {
  return Open(inRoot, inPath, false);
}

// Saves the whole root of the open key, so changes made through other objects to the same root are
// written as well. With no key open it returns at once.
ESResult URegistry::CloseKey() {
  if (!mOpen) return keseOK;
  mOpen = false;
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  return SaveStore(theState.mStores[mRoot], mRoot);
}

ESResult URegistry::DeleteKey(URegistryRoot inRoot, std::string_view inPath) {
  return WithRoot(inRoot, inPath, [&](Store& ioStore) {
    const std::string theFolded = Fold(inPath);
    const auto theKey = ioStore.mKeys.find(theFolded);
    if (theKey == ioStore.mKeys.end()) return keseNotFound;
    // The key, then everything whose path starts with "<key>\" (not next
    // to it in the map's order: "a b" sorts between "a" and "a\b").
    ioStore.mKeys.erase(theKey);
    const std::string thePrefix = theFolded + '\\';
    // The keys below share the prefix and so stand in one unbroken run that starts at the lower
    // bound; the first path without the prefix ends it. Parents of the deleted key stay.
    auto theIt = ioStore.mKeys.lower_bound(thePrefix);
    while (theIt != ioStore.mKeys.end() && theIt->first.compare(0, thePrefix.size(), thePrefix) == 0) {
      theIt = ioStore.mKeys.erase(theIt);
    }
    ioStore.mDirty = true;
    return keseOK;
  });
}

// Runs inWork on the open key under the lock; keseNotFound when the open
// key has been deleted.
template <class Work>
static ESResult WithOpenKey(URegistryRoot inRoot, const std::string& inPath, bool inOpen, Work inWork) {
  if (!inOpen) return keseNotOpen;
  return WithRoot(inRoot, inPath, [&](Store& ioStore) {
    const auto theKey = ioStore.mKeys.find(Fold(inPath));
    if (theKey == ioStore.mKeys.end()) return keseNotFound;
    return inWork(theKey->second, ioStore);
  });
}

// Finds a value of the open key with the type asked for.
template <class Read>
static ESResult ReadTyped(URegistryRoot inRoot, const std::string& inPath, bool inOpen,
                          std::string_view inName, URegistryValueType inType, Read inRead) {
  return WithOpenKey(inRoot, inPath, inOpen, [&](Key& ioKey, Store&) {
    const auto theValue = ioKey.mValues.find(Fold(inName));
    if (theValue == ioKey.mValues.end()) return keseNotFound;
    // Returns before inRead, the only place that touches the caller's out value.
    if (theValue->second.mType != inType) return keseCorruptData;
    inRead(theValue->second);
    return keseOK;
  });
}

ESResult URegistry::GetSubKeyNames(std::vector<std::string>& outNames) const {
  outNames.clear();
  return WithOpenKey(mRoot, mPath, mOpen, [&](Key&, Store& ioStore) {
    const std::string thePrefix = Fold(mPath) + '\\';
    for (auto theIt = ioStore.mKeys.lower_bound(thePrefix);
         theIt != ioStore.mKeys.end() && theIt->first.compare(0, thePrefix.size(), thePrefix) == 0; ++theIt) {
      const std::string_view theRest = std::string_view(theIt->second.mPath).substr(thePrefix.size());
      // With "A" open, "a\b" leaves "b" and is listed, while "a\b\c" leaves "b\c" and is skipped
      // as a deeper level.
      if (theRest.find('\\') == std::string_view::npos) outNames.emplace_back(theRest);
    }
    return keseOK;
  });
}

ESResult URegistry::ReadDWord(std::string_view inName, uint32_t& outValue) const {
  return ReadTyped(mRoot, mPath, mOpen, inName, kuRegistryDWord,
                   [&](const Value& inValue) { outValue = inValue.mDWord; });
}

ESResult URegistry::ReadString(std::string_view inName, UWideString& outValue) const {
  return ReadTyped(mRoot, mPath, mOpen, inName, kuRegistryString,
                   [&](const Value& inValue) { outValue = UWideString(inValue.mBytes); });
}

ESResult URegistry::ReadBinary(std::string_view inName, std::vector<uint8_t>& outValue) const {
  return ReadTyped(mRoot, mPath, mOpen, inName, kuRegistryBinary, [&](const Value& inValue) {
    outValue.assign(inValue.mBytes.begin(), inValue.mBytes.end());
  });
}

ESResult URegistry::GetValueType(std::string_view inName, URegistryValueType& outType) const {
  return WithOpenKey(mRoot, mPath, mOpen, [&](Key& ioKey, Store&) {
    const auto theValue = ioKey.mValues.find(Fold(inName));
    if (theValue == ioKey.mValues.end()) return keseNotFound;
    outType = theValue->second.mType;
    return keseOK;
  });
}

ESResult URegistry::WriteValue(std::string_view inName, URegistryValueType inType, uint32_t inDWord,
                               std::string inBytes) {
  if (!IsValidName(inName)) return keseInvalidName;
  if (inBytes.size() > kMaxValueBytes) return keseOutOfRange;
  return WithOpenKey(mRoot, mPath, mOpen, [&](Key& ioKey, Store& ioStore) {
    Value& theValue = ioKey.mValues[Fold(inName)];
    // The name is set when the value is new; writing "VOLUME" over "Volume" changes the data but
    // keeps the first spelling.
    if (theValue.mName.empty()) theValue.mName = std::string(inName);
    theValue.mType = inType;
    // Both data fields are set whatever the type, so a string overwritten by a dword leaves no old
    // text behind.
    theValue.mDWord = inDWord;
    theValue.mBytes = std::move(inBytes);
    ioStore.mDirty = true;
    return keseOK;
  });
}

ESResult URegistry::WriteDWord(std::string_view inName, uint32_t inValue) {
  return WriteValue(inName, kuRegistryDWord, inValue, {});
}

ESResult URegistry::WriteString(std::string_view inName, const UWideString& inValue) {
  return WriteValue(inName, kuRegistryString, 0, inValue.ToUTF8());
}

ESResult URegistry::WriteBinary(std::string_view inName, const void* inBytes, uint32_t inByteCount) {
  // Null is accepted only together with a count of zero, which stores an empty value.
  if (inBytes == nullptr && inByteCount != 0) return keseFailed;
  // Checked ahead of WriteValue so that an oversized block is not copied first.
  if (inByteCount > kMaxValueBytes) return keseOutOfRange;
  return WriteValue(inName, kuRegistryBinary, 0,
                    std::string(static_cast<const char*>(inBytes), inByteCount));
}

ESResult URegistry::DeleteValue(std::string_view inName) {
  return WithOpenKey(mRoot, mPath, mOpen, [&](Key& ioKey, Store& ioStore) {
    // erase returns the number removed, 0 or 1; a missing value leaves the store unmarked.
    if (ioKey.mValues.erase(Fold(inName)) == 0) return keseNotFound;
    ioStore.mDirty = true;
    return keseOK;
  });
}

ESResult URegistry::GetValueNames(std::vector<std::string>& outNames) const {
  outNames.clear();
  return WithOpenKey(mRoot, mPath, mOpen, [&](Key& ioKey, Store&) {
    for (const auto& [theFolded, theValue] : ioKey.mValues) outNames.push_back(theValue.mName);
    return keseOK;
  });
}

ESResult URegistry::Flush() {
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  return SaveAll(theState);
}

void URegistry::DiscardPendingChanges() {
  State& theState = TheState();
  std::lock_guard<std::mutex> theGuard(theState.mLock);
  // The folder overrides stay. Open objects keep their path and find the key again after the
  // reload, or get keseNotFound if it had never been written.
  for (Store& theStore : theState.mStores) theStore = Store{};
}
