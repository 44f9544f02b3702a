// The scenario editor's changes to the manager's lists: new entries, copies,
// deletions, moves and sorts, each followed by the renumbering that keeps
// every reference on the entry it named; the editor's name lists and
// look-ups. Built-in heads and automatic tails stay where they are: object
// conditions (one per user object) close the condition list in object
// order, camera effects (one per camera path) close the effect list in path
// order. Nothing here takes a lock or touches the scenario clock.
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Category 2 covers two kinds of effect here: with subtype 1 it is a view effect, with subtype 11
// an objective effect. A test on the category alone would mix them.
constexpr int32_t kEditViewCategory = 2;
constexpr int32_t kEditViewSubtype = 1;
constexpr int32_t kEditObjectivesSubtype = 11;
/// Objective effects name objective n by selector n + 2.
constexpr int32_t kEditObjectiveSelectorBase = 2;

// True for a user's copy of a camera effect as well as for the original in the tail. Callers that
// need to tell the two apart go by position, from GetFirstCameraEffect on.
bool EditIsViewEffect(const KDSMEffect& inEffect) {
  return inEffect.mCategory == kEditViewCategory && inEffect.mPlayerSubtype == kEditViewSubtype;
}

// Records the order of a list as plain addresses. They serve as identities and are not followed,
// so a snapshot taken before a change can still be compared after it. Inserting or sorting moves
// the owning pointers, not the entries, so an entry keeps its address.
template <class Entry>
std::vector<const void*> EditSnapshot(const std::vector<std::unique_ptr<Entry>>& inList) {
  std::vector<const void*> theSnapshot;
  theSnapshot.reserve(inList.size());
  for (const auto& theEntry : inList) theSnapshot.push_back(theEntry.get());
  return theSnapshot;
}

// The size as a signed number, so that it can be compared with indices that may be negative and be
// subtracted from without wrapping.
template <class Entry>
int32_t EditCount(const std::vector<std::unique_ptr<Entry>>& inList) {
  return static_cast<int32_t>(inList.size());
}

// Exchanges two owners in place. Neither index is checked here; the callers refuse positions
// outside the part of the list they may change.
template <class Entry>
void EditSwap(std::vector<std::unique_ptr<Entry>>& ioList, int32_t inA, int32_t inB) {
  std::swap(ioList[static_cast<size_t>(inA)], ioList[static_cast<size_t>(inB)]);
}

template <class Entry>
Entry* EditInsert(std::vector<std::unique_ptr<Entry>>& ioList, int32_t inAt, std::unique_ptr<Entry> inEntry) {
  // The address is taken before ownership goes into the list, because inEntry is empty after the
  // move. It stays valid when the list reallocates, since the entry itself stays where it is on
  // the heap.
  Entry* const theEntry = inEntry.get();
  // A position past the end appends, one below 0 goes to the front. Callers that protect built-in
  // heads must refuse low positions before they come here.
  ioList.insert(ioList.begin() + std::clamp(inAt, 0, EditCount(ioList)), std::move(inEntry));
  return theEntry;
}

/// Stable sort of [inFirst, inEnd) by name, comparing the names' UTF-8
/// bytes (code-point order, the same on every machine).
template <class Entry>
void EditSortByName(std::vector<std::unique_ptr<Entry>>& ioList, int32_t inFirst, int32_t inEnd) {
  // The range is cut to the list, and a range of fewer than two entries has nothing to order. An
  // empty user section, where first and end meet, ends here.
  inFirst = std::max(inFirst, 0);
  inEnd = std::min(inEnd, EditCount(ioList));
  if (inEnd - inFirst < 2) return;
  std::vector<std::pair<std::string, std::unique_ptr<Entry>>> theKeyed;
  theKeyed.reserve(static_cast<size_t>(inEnd - inFirst));
  for (int32_t i = inFirst; i < inEnd; ++i) {
    auto& theEntry = ioList[static_cast<size_t>(i)];
    // The name is converted once per entry rather than at every comparison. std::move is only a
    // cast at this point: the list gives up its pointer when the pair is built, after the name has
    // been read. From then until the loop below, these slots of the list are empty.
    theKeyed.emplace_back(theEntry->mName.ToUTF8(), std::move(theEntry));
  }
  // Only the key is compared. Comparing whole pairs would order equal names by heap address, which
  // differs from run to run; the stable sort leaves them in their former order.
  std::stable_sort(theKeyed.begin(), theKeyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int32_t i = inFirst; i < inEnd; ++i) {
    ioList[static_cast<size_t>(i)] = std::move(theKeyed[static_cast<size_t>(i - inFirst)].second);
  }
}

/// A name template from the string table with its one number put in: the
/// first "%d" or "%i" (flags and width allowed) takes the number, "%%" is
/// one "%", and every other conversion stays as plain text, so that data
/// never acts as a format.
UWideString EditFormatNumber(const UWideString& inTemplate, int32_t inNumber) {
  const std::u16string& theText = inTemplate.GetText();
  std::u16string theResult;
  bool theFilled = false;
  for (size_t i = 0; i < theText.size(); ++i) {
    if (theText[i] != u'%') {
      theResult += theText[i];
      continue;
    }
    // Tested before any conversion, so that "%%d" gives the text "%d" and takes no number. The
    // extra step skips the second percent sign.
    if (i + 1 < theText.size() && theText[i + 1] == u'%') {
      theResult += u'%';
      ++i;
      continue;
    }
    // Looks ahead over flags and digits to the letter that decides what this is. With "%03d"
    // theEnd stops on the "d"; at the end of the text there is no letter and the percent sign
    // stays as text.
    size_t theEnd = i + 1;
    while (theEnd < theText.size() && std::u16string_view(u"-+ #0123456789").find(theText[theEnd]) != std::u16string_view::npos) {
      ++theEnd;
    }
    const bool theNumber = theEnd < theText.size() && (theText[theEnd] == u'd' || theText[theEnd] == u'i');
    if (theNumber && !theFilled) {
      theFilled = true;
      // The flags and width are rebuilt from the characters checked above,
      // the width held small, so the format handed on is always ours.
      std::string theSpec = "%";
      int32_t theWidth = 0;
      for (size_t k = i + 1; k < theEnd; ++k) {
        const char16_t c = theText[k];
        // A "0" before any other digit is a flag, a later one belongs to the width. "%03d" gives
        // the flag "0" and the width 3, so 7 comes out as "007", while "%10d" has the width 10.
        // The cap of 64 also stops a long row of digits from overflowing theWidth.
        if (c >= u'0' && c <= u'9' && (c != u'0' || theWidth > 0)) {
          theWidth = std::min(theWidth * 10 + (c - u'0'), 64);
        } else if (theWidth == 0 && (c == u'-' || c == u'+' || c == u' ' || c == u'0')) {
          // Flags count only before the width. A "#" is passed over by the scan above but not
          // carried into the format.
          theSpec += static_cast<char>(c);
        }
      }
      // Without a width this adds "0d", which reads as a zero flag with no width and prints the
      // plain number.
      theSpec += std::to_string(theWidth) + "d";
      // Large enough for any result: the width is at most 64 and a 32-bit number takes at most 11
      // characters with its sign.
      char theBuffer[96];
      std::snprintf(theBuffer, sizeof theBuffer, theSpec.c_str(), inNumber);
      theResult += UWideString(theBuffer).GetText();
      // Continues after the conversion letter, because the loop's own step passes theEnd.
      i = theEnd;
    } else {
      // Just the percent sign is added and i stays on it, so the rest of the conversion is copied
      // as ordinary characters by the next rounds. A second "%d" in the template therefore appears
      // literally.
      theResult += u'%';
    }
  }
  return UWideString(theResult);
}

