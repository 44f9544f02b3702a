// The input-script reader and player.
#include "engine/is/ISInputScript.h"

#include "engine/es/ESDebugOut.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Turns script text into steps sorted by pass and plays them into the window and input event
// queues. Load reads a file for Parse, which gives each line to ParseLine, and SetSteps then
// installs the result and rewinds the player. Each RunPass call pushes the steps that are due and
// moves the pass counter on by one, unless a wait or frames step holds it, in which case all later
// steps are held with it. Numbers in a script are decimal or 0x hexadecimal and must fill their
// whole word.
bool ReadNumber(std::istringstream& inLine, int64_t inLow, int64_t inHigh, int64_t& outValue) {
  std::string theWord;
  if (!(inLine >> theWord)) return false;
  int64_t theValue = 0;
  int theBase = 10;
  const char* theStart = theWord.data();
  // The size test leaves a bare "0x" to the decimal reading, which stops at the x and is refused;
  // "0x10" gives 16.
  if (theWord.size() > 2 && theWord[0] == '0' && (theWord[1] == 'x' || theWord[1] == 'X')) {
    theBase = 16;
    theStart += 2;
  }
  const char* theEnd = theWord.data() + theWord.size();
  const auto [thePointer, theError] = std::from_chars(theStart, theEnd, theValue, theBase);
  // from_chars stops at the first character it can't use, so the pointer test is what refuses
  // "12a". Overflow comes back as an error, and outValue is written only on success.
  if (theError != std::errc() || thePointer != theEnd || theValue < inLow || theValue > inHigh) return false;
  outValue = theValue;
  return true;
}

// A refused line can leave outStep half filled, so the caller must drop it. The wait and frames
// verbs return early because they carry no event; the other verbs share the checks at the end.
bool ParseLine(const std::string& inLine, ISScriptStep& outStep) {
  std::istringstream theLine(inLine);
  int64_t thePass = 0;
  if (!ReadNumber(theLine, 0, kisMaxScriptPass, thePass)) return false;
  outStep.mPass = static_cast<uint32_t>(thePass);
  std::string theVerb;
  if (!(theLine >> theVerb)) return false;
  GEInputEvent theEvent;
  if (theVerb == "key") {
    int64_t theKey = 0;
    std::string theWay;
    // The upper bound keeps the code inside the keyboard's arrays of kgeKeyCount entries; code 0
    // is refused.
    if (!ReadNumber(theLine, 1, kgeKeyCount - 1, theKey) || !(theLine >> theWay)) return false;
    if (theWay != "down" && theWay != "up") return false;
    theEvent.mKind = theWay == "down" ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
    theEvent.mKey = static_cast<uint32_t>(theKey);
  } else if (theVerb == "type") {
    std::string theText;
    // Blanks before the text are skipped, those inside and after it are kept. With nothing left on
    // the line theText stays empty and the step is refused.
    std::getline(theLine >> std::ws, theText);
    if (theText.empty() || theText.size() > 256) return false;
    theEvent.mKind = GEInputEvent::kText;
    theEvent.mText = theText;
  } else if (theVerb == "move" || theVerb == "press" || theVerb == "release" || theVerb == "click") {
    int64_t theButton = 0, theX = 0, theY = 0;
    if (theVerb != "move" && !ReadNumber(theLine, 0, 4, theButton)) return false;
    if (!ReadNumber(theLine, -kisMaxScriptCoordinate, kisMaxScriptCoordinate, theX) ||
        !ReadNumber(theLine, -kisMaxScriptCoordinate, kisMaxScriptCoordinate, theY)) {
      return false;
    }
    theEvent.mButton = static_cast<uint32_t>(theButton);
    theEvent.mX = static_cast<int32_t>(theX);
    theEvent.mY = static_cast<int32_t>(theY);
    theEvent.mKind = theVerb == "move" ? GEInputEvent::kMouseMove
                     : theVerb == "release" ? GEInputEvent::kButtonUp
                                            : GEInputEvent::kButtonDown;
    // The press is stored here and the same event, turned into a release, is stored by the shared
    // end: "40 click 0 10 20" gives button 0 down, then up, at 10, 20 in pass 40.
    if (theVerb == "click") {
      outStep.mInput.push_back(theEvent);
      theEvent.mKind = GEInputEvent::kButtonUp;
    }
  } else if (theVerb == "window") {
    std::string theWhat;
    if (!(theLine >> theWhat)) return false;
    static const std::pair<const char*, GEWindowEvent> kNames[] = {
        {"close", kgeWindowEventClose},         {"minimize", kgeWindowEventMinimized},
        {"restore", kgeWindowEventRestored},    {"focuslost", kgeWindowEventFocusLost},
        {"focusgained", kgeWindowEventFocusGained}, {"screenshot", kgeWindowEventScreenshotKey}};
    const auto theFound = std::find_if(std::begin(kNames), std::end(kNames),
                                       [&](const auto& inName) { return theWhat == inName.first; });
    if (theFound == std::end(kNames)) return false;
    outStep.mWindowEvent = true;
    outStep.mWindow = theFound->second;
  } else if (theVerb == "frames") {
    int64_t theFrames = 0;
    std::string theRest;
    if (!ReadNumber(theLine, 1, kisMaxScriptFrames, theFrames) || (theLine >> theRest)) return false;
    outStep.mFrames = static_cast<uint32_t>(theFrames);
    return true;
  } else if (theVerb == "wait") {
    std::getline(theLine >> std::ws, outStep.mWaitPath);
    return !outStep.mWaitPath.empty() && outStep.mWaitPath.size() <= kisMaxScriptPath;
  } else {
    return false;
  }
  std::string theRest;
  // A leftover word refuses the line, as in "5 move 1 2 3". Typed text is exempt, having taken the
  // rest of its line.
  if (!outStep.mWindowEvent && theEvent.mKind != GEInputEvent::kText && (theLine >> theRest)) return false;
  if (outStep.mWindowEvent && (theLine >> theRest)) return false;
  if (!outStep.mWindowEvent) outStep.mInput.push_back(theEvent);
  return true;
}
}  // namespace

