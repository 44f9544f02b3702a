// The campaign editor's operations on the campaign and its file lists.
#include "kadrel/core/KDCampaignEditorBehavior.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDCampaignScenarioReader.h"
#include "kadrel/core/KDGlobals.h"

namespace {

// Edits one campaign in memory against two lists read from the disk: the custom packages and the
// scenarios outside the campaign. A scenario sits either in mAvailableScenarios or in mCampaign,
// so adding and removing change both sides together and raise mIsModified. Callers name entries by
// position, and positions shift after a change, so an index taken earlier may mean another entry.
// Load and Save end by rebuilding both lists through RefreshLists and clearing mIsModified; when
// they are refused, they return before either step.
std::string DataDirectory() { return gStartupDirectory + kkdDataFolder; }

// A scenario whose header could not be read has an empty title. Sorting it by file name keeps such
// entries from gathering at the front under one empty key.
const UWideString& SortKey(const KDCCScenario& inScenario) {
  return inScenario.mTitle.IsEmpty() ? inScenario.mFileName : inScenario.mTitle;
}

}  // namespace

KDCampaignEditorBehavior gCampaignEditorBehavior;

KDCampaignEditorBehavior::KDCampaignEditorBehavior() = default;
KDCampaignEditorBehavior::~KDCampaignEditorBehavior() = default;

void KDCampaignEditorBehavior::SortScenarios(std::vector<KDCCScenario>& ioScenarios) {
  // Stability matters for scenarios that share a title: RefreshLists adds them in file name order,
  // and they stay in that order.
  std::stable_sort(ioScenarios.begin(), ioScenarios.end(), [](const KDCCScenario& inLeft, const KDCCScenario& inRight) {
    return SortKey(inLeft).ToUTF8() < SortKey(inRight).ToUTF8();
  });
}

bool KDCampaignEditorBehavior::AddScenario(uint32_t inIndex) {
  if (inIndex >= mAvailableScenarios.size()) return false;
  std::vector<KDCCScenario> theScenarios = mCampaign.GetScenarios();
  // The entry must be copied before the erase below, which moves the next scenario into position
  // inIndex. Erasing keeps the remaining list sorted, so no new sort is needed.
  theScenarios.push_back(mAvailableScenarios[inIndex]);
  mAvailableScenarios.erase(mAvailableScenarios.begin() + inIndex);
  mCampaign.SetScenarios(theScenarios);
  mIsModified = 1;
  return true;
}

bool KDCampaignEditorBehavior::RemoveScenario(uint32_t inIndex) {
  std::vector<KDCCScenario> theScenarios = mCampaign.GetScenarios();
  if (inIndex >= theScenarios.size()) return false;
  mAvailableScenarios.push_back(theScenarios[inIndex]);
  // The returned scenario was put at the end, so the list has to be sorted again; AddScenario and
  // the screen's indexes work on this order.
  SortScenarios(mAvailableScenarios);
  theScenarios.erase(theScenarios.begin() + inIndex);
  mCampaign.SetScenarios(theScenarios);
  mIsModified = 1;
  return true;
}

bool KDCampaignEditorBehavior::MoveScenario(uint32_t inIndex, int32_t inDelta) {
  std::vector<KDCCScenario> theScenarios = mCampaign.GetScenarios();
  // The sum is taken in 64 bits so that a negative step cannot wrap round as an unsigned value:
  // index 0 with delta -1 gives -1 and is refused, while index 2 with delta -1 gives 1 and swaps
  // those two places.
  const int64_t theTarget = static_cast<int64_t>(inIndex) + inDelta;
  if (inIndex >= theScenarios.size() || theTarget < 0 || theTarget >= static_cast<int64_t>(theScenarios.size())) {
    return false;
  }
  std::swap(theScenarios[inIndex], theScenarios[static_cast<size_t>(theTarget)]);
  mCampaign.SetScenarios(theScenarios);
  mIsModified = 1;
  return true;
}

// Fetches the default texts first and moves the scenarios afterwards, so a text that cannot be
// read ends the call with its code while the scenario lists are still as they were.
ESResult KDCampaignEditorBehavior::NewCampaign() {
  if (gResource == nullptr) return keseNotInitialized;
  // Setters and string numbers are paired by position in the two arrays, so a change of order in
  // one needs the same change in the other.
  void (KDCampaign::*const theSetters[])(const UWideString&) = {
      &KDCampaign::SetCampaignName, &KDCampaign::SetAuthorEmail, &KDCampaign::SetAuthorName,
      &KDCampaign::SetCampaignDescription};
  const uint32_t theStrings[] = {kkdsNewCampaignName, kkdsNewCampaignAuthorEmail, kkdsNewCampaignAuthorName,
                                 kkdsNewCampaignDescription};
  for (size_t i = 0; i < 4; ++i) {
    UWideString theText;
    const ESResult theResult = gResource->GetString(theStrings[i], theText);
    if (theResult != keseOK) return theResult;
    (mCampaign.*theSetters[i])(theText);
  }
  // Taking the first scenario until RemoveScenario returns false empties the campaign and keeps
  // the available list sorted on the way.
  while (RemoveScenario(0)) {
  }
  mEnteredPassword.Clear();
  // This has to follow the loop above, because each successful RemoveScenario sets the flag.
  mIsModified = 0;
  mIsNewCampaign = 1;
  return keseOK;
}