/// The name of a copy: the source's name without its angle brackets, then
/// "_" and the copy word; in angle brackets when inAlwaysBracket or when the
/// source's name began with one. An object's name keeps a leading "<" that
/// no ">" closes.
UWideString EditCopyName(const UWideString& inName, bool inAlwaysBracket, bool inObject) {
  UWideString theBase = inName;
  const bool theBracketed = inName.GetLength() > 0 && inName[0] == u'<';
  const bool theCloses = inName.GetLength() > 0 && inName[inName.GetLength() - 1] == u'>';
  // Taking the brackets off first keeps copies of copies from nesting them: with W as the copy
  // word, "<Gate>" gives "<Gate_W>" and a copy of that "<Gate_W_W>". Names of one or two
  // characters are left whole, so "<>" does not shrink to nothing.
  if (inName.GetLength() > 2 && theBracketed && (!inObject || theCloses)) {
    theBase = theBase.GetSubstring(1);
    if (theBase.GetLength() > 0 && theBase[theBase.GetLength() - 1] == u'>') {
      theBase = theBase.GetSubstring(0, theBase.GetLength() - 1);
    }
  }
  const UWideString theJoined = theBase + UWideString("_") + KDSMGetString(KDScenarioManager::kCopySuffixName);
  return inAlwaysBracket || theBracketed ? UWideString("<") + theJoined + UWideString(">") : theJoined;
}

// Built from the object's name at the time of the call. A later rename of the object reaches the
// condition when ListConditionNames builds the name again.
UWideString EditObjectConditionName(const UWideString& inObjectName) {
  return UWideString("<") + inObjectName + UWideString(" ") +
         KDSMGetString(KDScenarioManager::kObjectConditionSuffixName) + UWideString(">");
}

// With numbers shown, entry 12 named "Gate" reads "[12]Gate".
UWideString EditNumbered(bool inShowNumbers, int32_t inNumber, const UWideString& inName) {
  return inShowNumbers ? UWideString::Format("[%d]", inNumber) + inName : inName;
}

/// What the editor shows for a camera unit: the unit's own name, else its
/// class's name; empty when the unit or its complex part is gone.
UWideString EditCameraUnitName(int32_t inUnitId) {
  // The list keeps ids as signed numbers and the world looks them up unsigned; the cast keeps the
  // bits. SortCameraUnits uses this name as its key, so units that are gone, having an empty name,
  // come first.
  const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(inUnitId)));
  if (theUnit == nullptr || theUnit->mComplexUnit == nullptr) return UWideString();
  if (theUnit->mComplexUnit->mOwnName != nullptr) return *theUnit->mComplexUnit->mOwnName;
  return theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->GetNameString() : UWideString();
}

}  // namespace

// The map drives the Remap... calls. With old a, b, c and new a, x, b, c it is 0 to 0, 1 to 2, 2
// to 3; the inserted x has no entry because nothing could refer to it yet.
std::map<int32_t, int32_t> KDScenarioManager::BuildIndexRemap(const std::vector<const void*>& inOld,
                                                              const std::vector<const void*>& inNew) {
  // Each element is met once in a list; the first position wins all the
  // same, as a search from the start would find it.
  std::unordered_map<const void*, int32_t> thePositions;
  thePositions.reserve(inNew.size());
  // Walks backwards so that, for an element met twice, the earlier position is written last and
  // stays.
  for (size_t j = inNew.size(); j-- > 0;) thePositions[inNew[j]] = static_cast<int32_t>(j);
  std::map<int32_t, int32_t> theMap;
  for (size_t i = 0; i < inOld.size(); ++i) {
    const auto theFound = thePositions.find(inOld[i]);
    // Old positions come in rising order, so each new key belongs at the end of the map and the
    // hint spares the search.
    if (theFound != thePositions.end()) theMap.emplace_hint(theMap.end(), static_cast<int32_t>(i), theFound->second);
  }
  return theMap;
}

// Relies on the object conditions standing together at the end of the list. Without any it returns
// the list's size, so callers can use the result as the end of the user conditions in both cases.
int32_t KDScenarioManager::GetFirstObjectCondition() const {
  for (int32_t i = kBuiltInConditions; i < EditCount(mConditions); ++i) {
    if (mConditions[static_cast<size_t>(i)]->mType == kkdsmcObject) return i;
  }
  return EditCount(mConditions);
}

// Worked out from the two counts: 10 effects and 3 paths put the start at 7. The result holds only
// while both lists match, so a method that adds or removes a path must read it before touching
// either list.
int32_t KDScenarioManager::GetFirstCameraEffect() const {
  // The tail is the last effects, one per path: a user's copy of a camera
  // effect looks the same but belongs to the user effects.
  return std::max(kBuiltInEffects, EditCount(mEffects) - EditCount(mCameraPaths));
}

void KDScenarioManager::NameCameraEffect(KDSMEffect& ioEffect) const {
  // For a camera effect, mParam1 is the index of its path. If that names no path, the effect keeps
  // the name it had.
  const KDSMCameraPath* const thePath = GetCameraPath(ioEffect.mParam1);
  if (thePath == nullptr) return;
  if (thePath->mHasSound != 0) {
    ioEffect.mName = thePath->mName + UWideString("<") + thePath->mSound + UWideString(">");
  } else {
    // The stored duration is in hundredths of a second: 250 gives "<2.50>" after the path's name.
    ioEffect.mName = thePath->mName + UWideString::Format("<%.2f>", static_cast<double>(thePath->mDuration) * 0.01);
  }
}

// Creating

