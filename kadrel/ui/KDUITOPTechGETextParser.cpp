// The technology help-text parser: pre-parse and draw-time tags.
#include "kadrel/ui/KDUITOPTechGETextParser.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdlib>

#include "engine/ui/UIMarkup.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/graphics/KDDMousePointers.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDUIDrawTimeTags.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The feminine mark before a name.
constexpr const char* kFeminineMark = "/fe";
/// Resources in the order the cost text lists them, with their pictures.
struct TechCostEntry {
  // Index into the item's mCosts, used as it stands by CostText; a resource with no entry in the
  // table below is left out of the cost text.
  uint32_t mResource;
  const char* mPicture;
};
constexpr std::array<TechCostEntry, 5> kTechCostEntries{{{2, "textures\\food"},
                                                         {3, "textures\\gold"},
                                                         {4, "textures\\iron"},
                                                         {5, "textures\\stone"},
                                                         {6, "textures\\wood"}}};

// Matches a prefix, not a whole word: "resource" also starts with "res". inAt may equal the text's
// length, where nothing matches, but must not exceed it, or compare throws.
bool TechStartsWith(const std::string& inText, size_t inAt, const char* inTag) {
  return inText.compare(inAt, std::char_traits<char>::length(inTag), inTag) == 0;
}

/// Takes the "/fe" mark off; true when it was there.
bool TechTakeFeminine(std::string& ioName) {
  // A name shorter than the mark compares unequal, so short and empty names come through
  // untouched.
  if (ioName.compare(0, 3, kFeminineMark) != 0) return false;
  ioName.erase(0, 3);
  return true;
}

/// Reads "{…}" at ioAt (after blanks); the text between the braces.
bool TechReadStringInBraces(const std::string& inText, size_t& ioAt, std::string& outText) {
  // Scans with a copy, so ioAt stays where it was when no braces follow.
  size_t theAt = ioAt;
  while (theAt < inText.size() && inText[theAt] == ' ') ++theAt;
  if (theAt >= inText.size() || inText[theAt] != '{') return false;
  // The first closing brace ends the text, so braces do not nest: "{a{b}c}" yields "a{b" and
  // leaves "c}" in the input.
  const size_t theEnd = inText.find('}', theAt + 1);
  if (theEnd == std::string::npos) return false;
  outText = inText.substr(theAt + 1, theEnd - theAt - 1);
  ioAt = theEnd + 1;
  return true;
}

/// Reads a whole number at ioAt (after blanks).
bool TechReadValue(const std::string& inText, size_t& ioAt, int32_t& outValue) {
  // As with the braces, ioAt moves only on success. At most ten characters are taken, a minus sign
  // included; with " 12 34" one call gives 12 and the next 34.
  size_t theAt = ioAt;
  while (theAt < inText.size() && inText[theAt] == ' ') ++theAt;
  size_t theEnd = theAt;
  if (theEnd < inText.size() && inText[theEnd] == '-') ++theEnd;
  while (theEnd < inText.size() && theEnd - theAt < 10 && inText[theEnd] >= '0' && inText[theEnd] <= '9') ++theEnd;
  // Neither an empty run nor a lone minus sign is a number.
  if (theEnd == theAt || (theEnd == theAt + 1 && inText[theAt] == '-')) return false;
  outValue = static_cast<int32_t>(std::strtol(inText.substr(theAt, theEnd - theAt).c_str(), nullptr, 10));
  ioAt = theEnd;
  return true;
}
}  // namespace

// Only starting values are set here; the public fields can be changed before Parse, which reads
// them at that time. Without a unit there is no owner, so ItemRecord finds nothing and "/res"
// shows no cost.
KDUITOPTechGETextParser::KDUITOPTechGETextParser(KDComplexUnit* inUnit)
    : mUnit(inUnit),
      mOwner(inUnit != nullptr ? inUnit->GetOwner() : nullptr),
      mObjectType(inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : 0),
      mHotKeyTable(gUserInterfaceThread != nullptr ? &gUserInterfaceThread->GetHotKeyTable() : nullptr) {}

// The gate for item data: a result that is not null means that the owner, its tech tree and the
// node's mData all exist. Callers rely on this and use those pointers without testing them again.
const KDTechTreeNode* KDUITOPTechGETextParser::ItemRecord() const {
  if (mOwner == nullptr || mOwner->mTechTree == nullptr || mItemID == kNoItem) return nullptr;
  const KDTechTreeNode* theNode = mOwner->mTechTree->GetDatabaseRecord(mItemID);
  return theNode != nullptr && theNode->mData != nullptr ? theNode : nullptr;
}