bool KDCampaignEditorBehavior::DeleteCampaignFile(const UWideString& inName, UWideString& outError) {
  // The name is joined to the packages folder: it must stay there.
  FSFileSpec theFile("", DataDirectory() + kkdCampaignsFolder, inName.ToUTF8());
  // The name is tested before Delete runs, so a name that is not a plain file name never reaches
  // the disk.
  if (!KDIsPlainFileName(inName) || theFile.Delete() != keseOK) {
    outError = KDGetString(kkdsCampaignNotDeleted);
    return false;
  }
  // inName carries the four-character extension but the list holds bare names: "Alpha.kda" is
  // looked up as "Alpha".
  const UWideString theName =
      inName.GetLength() > 4 ? inName.GetSubstring(0, inName.GetLength() - 4) : inName;
  const auto theEntry = std::find(mCampaignFileNames.begin(), mCampaignFileNames.end(), theName);
  if (theEntry != mCampaignFileNames.end()) mCampaignFileNames.erase(theEntry);
  mIsModified = 0;
  return true;
}

bool KDCampaignEditorBehavior::Load(const UWideString& inName, UWideString& outError) {
  if (!KDIsPlainFileName(inName)) {
    outError = KDGetString(kkdsCampaignNotFound);
    return false;
  }
  if (!mCampaign.ReadFromArchive(UWideString(kkdCampaignsFolder) + inName, outError, true)) return false;
  // The available list leaves out the campaign's own scenarios, so it can be rebuilt only after
  // the new campaign has been read.
  RefreshLists();
  mIsModified = 0;
  mIsNewCampaign = 0;
  mEnteredPassword.Clear();
  return true;
}

bool KDCampaignEditorBehavior::Save(UWideString& outError) {
  if (KDGetBuiltInCampaignNumber(mCampaign.GetCampaignName()) != 0) {
    outError = KDGetString(kkdsCampaignBuiltIn);
    return false;
  }
  if (!Validate(outError)) return false;
  // The typed password replaces the campaign's own before the package is written, so an empty
  // entry saves the campaign without a password.
  mCampaign.SetPassword(mEnteredPassword);
  if (!mCampaign.WritePackage(outError)) return false;
  RefreshLists();
  mIsModified = 0;
  return true;
}

bool KDCampaignEditorBehavior::Validate(UWideString& outError) const {
  // The name is tested first, so when both tests would fail outError holds the text about the
  // name.
  return ValidateName(outError) && ValidateScenarios(outError);
}

bool KDCampaignEditorBehavior::ValidateName(UWideString& outError) const {
  // The name becomes the package's file name: it must be one.
  if (KDIsPlainFileName(mCampaign.GetCampaignName())) return true;
  outError = KDGetString(kkdsCampaignNoName);
  return false;
}

bool KDCampaignEditorBehavior::ValidateScenarios(UWideString& outError) const {
  if (!mCampaign.GetScenarios().empty()) return true;
  outError = KDGetString(kkdsCampaignNoScenarios);
  return false;
}

bool KDCampaignEditorBehavior::IsPasswordAccepted() const {
  // Load clears the typed password, so a campaign that has one is refused here until it is typed
  // again.
  return mIsNewCampaign != 0 || mCampaign.GetPassword().IsEmpty() || mEnteredPassword == mCampaign.GetPassword();
}

bool KDCampaignEditorBehavior::CollectCampaignFiles(std::vector<UWideString>& outNames, uint32_t inFlag,
                                                    UWideString& outError) {
  // Only the value 1 tolerates missing media; every other flag value passes 0.
  return mCampaign.CollectFiles(outNames, outError, inFlag == 1 ? kkdcfTolerateMissingMedia : 0);
}

bool KDCampaignEditorBehavior::RefreshLists() {
  mCampaign.SetDataDirectory(DataDirectory());
  std::set<std::string> theNames;
  FSPath thePackages("", DataDirectory() + kkdCampaignsFolder);
  thePackages.ListFiles(std::string("*") + kkdCampaignArchiveExtension, theNames);
  mCampaignFileNames.clear();
  for (const std::string& theName : theNames) {
    const UWideString theText(theName);
    if (theText.GetLength() <= 4) continue;
    const uint32_t theStem = theText.GetLength() - 4;
    // The ending is compared in lower case, so "Alpha.KDA" is listed too, as "Alpha". Names of
    // four characters or fewer were dropped above because they would leave no stem.
    if (theText.GetSubstring(theStem).ToLower() != UWideString(kkdCampaignArchiveExtension)) continue;
    const UWideString theCampaign = theText.GetSubstring(0, theStem);
    // Built-in campaigns stay out of the list, in line with Save, which refuses their names.
    if (KDGetBuiltInCampaignNumber(theCampaign) == 0) mCampaignFileNames.push_back(theCampaign);
  }
  theNames.clear();
  FSPath theScenarios("", DataDirectory() + kkdScenariosFolder);
  theScenarios.ListFiles(std::string("*") + kkdScenarioExtension, theNames);
  mAvailableScenarios.clear();
  const std::vector<KDCCScenario> theCampaign = mCampaign.GetScenarios();
  KDCampaignScenarioReader* const theReader = KDGetCampaignScenarioReader();
  for (const std::string& theName : theNames) {
    KDCCScenario theEntry;
    theEntry.mFileName = theName;
    FSFileSpec theFile;
    KDCampaignScenarioInfo theInfo;
    // A missing reader, a file not found or an unreadable header does not drop the scenario: it is
    // listed with an empty title.
    if (theReader != nullptr && theScenarios.FindFile(theName, theFile) == keseOK &&
        theReader->ReadHeader(theFile, theInfo) == keseOK) {
      theEntry.mTitle = theInfo.mTitle;
    }
    const bool theInCampaign =
        std::any_of(theCampaign.begin(), theCampaign.end(),
                    [&](const KDCCScenario& inScenario) { return inScenario.mFileName == theEntry.mFileName; });
    if (!theInCampaign) mAvailableScenarios.push_back(theEntry);
  }
  SortScenarios(mAvailableScenarios);
  return true;
}
