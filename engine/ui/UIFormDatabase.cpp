// The form-database reader.
#include "engine/ui/UIFormDatabase.h"

#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UISlider.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace {
// Turns the XML text of a form database into form, background and font records, with numbers
// checked against bounds on the way. The public Read parses the text, walks the children of
// <forms> and gives each <form> to ReadForm, which relies on ReadControl, ReadEvent and the small
// attribute readers. A broken rule is thrown as ReadError through Fail, from whatever depth, and
// Read turns it into keseCorruptData with a message. Records gather in locals and move to the
// caller's maps at the very end, so a refused text leaves those maps untouched.
struct ReadError {
  std::string mText;
};

// Declared noreturn so that ReadTrigger can end with a call of it instead of a return value.
[[noreturn]] void Fail(const std::string& inText) { throw ReadError{inText}; }

// An absent attribute gives inDefault, which is not compared with inHigh. A present one must be a
// number from its first character to its last: "0x1F" gives 31, while "12px", "-1", "0x" and an
// empty value are refused.
uint32_t ReadUnsigned(const pugi::xml_node& inNode, const char* inName, uint32_t inDefault, uint32_t inHigh) {
  const pugi::xml_attribute theAttribute = inNode.attribute(inName);
  if (!theAttribute) return inDefault;
  const std::string theText = theAttribute.value();
  int theBase = 10;
  size_t theStart = 0;
  if (theText.size() > 2 && theText[0] == '0' && (theText[1] == 'x' || theText[1] == 'X')) {
    theBase = 16;
    theStart = 2;
  }
  // 64 bits wide, so that 4294967296 is still parsed as itself and then refused by the inHigh
  // test, not wrapped to 0. Longer numbers make from_chars report an error.
  uint64_t theValue = 0;
  const char* theEnd = theText.data() + theText.size();
  const auto [thePointer, theError] = std::from_chars(theText.data() + theStart, theEnd, theValue, theBase);
  if (theText.empty() || theError != std::errc() || thePointer != theEnd || theValue > inHigh) {
    Fail(std::string("attribute ") + inName + " of <" + inNode.name() + "> is not a number up to " +
         std::to_string(inHigh));
  }
  return static_cast<uint32_t>(theValue);
}

// Expects exactly inCount numbers parted by white space. An absent attribute reads as empty text
// and fails the count, so callers with an optional attribute test for it first.
std::vector<float> ReadFloats(const pugi::xml_node& inNode, const char* inName, size_t inCount, float inLow,
                              float inHigh) {
  std::istringstream theText(inNode.attribute(inName).value());
  std::vector<float> theValues;
  std::string theWord;
  while (theText >> theWord) {
    float theValue = 0.0f;
    const auto [thePointer, theError] = std::from_chars(theWord.data(), theWord.data() + theWord.size(), theValue);
    // from_chars accepts "nan" and "inf", and a NaN passes both range comparisons, hence the
    // isfinite test. The size test refuses one word too many before it is stored.
    if (theError != std::errc() || thePointer != theWord.data() + theWord.size() || !std::isfinite(theValue) ||
        theValue < inLow || theValue > inHigh || theValues.size() == inCount) {
      Fail(std::string("attribute ") + inName + " of <" + inNode.name() + "> needs " + std::to_string(inCount) +
           " numbers");
    }
    theValues.push_back(theValue);
  }
  if (theValues.size() != inCount) {
    Fail(std::string("attribute ") + inName + " of <" + inNode.name() + "> needs " + std::to_string(inCount) +
         " numbers");
  }
  return theValues;
}

// The length limit counts bytes, not characters. An attribute that is present but empty gives
// empty text, not inDefault.
std::string ReadText(const pugi::xml_node& inNode, const char* inName, const std::string& inDefault) {
  const pugi::xml_attribute theAttribute = inNode.attribute(inName);
  if (!theAttribute) return inDefault;
  std::string theText = theAttribute.value();
  if (theText.size() > kuiMaxText) Fail(std::string("attribute ") + inName + " is too long");
  return theText;
}