// The class "/type" and "/pop" describe: the one the item names, when it names one, else that of
// the described object. The result can be null, so callers test it.
KDUnitClass* KDUITOPTechGETextParser::ObjectClass() const {
  const KDTechTreeNode* theItem = ItemRecord();
  if (theItem != nullptr && theItem->mData->mUnitClass > 0) return KDGetUnitClass(theItem->mData->mUnitClass);
  return TypeClass();
}

// mObjectType can be set apart from mUnit, so the unit's own class is taken only while the two
// agree.
KDUnitClass* KDUITOPTechGETextParser::TypeClass() const {
  // The described unit's own class, else the class of the object type.
  if (mUnit != nullptr && mUnit->mUnitClass != nullptr && mUnit->mUnitClass->mClassID == mObjectType) return mUnit->mUnitClass;
  return KDGetUnitClass(mObjectType);
}

bool KDUITOPTechGETextParser::IsLocalParser() const { return mOwner != nullptr && mOwner->IsLocalPlayer(); }

// Goes through TypeClass, not ObjectClass, so "/unit" keeps naming the described unit even when
// the item names another class. The name is empty when there is neither a custom name nor a class.
// Callers must escape the result when outFromPlayer is set.
std::string KDUITOPTechGETextParser::UnitName(bool& outFeminine, bool& outFromPlayer) const {
  outFromPlayer = false;
  std::string theName;
  if (!mCustomName.empty()) {
    theName = mCustomName;
    outFromPlayer = true;
  } else if (const KDUnitClass* theClass = TypeClass()) {
    theName = theClass->GetNameString().ToUTF8();
  }
  // Done for both sources, so the mark decides the gender and is not part of the name returned.
  outFeminine = TechTakeFeminine(theName);
  return theName;
}

std::string KDUITOPTechGETextParser::TypeName(bool& outFeminine, bool& outFromPlayer) const {
  outFromPlayer = false;
  const KDUnitClass* theClass = ObjectClass();
  // A class without a name string falls back to the unit's name, which may be a player's text;
  // outFromPlayer is therefore passed on to the caller.
  if (theClass == nullptr || theClass->mNameStringID < 1) return UnitName(outFeminine, outFromPlayer);
  std::string theName = theClass->GetNameString().ToUTF8();
  outFeminine = TechTakeFeminine(theName);
  return theName;
}

// Depends on the local selection, not on mUnit, so the same item can show different costs as the
// selection changes.
float KDUITOPTechGETextParser::CostFactor(const KDTechTreeNode& inItem) const {
  // The focus group's first unit decides: a sweat shop pays its own factor,
  // and a siege unit of a player with the siege power pays nothing.
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  const KDComplexUnit* theFirst = theSelection != nullptr && theSelection->GetMemberCount() > 0 ? theSelection->GetMember(0) : nullptr;
  // Full price when nothing is selected, or when the world does not hold this very object under
  // its ID.
  if (theFirst == nullptr || gWorld.FindUnit(theFirst->mUnitID) != theFirst) return 1.0f;
  KDCivPowerRecord thePower;
  // The lookup serves only as a test that the power has a record; the record itself is not read.
  if (theFirst->mSweatShop != 0 && gCivPowersManager.GetPowerInfo(kSweatShopPower, thePower)) {
    return theFirst->GetProductionCostScale(&inItem);
  }
  const KDPlayer* thePlayer = theFirst->GetOwner();
  // Civilization flags count from kFirstPower, so the power's number is shifted down to get its
  // flag. The mark on the unit, the owner's flag and the power's record are all needed for a free
  // item.
  if (theFirst->mSuperSiege != 0 && thePlayer != nullptr &&
      thePlayer->TestCivFlag(static_cast<uint32_t>(kSiegePower - KDCivPowersManager::kFirstPower)) &&
      gCivPowersManager.GetPowerInfo(kSiegePower, thePower)) {
    return 0.0f;
  }
  return 1.0f;
}

