// The scenario triggers report.
#include "kadrel/editor/KDSETriggersReport.h"

#include <array>
#include <cstdio>

#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"

namespace {

// Effect actions whose repeated use from a looping trigger is costly.
constexpr int32_t kSetObjectName = 10;
constexpr int32_t kSetObjectClassAttribute = 12;
// Compared with mPlayerSubtype, whereas the two values above are compared with mObjectSubtype; a
// subtype number means something only together with its effect's category.
constexpr int32_t kPlayerTechnology = 5;
// Trigger wrapper operators.
constexpr int32_t kAnd = 1;
// Any other operator value adds no word to the report.
constexpr int32_t kOr = 2;

std::string Utf8(const UWideString& inText) { return inText.ToUTF8(); }

// inFormat must hold exactly one conversion for a double. The result is cut at 63 characters, the
// buffer less its terminator. With " (Delay %f sec) " and 2.5 it gives " (Delay 2.500000 sec) ".
std::string FormatReportNumber(const char* inFormat, double inValue) {
  char theBuffer[64];
  std::snprintf(theBuffer, sizeof(theBuffer), inFormat, inValue);
  return theBuffer;
}

void AppendOperator(std::string& ioText, int32_t inOperator) {
  if (inOperator == kAnd) ioText += " AND";
  if (inOperator == kOr) ioText += " OR";
}

// Wrappers, effects and objects refer to entries by int32_t index, so loop positions are converted
// here before they are compared with those fields.
int32_t Count(size_t inSize) { return static_cast<int32_t>(inSize); }

/// Whether some trigger's condition wrapper names condition inIndex.
bool ConditionUsed(const KDScenarioManager& inManager, int32_t inIndex) {
  for (const auto& theTrigger : inManager.mTriggers) {
    for (const auto& theWrapper : theTrigger->mConditionWrappers) {
      if (theWrapper->mConditionIndex == inIndex) return true;
    }
  }
  return false;
}

// The counterpart of ConditionUsed for effects. A trigger that starts off counts like any other,
// since only the wrapper's index is compared.
bool EffectUsed(const KDScenarioManager& inManager, int32_t inIndex) {
  for (const auto& theTrigger : inManager.mTriggers) {
    for (const auto& theWrapper : theTrigger->mEffectWrappers) {
      if (theWrapper->mEffectIndex == inIndex) return true;
    }
  }
  return false;
}

// Every object field is compared whatever the effect's category, so an index left in a field that
// the category does not use still counts as naming the object.
bool EffectNamesObject(const KDSMEffect& inEffect, int32_t inObject) {
  for (const int32_t theObject : inEffect.mGroupObjects) {
    if (theObject == inObject) return true;
  }
  // The AI object, the placement object, the subject, the destination
  // object and the zone object.
  for (const int32_t theObject :
       {inEffect.mAIObject, inEffect.mTargetObject, inEffect.mObject, inEffect.mDestinationObject, inEffect.mZoneObject}) {
    if (theObject == inObject) return true;
  }
  return false;
}

// Looks for a user in three places: effects, object conditions and other objects. An effect counts
// even if no trigger runs it, but a condition counts only if some trigger names it. Once an unused
// effect is deleted, the next report may therefore list objects that only this effect had named.
bool ObjectUsed(const KDScenarioManager& inManager, int32_t inObject) {
  for (size_t i = KDScenarioManager::kBuiltInEffects; i < inManager.mEffects.size(); ++i) {
    if (EffectNamesObject(*inManager.mEffects[i], inObject)) return true;
  }
  // Starts at 1, not at kBuiltInConditions as the loop in Write does, so conditions between the
  // two are searched for the object as well.
  for (size_t i = 1; i < inManager.mConditions.size(); ++i) {
    const KDSMCondition& theCondition = *inManager.mConditions[i];
    if (theCondition.mType == kkdsmcObject && theCondition.mObject == inObject &&
        ConditionUsed(inManager, Count(i))) {
      return true;
    }
  }
  for (size_t i = KDScenarioManager::kBuiltInObjects; i < inManager.mObjects.size(); ++i) {
    const KDSMObject& theObject = *inManager.mObjects[i];
    if (theObject.mProximityObject == inObject || theObject.mSourceObject == inObject) return true;
  }
  return false;
}

// Like ObjectUsed, this accepts a reference from an effect that no trigger runs. The built-in
// effects and objects at the head of each list are not searched.
bool AreaUsed(const KDScenarioManager& inManager, int32_t inArea) {
  for (size_t i = KDScenarioManager::kBuiltInEffects; i < inManager.mEffects.size(); ++i) {
    const KDSMEffect& e = *inManager.mEffects[i];
    // The AI target area, the placement area, the destination and the zone.
    if (e.mTargetArea == inArea || e.mArea == inArea || e.mDestinationArea == inArea || e.mZoneArea == inArea) {
      return true;
    }
  }
  for (size_t i = KDScenarioManager::kBuiltInObjects; i < inManager.mObjects.size(); ++i) {
    if (inManager.mObjects[i]->mArea == inArea) return true;
  }
  return false;
}

// The category is tested first because the subtype fields are numbered separately: 5 is costly as
// a player subtype but not as an object subtype.
bool IsCostlyInLoop(const KDSMEffect& inEffect) {
  if (inEffect.mCategory == kkdsmeObject) {
    return inEffect.mObjectSubtype == kSetObjectName || inEffect.mObjectSubtype == kSetObjectClassAttribute;
  }
  return inEffect.mCategory == kkdsmePlayer && inEffect.mPlayerSubtype == kPlayerTechnology;
}

// Appends one block per trigger. A looping trigger with delay 5, conditions A and B joined by AND
// with B negated, and effect C gives, after its name, "Conditions True for 5", "Looping", "If (A)
// AND NOT (B)" and "Then (C)", apart from spacing. The lines for a description, a start in the off
// state, a delay and looping appear only when they apply.
void WriteTrigger(const KDScenarioManager& inManager, const KDSMTrigger& inTrigger, std::string& ioText) {
  ioText += Utf8(inTrigger.mName) + "\n";
  if (!inTrigger.mDescription.IsEmpty()) ioText += "Description:\n\"" + Utf8(inTrigger.mDescription) + "\"\n";
  if (inTrigger.mActive == 0) ioText += "\tTrigger starts OFF\n";
  if (inTrigger.mDelay != 0) ioText += "\tConditions True for " + std::to_string(inTrigger.mDelay) + "\n";
  if (inTrigger.mRepeatable != 0) ioText += "\tLooping\n";
  ioText += "\tIf ";
  for (const auto& theWrapper : inTrigger.mConditionWrappers) {
    if (theWrapper->mNot != 0) ioText += " NOT";
    // An index without a condition gives a null pointer; the report marks the spot and carries on,
    // so one broken reference does not hide the rest of the trigger.
    const KDSMCondition* theCondition = inManager.GetCondition(theWrapper->mConditionIndex);
    ioText += theCondition != nullptr ? " (" + Utf8(theCondition->mName) + ") " : std::string(" (BAD CONDITION) ");
    // The operator belongs to the wrapper just written and joins it to the next one, so it has to
    // follow the name.
    AppendOperator(ioText, theWrapper->mOperator);
  }
  ioText += "\n\tThen ";
  for (const auto& theWrapper : inTrigger.mEffectWrappers) {
    // The delay is kept in hundredths of a second: 250 is printed as 2.500000. A delay of 0 is
    // left out.
    if (theWrapper->mEffectDelay != 0) {
      ioText += FormatReportNumber(" (Delay %f sec) ", static_cast<double>(theWrapper->mEffectDelay) / 100.0);
    }
    const KDSMEffect* theEffect = inManager.GetEffect(theWrapper->mEffectIndex);
    ioText += theEffect != nullptr ? " (" + Utf8(theEffect->mName) + ") " : std::string(" (BAD EFFECT) ");
    AppendOperator(ioText, theWrapper->mOperator);
  }
  ioText += "\n\n";
}

}  // namespace