KDSMTrigger* KDScenarioManager::NewTrigger(int32_t inPosition) {
  // Triggers have no built-in head, so 0 is a valid position, unlike in the other New... methods.
  if (inPosition < 0) return nullptr;
  const auto theOld = EditSnapshot(mTriggers);
  auto theTrigger = std::make_unique<KDSMTrigger>();
  // The name takes the counter before it is raised and the number takes it after: with the counter
  // at 4, the name carries 4 and mNumber is 5. Changing the order of these two lines would shift
  // the names.
  theTrigger->mName = EditFormatNumber(KDSMGetString(kNewTriggerName), mTriggerCounter);
  theTrigger->mNumber = ++mTriggerCounter;
  KDSMTrigger* const theNew = EditInsert(mTriggers, inPosition, std::move(theTrigger));
  // The second snapshot must be taken after the insertion and the first before it. Every trigger
  // from the insertion point on has moved down by one, and references to it follow through this
  // map.
  RemapTriggerIndices(BuildIndexRemap(theOld, EditSnapshot(mTriggers)));
  return theNew;
}

KDSMCondition* KDScenarioManager::NewCondition(int32_t inPosition) {
  // Refuses positions among the heads. Inserting there would push a built-in condition away from
  // its fixed index.
  if (inPosition < kBuiltInConditions) return nullptr;
  const auto theOld = EditSnapshot(mConditions);
  auto theCondition = std::make_unique<KDSMCondition>();
  theCondition->mName = UWideString::Format("<Condition%d>", mConditionCounter);
  theCondition->mNumber = ++mConditionCounter;
  // Positions inside or past the object conditions are drawn back to the end of the user ones.
  // With the tail starting at 5, position 9 inserts at 5 and the tail then starts at 6.
  KDSMCondition* const theNew =
      EditInsert(mConditions, std::min(inPosition, GetFirstObjectCondition()), std::move(theCondition));
  RemapConditionIndices(BuildIndexRemap(theOld, EditSnapshot(mConditions)));
  return theNew;
}

KDSMEffect* KDScenarioManager::NewEffect(int32_t inPosition) {
  if (inPosition < kBuiltInEffects) return nullptr;
  const auto theOld = EditSnapshot(mEffects);
  auto theEffect = std::make_unique<KDSMEffect>();
  theEffect->mName = UWideString::Format("<Effect%d>", mEffectCounter);
  theEffect->mSerial = ++mEffectCounter;
  // The limit is worked out before the insertion. Afterwards the effect count is one higher with
  // the same number of paths, so the tail's start moves along and the new effect stays a user
  // effect.
  KDSMEffect* const theNew = EditInsert(mEffects, std::min(inPosition, GetFirstCameraEffect()), std::move(theEffect));
  RemapEffectIndices(BuildIndexRemap(theOld, EditSnapshot(mEffects)));
  return theNew;
}

KDSMArea* KDScenarioManager::NewArea(int32_t inPosition) {
  if (inPosition < kBuiltInAreas) return nullptr;
  const auto theOld = EditSnapshot(mAreas);
  auto theArea = std::make_unique<KDSMArea>();
  theArea->mName = EditFormatNumber(KDSMGetString(kNewAreaName), mAreaCounter);
  theArea->mSerial = ++mAreaCounter;
  // Areas have no automatic tail, so the only upper limit is the end of the list, which EditInsert
  // applies.
  KDSMArea* const theNew = EditInsert(mAreas, inPosition, std::move(theArea));
  RemapAreaIndices(BuildIndexRemap(theOld, EditSnapshot(mAreas)));
  return theNew;
}

// The object must already be in mObjects and the references renumbered, so that the existing
// conditions carry their shifted object numbers. With the tail starting at 5, the condition of
// object 2 goes to 5 + 2 - 1 = 6, behind that of object 1.
void KDScenarioManager::AddObjectCondition(int32_t inObject) {
  const auto theOld = EditSnapshot(mConditions);
  auto theCondition = std::make_unique<KDSMCondition>();
  theCondition->mType = kkdsmcObject;
  theCondition->mObject = inObject;
  theCondition->mName = EditObjectConditionName(mObjects[static_cast<size_t>(inObject)]->mName);
  theCondition->mNumber = ++mConditionCounter;
  // The tail holds objects 1.. in order: object n's condition sits n - 1
  // after its start.
  EditInsert(mConditions, GetFirstObjectCondition() + inObject - kBuiltInObjects, std::move(theCondition));
  RemapConditionIndices(BuildIndexRemap(theOld, EditSnapshot(mConditions)));
}

KDSMObject* KDScenarioManager::NewObject(int32_t inPosition) {
  if (inPosition < kBuiltInObjects) return nullptr;
  const auto theOld = EditSnapshot(mObjects);
  auto theObject = std::make_unique<KDSMObject>();
  theObject->mNumber = ++mObjectCounter;
  KDSMObject* const theNew = EditInsert(mObjects, inPosition, std::move(theObject));
  // Must come before the condition is added. Otherwise the condition of the object that stood here
  // would still carry the same index as the new one.
  RemapObjectIndices(BuildIndexRemap(theOld, EditSnapshot(mObjects)));
  // The index is looked up by address because inPosition may lie past the end, where the object
  // was appended instead.
  AddObjectCondition(GetObjectIndex(theNew));
  return theNew;
}

// Copying

KDSMTrigger* KDScenarioManager::DuplicateTrigger(int32_t inIndex) {
  if (inIndex < 0 || inIndex >= EditCount(mTriggers)) return nullptr;
  const auto theOld = EditSnapshot(mTriggers);
  // Refers to the entry, not to its slot in the list, so it stays valid when the insertion below
  // reallocates the list.
  const KDSMTrigger& theSource = *mTriggers[static_cast<size_t>(inIndex)];
  auto theCopy = std::make_unique<KDSMTrigger>();
  theCopy->CopyFrom(theSource);
  // CopyFrom comes first and the name and number are replaced after it. A copy with the source's
  // number could not be told from it by number.
  theCopy->mName = EditCopyName(theSource.mName, true, false);
  theCopy->mNumber = ++mTriggerCounter;
  KDSMTrigger* const theNew = EditInsert(mTriggers, inIndex + 1, std::move(theCopy));
  RemapTriggerIndices(BuildIndexRemap(theOld, EditSnapshot(mTriggers)));
  return theNew;
}

