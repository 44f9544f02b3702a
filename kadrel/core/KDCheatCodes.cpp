// The cheat list: its two maps, the chat-line parse with the console words,
// and the help listing. Execute is in KDCheatCodesExecute.cpp.
#include "kadrel/core/KDCheatCodes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

KDCheatCodeHooks gCheatCodeHooks;
KDCheatCodes* gCheatCodes = nullptr;

namespace {
struct KDCheatEntry {
  uint32_t mStringID;
  int32_t mType;
  int32_t mFlag;
};
// In the order the list is built: the repeated entries of 30626 and 30641
// are ignored, so the first flag of 30641 (restricted) holds.
constexpr KDCheatEntry kCheatTable[] = {
    {30622, 1, 1},  {30623, 2, 1},  {30641, 31, 1}, {30625, 4, 0},  {30626, 5, 0},  {30635, 6, 0},
    {30627, 7, 0},  {30626, 5, 0},  {30628, 8, 0},  {30631, 11, 0}, {30633, 13, 0}, {30636, 14, 0},
    {30637, 15, 0}, {30638, 16, 0}, {30639, 17, 0}, {30642, 20, 0}, {30643, 21, 0}, {30644, 22, 0},
    {30645, 23, 0}, {30667, 24, 0}, {30668, 25, 0}, {30669, 26, 0}, {30670, 27, 0}, {30641, 31, 0},
    {30901, 30, 0},
};
// The words of the help listing, five per line; 0 is an empty place.
constexpr uint32_t kListTable[6][5] = {
    {30622, 30623, 30624, 30625, 30626}, {30635, 30627, 30626, 30628, 30629},
    {30635, 30631, 30632, 30633, 30636}, {30637, 30638, 30639, 30633, 30636},
    {30642, 30643, 30644, 30645, 0},     {30667, 30668, 30669, 30670, 0},
};

UWideString GetText(const UResourceFile* inStrings, uint32_t inID) {
  UWideString theText;
  if (inStrings != nullptr && inID != 0) inStrings->GetString(inID, theText);
  return theText;
}

/// The line cut into words at blanks (runs of blanks make no empty words).
std::vector<std::string> SplitWords(const UWideString& inLine) {
  std::vector<std::string> theWords;
  std::string theWord;
  for (const char c : inLine.ToUTF8()) {
    if (c == ' ') {
      if (!theWord.empty()) theWords.push_back(theWord);
      theWord.clear();
    } else {
      theWord += c;
    }
  }
  if (!theWord.empty()) theWords.push_back(theWord);
  return theWords;
}

bool BeginsWith(const UWideString& inLine, const char* inWord) {
  const UWideString theWord(inWord);
  return inLine.GetLength() >= theWord.GetLength() && inLine.GetSubstring(0, theWord.GetLength()) == theWord;
}

/// A whole word read as a number; false when it is not one or does not fit
/// in 64 bits.
bool ReadInteger(const std::string& inWord, int64_t& outValue) {
  errno = 0;
  char* theEnd = nullptr;
  const long long theValue = std::strtoll(inWord.c_str(), &theEnd, 10);
  if (theEnd == inWord.c_str() || errno == ERANGE) return false;
  outValue = theValue;
  return true;
}

void CentreCamera(const GE3DPoint& inPoint) {
  if (gCheatCodeHooks.mCentreCamera != nullptr) gCheatCodeHooks.mCentreCamera(inPoint);
}

}  // namespace

KDCheatCodes::KDCheatCodes(const UResourceFile* inStrings) {
  const UResourceFile* theStrings = inStrings != nullptr ? inStrings : gResource;
  for (const KDCheatEntry& theEntry : kCheatTable) {
    const UWideString theText = GetText(theStrings, theEntry.mStringID);
    // A word the language lacks would make the empty line a cheat.
    if (!theText.IsEmpty()) AddCheat(theText, theEntry.mType, theEntry.mFlag);
  }
  const UWideString theHeading = GetText(theStrings, kkdsCheatListHeading);
  for (const auto& theRow : kListTable) {
    UWideString theLine = theHeading;
    for (size_t i = 0; i < 5; ++i) {
      if (i > 0) theLine += UWideString("     ");
      theLine += GetText(theStrings, theRow[i]);
    }
    mListLines.push_back(theLine);
  }
}