UIRectangle ReadRectangle(const pugi::xml_node& inNode, bool inRequired) {
  if (!inNode.attribute("rect")) {
    if (inRequired) Fail(std::string("<") + inNode.name() + "> has no rect");
    return UIRectangle{};
  }
  const std::vector<float> theValues = ReadFloats(inNode, "rect", 4, -kuiMaxCoordinate, kuiMaxCoordinate);
  // The range given to ReadFloats lets all four numbers go below zero, which suits left and top
  // only, so width and height need this second test.
  if (theValues[2] < 0.0f || theValues[3] < 0.0f) Fail("a rect has a negative size");
  return UIRectangle{theValues[0], theValues[1], theValues[2], theValues[3]};
}

// Channels are written as 0 to 255 and kept as 0 to 1: "255 128 0" gives 1, about 0.502 and 0. A
// colour that is given comes back with alpha 1, whatever alpha inDefault had.
UIColour ReadColour(const pugi::xml_node& inNode, const char* inName, const UIColour& inDefault) {
  if (!inNode.attribute(inName)) return inDefault;
  const std::vector<float> theValues = ReadFloats(inNode, inName, 3, 0.0f, 255.0f);
  return UIColour{theValues[0] / 255.0f, theValues[1] / 255.0f, theValues[2] / 255.0f, 1.0f};
}

/// The game's own background kinds and their values; absent values keep
/// their defaults.
void ReadGameBackground(const pugi::xml_node& inNode, UIBackgroundRecord& ioRecord) {
  ioRecord.mType = ReadUnsigned(inNode, "type", 0, 0xFFFF);
  ioRecord.mSecondName = ReadText(inNode, "centre", "");
  if (inNode.attribute("frame")) {
    const std::vector<float> theFlags = ReadFloats(inNode, "frame", 3, 0.0f, 1.0f);
    // The flags are parsed as numbers from 0 to 1, and a value other than zero sets the flag, so
    // 0.5 counts as 1.
    for (size_t i = 0; i < theFlags.size(); ++i) ioRecord.mFrameFlags[i] = theFlags[i] != 0.0f ? 1 : 0;
  }
  ioRecord.mTiling = ReadUnsigned(inNode, "tiling", 0, 0xF);
  if (inNode.attribute("corner")) {
    const std::vector<float> theCorner = ReadFloats(inNode, "corner", 2, 0.0f, 4096.0f);
    // The cast drops the fraction: a corner of "12.9 8" is stored as 12 by 8.
    ioRecord.mCornerWidth = static_cast<uint32_t>(theCorner[0]);
    ioRecord.mCornerHeight = static_cast<uint32_t>(theCorner[1]);
  }
  if (inNode.attribute("fill-opacity")) ioRecord.mFillOpacity = ReadFloats(inNode, "fill-opacity", 1, 0.0f, 1.0f)[0];
  if (inNode.attribute("centre-source")) {
    const std::vector<float> theSource = ReadFloats(inNode, "centre-source", 4, 0.0f, kuiMaxCoordinate);
    ioRecord.mCentreSource = UIRectangle{theSource[0], theSource[1], theSource[2], theSource[3]};
  }
  // The bound 0xFFFFF fits an int32_t, so the cast cannot turn the index negative. The test for
  // the attribute keeps the record's own initial index when none is given.
  if (inNode.attribute("graphic")) ioRecord.mGraphicIndex = static_cast<int32_t>(ReadUnsigned(inNode, "graphic", 0, 0xFFFFF));
  if (inNode.attribute("size-factor")) ioRecord.mSizeFactor = ReadFloats(inNode, "size-factor", 1, 0.0f, 100.0f)[0];
}

// inPrefix lets one element carry several events: "open-" reads open-event, open-push and
// open-pop. With none of them present the record holds zeros, which UIManager::GetFormByID takes
// as no event.
UIEventRecord ReadEvent(const pugi::xml_node& inNode, const char* inPrefix) {
  const std::string thePrefix = inPrefix;
  UIEventRecord theEvent;
  theEvent.mID = ReadUnsigned(inNode, (thePrefix + "event").c_str(), 0, 0xFFFFFFFFu);
  theEvent.mPushForm = ReadUnsigned(inNode, (thePrefix + "push").c_str(), 0, 0xFFFFFFFFu);
  theEvent.mPop = ReadUnsigned(inNode, (thePrefix + "pop").c_str(), 0, 1) != 0;
  return theEvent;
}

