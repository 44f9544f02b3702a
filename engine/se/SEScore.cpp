// The score text: see SEScore.h.
#include "engine/se/SEScore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "engine/fs/FSHostPath.h"

namespace {

/// The line without its comment (a '#' outside quotes) and outer blanks.
std::string Clean(const std::string& inLine) {
  // Tracks quotes so that File = "a#1.ogg" # intro loses only the last part. An unclosed quote
  // keeps any later '#' in the text.
  bool theQuoted = false;
  size_t theEnd = inLine.size();
  for (size_t i = 0; i < inLine.size(); ++i) {
    if (inLine[i] == '"') theQuoted = !theQuoted;
    if (inLine[i] == '#' && !theQuoted) {
      theEnd = i;
      break;
    }
  }
  const std::string theText = inLine.substr(0, theEnd);
  const size_t theFirst = theText.find_first_not_of(" \t\r");
  if (theFirst == std::string::npos) return std::string();
  const size_t theLast = theText.find_last_not_of(" \t\r");
  return theText.substr(theFirst, theLast - theFirst + 1);
}

/// Whole decimal numbers of a value, at most inMax of them, each 0..inLimit.
bool ReadNumbers(const std::string& inValue, size_t inMax, uint32_t inLimit, std::vector<uint32_t>& outNumbers) {
  std::istringstream theStream(inValue);
  std::string theWord;
  outNumbers.clear();
  while (theStream >> theWord) {
    // Nine digits at most keep the number below 32 bits, so strtoul cannot overflow.
    if (outNumbers.size() == inMax || theWord.size() > 9) return false;
    char* theEnd = nullptr;
    const unsigned long theNumber = std::strtoul(theWord.c_str(), &theEnd, 10);
    // strtoul stops at the first character it cannot use, so "5x" leaves theEnd on the x and is
    // refused. Signs are checked separately because strtoul accepts them and would turn -1 into a
    // huge number.
    if (*theEnd != '\0' || theWord[0] == '-' || theWord[0] == '+' || theNumber > inLimit) return false;
    outNumbers.push_back(static_cast<uint32_t>(theNumber));
  }
  // An empty value is an error too, so a caller that gets true can read the first number.
  return !outNumbers.empty();
}

/// A quoted file name that stays inside the score's folder.
bool ReadFileName(const std::string& inValue, std::string& outName) {
  // Under three characters there is no name: this refuses "" and a lone quote.
  if (inValue.size() < 3 || inValue.front() != '"' || inValue.back() != '"') return false;
  outName = inValue.substr(1, inValue.size() - 2);
  if (outName.find('"') != std::string::npos) return false;
  std::vector<std::string> theComponents;
  // Only the verdict of the split matters here; the components are dropped and the name is kept as
  // written.
  return FSSplitRelativeName(outName, theComponents) == keseOK;
}

// How far a level lies outside the loop's range: for 20..40, level 10 gives 10, 55 gives 15 and 30
// gives 0. Comparing before subtracting keeps the unsigned result from wrapping.
uint32_t Distance(const SEScoreSegment& inLoop, uint32_t inAction) {
  if (inAction < inLoop.mActionLow) return inLoop.mActionLow - inAction;
  if (inAction > inLoop.mActionHigh) return inAction - inLoop.mActionHigh;
  return 0;
}

}  // namespace

// Returns an index into mLoops, or -1 when there are none. The action level outweighs the mood: a
// loop of the right mood at a farther level is not chosen while a nearer one exists.
int32_t SEScore::ChooseLoop(uint32_t inAction, uint32_t inMood, int32_t inAfter) const {
  if (mLoops.empty()) return -1;
  // The nearest level any loop serves, then the loops at it that serve the
  // mood (their own or every mood), or all of them when none does.
  uint32_t theNearest = UINT32_MAX;
  for (const SEScoreSegment& theLoop : mLoops) theNearest = std::min(theNearest, Distance(theLoop, inAction));
  const auto ForMood = [&](const SEScoreSegment& inLoop) {
    return inLoop.mMood == -1 || inLoop.mMood == static_cast<int32_t>(inMood);
  };
  // Found in a pass of its own, because Serves must know whether any nearest loop fits the mood
  // before it may turn others down.
  bool theMoodServed = false;
  for (const SEScoreSegment& theLoop : mLoops) {
    if (Distance(theLoop, inAction) == theNearest && ForMood(theLoop)) theMoodServed = true;
  }
  const auto Serves = [&](const SEScoreSegment& inLoop) {
    return Distance(inLoop, inAction) == theNearest && (!theMoodServed || ForMood(inLoop));
  };
  // The next one that serves after the one that played, in file order.
  const size_t theCount = mLoops.size();
  // A negative or too large inAfter, as when nothing has played yet, starts the search at the
  // first loop.
  const size_t theStart = inAfter >= 0 && static_cast<size_t>(inAfter) < theCount ? static_cast<size_t>(inAfter) + 1 : 0;
  for (size_t i = 0; i < theCount; ++i) {
    // Wraps past the end: with three loops and inAfter 2 the start is 3, which gives index 0. The
    // loop that just played is tried last, so it repeats only when no other serves.
    const size_t theIndex = (theStart + i) % theCount;
    if (Serves(mLoops[theIndex])) return static_cast<int32_t>(theIndex);
  }
  return -1;
}

