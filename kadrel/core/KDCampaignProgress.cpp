// Campaign progress files: reading, recording a completed scenario and
// restoring the campaign variables before the next.
#include "kadrel/core/KDCampaignProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDGlobals.h"

namespace {

/// The integer value of a tag as atoi reads it; 0 when missing.
int32_t GetIntegerTag(const FSArchive& inArchive, const std::string& inName) {
  std::string theValue;
  if (inArchive.GetTag(inName, theValue) != keseOK) return 0;
  return static_cast<int32_t>(std::atoi(theValue.c_str()));
}

// Gives the full path, start-up directory included and with a closing backslash, for opening and
// creating files; GetFileName builds the relative form.
std::string UserDirectory(const UWideString& inUser) {
  return gStartupDirectory + kkdUsersFolder + "\\" + inUser.ToUTF8() + "\\";
}

// The number is part of the file name, so campaign "Alpha" has separate files for 41 and 42:
// "Alpha41.kda" and "Alpha42.kda".
std::string ProgressFileName(const UWideString& inCampaign, int32_t inNumber) {
  return inCampaign.ToUTF8() + std::to_string(inNumber) + kkdCampaignArchiveExtension;
}

UWideString MakeKey(const UWideString& inCampaign, const UWideString& inScenario, int32_t inNumber) {
  return inCampaign + UWideString(".") + inScenario + UWideString(".") + UWideString(inNumber);
}

}  // namespace

KDCampaignProgress::KDCampaignProgress() = default;
KDCampaignProgress::~KDCampaignProgress() = default;

std::string KDCampaignProgress::GetFileName(const UWideString& inUser, const UWideString& inCampaign,
                                            int32_t inNumber) {
  return std::string(kkdUsersFolder) + "\\" + inUser.ToUTF8() + "\\" + ProgressFileName(inCampaign, inNumber);
}

std::string KDCampaignProgress::GetScenarioNameTag(uint32_t inIndex) {
  char theText[32];
  // The precision pads to at least three digits and cuts nothing: 7 gives "007" and 1000 gives
  // "1000". A 32-bit index has at most ten digits, so the buffer is large enough.
  std::snprintf(theText, sizeof(theText), "%.03u", inIndex);
  return std::string(kkdProgressTagScenarioName) + theText;
}

std::string KDCampaignProgress::GetNumVariablesTag(uint32_t inIndex) {
  return std::string(kkdProgressTagNumVariables) + std::to_string(inIndex);
}

std::string KDCampaignProgress::GetVariableTag(uint32_t inIndex, uint32_t inValue) {
  // The two numbers are joined without a separator. This stays unambiguous because a value index
  // is below ten and so takes exactly one digit: "Variable112" is value 2 of scenario 11, never
  // value 12 of scenario 1.
  return std::string(kkdProgressTagVariable) + std::to_string(inIndex) + std::to_string(inValue);
}

std::vector<int32_t> KDCampaignProgress::GetVariables(uint32_t inIndex) const {
  return inIndex < mVariables.size() ? mVariables[inIndex] : std::vector<int32_t>();
}

void KDCampaignProgress::Clear() {
  mScenarioNames.clear();
  mKeys.clear();
  mVariables.clear();
  mCount = 0;
}

ESResult KDCampaignProgress::Read(const UWideString& inUser, const UWideString& inCampaign, int32_t inNumber) {
  // Both names are joined into the file's path: it must stay in the user folder.
  if (!KDIsPlainFileName(inUser) || !KDIsPlainFileName(inCampaign)) return keseInvalidName;
  FSPath theFolder("", UserDirectory(inUser));
  FSFileSpec theFile;
  // A player who has not completed a scenario yet has no file, so this is not a failure. The
  // record is not emptied either: an object used before for another campaign still holds that
  // campaign's progress.
  if (theFolder.FindFile(ProgressFileName(inCampaign, inNumber), theFile) != keseOK) return keseOK;
  FSArchive theArchive(theFile);
  const ESResult theResult = theArchive.Open();
  if (theResult != keseOK) {
    Clear();
    return theResult;
  }
  // Every completed scenario has a name tag: a count beyond the tags the
  // file holds is damage, not progress.
  const int32_t theCount = std::clamp<int32_t>(GetIntegerTag(theArchive, kkdProgressTagCount), 0,
                                               static_cast<int32_t>(theArchive.GetTags().size()));
  // The old record goes only once the file is open and its count is known, and before the loop,
  // which appends to the three lists.
  Clear();
  for (int32_t i = 0; i < theCount; ++i) {
    const uint32_t theIndex = static_cast<uint32_t>(i);
    std::string theName;
    // A missing tag leaves the name empty, but the entry is still added, so that names, keys and
    // variables keep the same length and index.
    theArchive.GetTag(GetScenarioNameTag(theIndex), theName);
    std::vector<int32_t> theValues;
    std::string theValue;
    if (theArchive.GetTag(GetNumVariablesTag(theIndex), theValue) == keseOK) {
      // A player has ten variables; more saved values have nowhere to go.
      const int32_t theNumber = std::clamp<int32_t>(std::atoi(theValue.c_str()), 0, kVariableCount);
      for (int32_t j = 0; j < theNumber; ++j) {
        if (theArchive.GetTag(GetVariableTag(theIndex, static_cast<uint32_t>(j)), theValue) == keseOK) {
          theValues.push_back(static_cast<int32_t>(std::atoi(theValue.c_str())));
        }
      }
    }
    mScenarioNames.emplace_back(theName);
    mKeys.push_back(MakeKey(inCampaign, UWideString(theName), inNumber));
    mVariables.push_back(std::move(theValues));
  }
  mCount = theCount;
  theArchive.Close();
  return keseOK;
}

