// The simulation's readers of the stored preferences.
#include "kadrel/core/KDSimulationPreferences.h"

#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"

namespace {
/// The language string an autosave's name begins with.
constexpr uint32_t kAutosaveTextString = 30679;
}  // namespace

// The string is looked up anew on each call, so the text follows whatever the language table holds
// at that moment.
std::string KDAutosaveText() {
  const std::string theText = KDGetString(kAutosaveTextString).ToUTF8();
  return theText.empty() ? std::string("Autosave") : theText;
}

KDPhysicsPreferences KDMakeSimulationPreferences() {
  KDPhysicsPreferences thePreferences;
  // The readers capture nothing and go to gPreferences when called, so a preference changed after
  // start-up counts from the next call on.
  thePreferences.mAutosaveInterval = [] {
    const int32_t theInterval = gPreferences.GetData().mAutoSaveInterval;
    // Zero and negative values both become 0; cast directly, -1 would turn into an interval of
    // 4294967295.
    return theInterval > 0 ? static_cast<uint32_t>(theInterval) : 0u;
  };
  thePreferences.mNumberOfAutosaves = [] { return gPreferences.GetData().mNumberOfAutoSaves; };
  thePreferences.mAutosaveText = &KDAutosaveText;
  thePreferences.mStoreLastAutosave = [](const std::string& inName) {
    gPreferences.GetData().mLastAutoSave = UWideString(inName);
    gPreferences.SaveToRegistry();
  };
  // The two flags are true only for a stored value of exactly 1, while model detail and blood pass
  // through unchanged.
  thePreferences.mLogSettings = [] {
    const KDPreferenceData& theData = gPreferences.GetData();
    KDOutOfSyncLogSettings theSettings;
    theSettings.mComputerPlayerActive = theData.mComputerPlayerActive == 1;
    theSettings.mHiResAnimations = theData.mHighResolutionAnimations == 1;
    theSettings.mModelDetail = theData.mModelDetail;
    theSettings.mShowBlood = theData.mShowBlood;
    return theSettings;
  };
  return thePreferences;
}