// Gives one of three texts: free, no cost, or the list of pictures and amounts. The result already
// holds markup, with its plain strings escaped here, so Expand appends it without escaping it
// again.
std::string KDUITOPTechGETextParser::CostText() const {
  const KDTechTreeNode* theItem = ItemRecord();
  std::string theText;
  if (theItem != nullptr) {
    const float theFactor = CostFactor(*theItem);
    // Tested before the costs are read, so a zero factor shows the free text instead of a row of
    // zeros.
    if (theFactor == 0.0f) return "(" + UIMarkup::Escape(KDGetString(kFreeString).ToUTF8()) + ")";
    for (const TechCostEntry& theEntry : kTechCostEntries) {
      const int32_t theCost = theItem->mData->mCosts[theEntry.mResource];
      if (theCost <= 0) continue;
      // The fraction is cut off, not rounded: 75 at a factor of 0.5 shows 37. The test above looks
      // at the unscaled cost, so a cost of 1 at 0.5 is still listed, as 0.
      const auto theAmount = static_cast<int32_t>(static_cast<float>(theCost) * theFactor);
      theText += "/t[" + std::string(theEntry.mPicture) + "] " + std::to_string(theAmount) + " ";
    }
  }
  // Reached both without an item and with an item whose listed costs are all zero or less.
  if (theText.empty()) return UIMarkup::Escape(KDGetString(kNoCostString).ToUTF8());
  // Each entry ends in a blank; the last one is dropped.
  theText.pop_back();
  return theText;
}

// outList is written only when the result is true. The names are joined unexpanded, and Expand
// escapes the whole list.
bool KDUITOPTechGETextParser::HasUnmetPrerequisites(std::string& outList) const {
  const KDTechTreeNode* theItem = ItemRecord();
  if (theItem == nullptr || theItem->mData->HasFlag(kkdtfWithoutPrerequisites)) return false;
  std::string theNames;
  for (const int32_t thePrerequisite : theItem->mData->mPrerequisites) {
    // Zero, negative numbers and kNoItem name no prerequisite and are passed over.
    if (thePrerequisite <= 0 || thePrerequisite == kNoItem) continue;
    const KDTechTreeNode* theNode = mOwner->mTechTree->GetDatabaseRecord(thePrerequisite);
    // What remains is a known technology that is not yet researched. The owner and its tree need
    // no test here, since ItemRecord has found the item through them.
    if (theNode == nullptr || theNode->mIsResearched != 0 || theNode->mData == nullptr) continue;
    theNames += (theNames.empty() ? "" : ", ") + KDGetDBText(theNode->mData->mNameStringID);
  }
  if (theNames.empty()) return false;
  outList = KDGetString(kPrerequisitesString).ToUTF8() + " " + theNames;
  return true;
}

void KDUITOPTechGETextParser::AppendDatabaseText(const std::string& inText, std::string& outOutput, uint32_t inDepth) {
  // Stops texts that name each other, or themselves, from expanding for ever. The caller's input
  // is depth 0, and texts put in from it are read at depths 1 to 4; a text called for at depth 4
  // is escaped instead.
  if (inDepth >= kMaxDepth) {
    // Too deep: what is left is shown as it stands, never read again.
    outOutput += UIMarkup::Escape(inText);
    return;
  }
  Expand(inText, outOutput, inDepth + 1);
}

// Expand only appends, so the output is emptied first; inInput and outOutput must therefore be
// different strings. mNotEmpty tells of the text before the draw-time tags are replaced.
void KDUITOPTechGETextParser::PreprocessString(const std::string& inInput, std::string& outOutput) {
  outOutput.clear();
  Expand(inInput, outOutput, 0);
  mNotEmpty = !outOutput.empty();
}