KDSMCondition* KDScenarioManager::DuplicateCondition(int32_t inIndex) {
  // Built-in and object conditions are not copied: a copy would sit among
  // the heads or give an object a second condition.
  if (inIndex < kBuiltInConditions || inIndex >= GetFirstObjectCondition()) return nullptr;
  const auto theOld = EditSnapshot(mConditions);
  const KDSMCondition& theSource = *mConditions[static_cast<size_t>(inIndex)];
  auto theCopy = std::make_unique<KDSMCondition>();
  theCopy->CopyFrom(theSource);
  // Keeps the source's style: a bracketed name gives a bracketed copy, a plain one a plain copy.
  // Copies of triggers and areas are bracketed in either case.
  theCopy->mName = EditCopyName(theSource.mName, false, false);
  theCopy->mNumber = ++mConditionCounter;
  // The source lies before the tail, so the place after it is at most the tail's start and the
  // copy remains a user condition.
  KDSMCondition* const theNew = EditInsert(mConditions, inIndex + 1, std::move(theCopy));
  RemapConditionIndices(BuildIndexRemap(theOld, EditSnapshot(mConditions)));
  return theNew;
}

KDSMEffect* KDScenarioManager::DuplicateEffect(int32_t inIndex) {
  // Camera effects are accepted as sources too. Their copies become user effects that can be
  // edited and deleted without touching a path.
  if (inIndex < kBuiltInEffects || inIndex >= EditCount(mEffects)) return nullptr;
  const auto theOld = EditSnapshot(mEffects);
  const KDSMEffect& theSource = *mEffects[static_cast<size_t>(inIndex)];
  // Copy hands over a new effect that this pointer owns from here on.
  std::unique_ptr<KDSMEffect> theCopy(theSource.Copy());
  theCopy->mName = EditCopyName(theSource.mName, false, false);
  theCopy->mSerial = ++mEffectCounter;
  // Never into the camera tail: a copy of a camera effect ends the user
  // effects.
  const int32_t theAt = std::min(inIndex + 1, GetFirstCameraEffect());
  // With 10 effects and 3 paths the tail starts at 7: copying effect 8 inserts at 7, copying
  // effect 2 inserts at 3. In both cases the last three effects are still the camera effects.
  KDSMEffect* const theNew = EditInsert(mEffects, theAt, std::move(theCopy));
  RemapEffectIndices(BuildIndexRemap(theOld, EditSnapshot(mEffects)));
  return theNew;
}

KDSMArea* KDScenarioManager::DuplicateArea(int32_t inIndex) {
  if (inIndex < kBuiltInAreas || inIndex >= EditCount(mAreas)) return nullptr;
  const auto theOld = EditSnapshot(mAreas);
  const KDSMArea& theSource = *mAreas[static_cast<size_t>(inIndex)];
  auto theCopy = std::make_unique<KDSMArea>();
  theCopy->CopyFrom(theSource);
  theCopy->mName = EditCopyName(theSource.mName, true, false);
  // A copy skips one number.
  theCopy->mSerial = mAreaCounter + 1;
  // With the counter at 5 the copy gets 6 and the counter becomes 7, so the next area made by
  // NewArea gets 8.
  mAreaCounter += 2;
  KDSMArea* const theNew = EditInsert(mAreas, inIndex + 1, std::move(theCopy));
  RemapAreaIndices(BuildIndexRemap(theOld, EditSnapshot(mAreas)));
  return theNew;
}

KDSMObject* KDScenarioManager::DuplicateObject(int32_t inIndex) {
  if (inIndex < kBuiltInObjects || inIndex >= EditCount(mObjects)) return nullptr;
  const auto theOld = EditSnapshot(mObjects);
  const KDSMObject& theSource = *mObjects[static_cast<size_t>(inIndex)];
  auto theCopy = std::make_unique<KDSMObject>();
  theCopy->CopyFrom(theSource);
  theCopy->mName = EditCopyName(theSource.mName, false, true);
  theCopy->mNumber = ++mObjectCounter;
  KDSMObject* const theNew = EditInsert(mObjects, inIndex + 1, std::move(theCopy));
  RemapObjectIndices(BuildIndexRemap(theOld, EditSnapshot(mObjects)));
  // inIndex was checked against the list, so the copy went exactly to inIndex + 1 and needs no
  // look-up. As in NewObject, the object references are renumbered before this.
  AddObjectCondition(inIndex + 1);
  return theNew;
}

// Deleting

bool KDScenarioManager::DeleteTrigger(int32_t inIndex) {
  if (inIndex < 0 || inIndex >= EditCount(mTriggers)) return false;
  mTriggers.erase(mTriggers.begin() + inIndex);
  // A destination of -1 says that the entry is gone rather than moved: references to it fall back
  // to none and later ones move down by one. The other deletions use the same convention.
  MoveTriggerIndex(inIndex, -1);
  return true;
}

// Does no checking of its own, because DeleteObject uses it on the tail that DeleteCondition
// protects.
void KDScenarioManager::RemoveConditionAt(int32_t inIndex) {
  mConditions.erase(mConditions.begin() + inIndex);
  MoveConditionIndex(inIndex, -1);
}

bool KDScenarioManager::DeleteCondition(int32_t inIndex) {
  // Conditions 0-2 are built in and the file keeps the user conditions
  // from 3; an object condition goes only with its object.
  if (inIndex < kBuiltInConditions || inIndex >= GetFirstObjectCondition()) return false;
  RemoveConditionAt(inIndex);
  return true;
}

void KDScenarioManager::RemoveEffectAt(int32_t inIndex) {
  // Pending entries name their effect by index. They must go while the index still means this
  // effect; after the erase it would mean the next one.
  RemovePendingEffectsOf(inIndex);
  mEffects.erase(mEffects.begin() + inIndex);
  MoveEffectIndex(inIndex, -1);
}

bool KDScenarioManager::DeleteEffect(int32_t inIndex) {
  // A camera effect goes only with its path.
  if (inIndex < kBuiltInEffects || inIndex >= GetFirstCameraEffect()) return false;
  RemoveEffectAt(inIndex);
  return true;
}

bool KDScenarioManager::DeleteArea(int32_t inIndex) {
  if (inIndex < kBuiltInAreas || inIndex >= EditCount(mAreas)) return false;
  mAreas.erase(mAreas.begin() + inIndex);
  MoveAreaIndex(inIndex, -1);
  return true;
}

bool KDScenarioManager::DeleteObject(int32_t inIndex) {
  if (inIndex < kBuiltInObjects || inIndex >= EditCount(mObjects)) return false;
  mObjects.erase(mObjects.begin() + inIndex);
  // The search runs before MoveObjectIndex, while the conditions still carry the old object
  // numbers. Deleting object 2 of 3 removes the condition that names 2, and then the one naming 3
  // is changed to 2. After renumbering, the search would find the wrong condition.
  for (int32_t i = kBuiltInConditions; i < EditCount(mConditions); ++i) {
    const KDSMCondition& theCondition = *mConditions[static_cast<size_t>(i)];
    if (theCondition.mType == kkdsmcObject && theCondition.mObject == inIndex) {
      RemoveConditionAt(i);
      // An object has one condition, so the search is done. theCondition also refers to a deleted
      // entry by now and must not be read again.
      break;
    }
  }
  MoveObjectIndex(inIndex, -1);
  return true;
}

