// The scenario-description block of saved-game headers.
#include "kadrel/scenario/KDPScenarioDescription.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/scenario/KDSMRecordFile.h"

namespace {
/// Section names of the text file: four stand alone, three carry a value.
constexpr const char* kPlainSections[] = {"1_After Math", "0_Hints", "3_Instructions", "2_History"};
constexpr const char* kValueSections[] = {"5_ScenarioName", "4_ObjectivesName", "4_ObjectivesHelp"};
constexpr int32_t kNotASection = 3;

bool HoldsAny(const UWideString& inTag, const auto& inNames) {
  for (const char* theName : inNames) {
    if (inTag.Find(UWideString(theName)) != UWideString::kNotFound) return true;
  }
  return false;
}

// An objective is at least two empty texts and its state byte.
constexpr uint32_t kMinObjectiveBytes = 4 + 4 + 1;
}  // namespace

ESResult KDPScenarioDescription::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  for (const UWideString* theText :
       {&mAfterMath, &mHints, &mHistory, &mMovie, &mSound, &mInstructions, &mPicture, &mScenarioName}) {
    const ESResult theResult = theText->Save(outFile);
    if (theResult != keseOK) return theResult;
  }
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mObjectives.size()));
  for (const KDPScenarioObjective& theObjective : mObjectives) {
    if (theResult == keseOK) theResult = theObjective.mName.Save(outFile);
    if (theResult == keseOK) theResult = theObjective.mHelp.Save(outFile);
    if (theResult == keseOK) theResult = outFile.Write(theObjective.mState);
  }
  return theResult;
}

ESResult KDPScenarioDescription::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDPScenarioDescription theRead;
  for (UWideString* theText : {&theRead.mAfterMath, &theRead.mHints, &theRead.mHistory, &theRead.mMovie,
                               &theRead.mSound, &theRead.mInstructions, &theRead.mPicture, &theRead.mScenarioName}) {
    const ESResult theResult = theText->Load(inFile);
    if (theResult != keseOK) return theResult;
  }
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  if (theCount > inFile.GetRemaining() / kMinObjectiveBytes) return kkdsmDamagedCount;
  theRead.mObjectives.resize(theCount);
  for (KDPScenarioObjective& theObjective : theRead.mObjectives) {
    if (theResult == keseOK) theResult = theObjective.mName.Load(inFile);
    if (theResult == keseOK) theResult = theObjective.mHelp.Load(inFile);
    if (theResult == keseOK) theResult = inFile.Read(theObjective.mState);
  }
  if (theResult == keseOK) *this = std::move(theRead);
  return theResult;
}

bool KDPScenarioDescription::IsSectionTag(const UWideString& inTag) {
  return HoldsAny(inTag, kPlainSections) || HoldsAny(inTag, kValueSections);
}

int32_t KDPScenarioDescription::ClassifySectionTag(const UWideString& inTag) {
  for (const char* theName : kPlainSections) {
    if (inTag == UWideString(theName)) return 0;
  }
  return HoldsAny(inTag, kValueSections) ? 0 : kNotASection;
}