// Copies plain text up to each slash, then lets the first matching branch replace the tag.
// Matching is by prefix and in the order of the branches, so a new tag that begins with an
// existing one must be tested before it.
void KDUITOPTechGETextParser::Expand(const std::string& inInput, std::string& outOutput, uint32_t inDepth) {
  size_t i = 0;
  while (i < inInput.size()) {
    const size_t theSlash = inInput.find('/', i);
    if (theSlash == std::string::npos) {
      outOutput.append(inInput, i, std::string::npos);
      return;
    }
    outOutput.append(inInput, i, theSlash - i);
    size_t at = theSlash + 1;
    // Moves past the tag only when it matches, so a failed test leaves the position for the next
    // branch.
    auto Tag = [&](const char* inTag) {
      if (!TechStartsWith(inInput, at, inTag)) return false;
      at += std::char_traits<char>::length(inTag);
      return true;
    };
    if (Tag("res")) {
      if (IsLocalParser()) {
        outOutput += CostText();
      } else {
        // Another player's costs are not shown: the tag and its text go.
        const size_t theNext = inInput.find('/', at);
        // Stops on the next slash, not after it, so the tag there is still expanded; when no slash
        // follows, the rest of the text goes.
        at = theNext == std::string::npos ? inInput.size() : theNext;
      }
    } else if (Tag("unit")) {
      bool theFeminine = false, theFromPlayer = false;
      const std::string theName = UnitName(theFeminine, theFromPlayer);
      if (theFromPlayer) {
        outOutput += UIMarkup::Escape(theName);
      } else {
        AppendDatabaseText(theName, outOutput, inDepth);
      }
    } else if (Tag("tech")) {
      if (const KDTechTreeNode* theItem = ItemRecord()) AppendDatabaseText(KDGetDBText(theItem->mData->mNameStringID), outOutput, inDepth);
    } else if (Tag("type")) {
      bool theFeminine = false, theFromPlayer = false;
      const std::string theName = TypeName(theFeminine, theFromPlayer);
      if (theFromPlayer) {
        outOutput += UIMarkup::Escape(theName);
      } else {
        AppendDatabaseText(theName, outOutput, inDepth);
      }
    } else if (Tag("pop")) {
      const KDUnitClass* theClass = ObjectClass();
      // A population of 0 or 1 shows nothing. Above 1 the class is known to exist, which the
      // power's test below relies on.
      int32_t thePopulation = theClass != nullptr ? theClass->mPlayerValues.mPopulation : 0;
      if (thePopulation > 1) {
        // The double-room power halves what its classes outside its set take.
        KDCivPowerRecord thePower;
        if (mOwner != nullptr && mOwner->TestCivFlag(KDPlayer::kCivFlagDoubleRoom) &&
            gCivPowersManager.GetPowerInfo(kDoubleRoomPower, thePower) && thePower.mUnitSet >= 0 &&
            !theClass->IsInUnitSet(static_cast<uint32_t>(thePower.mUnitSet))) {
          // Whole-number halving: 5 becomes 2, and 3 becomes 1, which is still shown because the
          // test for more than 1 came before.
          thePopulation /= 2;
        }
        outOutput += " /t[textures\\population] " + std::to_string(thePopulation);
      }
    } else if (Tag("tilemouse") || Tag("mouse")) {
      // The shown pointer's help: its first text for "mouse", its second
      // for "tilemouse"; a single blank stands for none.
      const bool theTile = inInput[theSlash + 1] == 't';
      if (const KDDMousePointers* thePointer = KDFindMousePointer(KDGetShownMousePointer())) {
        const std::string theText = KDGetDBText(theTile ? thePointer->mAlternateHelpString : thePointer->mHelpString);
        if (theText != " ") AppendDatabaseText(theText, outOutput, inDepth);
      }
    } else if (Tag("mine") || Tag("fish")) {
      // The position is already past the tag, so the word is read again from the slash to tell the
      // two apart.
      const bool theMine = inInput.compare(theSlash + 1, 4, "mine") == 0;
      int32_t theFirst = 0, theSecond = 0;
      // Two string IDs follow the tag. If either is missing nothing is shown, though a first
      // number that was read stays consumed.
      if (TechReadValue(inInput, at, theFirst) && TechReadValue(inInput, at, theSecond)) {
        const KDSelectedGroup* theSelection = KDGetLocalSelection();
        bool theChoice = false;
        if (theSelection != nullptr && theSelection->GetMemberCount() > 0) {
          if (theMine) {
            const int32_t theMiner = mOwner != nullptr ? mOwner->GetCivSpecificUnitClassID(0) : 0;
            for (const KDComplexUnit* theMember : theSelection->GetMembers()) {
              // One miner among the selected units is enough.
              theChoice = theChoice || (theMember->mUnitClass != nullptr && theMember->mUnitClass->mClassID == theMiner);
            }
          } else {
            theChoice = KDSelectionHasAbility(*theSelection, 7);
          }
        }
        // The first string is for a selection that fits; the second also serves when nothing is
        // selected.
        AppendDatabaseText(KDGetDBText(theChoice ? theFirst : theSecond), outOutput, inDepth);
      }
    } else if (Tag("specunit") || Tag("spectech")) {
      // No record holds a special description yet.
    } else if (Tag("prereq")) {
      std::string theBraces, theList;
      // Without braces only the tag's word disappears, and the text after it is read on as usual.
      if (TechReadStringInBraces(inInput, at, theBraces)) {
        if (HasUnmetPrerequisites(theList)) {
          outOutput += UIMarkup::Escape(theList);
        } else {
          AppendDatabaseText(theBraces, outOutput, inDepth);
        }
      }
    } else if (Tag("funit") || Tag("munit") || Tag("ftype") || Tag("mtype")) {
      // The letter after the slash gives the gender asked for, and the word after that letter
      // chooses between the unit's name and the type's.
      const char theGender = inInput[theSlash + 1];
      const bool theUnitTag = inInput.compare(theSlash + 2, 4, "unit") == 0;
      std::string theBraces;
      if (TechReadStringInBraces(inInput, at, theBraces)) {
        bool theFeminine = false, theFromPlayer = false;
        if (theUnitTag) {
          // Called for the gender alone; the name is dropped.
          UnitName(theFeminine, theFromPlayer);
        } else {
          TypeName(theFeminine, theFromPlayer);
        }
        // Shown when the name's gender and the tag's agree, so a pair such as
        // "/funit{her}/munit{his}" puts in exactly one of the two words.
        if (theFeminine == (theGender == 'f')) AppendDatabaseText(theBraces, outOutput, inDepth);
      }
    } else if (Tag("/")) {
      // Kept doubled, because the text is read for tags again after this pass; a single slash
      // could then be taken for the start of one.
      outOutput += "//";
    } else if (at < inInput.size() && inInput[at] == '\n') {
      // A slash before a line break joins the lines.
    } else {
      // The engine's own tags (colours, pictures) and the draw-time tags.
      outOutput += '/';
    }
    // Every branch leaves the position past the slash, so the loop always advances. After an
    // unknown tag its letters are copied as plain text in the next round.
    i = at;
  }
}