bool KDScenarioManager::DeleteCameraPath(int32_t inIndex) {
  if (inIndex < 0 || inIndex >= EditCount(mCameraPaths)) return false;
  // The flag is off during the change and gets its former value back at the end. A return added in
  // between would have to restore it as well.
  const uint8_t theShown = mShowCameraUnits;
  mShowCameraUnits = 0;
  // Read before the path goes. With 10 effects and 3 paths it is 7; after the erase the count
  // would give 8 and the first camera effect would be missed.
  const int32_t theTail = GetFirstCameraEffect();
  mCameraPaths.erase(mCameraPaths.begin() + inIndex);
  for (int32_t i = theTail; i < EditCount(mEffects); ++i) {
    const KDSMEffect& theEffect = *mEffects[static_cast<size_t>(i)];
    // Starting at the tail leaves out user copies that play the same path. The comparison with
    // inIndex needs the old path numbers, so the paths are renumbered after this loop.
    if (EditIsViewEffect(theEffect) && theEffect.mSwitch != 0 && theEffect.mParam1 == inIndex) {
      RemoveEffectAt(i);
      break;
    }
  }
  MoveCameraPathIndex(inIndex, -1);
  mShowCameraUnits = theShown;
  return true;
}

bool KDScenarioManager::DeleteCameraUnit(int32_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mCameraUnits.size())) return false;
  const uint8_t theShown = mShowCameraUnits;
  mShowCameraUnits = 0;
  auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(mCameraUnits[static_cast<size_t>(inIndex)])));
  // If the unit no longer exists, its entry still leaves the list.
  if (theUnit != nullptr) {
    theUnit->Kill(false, false, false, false, nullptr);
    if (theUnit->mPlayer != nullptr) theUnit->mPlayer->ScheduleUnitRemoval(theUnit, false);
  }
  mCameraUnits.erase(mCameraUnits.begin() + inIndex);
  MoveCameraUnitIndex(inIndex, -1);
  mShowCameraUnits = theShown;
  return true;
}

int32_t KDScenarioManager::AddCameraUnit(int32_t inPosition) {
  KDUnitClass* const theClass = KDGetUnitClass(KDSMCameraPath::kCameraUnitClass);
  KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  // Both are checked before anything is created, so a refusal leaves the world, the list and the
  // counter as they were.
  if (theClass == nullptr || theNature == nullptr) return -1;
  // The view matrix is kept with rows and columns the other way round from
  // a unit's transformation.
  const UMMatrix& theView = gWorld.mViewTransformation.GetMatrix();
  UMMatrix theTransformation;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) theTransformation(r, c) = theView(c, r);
  }
  KDUnit* const theUnit = theClass->CreateUnitWithTransformation(theNature, theTransformation);
  if (theUnit == nullptr) return -1;
  // The owner takes the unit in now (it gets its id) and the world inserts
  // it: the editor runs no ticks that would.
  theNature->Update(false, true);
  gWorld.FlushQueuedUnits();
  if (KDComplexUnit* const theComplex = theUnit->mComplexUnit; theComplex != nullptr) {
    // The camera's heading without its roll, and the pitch its tilt preset
    // gives now: a path through the unit looks as the camera looked here.
    const GEVector theForward = gWorld.mViewTransformation.GetAxis(1);
    // Heading 0 looks along +y and grows towards -x: a forward axis of (0, 1) gives 0, one of (-1,
    // 0) gives a quarter turn.
    const float theYaw = UMArcTan2(-theForward.x, theForward.y);
    const float thePitch = KDPitchForZoom(gCameraControl.mZoom, gCameraControl.mViewMode, gCameraControl.mTiltPreset);
    theComplex->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
    theComplex->mOwnName = std::make_unique<UWideString>(UWideString::Format("<Camera%d>", mCameraCounter));
  }
  // Raised after the name has used it, and also for a unit without a complex part, which gets no
  // name.
  ++mCameraCounter;
  // Read after the owner's update above, since that is what gives the unit its id.
  const auto theID = static_cast<int32_t>(theUnit->mUnitID);
  const auto theAt = std::clamp(inPosition, 0, static_cast<int32_t>(mCameraUnits.size()));
  const std::vector<int32_t> theOld = mCameraUnits;
  mCameraUnits.insert(mCameraUnits.begin() + theAt, theID);
  std::map<int32_t, int32_t> theMap;
  // The ids are plain numbers, so the map is written directly instead of through snapshots.
  // Inserting at 1 among three units gives 0 to 0, 1 to 2, 2 to 3.
  for (int32_t i = 0; i < static_cast<int32_t>(theOld.size()); ++i) theMap[i] = i < theAt ? i : i + 1;
  RemapCameraUnitIndices(theMap);
  return theID;
}

// Moving