uint32_t ReadControlType(const pugi::xml_node& inNode) {
  static const std::pair<const char*, uint32_t> kTypes[] = {
      {"button", kuictButton},     {"label", kuictTextLabel},      {"edit", kuictEditBox},
      {"statusbar", kuictStatusBar}, {"checkbox", kuictCheckBox},  {"combobox", kuictComboBox},
      {"listbox", kuictListBox},   {"picture", kuictPicture},      {"filelist", kuictFileListBox},
      {"slider", kuictSlider},     {"blinkingbutton", kuictBlinkingButton}, {"radio", kuictRadioButton}};
  const std::string theType = inNode.attribute("type").value();
  for (const auto& [theName, theValue] : kTypes) {
    if (theType == theName) return theValue;
  }
  // A type that matches no name must be a number. ReadUnsigned refuses other words and numbers
  // above kuictLastCustom, and the next test refuses those below kuictFirstCustom.
  const uint32_t theCustom = ReadUnsigned(inNode, "type", 0, kuictLastCustom);
  if (theCustom < kuictFirstCustom) Fail("control type \"" + theType + "\" is unknown");
  return theCustom;
}

uint32_t ReadTrigger(const pugi::xml_node& inNode) {
  static const std::pair<const char*, uint32_t> kTriggers[] = {{"pressed", kuitrPressed},
                                                               {"released", kuitrReleased},
                                                               {"doubleclicked", kuitrDoubleClicked},
                                                               {"changed", kuitrChanged},
                                                               {"entered", kuitrEntered},
                                                               {"rightreleased", kuitrRightReleased},
                                                               {"ended", kuitrEnded}};
  const std::string theTrigger = inNode.attribute("trigger").value();
  for (const auto& [theName, theValue] : kTriggers) {
    if (theTrigger == theName) return theValue;
  }
  // An absent trigger attribute reads as empty text, matches no name and ends here as well.
  Fail("trigger \"" + theTrigger + "\" is unknown");
}

UIControlRecord ReadControl(const pugi::xml_node& inNode) {
  UIControlRecord theRecord;
  theRecord.mType = ReadControlType(inNode);
  // A control without an id gets 0. ReadForm refuses a repeated id, so at most one control of a
  // form can leave it out.
  theRecord.mID = ReadUnsigned(inNode, "id", 0, 0xFFFFFFFFu);
  theRecord.mRectangle = ReadRectangle(inNode, true);
  theRecord.mText = ReadText(inNode, "text", "");
  // Passing the record's own value as the default keeps what UIControlRecord starts with when the
  // attribute is absent; the same is done for height, colour, back and max.
  theRecord.mFace = ReadText(inNode, "font", theRecord.mFace);
  theRecord.mPixelHeight = ReadUnsigned(inNode, "height", theRecord.mPixelHeight, 128);
  theRecord.mColour = ReadColour(inNode, "colour", theRecord.mColour);
  // "none" leaves the control's back undrawn (a label over a background).
  if (std::string(inNode.attribute("back").value()) == "none") {
    theRecord.mBackColour.mAlpha = 0.0f;
  } else {
    theRecord.mBackColour = ReadColour(inNode, "back", theRecord.mBackColour);
  }
  theRecord.mVisible = ReadUnsigned(inNode, "visible", 1, 1) != 0;
  theRecord.mMaxLength = ReadUnsigned(inNode, "max", theRecord.mMaxLength, static_cast<uint32_t>(kuiMaxText));
  theRecord.mPicture = ReadText(inNode, "picture", "");
  if (inNode.attribute("graphic")) theRecord.mGraphicIndex = static_cast<int32_t>(ReadUnsigned(inNode, "graphic", 0, 0xFFFFF));
  if (inNode.attribute("scale")) theRecord.mScale = ReadFloats(inNode, "scale", 1, 0.0f, 100.0f)[0];
  if (inNode.attribute("yaw")) theRecord.mYaw = ReadFloats(inNode, "yaw", 1, -7.0f, 7.0f)[0];
  theRecord.mEntityGroup = ReadUnsigned(inNode, "group", 0, 255);
  theRecord.mRadioGroup = ReadUnsigned(inNode, "radiogroup", 0, 255);
  for (const pugi::xml_node& theChild : inNode.children()) {
    const std::string theName = theChild.name();
    if (theName == "line") {
      // Tested before the line is added, so a control can hold exactly kuiMaxLines lines and the
      // next one is refused.
      if (theRecord.mLines.size() >= kuiMaxLines) Fail("a control has too many lines");
      std::string theLine = theChild.text().get();
      if (theLine.size() > kuiMaxText) Fail("a line is too long");
      theRecord.mLines.push_back(std::move(theLine));
    } else if (theName == "event") {
      const uint32_t theTrigger = ReadTrigger(theChild);
      // Tested first because the assignment through operator[] would silently replace the earlier
      // event.
      if (theRecord.mEvents.count(theTrigger) != 0) Fail("a trigger is given twice");
      theRecord.mEvents[theTrigger] = ReadEvent(theChild, "");
    } else if (theChild.type() == pugi::node_element) {
      Fail("<" + theName + "> cannot be inside <control>");
    }
  }
  return theRecord;
}

