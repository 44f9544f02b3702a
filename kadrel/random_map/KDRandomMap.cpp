// The random-map type list, the scripts' three keys and the look-ups.
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/random_map/KDRandomMapCells.h"

#include <cstdio>
#include <cstdlib>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/pim/PIMModule.h"
#include "kadrel/database/KDMediaTables.h"

// Builds the list of random-map types and answers questions about it by index or by name.
// LoadTypes asks the module service which generators are installed, reads each script's keys line
// by line, keeps the scripts whose generator is among them and ends the list with the two built-in
// entries. The list, the folders and the two callbacks are static and shared by all callers, with
// no locking here. Texts are copied into an entry when it is made, so the string look-up has to be
// installed before the list is filled.
std::vector<KDRandomMap::MapTypes> KDRandomMap::sRandomMapGenerators;
UWideString KDRandomMap::sPlugInFolder;
std::string KDRandomMap::sStartupDirectory;
const UResourceFile* KDRandomMap::sDBStrings = nullptr;
KDRandomMap::StringLookup KDRandomMap::sStringLookup = nullptr;
KDRandomMap::ProgressReport KDRandomMap::sProgressReport = nullptr;

namespace {

constexpr size_t kkdrmLinePiece = 1023;

// The pointer leads into the vector's own storage, so it holds only until the list next grows or
// is cleared; callers use it at once.
const KDRandomMap::MapTypes* GetEntry(uint32_t inIndex) {
  if (!ESVerify(inIndex < KDRandomMap::sRandomMapGenerators.size())) return nullptr;
  return &KDRandomMap::sRandomMapGenerators[inIndex];
}

/// The words of a line: separated by spaces, tabs, newlines and commas; a
/// parenthesised group (parentheses nest) is one word.
std::vector<std::string> SplitWords(const std::string& inLine) {
  std::vector<std::string> theWords;
  std::string theWord;
  int32_t theDepth = 0;
  for (char c : inLine) {
    // Separators count only outside parentheses: "A (b, c) 5" gives the three words "A", "(b, c)"
    // and "5". A ")" without a partner leaves the depth at 0, while a "(" that is never closed
    // draws the rest of the line into one word.
    const bool theSeparator = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
    if (theSeparator && theDepth == 0) {
      if (!theWord.empty()) theWords.push_back(theWord);
      theWord.clear();
      continue;
    }
    if (c == '(') ++theDepth;
    if (c == ')' && theDepth > 0) --theDepth;
    theWord += c;
  }
  if (!theWord.empty()) theWords.push_back(theWord);
  return theWords;
}

/// A decimal integer word, or false (no digits, or out of range).
bool ReadInteger(const std::string& inWord, int32_t& outValue) {
  if (inWord.empty()) return false;
  char* theEnd = nullptr;
  // Reading stops at the first character that is not part of the number, so "12abc" gives 12. A
  // number too long even for long long comes back as that type's limit and is refused by the range
  // test.
  const long long theValue = std::strtoll(inWord.c_str(), &theEnd, 10);
  if (theEnd == inWord.c_str() || theValue < INT32_MIN || theValue > INT32_MAX) return false;
  outValue = static_cast<int32_t>(theValue);
  return true;
}

void ReadKeyLine(const std::string& inLine, KDRandomMap::ScriptKeys& ioKeys) {
  const size_t theQuote = inLine.find('"');
  // Only the text before the first quote is searched for the key, so a key name inside quotes
  // doesn't count. Without a quote the head is the whole line.
  std::string theHead = inLine.substr(0, theQuote);
  const size_t theStart = theHead.find_first_not_of(" \t");
  // 15 is the length of "UseMapGenerator"; whatever stands between the key and the quote is
  // ignored. A line with no closing quote changes nothing, so an earlier generator name stays.
  if (theStart != std::string::npos && theHead.compare(theStart, 15, "UseMapGenerator") == 0 &&
      theQuote != std::string::npos) {
    const size_t theClose = inLine.find('"', theQuote + 1);
    if (theClose != std::string::npos) {
      ioKeys.mHasGenerator = true;
      ioKeys.mGenerator = UWideString(inLine.substr(theQuote + 1, theClose - theQuote - 1));
    }
    return;
  }
  const std::vector<std::string> theWords = SplitWords(inLine);
  if (theWords.size() < 2) return;
  int32_t theValue = 0;
  // A prefix test, so characters that follow the key in the same word don't matter. The value has
  // to be the second word, and an unreadable one leaves the earlier value in place.
  if (theWords[0].starts_with("StringTableID") && ReadInteger(theWords[1], theValue)) {
    ioKeys.mHasStringID = true;
    ioKeys.mStringID = theValue;
  } else if (theWords[0].starts_with("StringHelpID") && ReadInteger(theWords[1], theValue)) {
    ioKeys.mHelpID = theValue;
  }
}

/// The names of the installed generator modules.
std::vector<std::string> CollectModuleNames() {
  std::vector<std::string> theNames;
  PIMModule theModule;
  // GetModule(true) starts the walk and GetModule(false) goes on to the next module. Only the name
  // is wanted, so each module is unloaded again as soon as its name is stored. The folder and type
  // searched are the statics LoadTypes sets beforehand.
  for (ESResult theResult = theModule.GetModule(true); theResult == keseOK; theResult = theModule.GetModule(false)) {
    theNames.push_back(theModule.GetName());
    theModule.Unload();
  }
  return theNames;
}

}  // namespace

