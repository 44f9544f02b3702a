// The unit descriptor compiler: a readable descriptor (data/Units/*.txt)
// into a ".udf" file of the newest version, written by the same code that
// the game reads it with.
//   orvane_udfc <input.txt> <output.udf>
// Lines: "key = value" for the drawing values and the note; "slot N k=v …",
// "effect k=v …" and "sound k=v …" records; "#" starts a comment line.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "engine/fs/FSFile.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

using Fields = std::map<std::string, std::string>;

// A word is split at its first '=', so the value may hold further ones: "name=a=b" stores "a=b"
// under "name". A word without '=' is passed over, and a key given twice keeps the later value.
Fields ReadFields(std::istringstream& inWords) {
  Fields theFields;
  std::string theWord;
  while (inWords >> theWord) {
    const size_t theEqual = theWord.find('=');
    if (theEqual != std::string::npos) theFields[theWord.substr(0, theEqual)] = theWord.substr(theEqual + 1);
  }
  return theFields;
}

// Base 0 lets the text choose its own base: "16", "0x10" and "020" all read as 16. Text that is no
// number makes std::stoul throw, which main catches; a missing key is no error and gives
// inDefault.
uint32_t Number(const Fields& inFields, const char* inKey, uint32_t inDefault) {
  const auto theFound = inFields.find(inKey);
  return theFound == inFields.end() ? inDefault : static_cast<uint32_t>(std::stoul(theFound->second, nullptr, 0));
}

float Real(const Fields& inFields, const char* inKey, float inDefault) {
  const auto theFound = inFields.find(inKey);
  return theFound == inFields.end() ? inDefault : std::stof(theFound->second);
}

// A '+' turns into a space wherever it stands, because words end at white space: "name=Big+Tower"
// gives "Big Tower". A literal plus sign therefore cannot be written in a record's text.
UWideString Text(const Fields& inFields, const char* inKey, const UWideString& inDefault) {
  const auto theFound = inFields.find(inKey);
  if (theFound == inFields.end()) return inDefault;
  std::string theText = theFound->second;
  for (char& theCharacter : theText)
    if (theCharacter == '+') theCharacter = ' ';  // names with spaces are written with '+'
  return UWideString(theText);
}

// The fallback for each key is the value the slot already holds, so keys left out keep the
// descriptor's own defaults and a second line for the same slot adds to the first. inSlot indexes
// both arrays directly; Compile has checked it against kSlotCount.
void ReadSlot(RTSUnitDescriptor& ioDescriptor, uint32_t inSlot, const Fields& inFields) {
  RTSUnitDescriptor::AnimationMedia& theMedia = ioDescriptor.mAnimationMedia[inSlot];
  theMedia.mModelName = Text(inFields, "model", theMedia.mModelName);
  theMedia.mTextureName = Text(inFields, "texture", theMedia.mTextureName);
  theMedia.mTexture2Name = Text(inFields, "texture2", theMedia.mTexture2Name);
  theMedia.mTexture3Name = Text(inFields, "texture3", theMedia.mTexture3Name);
  theMedia.mTextureOption = static_cast<uint8_t>(Number(inFields, "option", theMedia.mTextureOption));
  RTSUnitDescriptor::AnimationTiming& theTiming = ioDescriptor.mAnimationTimings[inSlot];
  theTiming.mFirstFrame = Number(inFields, "first", theTiming.mFirstFrame);
  theTiming.mLastFrame = Number(inFields, "last", theTiming.mLastFrame);
  theTiming.mFrameTime = Number(inFields, "frametime", theTiming.mFrameTime);
  theTiming.mLoopPause = Number(inFields, "pause", theTiming.mLoopPause);
  theTiming.mTransitionTime = Number(inFields, "transition", theTiming.mTransitionTime);
  theTiming.mLoops = static_cast<uint8_t>(Number(inFields, "loops", theTiming.mLoops));
  theTiming.mHalvable = static_cast<uint8_t>(Number(inFields, "halvable", theTiming.mHalvable));
  theTiming.mSpeedScaled = static_cast<uint8_t>(Number(inFields, "speedscaled", theTiming.mSpeedScaled));
}

