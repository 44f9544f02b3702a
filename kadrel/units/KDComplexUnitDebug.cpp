// The complex unit's one-line debug text and the report of units still
// taken from the pool when a game or the program ends.
#include <string>

#include "engine/es/ESDebugOut.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitScriptVocabulary.h"

namespace {

std::string ClassNameOf(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mName.ToUTF8() : std::string();
}

/// The current action's name; empty without one.
std::string ActionNameOf(const KDComplexUnit& inUnit) {
  return inUnit.mAction != nullptr ? KDGetUnitActionName(inUnit.GetActionID()) : std::string();
}

}  // namespace

void KDComplexUnit::AppendComplexDebugText(UWideString& ioText) const {
  const KDUnitGoal* const theGoal = mCurrentGoal;
  AppendUnitDebugText(ioText);
  if (mAction != nullptr) ioText.Append(UWideString::Format("act %s:", ActionNameOf(*this).c_str()));
  ioText.Append(UWideString::Format("coll %d", static_cast<int>(mCollisionState)));
  if (mCollisionState != 0) ioText.Append(UWideString::Format(" / tile(%d,%d)", mCollisionTileX, mCollisionTileY));
  ioText.Append(u':');
  ioText.Append(UWideString::Format("vel %.4f:", static_cast<double>(mVelocity)));
  if (theGoal != nullptr) {
    std::string theGoalText;
    theGoal->AppendDebugText(theGoalText);
    ioText.Append(UWideString(theGoalText.c_str()));
  }
}

void KDComplexUnit::ReportLeakedUnits(std::FILE* inFile) {
  if (inFile == nullptr) return;
  const std::vector<KDComplexUnit*> theUnits = gComplexUnitPool.GetObjectsInUse();
  std::fputs("\n\n**********LEAKED UNITS*********\n\n", inFile);
  for (auto theUnit = theUnits.rbegin(); theUnit != theUnits.rend(); ++theUnit) {
    const KDComplexUnit& u = **theUnit;
    std::fprintf(inFile, "Leaking Unit: %s at (%d,%d). UnitID: %d with action:%s, with %6.6f growth rate\n",
                 ClassNameOf(u).c_str(), u.mTileX, u.mTileY, static_cast<int>(u.mUnitID), ActionNameOf(u).c_str(),
                 static_cast<double>(u.mPaceFactor));
  }
}

void KDComplexUnit::ReleaseLeakedUnits() {
  // At shutdown a leaked unit's class may be gone already: only the unit's
  // own values are read.
  for (KDComplexUnit* theUnit : gComplexUnitPool.GetObjectsInUse()) {
    ESDebugOut("!Leaking Unit: at (%d,%d). UnitID: %d with action:%d\n", theUnit->mTileX, theUnit->mTileY,
               static_cast<int>(theUnit->mUnitID), theUnit->GetActionID());
    theUnit->SetReferenceCount(0);
  }
}
