// The scenario text file: its tags (which lines are tags and what an
// effect, condition or player-name tag names), the export of a scenario's
// player-visible texts and their import back.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDWorld.h"
#include "rts/world/RTSPlayer.h"

namespace {

// Carries a scenario's player-visible texts out to one text file and back. Export writes each
// effect and condition text below a line in braces whose tag holds a number, an index and a name;
// a player's name stands in the tag itself. Import cuts the file at such lines into parallel lists
// of tags and texts, checks the tags first if asked, then writes the texts into the scenario.
// Export, check and import all pick an effect's texts through EffectTexts, so an index means the
// same field both ways. The marks are part of the file format: after changing one, files already
// written no longer match.
constexpr const char* kEffectMark = "_Effect:";
constexpr const char* kConditionMark = "_Condition:";
constexpr const char* kPlayerNameMark = "_Player Name:";

/// The number at the head of inText as atoi reads it (blanks, a sign,
/// digits; no digits is 0); false when it does not fit in 32 bits, where
/// atoi has no defined answer.
bool ReadNumber(const std::string& inText, int32_t& outNumber) {
  // Reading stops at the first character that does not belong: "  -12ab" gives -12 and an empty
  // text gives 0. On false outNumber keeps its old value.
  size_t i = 0;
  while (i < inText.size() && std::isspace(static_cast<unsigned char>(inText[i])) != 0) ++i;
  bool theNegative = false;
  if (i < inText.size() && (inText[i] == '+' || inText[i] == '-')) theNegative = inText[i++] == '-';
  int64_t theValue = 0;
  for (; i < inText.size() && std::isdigit(static_cast<unsigned char>(inText[i])) != 0; ++i) {
    theValue = theValue * 10 + (inText[i] - '0');
    // Leaving here keeps theValue from overflowing on a long run of digits. One above the largest
    // int32 is let through because -2147483648 is valid; the range test after the sign then turns
    // away a positive 2147483648.
    if (theValue > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (theNegative) theValue = -theValue;
  if (theValue > std::numeric_limits<int32_t>::max() || theValue < std::numeric_limits<int32_t>::min()) return false;
  outNumber = static_cast<int32_t>(theValue);
  return true;
}

/// "<number>_<index><mark><name>": the mark not at the start, the part
/// before it holding a "_" that is not at its start.
ESResult ParseNumberedTag(const UWideString& inTag, const char* inMark, int32_t& outNumber, int32_t& outIndex,
                          UWideString& outName) {
  // For "12_1_Effect:Rain" the mark is at 4 and the head "12_1" splits at 2, which gives number
  // 12, index 1 and name "Rain". "12_Effect:Rain" has no "_" left in its head and is malformed.
  const std::string theTag = inTag.ToUTF8();
  const size_t theMark = theTag.find(inMark);
  if (theMark == std::string::npos || theMark == 0) return kkdsmMalformedTag;
  const std::string theHead = theTag.substr(0, theMark);
  const size_t theSplit = theHead.find('_');
  if (theSplit == std::string::npos || theSplit == 0) return kkdsmMalformedTag;
  // A part without digits reads as 0, so "12__Effect:Rain" has index 0. outNumber may already be
  // set when the index fails, so the outputs count only after keseOK.
  if (!ReadNumber(theHead.substr(0, theSplit), outNumber) || !ReadNumber(theHead.substr(theSplit + 1), outIndex)) {
    return kkdsmMalformedTag;
  }
  outName = UWideString(theTag.substr(theMark + std::char_traits<char>::length(inMark)));
  return keseOK;
}

// Effect subtypes that carry texts a player reads.
constexpr int32_t kMediaChangeText = 1;
constexpr int32_t kMediaDialog = 2;
constexpr int32_t kMediaMessage = 3;
constexpr int32_t kObjectSetName = 10;
constexpr int32_t kObjectSetUnitName = 13;
constexpr int32_t kGameCounter = 6;
constexpr int32_t kPlayerRenameCivilization = 12;
// Report texts of the import check.
constexpr uint32_t kUnknownTagText = 10027;
constexpr uint32_t kNoSuchEffectText = 10028;
constexpr uint32_t kEffectWithoutTextText = 10029;
constexpr uint32_t kEffectRenamedText = 10030;
constexpr uint32_t kConditionNotChatText = 10053;
constexpr uint32_t kNoSuchConditionText = 10054;
constexpr uint32_t kConditionRenamedText = 10055;
constexpr uint32_t kBadPlayerText = 10056;
// What ImportSection answers for a tag that is not a section.
constexpr int32_t kNotSectionTag = 3;

/// The texts of an effect that the text file carries, in their index order.
template <class Effect, class Text>
std::vector<Text*> EffectTexts(Effect& inEffect) {
  // The pointers lead into inEffect itself: writing through them changes the effect, and they must
  // not outlive it. A text's place in this list is the index in its tag, so reordering the pushes
  // would send the texts of existing files to other fields. An empty list means the effect has
  // nothing in the text file.
  std::vector<Text*> theTexts;
  switch (inEffect.mCategory) {
    case kkdsmeMedia:
      if (inEffect.mMediaSubtype == kMediaChangeText) theTexts.push_back(&inEffect.mExtraText);
      if (inEffect.mMediaSubtype == kMediaDialog || inEffect.mMediaSubtype == kMediaMessage) {
        theTexts.push_back(&inEffect.mText);
      }
      if (inEffect.mMediaSubtype == kkdsmeQuestion) {
        // The question takes index 0 and the answers follow in their own order, so a question with
        // three answers uses 0 to 3.
        theTexts.push_back(&inEffect.mText);
        for (auto& theAnswer : inEffect.mQuestionAnswers) theTexts.push_back(&theAnswer.mAnswerText);
      }
      break;
    case kkdsmeObject:
      if (inEffect.mObjectSubtype == kObjectSetName || inEffect.mObjectSubtype == kObjectSetUnitName) {
        theTexts.push_back(&inEffect.mNewName);
      }
      break;
    case kkdsmeGame:
      if (inEffect.mGameSubtype == kGameCounter) theTexts.push_back(&inEffect.mExtraText);
      break;
    case kkdsmePlayer:
      if (inEffect.mPlayerSubtype == kPlayerRenameCivilization) theTexts.push_back(&inEffect.mNewName);
      break;
    default:
      break;
  }
  return theTexts;
}

/// A string-table text with its "%d" and "%s" marks filled in order; the
/// table is data, so it never serves as a format of its own.
UWideString FillTextArguments(uint32_t inString, std::initializer_list<std::string> inArguments) {
  std::string theText = KDSMGetString(inString).ToUTF8();
  std::string theResult;
  auto theArgument = inArguments.begin();
  // Only the table text is scanned, so a "%s" inside an argument, such as a tag taken from the
  // file, is copied as it stands. Marks left over after the last argument stay in the text, and
  // arguments left over are dropped.
  for (size_t i = 0; i < theText.size(); ++i) {
    if (theText[i] == '%' && i + 1 < theText.size() && (theText[i + 1] == 'd' || theText[i + 1] == 's') &&
        theArgument != inArguments.end()) {
      theResult += *theArgument++;
      ++i;
    } else {
      theResult += theText[i];
    }
  }
  return UWideString(theResult);
}

ESResult WriteTextFileBytes(FSBasicFile& outFile, const std::string& inText) {
  // Nothing to write counts as success, so an effect without texts passes through ExportText
  // without touching the file.
  return inText.empty() ? keseOK : outFile.Write(inText.data(), static_cast<uint32_t>(inText.size()));
}

/// Players whose names the text file carries: 1 to the player count - 1.
int32_t TextFilePlayerCount() {
  // The result is an exclusive bound, and callers start at 1 to leave out nature. With 5 players
  // the names of 1 to 4 are carried; the 17 slots cap the last number at 16.
  return static_cast<int32_t>(std::min<uint32_t>(gWorld.mNumberOfPlayers, kkdScenarioPlayerSlots));
}

/// Splits a line (with its line feed) at every brace, dropping empty pieces.
std::vector<std::string> SplitAtBraces(const std::string& inLine) {
  // "{2_Player Name:Ann}" with its line feed gives two pieces, the tag and the line feed, and
  // exactly two pieces is the shape of a tag line. Without the line feed there is one piece, and
  // the line counts as plain text.
  std::vector<std::string> thePieces;
  std::string thePiece;
  for (const char theCharacter : inLine) {
    if (theCharacter == '{' || theCharacter == '}') {
      if (!thePiece.empty()) thePieces.push_back(thePiece);
      thePiece.clear();
    } else {
      thePiece += theCharacter;
    }
  }
  if (!thePiece.empty()) thePieces.push_back(thePiece);
  return thePieces;
}

void DropClosingLineFeeds(std::string& ioText) {
  // Takes off the two line feeds ExportText puts after a text and no more, so the text's own
  // survive: "Hi\n" is written as "Hi\n\n\n" and comes back as "Hi\n".
  for (int i = 0; i < 2 && !ioText.empty() && ioText.back() == '\n'; ++i) ioText.pop_back();
}

/// Whether a line of inText, written with its line feed, would read back as
/// a tag line and so end the text there.
bool HasTagShapedLine(const std::string& inText) {
  size_t theStart = 0;
  while (theStart <= inText.size()) {
    size_t theEnd = inText.find('\n', theStart);
    if (theEnd == std::string::npos) theEnd = inText.size();
    // The search cut the line feed off, and without it a tag would give one piece and go
    // unnoticed. This test has to stay the same as the one in ImportText, or export would let
    // through lines that import cuts at.
    const std::vector<std::string> thePieces = SplitAtBraces(inText.substr(theStart, theEnd - theStart) + "\n");
    if (thePieces.size() == 2 && KDScenarioManager::IsTextTag(UWideString(thePieces[0]))) return true;
    theStart = theEnd + 1;
  }
  return false;
}

}  // namespace

bool KDScenarioManager::IsTextTag(const UWideString& inTag) {
  // A mark anywhere is enough; number and index are not looked at. "_Effect:Rain" therefore opens
  // an entry on import although ParseEffectTag rejects it, and the check then reports it as an
  // unknown tag.
  return inTag.Find(UWideString(kEffectMark)) != UWideString::kNotFound ||
         inTag.Find(UWideString(kConditionMark)) != UWideString::kNotFound ||
         inTag.Find(UWideString(kPlayerNameMark)) != UWideString::kNotFound || KDPScenarioDescription::IsSectionTag(inTag);
}

ESResult KDScenarioManager::ParseEffectTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                           UWideString& outName) {
  return ParseNumberedTag(inTag, kEffectMark, outNumber, outIndex, outName);
}

ESResult KDScenarioManager::ParseConditionTag(const UWideString& inTag, int32_t& outNumber, int32_t& outIndex,
                                              UWideString& outName) {
  return ParseNumberedTag(inTag, kConditionMark, outNumber, outIndex, outName);
}

ESResult KDScenarioManager::ParsePlayerNameTag(const UWideString& inTag, int32_t& outIndex, UWideString& outName) {
  const std::string theTag = inTag.ToUTF8();
  const size_t theMark = theTag.find(kPlayerNameMark);
  if (theMark == std::string::npos || theMark == 0) return kkdsmMalformedTag;
  // There is no index part as in the other tags: the whole head is the player's number, so
  // "2_Player Name:Ann" gives 2 and "Ann".
  if (!ReadNumber(theTag.substr(0, theMark), outIndex)) return kkdsmMalformedTag;
  outName = UWideString(theTag.substr(theMark + std::char_traits<char>::length(kPlayerNameMark)));
  return keseOK;
}

bool KDScenarioManager::HasTagShapedText() const {
  // Effect and condition texts are picked here by the same tests as in ExportText. A kind of text
  // added there has to be added here too, or a tag-shaped line in it would cut it short on import.
  std::vector<const UWideString*> theTexts = {&mDescription.mAfterMath, &mDescription.mHints,
                                              &mDescription.mInstructions, &mDescription.mHistory};
  for (const KDPScenarioObjective& theObjective : mDescription.mObjectives) {
    theTexts.push_back(&theObjective.mName);
    theTexts.push_back(&theObjective.mHelp);
  }
  for (const auto& theEffect : mEffects) {
    for (const UWideString* theText : EffectTexts<const KDSMEffect, const UWideString>(*theEffect)) theTexts.push_back(theText);
  }
  for (const auto& theCondition : mConditions) {
    if (theCondition->mType == kkdsmcChatMessage) theTexts.push_back(&theCondition->mText);
  }
  return std::any_of(theTexts.begin(), theTexts.end(),
                     [](const UWideString* inText) { return HasTagShapedLine(inText->ToUTF8()); });
}

ESResult KDScenarioManager::ExportText(FSBasicFile& outFile) const {
  // A text with a line the import would take for a tag would come back cut
  // there: no file is written rather than one that reads back otherwise.
  if (HasTagShapedText()) return kkdsmTextFileFailed;
  ESResult theResult = mDescription.ExportText(outFile) == keseOK ? keseOK : kkdsmTextFileFailed;
  // After a failed write no further effect or condition is tried.
  for (const auto& theEffect : mEffects) {
    if (theResult != keseOK) break;
    const std::vector<const UWideString*> theTexts = EffectTexts<const KDSMEffect, const UWideString>(*theEffect);
    // All texts of an effect go out in one write. An effect with serial 12, the name Rain and two
    // texts gives the tags "12_0_Effect:Rain" and "12_1_Effect:Rain", each followed by its text
    // and two line feeds.
    std::string theEntry;
    for (size_t i = 0; i < theTexts.size(); ++i) {
      theEntry += "{" + std::to_string(theEffect->mSerial) + "_" + std::to_string(i) + "_Effect:" +
                  theEffect->mName.ToUTF8() + "}\n" + theTexts[i]->ToUTF8() + "\n\n";
    }
    if (WriteTextFileBytes(outFile, theEntry) != keseOK) theResult = kkdsmTextFileFailed;
  }
  for (const auto& theCondition : mConditions) {
    if (theResult != keseOK) break;
    if (theCondition->mType != kkdsmcChatMessage) continue;
    // A condition carries a single text, so its index is fixed at 0.
    const std::string theEntry = "{" + std::to_string(theCondition->mNumber) + "_0_Condition:" +
                                 theCondition->mName.ToUTF8() + "}\n" + theCondition->mText.ToUTF8() + "\n\n";
    if (WriteTextFileBytes(outFile, theEntry) != keseOK) theResult = kkdsmTextFileFailed;
  }
  // Name entries have no text below the tag. This loop runs on after a failed write, but it sets
  // theResult only to a failure, so an earlier one is kept.
  for (int32_t i = 1; i < TextFilePlayerCount(); ++i) {
    const RTSPlayer* const thePlayer = gWorld.GetPlayer(static_cast<uint32_t>(i));
    if (thePlayer == nullptr) continue;
    const std::string theEntry = "{" + std::to_string(i) + "_Player Name:" + thePlayer->mName.ToUTF8() + "}\n";
    if (WriteTextFileBytes(outFile, theEntry) != keseOK) theResult = kkdsmTextFileFailed;
  }
  return theResult;
}

ESResult KDScenarioManager::ImportText(FSBasicFile& inFile, int32_t, bool inCheckFirst) {
  const uint32_t theLength = inFile.GetRemaining();
  // Read whole, so that no line is cut; a file past any scenario's texts is
  // refused before it is held in memory.
  if (theLength > kkdsmLargestTextFile) return kkdsmTextFileFailed;
  std::string theBytes(theLength, '\0');
  if (theLength > 0 && inFile.Read(theBytes.data(), theLength) != keseOK) return kkdsmTextFileFailed;
  std::vector<UWideString> theTags, theTexts;
  std::string theText;
  bool theInEntry = false;
  // Finishes the open entry by moving its collected lines to theTexts. Before the first tag no
  // entry is open, so lines ahead of it are dropped.
  const auto Close = [&]() {
    if (!theInEntry) return;
    DropClosingLineFeeds(theText);
    theTexts.emplace_back(theText);
    theText.clear();
  };
  size_t theStart = 0;
  while (theStart < theBytes.size()) {
    size_t theEnd = theBytes.find('\n', theStart);
    // The line keeps its line feed, because the tag test needs it and the texts need their breaks.
    // A last line without one runs to the end of the bytes.
    theEnd = theEnd == std::string::npos ? theBytes.size() : theEnd + 1;
    const std::string theLine = theBytes.substr(theStart, theEnd - theStart);
    theStart = theEnd;
    const std::vector<std::string> thePieces = SplitAtBraces(theLine);
    if (thePieces.size() == 2 && IsTextTag(UWideString(thePieces[0]))) {
      // The previous text has to be closed before the new tag is added; this keeps theTags[i] and
      // theTexts[i] a pair.
      Close();
      theTags.emplace_back(thePieces[0]);
      theInEntry = true;
    } else if (theInEntry) {
      theText += theLine;
    }
  }
  // No tag follows the last text, so it is closed here.
  Close();
  if (theTags.size() != theTexts.size()) return kkdsmTextFileFailed;
  // With the check asked for, a single reported problem leaves the scenario unchanged. The same
  // flag then lets ApplyImportedTexts go on past an entry that does not fit; without it the first
  // misfit ends the import, and the entries before it stay applied.
  if (inCheckFirst && CheckImportedTexts(theTags) != keseOK) return kkdsmTextFileFailed;
  return ApplyImportedTexts(theTags, theTexts, inCheckFirst);
}

ESResult KDScenarioManager::CheckImportedTexts(const std::vector<UWideString>& inTags) {
  // The check changes nothing but this list, which starts empty so that the answer speaks for
  // these tags alone.
  mImportProblems.clear();
  for (const UWideString& theTag : inTags) {
    if (KDPScenarioDescription::IsSectionTag(theTag)) continue;
    const std::string theTagText = theTag.ToUTF8();
    int32_t theNumber = 0, theIndex = 0;
    UWideString theName;
    // The parsers are tried in the same order as in ApplyImportedTexts, so both read a tag as the
    // same kind. The index of a text is not judged here, only when the text is applied.
    if (ParseEffectTag(theTag, theNumber, theIndex, theName) == keseOK) {
      const KDSMEffect* const theEffect = FindEffectByNumber(theNumber);
      // The tests run from missing to textless to renamed, so a tag adds at most one problem, and
      // the later tests can rely on the effect being there.
      if (theEffect == nullptr) {
        mImportProblems.push_back(FillTextArguments(kNoSuchEffectText, {std::to_string(theNumber), theTagText}));
      } else if (EffectTexts<const KDSMEffect, const UWideString>(*theEffect).empty()) {
        mImportProblems.push_back(FillTextArguments(kEffectWithoutTextText, {theTagText}));
      } else if (theEffect->mName != theName) {
        mImportProblems.push_back(FillTextArguments(kEffectRenamedText, {theTagText, theEffect->mName.ToUTF8()}));
      }
    } else if (ParseConditionTag(theTag, theNumber, theIndex, theName) == keseOK) {
      const KDSMCondition* const theCondition = FindConditionByNumber(theNumber);
      if (theCondition == nullptr) {
        mImportProblems.push_back(FillTextArguments(kNoSuchConditionText, {std::to_string(theNumber), theTagText}));
      } else if (theCondition->mType != kkdsmcChatMessage) {
        mImportProblems.push_back(FillTextArguments(kConditionNotChatText, {theTagText}));
      } else if (theCondition->mName != theName) {
        mImportProblems.push_back(
            FillTextArguments(kConditionRenamedText, {theTagText, theCondition->mName.ToUTF8()}));
      }
    } else if (ParsePlayerNameTag(theTag, theIndex, theName) == keseOK) {
      // With 5 players 1 to 4 pass, while 0, which is nature, and 5 are reported.
      if (theIndex <= 0 || theIndex >= TextFilePlayerCount()) {
        mImportProblems.push_back(FillTextArguments(kBadPlayerText, {std::to_string(theIndex)}));
      }
    } else {
      mImportProblems.push_back(FillTextArguments(kUnknownTagText, {theTagText}));
    }
  }
  return mImportProblems.empty() ? keseOK : kkdsmTextFileFailed;
}

ESResult KDScenarioManager::ApplyImportedTexts(const std::vector<UWideString>& inTags,
                                               const std::vector<UWideString>& inTexts, bool inGoOn) {
  ESResult theResult = keseOK;
  for (size_t i = 0; i < inTags.size() && i < inTexts.size(); ++i) {
    const UWideString& theTag = inTags[i];
    bool theFits = true;
    int32_t theNumber = 0, theIndex = 0;
    UWideString theName;
    // Sections are tried first, and any answer but kNotSectionTag ends the work on this entry.
    if (mDescription.ImportSection(theTag, 0, inTexts[i]) != kNotSectionTag) {
      continue;
    } else if (ParseEffectTag(theTag, theNumber, theIndex, theName) == keseOK) {
      KDSMEffect* const theEffect = FindEffectByNumber(theNumber);
      if (theEffect == nullptr) {
        theFits = false;
      } else {
        // The name in the tag replaces the effect's name even if the index below does not fit.
        // After a passed check the two are already equal, so this renames only in an import
        // without one.
        theEffect->mName = theName;
        const std::vector<UWideString*> theTexts = EffectTexts<KDSMEffect, UWideString>(*theEffect);
        if (theIndex >= 0 && static_cast<size_t>(theIndex) < theTexts.size()) {
          *theTexts[static_cast<size_t>(theIndex)] = inTexts[i];
        } else if (theEffect->mCategory == kkdsmeMedia || theEffect->mCategory == kkdsmeObject) {
          theFits = false;
        }
      }
    } else if (ParseConditionTag(theTag, theNumber, theIndex, theName) == keseOK) {
      KDSMCondition* const theCondition = FindConditionByNumber(theNumber);
      // The index goes unused, as a condition has one text. Name and text are replaced together or
      // not at all.
      theFits = theCondition != nullptr && theCondition->mType == kkdsmcChatMessage;
      if (theFits) {
        theCondition->mName = theName;
        theCondition->mText = inTexts[i];
      }
    } else if (ParsePlayerNameTag(theTag, theIndex, theName) == keseOK) {
      if (theIndex >= 1 && theIndex < TextFilePlayerCount()) {
        RTSPlayer* const thePlayer = gWorld.GetPlayer(static_cast<uint32_t>(theIndex));
        if (thePlayer == nullptr) {
          theFits = false;
        } else {
          // The new name comes from the tag; whatever text stood below it is not used.
          thePlayer->mName = theName;
        }
      }
    } else {
      theFits = false;
    }
    if (!theFits) {
      // A failure stays set, so with inGoOn a later entry that fits does not hide it.
      theResult = kkdsmTextFileFailed;
      if (!inGoOn) break;
    }
  }
  return theResult;
}