UIFormRecord ReadForm(const pugi::xml_node& inNode) {
  UIFormRecord theRecord;
  // The id is the key of the form in the result, and ReadUnsigned alone would quietly turn a
  // missing one into 0.
  if (!inNode.attribute("id")) Fail("a form has no id");
  theRecord.mID = ReadUnsigned(inNode, "id", 0, 0xFFFFFFFFu);
  theRecord.mName = ReadText(inNode, "name", "");
  theRecord.mOpenEvent = ReadEvent(inNode, "open-");
  theRecord.mActivateEvent = ReadEvent(inNode, "activate-");
  theRecord.mCloseEvent = ReadEvent(inNode, "close-");
  // Local to one form: ids must differ within a form, while two forms may use the same control id.
  // UIManager::LayOutFormsAgain finds controls by these ids.
  std::set<uint32_t> theControlIDs;
  for (const pugi::xml_node& theChild : inNode.children()) {
    const std::string theName = theChild.name();
    if (theName == "control") {
      if (theRecord.mControls.size() >= kuiMaxControlsPerForm) Fail("a form has too many controls");
      UIControlRecord theControl = ReadControl(theChild);
      if (!theControlIDs.insert(theControl.mID).second) {
        Fail("control " + std::to_string(theControl.mID) + " is given twice in form " + std::to_string(theRecord.mID));
      }
      theRecord.mControls.push_back(std::move(theControl));
    } else if (theName == "background") {
      if (theRecord.mBackgrounds.size() >= kuiMaxControlsPerForm) Fail("a form has too many backgrounds");
      UIBackgroundRecord theBackground;
      theBackground.mID = ReadUnsigned(theChild, "id", 0, 0xFFFFFFFFu);
      // The rect is optional here: UIManager::BackgroundRectangle takes a width or height of zero
      // as the whole window.
      theBackground.mRectangle = ReadRectangle(theChild, false);
      theBackground.mColour = ReadColour(theChild, "colour", theBackground.mColour);
      theBackground.mPicture = ReadText(theChild, "picture", "");
      ReadGameBackground(theChild, theBackground);
      theRecord.mBackgrounds.push_back(theBackground);
    } else if (theName == "hotkey") {
      if (theRecord.mHotKeys.size() >= kuiMaxControlsPerForm) Fail("a form has too many hot keys");
      UIHotKeyRecord theHotKey;
      // kuiNoKey is both the default and the highest value allowed, so an absent key or modifier
      // means no key and anything above it is refused.
      theHotKey.mKey = ReadUnsigned(theChild, "key", kuiNoKey, kuiNoKey);
      for (size_t i = 0; i < theHotKey.mModifiers.size(); ++i) {
        theHotKey.mModifiers[i] = ReadUnsigned(theChild, ("mod" + std::to_string(i + 1)).c_str(), kuiNoKey, kuiNoKey);
      }
      for (size_t i = 0; i < theHotKey.mEvents.size(); ++i) {
        // The first event uses the bare names event, push and pop; the second uses e2-event,
        // e2-push and e2-pop, and so on. The temporary string behind c_str() lives until the call
        // ends, and ReadEvent copies the prefix.
        theHotKey.mEvents[i] = ReadEvent(theChild, i == 0 ? "" : ("e" + std::to_string(i + 1) + "-").c_str());
      }
      theHotKey.mValue = ReadUnsigned(theChild, "value", 0, 0xFFFFFFFFu);
      theRecord.mHotKeys.push_back(theHotKey);
    } else if (theChild.type() == pugi::node_element) {
      Fail("<" + theName + "> cannot be inside <form>");
    }
  }
  return theRecord;
}
}  // namespace