ESResult KDCampaignProgress::Write(const UWideString& inUser, const UWideString& inCampaign,
                                   const UWideString& inScenario, int32_t inNumber, const Variables& inVariables) {
  if (!KDIsPlainFileName(inUser) || !KDIsPlainFileName(inCampaign)) return keseInvalidName;
  FSFileSpec theFolder("", UserDirectory(inUser), "");
  // The folder is made first because the archive is created inside it at the end.
  theFolder.CreateDirectoryA();
  const std::vector<int32_t> theNewValues(inVariables.begin(), inVariables.end());
  // A scenario recorded before under this name is not added again: it keeps its place and the
  // count stays, and the loop below replaces its values.
  if (std::find(mScenarioNames.begin(), mScenarioNames.end(), inScenario) == mScenarioNames.end()) {
    ++mCount;
    mScenarioNames.push_back(inScenario);
    mKeys.push_back(MakeKey(inCampaign, inScenario, inNumber));
    mVariables.push_back(theNewValues);
  }
  // The archive starts without the tags of the file on the disk, so the whole record is set again,
  // earlier scenarios included. This is why Read has to come first: progress not in the record
  // would be lost.
  FSArchive theArchive(FSFileSpec("", UserDirectory(inUser), ProgressFileName(inCampaign, inNumber)));
  theArchive.SetTag(kkdProgressTagChecksum, std::to_string(inNumber));
  theArchive.SetTag(kkdProgressTagCount, std::to_string(mCount));
  theArchive.SetTag(kkdProgressTagVersion, "0");
  for (size_t i = 0; i < mScenarioNames.size(); ++i) {
    const uint32_t theIndex = static_cast<uint32_t>(i);
    // The values are replaced before this entry's tags are set, so the file receives the new ones.
    if (mScenarioNames[i].EqualsNoCase(inScenario)) mVariables[i] = theNewValues;
    theArchive.SetTag(GetScenarioNameTag(theIndex), mScenarioNames[i].ToUTF8());
    theArchive.SetTag(GetNumVariablesTag(theIndex), std::to_string(mVariables[i].size()));
    for (size_t j = 0; j < mVariables[i].size(); ++j) {
      theArchive.SetTag(GetVariableTag(theIndex, static_cast<uint32_t>(j)), std::to_string(mVariables[i][j]));
    }
  }
  // The file list is empty because the progress is held in the tags alone. The result is kept so
  // that the archive is closed after a failure too.
  const ESResult theResult = theArchive.Create(UserDirectory(inUser), {}, kkdCampaignArchiveBlockSize);
  theArchive.Close();
  return theResult;
}

ESResult KDCampaignProgress::RestoreVariables(const UWideString& inUser, const UWideString& inCampaign,
                                              const UWideString& inScenario, int32_t inNumber,
                                              Variables& ioVariables) {
  const ESResult theResult = Read(inUser, inCampaign, inNumber);
  if (theResult != keseOK) return theResult;
  // The search works on a copy, so adding the scenario about to be played does not record it as
  // completed.
  std::vector<UWideString> theNames = mScenarioNames;
  // A scenario not completed yet takes the place after the last completed one. With A and B
  // completed, C gets index 2 and receives the values saved with B; replaying B gives index 1 and
  // the values of A.
  if (std::find(theNames.begin(), theNames.end(), inScenario) == theNames.end()) theNames.push_back(inScenario);
  for (size_t i = 0; i < theNames.size(); ++i) {
    if (!theNames[i].EqualsNoCase(inScenario)) continue;
    // Index 0 has no scenario before it. The second test keeps the index inside mVariables.
    if (i > 0 && i - 1 < mVariables.size()) {
      const std::vector<int32_t>& theValues = mVariables[i - 1];
      const size_t theNumber = std::min<size_t>(theValues.size(), kVariableCount);
      // When fewer than ten values were saved, the remaining places of ioVariables keep what the
      // caller put there.
      for (size_t j = 0; j < theNumber; ++j) ioVariables[j] = theValues[j];
    }
    break;
  }
  return keseOK;
}