std::string KDUITOPTechGETextParser::HotKeyText() const {
  if (mHotKeyTable == nullptr) return {};
  // Keys are kept by civilization; without an owner the local player's is used, and 0 when there
  // is no local player.
  const KDPlayer* thePlayer = mOwner != nullptr ? mOwner : gWorld.GetLocalPlayer();
  const int32_t theCivilization = thePlayer != nullptr ? thePlayer->GetCivilizationNumber() : 0;
  KDHotKeyCombination theKey;
  bool theFound = false;
  // An item that has no key bound gives an empty text and does not fall back to the global key;
  // that key is tried only when no item is found or mItemHotKey is off.
  const KDTechTreeNode* theItem = mItemHotKey ? ItemRecord() : nullptr;
  if (theItem != nullptr) {
    // Research keys are kept under the name of their chain's last step.
    theFound = mHotKeyTable->Find(theCivilization, theItem->mData->mHotKeyGroup, theItem->GetChainEndName(), theKey);
  } else if (mGlobalHotKey) {
    theFound = mHotKeyTable->Find(theCivilization, 0, kGlobalHotKeyName, theKey);
  }
  std::string theText;
  if (theFound) KDHotKeyTable::GetKeyText(theKey, theText);
  return theText;
}

bool KDUITOPTechGETextParser::ManaText(std::string& outText) const {
  // Returning false makes the tag show as its own text, so outText is set only once the power's
  // class has been found.
  const int32_t thePower = KDCalamityManager::GetTechnologyCalamityType(ItemRecord());
  // These powers cost what the unit casting them has or takes; without
  // that rule the tag shows as its text rather than a wrong cost.
  if (thePower == 0 || std::find(std::begin(kUnitManaPowers), std::end(kUnitManaPowers), thePower) != std::end(kUnitManaPowers)) {
    return false;
  }
  const KDCalamityClass* theClass = KDCalamityManager::Instance().GetCalamityClass(thePower);
  if (theClass == nullptr) return false;
  outText = KDGetString(kManaString).ToUTF8() + ": " + std::to_string(theClass->GetManaCost());
  return true;
}

// Works in two passes. The first keeps the slash of tags it does not know, which is how "/mana"
// and the other draw-time tags reach the second. The callbacks use this parser's fields as they
// are during the call.
std::string KDUITOPTechGETextParser::Parse(const std::string& inText) {
  std::string thePrepared;
  PreprocessString(inText, thePrepared);
  const auto theAction = [this](std::string& outText) {
    // Pointer modes 0 and 28 have texts of their own; all other modes share the third.
    const uint32_t theString = mPointerMode == 0 ? kActionNormalString : mPointerMode == 28 ? kActionMoveString : kActionOtherString;
    outText = KDGetString(theString).ToUTF8();
    return true;
  };
  // Succeeds even when no key is bound, so the tag then vanishes instead of showing its own text.
  const auto theHotKey = [this](std::string& outText) {
    outText = HotKeyText();
    return true;
  };
  const auto theMana = [this](std::string& outText) { return ManaText(outText); };
  // The engage flag is not read here: that tag shows as its text.
  const auto theMissing = [](std::string&) { return false; };
  return KDUIExpandDrawTimeTags(thePrepared, {{"action", theAction}, {"hotkey", theHotKey}, {"mana", theMana}, {"engage", theMissing}});
}
