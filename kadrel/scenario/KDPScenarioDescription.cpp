// The scenario-description block of saved-game headers.
#include "kadrel/scenario/KDPScenarioDescription.h"

#include "engine/fs/FSBasicFile.h"
#include "kadrel/scenario/KDSMRecordFile.h"

#include <cstdlib>
#include <string>

namespace {
/// Section names of the text file: four stand alone, three carry a value.
constexpr const char* kPlainSections[] = {"1_After Math", "0_Hints", "3_Instructions", "2_History"};
// Tags built on these names have more text after them: a colon and the scenario's name, or a dash
// and an objective's number, as in 4_ObjectivesHelp-2. ExportText and ImportSection pick the names
// by index, so their order here must stay.
constexpr const char* kValueSections[] = {"5_ScenarioName", "4_ObjectivesName", "4_ObjectivesHelp"};
constexpr int32_t kNotASection = 3;

// The name may stand anywhere in the tag, so 4_ObjectivesName-3 matches 4_ObjectivesName.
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
  // The order of this list is the layout of the block. Restore reads the same eight texts in the
  // same order, so a change here needs the same change there.
  for (const UWideString* theText :
       {&mAfterMath, &mHints, &mHistory, &mMovie, &mSound, &mInstructions, &mPicture, &mScenarioName}) {
    const ESResult theResult = theText->Save(outFile);
    if (theResult != keseOK) return theResult;
  }
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mObjectives.size()));
  for (const KDPScenarioObjective& theObjective : mObjectives) {
    // The first failure sticks: later steps are skipped and that result is returned.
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
  // Refuses a damaged count before resize allocates for it. With 26 bytes left, 26 / 9 gives 2, so
  // a count of 3 fails here. Dividing the remainder, not multiplying the count by 9, keeps a huge
  // count from overflowing.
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

// Stricter than IsSectionTag for the plain names, which must match the whole tag here: 0_Hints
// gives 0, while 0_Hints2 gives 3 although IsSectionTag accepts it.
int32_t KDPScenarioDescription::ClassifySectionTag(const UWideString& inTag) {
  for (const char* theName : kPlainSections) {
    if (inTag == UWideString(theName)) return 0;
  }
  return HoldsAny(inTag, kValueSections) ? 0 : kNotASection;
}

namespace {
ESResult WriteDescriptionText(FSBasicFile& outFile, const std::string& inText) {
  return inText.empty() ? keseOK : outFile.Write(inText.data(), static_cast<uint32_t>(inText.size()));
}
}  // namespace

ESResult KDPScenarioDescription::ExportText(FSBasicFile& outFile) const {
  std::string theText;
  // Appends one entry to theText: the tag in braces, the value on the next line, then a blank
  // line. Nothing reaches the file until the whole text is built.
  const auto Entry = [&theText](const std::string& inTag, const UWideString& inValue) {
    theText += "{" + inTag + "}\n" + inValue.ToUTF8() + "\n\n";
  };
  Entry(kPlainSections[0], mAfterMath);
  Entry(kPlainSections[1], mHints);
  Entry(kPlainSections[2], mInstructions);
  Entry(kPlainSections[3], mHistory);
  // The scenario name travels inside the braces after a colon and has no body, which is why
  // ImportSection takes it from the tag and not from inText.
  theText += std::string("{") + kValueSections[0] + ":" + mScenarioName.ToUTF8() + "}\n";
  for (size_t i = 0; i < mObjectives.size(); ++i) {
    Entry(std::string(kValueSections[1]) + "-" + std::to_string(i), mObjectives[i].mName);
    Entry(std::string(kValueSections[2]) + "-" + std::to_string(i), mObjectives[i].mHelp);
  }
  return WriteDescriptionText(outFile, theText);
}

int32_t KDPScenarioDescription::ImportSection(const UWideString& inTag, int32_t, const UWideString& inText) {
  if (!IsSectionTag(inTag)) return kNotASection;
  // Parallel to kPlainSections: index i here must be the text that belongs to name i there.
  UWideString* const thePlain[] = {&mAfterMath, &mHints, &mInstructions, &mHistory};
  for (size_t i = 0; i < std::size(kPlainSections); ++i) {
    if (inTag == UWideString(kPlainSections[i])) {
      *thePlain[i] = inText;
      return 0;
    }
  }
  const std::string theTag = inTag.ToUTF8();
  if (theTag.find(kValueSections[0]) != std::string::npos) {
    // Only the first colon separates, so a name with a colon of its own survives:
    // 5_ScenarioName:Dawn: Part 1 gives "Dawn: Part 1".
    const size_t theColon = theTag.find(':');
    if (theColon != std::string::npos) mScenarioName = UWideString(theTag.substr(theColon + 1));
    return 0;
  }
  const bool theName = theTag.find(kValueSections[1]) != std::string::npos;
  const bool theHelp = theTag.find(kValueSections[2]) != std::string::npos;
  const size_t theDash = theTag.find('-');
  if ((!theName && !theHelp) || theDash == std::string::npos) return 0;
  // The objective's number as atoi reads it; one past the list names nothing.
  const long theIndex = std::strtol(theTag.c_str() + theDash + 1, nullptr, 10);
  // The list is never grown here, so the objectives must already exist for their texts to be
  // taken. With two objectives, 4_ObjectivesName-1 sets the second and 4_ObjectivesName-2 changes
  // nothing.
  if (theIndex < 0 || static_cast<unsigned long>(theIndex) >= mObjectives.size()) return 0;
  KDPScenarioObjective& theObjective = mObjectives[static_cast<size_t>(theIndex)];
  (theName ? theObjective.mName : theObjective.mHelp) = inText;
  return 0;
}