ESResult ISInputScript::Parse(const std::string& inText, std::vector<ISScriptStep>& outSteps,
                              uint32_t& outErrorLine) {
  std::vector<ISScriptStep> theSteps;
  std::istringstream theText(inText);
  std::string theLine;
  uint32_t theNumber = 0;
  outErrorLine = 0;
  while (std::getline(theText, theLine)) {
    // Blank and comment lines count too, so that outErrorLine is the line's place in the file.
    ++theNumber;
    if (!theLine.empty() && theLine.back() == '\r') theLine.pop_back();
    const size_t theFirst = theLine.find_first_not_of(" \t");
    if (theFirst == std::string::npos || theLine[theFirst] == '#') continue;
    ISScriptStep theStep;
    if (theSteps.size() >= kisMaxScriptSteps || !ParseLine(theLine, theStep)) {
      outErrorLine = theNumber;
      return keseCorruptData;
    }
    theSteps.push_back(std::move(theStep));
  }
  // Lines may stand in any pass order. The sort has to be stable, or a press and a release written
  // for one pass could change places.
  std::stable_sort(theSteps.begin(), theSteps.end(),
                   [](const ISScriptStep& inA, const ISScriptStep& inB) { return inA.mPass < inB.mPass; });
  outSteps = std::move(theSteps);
  return keseOK;
}

bool ISInputScript::GetAllowed() {
#ifdef ORVANE_INPUT_SCRIPT
  return true;
#else
  return false;
#endif
}

ESResult ISInputScript::Load(const std::string& inPath) {
  if (!GetAllowed()) return keseUnsupported;
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) return keseFileNotFound;
  std::ostringstream theText;
  theText << theFile.rdbuf();
  std::vector<ISScriptStep> theSteps;
  uint32_t theLine = 0;
  const ESResult theResult = Parse(theText.str(), theSteps, theLine);
  // A script that fails to parse leaves the steps already loaded, and their progress, as they
  // were.
  if (theResult == keseOK) SetSteps(std::move(theSteps));
  return theResult;
}

void ISInputScript::SetSteps(std::vector<ISScriptStep> inSteps) {
  mSteps = std::move(inSteps);
  mNext = 0;
  mPass = 0;
  mHolding = false;
}

uint32_t ISInputScript::RunPass() {
  const uint32_t thePass = mPass;
  while (mNext < mSteps.size() && mSteps[mNext].mPass <= thePass) {
    const ISScriptStep& theStep = mSteps[mNext];
    if (!theStep.mWaitPath.empty()) {
      std::error_code theError;
      // The overload with an error code doesn't throw; a path that can't be examined counts as
      // missing and the wait goes on.
      if (!std::filesystem::exists(theStep.mWaitPath, theError)) {
        // Logged once, so that whoever makes the cue knows the script is there.
        if (!mHolding) ESDebugOut("ISInputScript: pass %u waits for %s\n", thePass, theStep.mWaitPath.c_str());
        mHolding = true;
        // Leaving without advancing mPass or mNext makes the next call try this same step again.
        return thePass;
      }
      mHolding = false;
      ++mNext;
      continue;
    }
    if (theStep.mFrames != 0) {
      if (mFrameCounter) {
        const uint64_t theFrames = mFrameCounter();
        // The first call only notes the starting count. With n = 3 and a start at 120, counts 121
        // and 122 still hold and 123 lets the script go on.
        if (!mHolding) {
          mHolding = true;
          mHoldFrame = theFrames;
          return thePass;
        }
        if (theFrames - mHoldFrame < theStep.mFrames) return thePass;
      }
      mHolding = false;
      ++mNext;
      continue;
    }
    ++mNext;
    if (theStep.mWindowEvent) {
      GEPushWindowEvent(theStep.mWindow);
      continue;
    }
    for (GEInputEvent theEvent : theStep.mInput) {
      theEvent.mTime = thePass;  // a pass is about a millisecond; double presses count passes
      GEPushInputEvent(theEvent);
    }
  }
  // Reached only when nothing holds, so later steps keep their distance from a cue: a key at pass
  // 60 comes ten calls after a wait at pass 50 is released.
  ++mPass;
  return thePass;
}