void KDCheatCodes::AddCheat(const UWideString& inText, int32_t inType, int32_t inFlag) {
  mNames.emplace(inText.ToLower().ToUTF8(), inType);
  mRestrictions.emplace(inType, inFlag);
}

bool KDCheatCodes::IsRestricted(int32_t inType) const {
  const auto theEntry = mRestrictions.find(inType);
  return theEntry == mRestrictions.end() || theEntry->second == 1;
}

void KDCheatCodes::ParseChatLine(const UWideString& inLine, int32_t& outType, int32_t& outNumber) const {
  outType = kkdctNone;
  outNumber = 0;
  if (BeginsWith(inLine, "goto")) {
    GoTo(inLine);
    return;
  }
  if (BeginsWith(inLine, "find")) {
    Find(inLine);
    return;
  }
  UWideString theText = inLine;
  const uint32_t theLength = inLine.GetLength();
  if (theLength > 1) {
    const UWideString theTail = inLine.GetSubstring(theLength - 2);
    const int32_t theNumber = std::atoi(theTail.ToUTF8().c_str());
    if (theNumber != 0 || theTail == UWideString(" 0")) {
      outNumber = theNumber;
      // A two-digit number takes the blank in front of it too, when the
      // line has one.
      const uint32_t theCut = theNumber > 9 ? 3 : 2;
      theText = inLine.GetSubstring(0, theLength > theCut ? theLength - theCut : 0);
    }
  }
  const auto theEntry = mNames.find(theText.ToLower().ToUTF8());
  if (theEntry == mNames.end()) {
    outNumber = 0;
    return;
  }
  outType = theEntry->second;
  if (gWorld.mNetworkSession && IsRestricted(outType)) outType = kkdctNone;
}

void KDCheatCodes::GoTo(const UWideString& inLine) const {
  const std::vector<std::string> theWords = SplitWords(inLine);
  if (theWords.size() != 3) return;
  float theX = 0;
  float theY = 0;
  if (std::sscanf(theWords[1].c_str(), "%f", &theX) != 1 || std::sscanf(theWords[2].c_str(), "%f", &theY) != 1) return;
  if (!std::isfinite(theX) || !std::isfinite(theY)) return;
  GE3DPoint thePoint;
  {
    // The console words run on the interface thread while the simulation
    // changes the world.
    TSReadLockGuard theGuard(*gWorld.GetLock());
    const RTSMap* theMap = gWorld.mMap;
    if (theMap == nullptr || theMap->GetTile(static_cast<int32_t>(std::floor(theX)),
                                             static_cast<int32_t>(std::floor(theY))) == nullptr) {
      return;
    }
    thePoint = gWorld.GetGroundPoint(GE3DPoint(theX, theY, 0.0f));
  }
  CentreCamera(thePoint);
}

void KDCheatCodes::Find(const UWideString& inLine) const {
  const std::vector<std::string> theWords = SplitWords(inLine);
  int64_t theID = -1;
  int64_t theFirst = 0;
  int64_t theSecond = 0;
  if (theWords.size() == 2) {
    if (!ReadInteger(theWords[1], theFirst)) return;
    theID = theFirst;
  } else if (theWords.size() == 3) {
    if (!ReadInteger(theWords[1], theFirst) || !ReadInteger(theWords[2], theSecond)) return;
    // Player number in the top byte, unit number below: neither may spill
    // into the other.
    if (theFirst < 0 || theFirst > 0xFF || theSecond < 0 || theSecond > 0xFFFFFF) return;
    theID = theFirst * 0x1000000 + theSecond;
  }
  if (theID < 0 || theID >= 0xFFFFFFFFll) return;
  GE3DPoint thePoint;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theID)));
    if (theUnit == nullptr) return;
    thePoint = theUnit->GetPosition();
  }
  CentreCamera(thePoint);
}

void KDCheatCodes::ShowList() const {
  if (gCheatCodeHooks.mPostWhiteGameMessage == nullptr) return;
  for (const UWideString& theLine : mListLines) gCheatCodeHooks.mPostWhiteGameMessage(theLine);
}

void KDInstallCheatExecutor() {
  gCheatExecutor = [](int32_t inType, int32_t inPlayer, int32_t inNumber) {
    if (gCheatCodes != nullptr) gCheatCodes->Execute(inType, inPlayer, inNumber);
  };
}