KDRandomMap::ScriptKeys KDRandomMap::ReadScriptKeys(const std::string& inText) {
  ScriptKeys theKeys;
  size_t theStart = 0;
  while (theStart < inText.size()) {
    size_t theEnd = inText.find('\n', theStart);
    // theEnd lies one past the newline, or at the end of the text for an unfinished last line, so
    // every round moves forward. A line of 2500 characters is tested as pieces of 1023, 1023 and
    // 454; a key and its value must lie in the same piece to be found.
    theEnd = theEnd == std::string::npos ? inText.size() : theEnd + 1;
    // A long line is read in pieces, each tested on its own.
    for (size_t thePiece = theStart; thePiece < theEnd; thePiece += kkdrmLinePiece)
      ReadKeyLine(inText.substr(thePiece, std::min(kkdrmLinePiece, theEnd - thePiece)), theKeys);
    theStart = theEnd;
  }
  return theKeys;
}

int32_t KDRandomMap::LoadTypes(const UWideString& inPlugInFolder, const std::string& inStartupDirectory) {
  sRandomMapGenerators.clear();
  sPlugInFolder = inPlugInFolder;
  sStartupDirectory = inStartupDirectory;
  // Both statics must be set before CollectModuleNames, whose walk depends on them.
  PIMModule::sDirectory = inPlugInFolder.ToUTF8();
  PIMModule::sType = KDRM_MODULE_TYPE;
  const std::vector<std::string> theValid = CollectModuleNames();
  ESVerify(theValid.size() > 0);

  FSFileSpec theSpec("", inStartupDirectory + kkdrmScriptFolder, "");
  for (ESResult theResult = theSpec.GetFirstFile("*.rmv"); theResult == keseOK; theResult = theSpec.GetNextFile()) {
    if (theSpec.Open(kfsOpenRead) != keseOK) continue;
    std::string theText;
    // The program reads only its three keys; a script larger than this is
    // not one of ours.
    const uint32_t theSize = theSpec.GetLength();
    // The limit is 1048576 bytes. A script of that size or more leaves theText empty, has no
    // generator key and is passed over below, as is one whose read fails.
    if (theSize < (1u << 20)) {
      theText.resize(theSize);
      uint32_t theRead = 0;
      if (theSpec.Read(theText.data(), theSize, theRead) != keseOK) theRead = 0;
      theText.resize(theRead);
    }
    theSpec.Close();
    const ScriptKeys theKeys = ReadScriptKeys(theText);
    if (!theKeys.mHasGenerator) continue;
    bool theInstalled = false;
    // The names are compared exactly, case included.
    for (const std::string& theName : theValid) theInstalled = theInstalled || theName == theKeys.mGenerator.ToUTF8();
    if (!theInstalled) continue;
    const std::string& theFile = theSpec.GetFileName();
    // The extension is looked for in a lower-case copy so that "Plains.RMV" also yields "Plains".
    // Lowering byte by byte keeps the length, so the position fits the original name; if no
    // extension is found, the whole name is kept.
    std::string theLower = theFile;
    for (char& c : theLower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t theDot = theLower.rfind(".rmv");
    MapTypes theType;
    theType.mName = UWideString(theFile.substr(0, theDot));
    theType.mGeneratorName = theKeys.mGenerator;
    // Falls back on the type's name when there is no look-up or it gives an empty text. The lambda
    // reads theType by reference, so mName has to be set before it is called.
    const auto theText2 = [&theType](int32_t inID) {
      UWideString theString = sStringLookup != nullptr ? sStringLookup(inID) : UWideString();
      return theString.IsEmpty() ? theType.mName : theString;
    };
    theType.mDisplayName = theKeys.mHasStringID ? theText2(theKeys.mStringID) : theType.mName;
    // The help text depends on the StringTableID key as well: a script with only StringHelpID
    // shows its name. With a table id but no help id, the default id 1000000 is looked up.
    theType.mHelpText = theKeys.mHasStringID ? theText2(theKeys.mHelpID) : theType.mName;
    theType.mStringID = theKeys.mHasStringID ? theKeys.mStringID : 0;
    sRandomMapGenerators.push_back(theType);
  }
  // Tested before the built-in entries are added, since with them the list could not be empty.
  ESVerify(KDRandomMap::sRandomMapGenerators.size() > 0);
  AppendBuiltInTypes();
  return 0;
}

GETexture* KDRandomMap::LoadTypePreviewTexture(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  if (theEntry == nullptr || gTextureManager == nullptr) return nullptr;
  // A small display gets the reduced picture, as every other interface picture.
  const GETextureDescription theDescription = KDDisplayTextureDescription();
  GETexture* theTexture = gTextureManager->LoadTexture(UWideString("textures\\") + theEntry->mName, theDescription);
  if (theTexture == nullptr)
    theTexture = gTextureManager->LoadTexture(UWideString("textures\\DefaultRandomMap"), theDescription);
  if (theTexture == nullptr) return nullptr;
  // These settings are applied to whichever picture was loaded, the type's own or the default one.
  theTexture->SetStageMinFilterMode(0, 2);
  theTexture->SetStageMagFilterMode(0, 2);
  theTexture->SetStageMipFilterMode(0, 1);
  theTexture->SetStageMipMapBias(0, -1.0f);
  return theTexture;
}

// Only the entries go; the folders and the installed callbacks keep their values.
void KDRandomMap::ClearTypes() { sRandomMapGenerators.clear(); }

// Doesn't look for entries already present, so each call adds two more; LoadTypes calls it once
// after clearing the list. mGeneratorName stays empty because no module builds these types.
void KDRandomMap::AppendBuiltInTypes() {
  const auto theText = [](int32_t inStringID, const char* inFallback) {
    return sStringLookup != nullptr ? sStringLookup(inStringID) : UWideString(inFallback);
  };
  MapTypes theRandom;
  theRandom.mName = "Random";
  theRandom.mDisplayName = theText(kkdrmRandomNameID, "Random");
  theRandom.mHelpText = theText(kkdrmRandomHelpID, "Random");
  theRandom.mStringID = kkdrmRandomNameID;
  sRandomMapGenerators.push_back(theRandom);

  MapTypes theTourney;
  theTourney.mName = "Tourney";
  theTourney.mDisplayName = theText(kkdrmTourneyNameID, "Tourney");
  theTourney.mHelpText = theText(kkdrmTourneyHelpID, "Tourney");
  theTourney.mStringID = kkdrmTourneyNameID;
  sRandomMapGenerators.push_back(theTourney);
}

// Entries already in the list keep the texts they were made with.
void KDRandomMap::SetStringLookup(StringLookup inLookup) { sStringLookup = inLookup; }

void KDRandomMap::SetProgressReport(ProgressReport inReport) { sProgressReport = inReport; }

void KDRandomMap::ReportProgress(float inFraction) const {
  if (sProgressReport != nullptr) sProgressReport(inFraction);
}

uint32_t KDRandomMap::GetNumberOfTypes() {
  return static_cast<uint32_t>(sRandomMapGenerators.size());
}

UWideString KDRandomMap::GetTypeName(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mName : UWideString();
}

UWideString KDRandomMap::GetTypeDisplayName(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mDisplayName : UWideString();
}

UWideString KDRandomMap::GetTypeHelpText(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mHelpText : UWideString();
}

int32_t KDRandomMap::GetTypeStringID(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mStringID : 0;
}

// Scans from the front, so with equal names the earlier entry wins; a script named "Random" would
// hide the built-in entry, which is added after the scripts.
int32_t KDRandomMap::FindType(const UWideString& inName, uint32_t& outIndex) {
  for (uint32_t i = 0; i < sRandomMapGenerators.size(); ++i) {
    if (sRandomMapGenerators[i].mName == inName) {
      outIndex = i;
      return 0;
    }
  }
  return kkdrmTypeNotFound;
}

UWideString KDRandomMap::GetDisplayNameForType(const UWideString& inName) {
  uint32_t theIndex = 0;
  if (FindType(inName, theIndex) != 0) return inName;
  return sRandomMapGenerators[theIndex].mDisplayName;
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. An even draw over its 14 places gives "Coastal" 2 times in 14 and each other name once.
const std::vector<UWideString>& KDRandomMap::GetRandomTypeNames() {
  // "Coastal" is listed twice, so a draw from this list picks it twice as often.
  static const std::vector<UWideString> kNames = {
      "Caspian Sea", "Channels", "Coastal",       "Continental", "Highlands",
      "Large Islands", "Mediterranean", "Oceania", "Peloponnese", "Plains",
      "Rivers", "Small Islands", "Team Islands", "Coastal"};
  return kNames;
}

// All five names are also in the random list. Neither list is checked against the installed types,
// so a drawn name can still be missing from sRandomMapGenerators, and FindType then returns
// kkdrmTypeNotFound.
const std::vector<UWideString>& KDRandomMap::GetTourneyTypeNames() {
  static const std::vector<UWideString> kNames = {"Coastal", "Continental", "Mediterranean",
                                                  "Plains", "Rivers"};
  return kNames;
}