ESResult UIFormDatabase::Read(const std::string& inText, std::map<uint32_t, UIFormRecord>& outRecords,
                              std::string& outError) {
  // The tables are still read and checked, then dropped, so a broken font or background entry
  // refuses the text here too.
  UIDatabaseTables theTables;
  return Read(inText, outRecords, theTables, outError);
}

ESResult UIFormDatabase::Read(const std::string& inText, std::map<uint32_t, UIFormRecord>& outRecords,
                              UIDatabaseTables& outTables, std::string& outError) {
  pugi::xml_document theDocument;
  const pugi::xml_parse_result theParse = theDocument.load_buffer(inText.data(), inText.size());
  if (!theParse) {
    outError = std::string("not XML: ") + theParse.description() + " at byte " + std::to_string(theParse.offset);
    return keseCorruptData;
  }
  const pugi::xml_node theRoot = theDocument.child("forms");
  if (!theRoot) {
    outError = "no <forms> element";
    return keseCorruptData;
  }
  std::map<uint32_t, UIFormRecord> theRecords;
  UIDatabaseTables theTables;
  try {
    for (const pugi::xml_node& theChild : theRoot.children()) {
      if (theChild.type() != pugi::node_element) continue;
      const std::string theName = theChild.name();
      if (theName == "backgroundtable" || theName == "font") {
        // Backgrounds and fonts share one limit: 600 of one leave room for 400 of the other.
        if (theTables.mBackgrounds.size() + theTables.mFonts.size() >= kuiMaxForms) Fail("too many tables");
        if (!theChild.attribute("id")) Fail("<" + theName + "> has no id");
        const uint32_t theID = ReadUnsigned(theChild, "id", 0, 0xFFFFFFFFu);
        bool theNew = false;
        if (theName == "font") {
          UIFontRecord theFont;
          theFont.mFace = ReadText(theChild, "face", theFont.mFace);
          theFont.mBold = ReadUnsigned(theChild, "bold", 0, 1) != 0;
          // emplace leaves an existing entry alone and reports false, which is refused below. The
          // two maps are separate, so a font and a background may have the same id.
          theNew = theTables.mFonts.emplace(theID, theFont).second;
        } else {
          UIBackgroundRecord theBackground;
          theBackground.mID = theID;
          theBackground.mColour = ReadColour(theChild, "colour", theBackground.mColour);
          // Opacity sets the alpha after ReadColour has run, since that would put it back to 1. An
          // absent opacity reads as 255 and gives alpha 1.
          theBackground.mColour.mAlpha = static_cast<float>(ReadUnsigned(theChild, "opacity", 255, 255)) / 255.0f;
          theBackground.mPicture = ReadText(theChild, "picture", "");
          theNew = theTables.mBackgrounds.emplace(theID, theBackground).second;
        }
        if (!theNew) Fail("<" + theName + "> " + std::to_string(theID) + " is given twice");
        continue;
      }
      if (theName != "form") Fail(std::string("<") + theChild.name() + "> cannot be in <forms>");
      if (theRecords.size() >= kuiMaxForms) Fail("too many forms");
      UIFormRecord theForm = ReadForm(theChild);
      // Copied before the move because the message may need the id after theForm has been given
      // away.
      const uint32_t theID = theForm.mID;
      if (!theRecords.emplace(theID, std::move(theForm)).second) Fail("form " + std::to_string(theID) + " is given twice");
    }
  } catch (const ReadError& inError) {
    outError = inError.mText;
    return keseCorruptData;
  }
  // Reached only when the whole text has passed. Moving the maps any earlier would leave the
  // caller with half a database after a refusal.
  outRecords = std::move(theRecords);
  outTables = std::move(theTables);
  outError.clear();
  return keseOK;
}