ESResult SEReadScore(const std::string& inText, SEScore& outScore, std::string& outError) {
  outScore = SEScore();
  SEScore theScore;
  const auto Fail = [&](uint32_t inLine, const std::string& inWhat) {
    outError = "line " + std::to_string(inLine) + ": " + inWhat;
    return keseCorruptData;
  };
  if (inText.size() > kSEScoreMaxBytes) return Fail(0, "the score is too long");
  enum Section { kNone, kLoop, kEnding } theSection = kNone;
  bool theVersionRead = false;
  bool theEndingRead = false;
  std::istringstream theLines(inText);
  std::string theRaw;
  // Blank and comment lines are counted too, so the number matches the line in a text editor.
  for (uint32_t theNumber = 1; std::getline(theLines, theRaw); ++theNumber) {
    const std::string theLine = Clean(theRaw);
    if (theLine.empty()) continue;
    if (theLine == "[loop]" || theLine == "[ending]") {
      if (!theVersionRead) return Fail(theNumber, "expected 'score = 1' first");
      if (theLine == "[loop]") {
        if (theScore.mLoops.size() == kSEScoreMaxLoops) return Fail(theNumber, "too many loops");
        theScore.mLoops.emplace_back();
        theSection = kLoop;
      } else {
        if (theEndingRead) return Fail(theNumber, "a second ending");
        theEndingRead = true;
        theSection = kEnding;
      }
      continue;
    }
    // The first '=' splits the line; later ones stay in the value, so a file name may contain one.
    const size_t theEquals = theLine.find('=');
    if (theEquals == std::string::npos) return Fail(theNumber, "expected 'name = value'");
    const std::string theName = Clean(theLine.substr(0, theEquals));
    const std::string theValue = Clean(theLine.substr(theEquals + 1));
    std::vector<uint32_t> theNumbers;
    // The first line with content must be the version. ReadNumbers refuses a higher number and the
    // comparison a lower one.
    if (!theVersionRead) {
      if (theName != "score" || !ReadNumbers(theValue, 1, kSEScoreVersion, theNumbers) ||
          theNumbers[0] != kSEScoreVersion) {
        return Fail(theNumber, "expected 'score = 1' first");
      }
      theVersionRead = true;
      continue;
    }
    if (theSection == kNone) return Fail(theNumber, "a field outside [loop] or [ending]");
    // The loop list cannot be empty here, as theSection becomes kLoop only after a loop was added.
    // A field given twice keeps its last value.
    SEScoreSegment& theSegment = theSection == kLoop ? theScore.mLoops.back() : theScore.mEnding;
    if (theName == "File") {
      if (!ReadFileName(theValue, theSegment.mFile)) return Fail(theNumber, "expected a quoted name inside the folder");
    } else if (theName == "Action" && theSection == kLoop) {
      if (!ReadNumbers(theValue, 2, 100, theNumbers)) return Fail(theNumber, "expected one or two levels 0..100");
      theSegment.mActionLow = theNumbers[0];
      // A single level is a range of one: "50" becomes 50..50, while "20 40" becomes 20..40.
      theSegment.mActionHigh = theNumbers.size() == 2 ? theNumbers[1] : theNumbers[0];
      if (theSegment.mActionHigh < theSegment.mActionLow) return Fail(theNumber, "the levels run backwards");
    } else if (theName == "Mood" && theSection == kLoop) {
      if (!ReadNumbers(theValue, 1, 255, theNumbers)) return Fail(theNumber, "expected a mood 0..255");
      theSegment.mMood = static_cast<int32_t>(theNumbers[0]);
    } else {
      // Action and Mood end up here as well when they stand under [ending].
      return Fail(theNumber, "unknown field '" + theName + "'");
    }
  }
  // Reached by a text that holds only blanks and comments.
  if (!theVersionRead) return Fail(0, "expected 'score = 1' first");
  if (theScore.mLoops.empty()) return Fail(0, "a score needs a loop");
  // Checked after the last line because File may stand anywhere in its section.
  for (const SEScoreSegment& theLoop : theScore.mLoops) {
    if (theLoop.mFile.empty()) return Fail(0, "a loop without a file");
  }
  if (theEndingRead && theScore.mEnding.mFile.empty()) return Fail(0, "an ending without a file");
  outScore = std::move(theScore);
  outError.clear();
  return keseOK;
}