// Errors leave by two ways: false for a file that does not open or a line of the wrong form, and
// an exception from std::stoul or std::stof for a bad number. Either way ioDescriptor may be half
// filled, and main does not save it.
bool Compile(const std::string& inPath, RTSUnitDescriptor& ioDescriptor) {
  std::ifstream theStream(inPath);
  if (!theStream) return false;
  std::string theLine;
  // The count includes blank and comment lines, so that a message gives the line as an editor
  // shows it.
  for (int theNumber = 1; std::getline(theStream, theLine); ++theNumber) {
    std::istringstream theWords(theLine);
    std::string theKey;
    // A blank line yields no first word. '#' counts just at the start of that word, so one further
    // along belongs to the value.
    if (!(theWords >> theKey) || theKey[0] == '#') continue;
    if (theKey == "slot") {
      uint32_t theSlot = 0;
      // The message spells its range out as numbers, so it has to change together with kSlotCount.
      if (!(theWords >> theSlot) || theSlot >= RTSUnitDescriptor::kSlotCount) {
        std::cerr << inPath << ":" << theNumber << ": slot 0 to 33 expected\n";
        return false;
      }
      ReadSlot(ioDescriptor, theSlot, ReadFields(theWords));
    } else if (theKey == "effect") {
      const Fields theFields = ReadFields(theWords);
      auto* theEffect = new RTSUnitDescriptor::GraphicEffect();
      // The record joins the list before its fields are read, so when a number throws it is
      // already held by the descriptor and not by this local pointer alone.
      ioDescriptor.mGraphicEffects.push_back(theEffect);
      theEffect->mEffectName = Text(theFields, "name", "");
      theEffect->mAttachPointName = Text(theFields, "point", "");
      theEffect->mEvent = Number(theFields, "event", 0);
      theEffect->mFrame = Number(theFields, "frame", 0);
      theEffect->mChoice = Number(theFields, "choice", 1);
      theEffect->mScale = Real(theFields, "scale", 1.0f);
    } else if (theKey == "sound") {
      const Fields theFields = ReadFields(theWords);
      auto* theSound = new RTSUnitDescriptor::SoundEffect();
      ioDescriptor.mSoundEffects.push_back(theSound);
      theSound->mSoundName = Text(theFields, "name", "");
      theSound->mEvent = Number(theFields, "event", 0);
      theSound->mFrame = Number(theFields, "frame", 0);
      theSound->mChoice = Number(theFields, "choice", 1);
    } else {
      std::string theEqual, theValue;
      theWords >> theEqual;
      // The value is the rest of the line after leading blanks: "note = Two words" keeps its
      // space, and '+' stays '+' here. With nothing after the '=' it is empty, which suits a note
      // but makes the numeric keys throw.
      std::getline(theWords >> std::ws, theValue);
      if (theEqual != "=") {
        std::cerr << inPath << ":" << theNumber << ": key = value expected\n";
        return false;
      }
      if (theKey == "note") ioDescriptor.mNote = UWideString(theValue);
      else if (theKey == "lodpixelsize") ioDescriptor.mLodPixelSize = std::stof(theValue);
      else if (theKey == "drawscale") ioDescriptor.mDrawScale = std::stof(theValue);
      else if (theKey == "lodscheme") ioDescriptor.mLodScheme = static_cast<uint32_t>(std::stoul(theValue));
      else if (theKey == "maxtexturequality") ioDescriptor.mMaxTextureQuality = static_cast<uint32_t>(std::stoul(theValue));
      else if (theKey == "damagedrawmode") ioDescriptor.mDamageDrawMode = static_cast<uint32_t>(std::stoul(theValue));
      else {
        std::cerr << inPath << ":" << theNumber << ": unknown key " << theKey << "\n";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane_udfc <input.txt> <output.udf>\n";
    return 2;
  }
  auto* theDescriptor = new RTSUnitDescriptor();
  int theExit = 0;
  try {
    if (!Compile(argv[1], *theDescriptor)) theExit = 1;
  } catch (const std::exception&) {
    std::cerr << argv[1] << ": a number could not be read\n";
    theExit = 1;
  }
  // The output is opened after the source has compiled, so a faulty source leaves an existing .udf
  // file as it was.
  if (theExit == 0) {
    FSFile theFile(argv[2]);
    if (theFile.Open(kfsOpenWrite) != keseOK || theDescriptor->Save(theFile) != keseOK || theFile.Close() != keseOK) {
      std::cerr << "orvane_udfc: cannot write " << argv[2] << "\n";
      theExit = 1;
    }
  }
  // The descriptor is reference counted: the reference from new is given back here on success and
  // failure alike, in place of a delete.
  theDescriptor->Dereference();
  return theExit;
}