void KDScenarioManager::MoveTriggerUp(int32_t inIndex) {
  if (inIndex < 1 || inIndex >= EditCount(mTriggers)) return;
  EditSwap(mTriggers, inIndex, inIndex - 1);
  // Called after the swap with the same two positions, so that references to either one are
  // exchanged and still name their trigger.
  MoveTriggerIndex(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveTriggerDown(int32_t inIndex) {
  if (inIndex < 0 || inIndex + 1 >= EditCount(mTriggers)) return;
  EditSwap(mTriggers, inIndex, inIndex + 1);
  MoveTriggerIndex(inIndex, inIndex + 1);
}

void KDScenarioManager::MoveConditionUp(int32_t inIndex) {
  // The first user condition, at index 3, cannot move up because the place above belongs to a
  // built-in one. An object condition moves only with its object.
  if (inIndex <= kBuiltInConditions || inIndex >= GetFirstObjectCondition()) return;
  EditSwap(mConditions, inIndex, inIndex - 1);
  MoveConditionIndex(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveConditionDown(int32_t inIndex) {
  // The last user condition has the tail below it and stays put.
  if (inIndex < kBuiltInConditions || inIndex + 1 >= GetFirstObjectCondition()) return;
  EditSwap(mConditions, inIndex, inIndex + 1);
  MoveConditionIndex(inIndex, inIndex + 1);
}

// Checks neither range nor tail, because the camera path moves use it inside the tail that
// MoveEffectUp and MoveEffectDown keep out of.
void KDScenarioManager::SwapEffects(int32_t inA, int32_t inB) {
  EditSwap(mEffects, inA, inB);
  MoveEffectIndex(inA, inB);
}

void KDScenarioManager::MoveEffectUp(int32_t inIndex) {
  // Within the user effects only: a camera effect moves with its path.
  if (inIndex <= kBuiltInEffects || inIndex >= GetFirstCameraEffect()) return;
  SwapEffects(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveEffectDown(int32_t inIndex) {
  if (inIndex < kBuiltInEffects || inIndex + 1 >= GetFirstCameraEffect()) return;
  SwapEffects(inIndex, inIndex + 1);
}

void KDScenarioManager::MoveAreaUp(int32_t inIndex) {
  if (inIndex <= kBuiltInAreas || inIndex >= EditCount(mAreas)) return;
  EditSwap(mAreas, inIndex, inIndex - 1);
  MoveAreaIndex(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveAreaDown(int32_t inIndex) {
  if (inIndex < kBuiltInAreas || inIndex + 1 >= EditCount(mAreas)) return;
  EditSwap(mAreas, inIndex, inIndex + 1);
  MoveAreaIndex(inIndex, inIndex + 1);
}

void KDScenarioManager::MoveObjectUp(int32_t inIndex) {
  if (inIndex <= kBuiltInObjects || inIndex >= EditCount(mObjects)) return;
  // The condition moves first, while it still names the object by its old index. With object 1's
  // condition at 5 and object 2's at 6, moving object 2 up swaps the two, and the renumbering at
  // the end makes them name 1 and 2 again in that order. The test of the neighbour's type keeps
  // the condition from slipping in among the user ones.
  for (int32_t i = kBuiltInConditions + 1; i < EditCount(mConditions); ++i) {
    const KDSMCondition& theCondition = *mConditions[static_cast<size_t>(i)];
    if (theCondition.mType == kkdsmcObject && theCondition.mObject == inIndex &&
        mConditions[static_cast<size_t>(i - 1)]->mType == kkdsmcObject) {
      EditSwap(mConditions, i, i - 1);
      MoveConditionIndex(i, i - 1);
      break;
    }
  }
  EditSwap(mObjects, inIndex, inIndex - 1);
  MoveObjectIndex(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveObjectDown(int32_t inIndex) {
  if (inIndex < kBuiltInObjects || inIndex + 1 >= EditCount(mObjects)) return;
  // Mirrors MoveObjectUp. The object is not the last one, so the condition below belongs to the
  // next object and needs no test of its type.
  for (int32_t i = kBuiltInConditions; i + 1 < EditCount(mConditions); ++i) {
    const KDSMCondition& theCondition = *mConditions[static_cast<size_t>(i)];
    if (theCondition.mType == kkdsmcObject && theCondition.mObject == inIndex) {
      EditSwap(mConditions, i, i + 1);
      MoveConditionIndex(i, i + 1);
      break;
    }
  }
  EditSwap(mObjects, inIndex, inIndex + 1);
  MoveObjectIndex(inIndex, inIndex + 1);
}

void KDScenarioManager::MoveCameraPathUp(int32_t inIndex) {
  if (inIndex < 1 || inIndex >= EditCount(mCameraPaths)) return;
  const int32_t theTail = GetFirstCameraEffect();
  EditSwap(mCameraPaths, inIndex, inIndex - 1);
  MoveCameraPathIndex(inIndex, inIndex - 1);
  // Path n's effect sits at the tail's start plus n. With the tail at 7, moving path 2 up swaps
  // effects 9 and 8, and both lists stay in the same order.
  SwapEffects(theTail + inIndex, theTail + inIndex - 1);
}

void KDScenarioManager::MoveCameraPathDown(int32_t inIndex) {
  if (inIndex < 0 || inIndex + 1 >= EditCount(mCameraPaths)) return;
  const int32_t theTail = GetFirstCameraEffect();
  EditSwap(mCameraPaths, inIndex, inIndex + 1);
  MoveCameraPathIndex(inIndex, inIndex + 1);
  // Both positions lie in the tail, because the check above made sure that a path follows this
  // one.
  SwapEffects(theTail + inIndex, theTail + inIndex + 1);
}

void KDScenarioManager::MoveCameraUnitUp(int32_t inIndex) {
  // Camera units have no built-in head or tail, and no other list runs parallel to them, so any
  // two neighbours can change places.
  if (inIndex < 1 || inIndex >= static_cast<int32_t>(mCameraUnits.size())) return;
  std::swap(mCameraUnits[static_cast<size_t>(inIndex)], mCameraUnits[static_cast<size_t>(inIndex - 1)]);
  MoveCameraUnitIndex(inIndex, inIndex - 1);
}

void KDScenarioManager::MoveCameraUnitDown(int32_t inIndex) {
  if (inIndex < 0 || inIndex + 1 >= static_cast<int32_t>(mCameraUnits.size())) return;
  std::swap(mCameraUnits[static_cast<size_t>(inIndex)], mCameraUnits[static_cast<size_t>(inIndex + 1)]);
  MoveCameraUnitIndex(inIndex, inIndex + 1);
}

namespace {
/// Objective effects that named objective inA name inB and the reverse.
void EditSwitchObjectiveSelectors(std::vector<std::unique_ptr<KDSMEffect>>& ioEffects, int32_t inA, int32_t inB) {
  // Objectives 0 and 1 are named by the selectors 2 and 3, so switching them turns 2 into 3 and 3
  // into 2.
  const int32_t theA = inA + kEditObjectiveSelectorBase;
  const int32_t theB = inB + kEditObjectiveSelectorBase;
  for (auto& theEffect : ioEffects) {
    if (theEffect->mCategory != kEditViewCategory || theEffect->mPlayerSubtype != kEditObjectivesSubtype) continue;
    // The second test must be an else: a selector just changed to theB would otherwise be changed
    // straight back.
    if (theEffect->mObjectiveSelector == theA) {
      theEffect->mObjectiveSelector = theB;
    } else if (theEffect->mObjectiveSelector == theB) {
      theEffect->mObjectiveSelector = theA;
    }
  }
}
}  // namespace

void KDScenarioManager::MoveObjectiveUp(int32_t inIndex) {
  if (inIndex < 1 || inIndex >= static_cast<int32_t>(mDescription.mObjectives.size())) return;
  std::swap(mDescription.mObjectives[static_cast<size_t>(inIndex)], mDescription.mObjectives[static_cast<size_t>(inIndex - 1)]);
  // Effects name objectives by position, so without this an effect would act on the neighbour
  // after the swap.
  EditSwitchObjectiveSelectors(mEffects, inIndex, inIndex - 1);
}

void KDScenarioManager::MoveObjectiveDown(int32_t inIndex) {
  if (inIndex < 0 || inIndex + 1 >= static_cast<int32_t>(mDescription.mObjectives.size())) return;
  std::swap(mDescription.mObjectives[static_cast<size_t>(inIndex)], mDescription.mObjectives[static_cast<size_t>(inIndex + 1)]);
  EditSwitchObjectiveSelectors(mEffects, inIndex, inIndex + 1);
}

// Appending leaves the earlier positions alone, so no selector needs changing.
void KDScenarioManager::AddObjective(const KDPScenarioObjective& inObjective) { mDescription.mObjectives.push_back(inObjective); }

void KDScenarioManager::SetObjective(const KDPScenarioObjective& inObjective, int32_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mDescription.mObjectives.size())) return;
  mDescription.mObjectives[static_cast<size_t>(inIndex)] = inObjective;
}

void KDScenarioManager::RemoveObjective(int32_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mDescription.mObjectives.size())) return;
  mDescription.mObjectives.erase(mDescription.mObjectives.begin() + inIndex);
  // Removing objective 1 of three gives 3 here: selector 3 becomes 0, which names no objective, 4
  // becomes 3, and 2 stays. The lowest possible value is 2, so selectors 0 and 1 are not touched.
  const int32_t theRemoved = inIndex + kEditObjectiveSelectorBase;
  for (auto& theEffect : mEffects) {
    if (theEffect->mCategory != kEditViewCategory || theEffect->mPlayerSubtype != kEditObjectivesSubtype) continue;
    if (theEffect->mObjectiveSelector == theRemoved) {
      theEffect->mObjectiveSelector = 0;
    } else if (theEffect->mObjectiveSelector > theRemoved) {
      --theEffect->mObjectiveSelector;
    }
  }
}

// Sorting

void KDScenarioManager::SortTriggers() {
  const auto theOld = EditSnapshot(mTriggers);
  EditSortByName(mTriggers, 0, EditCount(mTriggers));
  RemapTriggerIndices(BuildIndexRemap(theOld, EditSnapshot(mTriggers)));
}

void KDScenarioManager::SortConditions() {
  const auto theOld = EditSnapshot(mConditions);
  // Sorts only what lies between the heads and the tail. The map still covers the whole list, with
  // heads and tail going to their own positions.
  EditSortByName(mConditions, kBuiltInConditions, GetFirstObjectCondition());
  RemapConditionIndices(BuildIndexRemap(theOld, EditSnapshot(mConditions)));
}

void KDScenarioManager::SortEffects() {
  const auto theOld = EditSnapshot(mEffects);
  // A user's copy of a camera effect is sorted by name like other user effects; the tail keeps
  // path order.
  EditSortByName(mEffects, kBuiltInEffects, GetFirstCameraEffect());
  RemapEffectIndices(BuildIndexRemap(theOld, EditSnapshot(mEffects)));
}

void KDScenarioManager::SortAreas() {
  const auto theOld = EditSnapshot(mAreas);
  EditSortByName(mAreas, kBuiltInAreas, EditCount(mAreas));
  RemapAreaIndices(BuildIndexRemap(theOld, EditSnapshot(mAreas)));
}

void KDScenarioManager::SortObjects() {
  const auto theOldObjects = EditSnapshot(mObjects);
  EditSortByName(mObjects, kBuiltInObjects, EditCount(mObjects));
  // The conditions' object numbers must be current before the sort below, which uses them as its
  // key. If object 1 "B" and object 2 "A" change places, their conditions now name 2 and 1 and are
  // exchanged in turn.
  RemapObjectIndices(BuildIndexRemap(theOldObjects, EditSnapshot(mObjects)));
  // The object conditions follow their objects' new order, so that the
  // tail stays in object order even where a condition's name sorts
  // otherwise than its object's ("A B" after "A", "<A B ...>" before "<A ...>").
  const auto theOldConditions = EditSnapshot(mConditions);
  const int32_t theTail = GetFirstObjectCondition();
  std::stable_sort(mConditions.begin() + theTail, mConditions.end(),
                   [](const auto& a, const auto& b) { return a->mObject < b->mObject; });
  RemapConditionIndices(BuildIndexRemap(theOldConditions, EditSnapshot(mConditions)));
}

void KDScenarioManager::SortCameraPaths() {
  const auto theOldPaths = EditSnapshot(mCameraPaths);
  const int32_t theTail = GetFirstCameraEffect();
  EditSortByName(mCameraPaths, 0, EditCount(mCameraPaths));
  // Gives the camera effects their paths' new indices in mParam1, the key of the second sort.
  // Without it that sort would restore the old order.
  RemapCameraPathIndices(BuildIndexRemap(theOldPaths, EditSnapshot(mCameraPaths)));
  // The camera effects stay beside their paths: ordered by path, which is
  // the paths' name order.
  const auto theOldEffects = EditSnapshot(mEffects);
  std::stable_sort(mEffects.begin() + theTail, mEffects.end(),
                   [](const auto& a, const auto& b) { return a->mParam1 < b->mParam1; });
  RemapEffectIndices(BuildIndexRemap(theOldEffects, EditSnapshot(mEffects)));
}

void KDScenarioManager::SortCameraUnits() {
  const std::vector<int32_t> theOld = mCameraUnits;
  std::vector<std::pair<std::string, int32_t>> theKeyed;
  theKeyed.reserve(mCameraUnits.size());
  for (const int32_t theId : mCameraUnits) theKeyed.emplace_back(EditCameraUnitName(theId).ToUTF8(), theId);
  // Units of the same name keep their order among themselves.
  std::stable_sort(theKeyed.begin(), theKeyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<int32_t, int32_t> theMap;
  // The sorted ids go back before the loop below looks for them. It finds every one, because the
  // list holds the same ids in another order.
  for (size_t i = 0; i < theKeyed.size(); ++i) mCameraUnits[i] = theKeyed[i].second;
  // Ids are unique in the list: the map follows each id.
  for (size_t i = 0; i < theOld.size(); ++i) {
    const auto theAt = std::find(mCameraUnits.begin(), mCameraUnits.end(), theOld[i]);
    theMap[static_cast<int32_t>(i)] = static_cast<int32_t>(theAt - mCameraUnits.begin());
  }
  RemapCameraUnitIndices(theMap);
}

// Name lists

void KDScenarioManager::ListTriggerNames(std::vector<UWideString>& outNames) const {
  // Names are added behind what outNames already holds. Started empty, row n is trigger n.
  for (const auto& t : mTriggers) outNames.push_back(EditNumbered(mShowNumbers != 0, t->mNumber, t->mName));
}

void KDScenarioManager::ListConditionNames(std::vector<UWideString>& outNames) {
  for (auto& c : mConditions) {
    if (c->mType == kkdsmcObject) {
      // If the index names no object, the condition keeps its last name. This renaming is why the
      // method is not const.
      if (const KDSMObject* const theObject = GetObject(c->mObject)) c->mName = EditObjectConditionName(theObject->mName);
    }
    outNames.push_back(EditNumbered(mShowNumbers != 0, c->mNumber, c->mName));
  }
}

void KDScenarioManager::ListUserConditionNames(std::vector<UWideString>& outNames) const {
  for (int32_t i = kBuiltInConditions; i < EditCount(mConditions); ++i) {
    const KDSMCondition& c = *mConditions[static_cast<size_t>(i)];
    // Object conditions are left out by type. As they close the list, the rows before them have no
    // gaps and row n is condition n + 3.
    if (c.mType != kkdsmcObject) outNames.push_back(EditNumbered(mShowNumbers != 0, c.mNumber, c.mName));
  }
}

void KDScenarioManager::ListEffectNames(std::vector<UWideString>& outNames) const {
  for (const auto& e : mEffects) outNames.push_back(EditNumbered(mShowNumbers != 0, e->mSerial, e->mName));
}

void KDScenarioManager::ListUserEffectNames(std::vector<UWideString>& outNames) const {
  // Rows run from the first user effect to the tail, so row n is effect n + 1.
  const int32_t theTail = GetFirstCameraEffect();
  for (int32_t i = kBuiltInEffects; i < theTail; ++i) {
    const KDSMEffect& e = *mEffects[static_cast<size_t>(i)];
    outNames.push_back(EditNumbered(mShowNumbers != 0, e.mSerial, e.mName));
  }
}

void KDScenarioManager::ListViewEffectNames(std::vector<UWideString>& outNames) const {
  for (int32_t i = kBuiltInEffects; i < EditCount(mEffects); ++i) {
    const KDSMEffect& e = *mEffects[static_cast<size_t>(i)];
    // Rows have gaps in the effect list between them, so a row number is not an effect index plus
    // a constant; GetViewEffectIndex finds an effect from its rank.
    if (EditIsViewEffect(e)) outNames.push_back(EditNumbered(mShowNumbers != 0, e.mSerial, e.mName));
  }
}

void KDScenarioManager::ListObjectNames(std::vector<UWideString>& outNames) const {
  for (const auto& o : mObjects) outNames.push_back(EditNumbered(mShowNumbers != 0, o->mNumber, o->mName));
}

void KDScenarioManager::ListUserObjectNames(std::vector<UWideString>& outNames) const {
  for (int32_t i = kBuiltInObjects; i < EditCount(mObjects); ++i) {
    const KDSMObject& o = *mObjects[static_cast<size_t>(i)];
    // Row n is object n + 1, past the built-in one.
    outNames.push_back(EditNumbered(mShowNumbers != 0, o.mNumber, o.mName));
  }
}

void KDScenarioManager::ListAreaNames(std::vector<UWideString>& outNames) const {
  for (const auto& a : mAreas) outNames.push_back(EditNumbered(mShowNumbers != 0, a->mSerial, a->mName));
}

void KDScenarioManager::ListUserAreaNames(std::vector<UWideString>& outNames) const {
  for (int32_t i = kBuiltInAreas; i < EditCount(mAreas); ++i) {
    const KDSMArea& a = *mAreas[static_cast<size_t>(i)];
    // Row n is area n + 2, past the two built-in ones.
    outNames.push_back(EditNumbered(mShowNumbers != 0, a.mSerial, a.mName));
  }
}

void KDScenarioManager::ListCameraPathNames(std::vector<UWideString>& outNames) const {
  // Camera paths are listed by name alone, whatever mShowNumbers says.
  for (const auto& p : mCameraPaths) outNames.push_back(p->mName);
}

void KDScenarioManager::ListCameraUnitNames(std::vector<UWideString>& outNames) const {
  for (const int32_t theId : mCameraUnits) {
    const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(static_cast<uint32_t>(theId)));
    // A unit that is gone still gets a row, so that rows and positions in mCameraUnits agree and
    // the entry can be picked and deleted.
    outNames.push_back(theUnit == nullptr || theUnit->mComplexUnit == nullptr ? UWideString("Bad Camera")
                                                                               : EditCameraUnitName(theId));
  }
}

// Look-ups

int32_t KDScenarioManager::GetAreaIndex(const KDSMArea* inArea) const {
  // Compares addresses, not contents, so a copy is not mistaken for its source.
  for (int32_t i = 0; i < EditCount(mAreas); ++i) {
    if (mAreas[static_cast<size_t>(i)].get() == inArea) return i;
  }
  return -1;
}

int32_t KDScenarioManager::GetObjectIndex(const KDSMObject* inObject) const {
  for (int32_t i = 0; i < EditCount(mObjects); ++i) {
    if (mObjects[static_cast<size_t>(i)].get() == inObject) return i;
  }
  return -1;
}

int32_t KDScenarioManager::GetConditionIndex(const KDSMCondition* inCondition) const {
  for (int32_t i = 0; i < EditCount(mConditions); ++i) {
    if (mConditions[static_cast<size_t>(i)].get() == inCondition) return i;
  }
  // The result for an absent condition is the same as for the first built-in one; a caller that
  // must tell them apart has to check in another way.
  return 0;
}

int32_t KDScenarioManager::CountViewEffects(int32_t inCount) const {
  int32_t theViews = 0;
  // A count beyond the list stops at its end, and 0 or less gives 0. Called with an effect's own
  // index, it gives that effect's rank among the view effects: with views at 2, 5 and 7, a count
  // of 5 gives 1.
  for (int32_t i = 0; i < std::min(inCount, EditCount(mEffects)); ++i) {
    if (EditIsViewEffect(*mEffects[static_cast<size_t>(i)])) ++theViews;
  }
  return theViews;
}

int32_t KDScenarioManager::GetViewEffectIndex(int32_t inRank) const {
  int32_t theRank = 0;
  for (int32_t i = 0; i < EditCount(mEffects); ++i) {
    if (!EditIsViewEffect(*mEffects[static_cast<size_t>(i)])) continue;
    // Compares the rank before raising it, so the first view effect has rank 0. With views at 2, 5
    // and 7, rank 1 gives 5, which undoes CountViewEffects. A negative rank matches nothing and
    // ends in the effect count.
    if (theRank++ == inRank) return i;
  }
  return EditCount(mEffects);
}

const KDPScenarioObjective* KDScenarioManager::GetObjective(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mDescription.mObjectives.size())) return nullptr;
  // Points into the description's own list, so adding or removing an objective can make it
  // invalid. Use it before the next change.
  return &mDescription.mObjectives[static_cast<size_t>(inIndex)];
}

void KDScenarioManager::SetObjectiveText(const UWideString& inText, int32_t inIndex) {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mDescription.mObjectives.size())) return;
  // Replaces the name and leaves the objective's help and state alone, where SetObjective replaces
  // all of it.
  mDescription.mObjectives[static_cast<size_t>(inIndex)].mName = inText;
}