// Builds the text in a fixed order: the triggers, then unused effects, conditions, objects and
// areas, then the loop warnings and last the terrain shares. Each search for a user walks the
// script's lists again, which is affordable because the report is made once per save.
std::string KDSETriggersReport::Write(const KDScenarioManager& inManager, const std::vector<int32_t>& inTileTypes,
                                      int32_t inMapSize) {
  std::string theText;
  for (const auto& theTrigger : inManager.mTriggers) WriteTrigger(inManager, *theTrigger, theText);
  for (size_t i = KDScenarioManager::kBuiltInEffects; i < inManager.mEffects.size(); ++i) {
    const KDSMEffect& theEffect = *inManager.mEffects[i];
    // Effects of category kkdsmeNone are passed over, so an entry without an action is not
    // reported as unused.
    if (theEffect.mCategory != kkdsmeNone && !EffectUsed(inManager, Count(i))) {
      theText += "Effect: (" + Utf8(theEffect.mName) + ") is not used in any trigger\n";
    }
  }
  // The built-in conditions head the list; automatic object conditions are
  // used through their objects.
  for (size_t i = KDScenarioManager::kBuiltInConditions; i < inManager.mConditions.size(); ++i) {
    const KDSMCondition& theCondition = *inManager.mConditions[i];
    // The comparison relies on the order of the condition types: those numbered below
    // kkdsmcPlayerResource are never listed, whether used or not.
    if (theCondition.mType >= kkdsmcPlayerResource && !ConditionUsed(inManager, Count(i))) {
      theText += "Condition: (" + Utf8(theCondition.mName) + ") is not used in any trigger\n";
    }
  }
  for (size_t i = KDScenarioManager::kBuiltInObjects; i < inManager.mObjects.size(); ++i) {
    if (!ObjectUsed(inManager, Count(i))) {
      theText += "Object: (" + Utf8(inManager.mObjects[i]->mName) +
                 ") is not used in any condition, effect or other object\n";
    }
  }
  for (size_t i = KDScenarioManager::kBuiltInAreas; i < inManager.mAreas.size(); ++i) {
    if (!AreaUsed(inManager, Count(i))) {
      theText += "Area: (" + Utf8(inManager.mAreas[i]->mName) + ") is not used in any condition, effect or Object\n";
    }
  }
  for (const auto& theTrigger : inManager.mTriggers) {
    if (theTrigger->mRepeatable == 0) continue;
    // The warning is given per wrapper, so a trigger that names the same costly effect twice gets
    // two lines. A bad effect index is skipped here because WriteTrigger has already marked it.
    for (const auto& theWrapper : theTrigger->mEffectWrappers) {
      const KDSMEffect* theEffect = inManager.GetEffect(theWrapper->mEffectIndex);
      if (theEffect == nullptr || !IsCostlyInLoop(*theEffect)) continue;
      theText += "WARNING: Potential performance issue with looping Trigger (" + Utf8(theTrigger->mName) +
                 ") calling effect (" + Utf8(theEffect->mName) +
                 ") which repeatedly sets the objects name, class attribute or player tech\n";
    }
  }
  // The empty braces set all counts to 0, so a terrain type that never occurs still gets a line
  // with share 0.
  std::array<uint64_t, kTerrainTypes> theCounts{};
  for (const int32_t theType : inTileTypes) {
    // The -1 of a place without a tile, and any type outside the table, must not become an index.
    // Such places are not counted but stay in the divisor, so the shares can add up to less than
    // 1.
    if (theType >= 0 && theType < kTerrainTypes) ++theCounts[static_cast<size_t>(theType)];
  }
  // Without a map there are no places: every share is 0.
  const double thePlaces = static_cast<double>(inMapSize) * static_cast<double>(inMapSize);
  for (int32_t theType = 0; theType < kTerrainTypes; ++theType) {
    // For a map of side 2 with types 0, 0, 3 and -1 there are 4 places: type 0 gets 2 / 4 =
    // 0.500000, type 3 gets 0.250000 and the others 0.000000.
    const double theShare = thePlaces > 0.0 ? static_cast<double>(theCounts[static_cast<size_t>(theType)]) / thePlaces : 0.0;
    theText += "Terrain Usage for terrain type " + std::to_string(theType) + ": " + FormatReportNumber("%f", theShare) + "\n";
  }
  return theText;
}

// outMapSize is set on every path. Without a map, or with a side of 0 or less, it becomes 0 and
// the list is empty, which Write reports as shares of 0.
std::vector<int32_t> KDSETriggersReport::CollectTileTypes(const RTSMap* inMap, int32_t& outMapSize) {
  std::vector<int32_t> theTypes;
  outMapSize = inMap != nullptr ? inMap->GetTilesPerSide() : 0;
  if (outMapSize <= 0) {
    outMapSize = 0;
    return theTypes;
  }
  // Both factors are widened before the multiplication, so the product is not formed in 32-bit
  // signed arithmetic.
  theTypes.reserve(static_cast<size_t>(outMapSize) * static_cast<size_t>(outMapSize));
  for (int32_t theRow = 0; theRow < outMapSize; ++theRow) {
    for (int32_t theColumn = 0; theColumn < outMapSize; ++theColumn) {
      const RTSTile* theTile = inMap->GetTile(theColumn, theRow);
      // A missing tile still takes its slot, which keeps the position at row * side + column: with
      // side 4, column 1 of row 2 is entry 9.
      theTypes.push_back(theTile != nullptr ? theTile->GetTerrainType() : -1);
    }
  }
  return theTypes;
}
