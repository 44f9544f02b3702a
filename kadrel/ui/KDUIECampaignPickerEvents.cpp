// The campaign picker's events and the campaign screen's opening.
#include "kadrel/ui/KDUIECampaignPickerEvents.h"

#include <array>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIB3DScene.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// The picker's control ids, and kCPPickerIDs, an offset added to a campaign index. The three
// campaign ids must stay consecutive and in the order of kCPCampaigns, because the index is found
// by subtraction.
enum : uint32_t {
  kCPBackToSinglePlayer = 85,
  kCPFirstCampaign = 86,
  kCPLastCampaign = 88,
  kCPCustomCampaign = 92,
  kCPPickerIDs = 100,
};

// mName is handed to the campaign form as the package name. CSSceneName compares it exactly to
// pick the scene, so a changed spelling here would lose the campaign's own scene.
struct BuiltInCampaign {
  const char* mName;
  const char* mClassName;       ///< the single-player menu's button event
  const char* mPickerClassName;
};
// The position here is the campaign's index in the two text caches below, in the event ids and in
// the single-player buttons. Reordering the entries changes which campaign a button opens.
constexpr std::array<BuiltInCampaign, 3> kCPCampaigns = {{
    {"Stormcrest", "KDUIESPEMaldrecCampaign", "KDUIEPCECampaign1"},
    {"Tessu", "KDUIESPETessuCampaign", "KDUIEPCECampaign2"},
    {"Grevane", "KDUIESPEGrevaneCampaign", "KDUIEPCECampaign3"},
}};
/// Presentation: refilled each time the single-player menu opens.
std::array<UWideString, 3> sDescriptions, sCivilizations;

/// The picker's events that only pass on (custom campaigns and back).
class PassOnEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  // Id 85 goes back and any other id opens the chooser; the one other id
  // KDCreateCampaignPickerEvent gives this class is 92.
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    if (mID == kCPBackToSinglePlayer) {
      if (gUIManager != nullptr) gUIManager->Pop(true);
      return kuieDone;
    }
    KDOpenCustomCampaignChooser();
    return kuieDone;
  }
};

}  // namespace

void KDOpenCustomCampaignChooser() {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdcpCustomCampaignForm) : nullptr;
  if (theForm == nullptr) return;
  KDInstallCustomCampaignChooserEvents(*theForm);
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPushForm(theForm, true);
  // Whatever the chooser picks is a custom campaign: form 33 shows its scene.
  UIForm* const theCampaignForm = gUIManager->GetFormByID(kkdcpCampaignForm);
  // A missing form, a missing background and a background of another class all come out as null,
  // and the scene then stays as it is. CSCampaignOpen sets the scene again from the package name
  // when form 33 opens.
  auto* const theScene = theCampaignForm != nullptr
                             ? dynamic_cast<KDUIB3DScene*>(theCampaignForm->GetBackgroundByID(kkdcpSceneBackground))
                             : nullptr;
  if (theScene != nullptr) theScene->SetSceneName(kkdcpCustomCampaignScene);
}

void KDOpenCampaignScenarioSelect(const UWideString& inCampaign, const UWideString& inDescription,
                                  const UWideString& inRequiredCivilization, bool inShowAll) {
  // The campaign goes into the shared manager before form 33 is opened, because CSCampaignOpen and
  // CSRefresh read the package name from there. The values are stored even when the form is not
  // found.
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  theManager->mPackageName = inCampaign;
  theManager->mDescription = inDescription;
  theManager->mShowAllScenarios = inShowAll ? 1 : 0;
  theManager->mRequiredCivName = inRequiredCivilization;
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdcpCampaignForm) : nullptr;
  if (theForm == nullptr || gUserInterfaceThread == nullptr) return;
  KDInstallCampaignScenarioSelectEvents(*theForm);
  if (gResource != nullptr && gResource->HasString(kkdcpCampaignNoticeString)) {
    if (KDUIManager* const theUI = KDGetUIManager(); theUI != nullptr) {
      theUI->CreateMessageBox(KDGetString(kkdcpCampaignNoticeString).ToUTF8(), 2, nullptr, nullptr, false, nullptr);
    }
    gUserInterfaceThread->PostSwapForm(theForm, true);
  } else {
    gUserInterfaceThread->PostPushForm(theForm, true);
  }
}

void KDReadBuiltInCampaignTexts(const UWideString& inCampaign, UWideString& outDescription,
                                UWideString& ioRequiredCivilization) {
  // The manager's one mCampaign is the read target, so reading texts replaces the campaign it
  // held. CSRefresh reads its package again and does not depend on what is left here.
  KDCampaign& theCampaign = KDGetCampaignFormManager()->mCampaign;
  UWideString theError;
  if (theCampaign.ReadFromArchive(inCampaign, theError, false)) {
    outDescription = theCampaign.GetCampaignDescription();
    ioRequiredCivilization = theCampaign.GetRequiredCivName();
  } else {
    outDescription = KDGetString(kkdcpUnreadableCampaignString);
  }
}

void KDRefreshBuiltInCampaignTexts() {
  for (size_t i = 0; i < kCPCampaigns.size(); ++i) {
    KDReadBuiltInCampaignTexts(UWideString(kCPCampaigns[i].mName), sDescriptions[i], sCivilizations[i]);
  }
}

int32_t KDUIEBuiltInCampaign::ProcessEvent(UIForm*, uintptr_t) {
  // Ids from 100 on are the picker's, which passes the campaign without its
  // texts. The campaign form's scene comes with the campaign screen's 3D
  // backgrounds.
  const bool thePicker = mID >= kCPPickerIDs;
  // Both id ranges come down to an index: 1 and 101 both give 1, Tessu. Ids such as 3 or 103 give
  // 3 and are dropped by the range test.
  const uint32_t theIndex = thePicker ? mID - kCPPickerIDs : mID;
  if (theIndex >= kCPCampaigns.size()) return kuieDone;
  KDOpenCampaignScenarioSelect(UWideString(kCPCampaigns[theIndex].mName),
                               thePicker ? UWideString() : sDescriptions[theIndex],
                               thePicker ? UWideString() : sCivilizations[theIndex], false);
  return kuieDone;
}

UIEvent* KDCreateCampaignPickerEvent(uint32_t inID) {
  // Control 87 becomes index 1 and event id 101, which KDUIEBuiltInCampaign turns back into index
  // 1.
  if (inID >= kCPFirstCampaign && inID <= kCPLastCampaign) {
    const uint32_t theIndex = inID - kCPFirstCampaign;
    // The picker passes the campaign without its texts.
    return new KDUIEBuiltInCampaign(kCPCampaigns[theIndex].mPickerClassName, theIndex + kCPPickerIDs);
  }
  if (inID == kCPBackToSinglePlayer) return new PassOnEvent("KDUIEPCEBackToSinglePlayer", inID);
  if (inID == kCPCustomCampaign) return new PassOnEvent("KDUIEPCECustomCampaign", inID);
  return nullptr;
}

UIEvent* KDCreateSinglePlayerCampaignEvent(uint32_t inIndex) {
  if (inIndex >= kCPCampaigns.size()) return nullptr;
  return new KDUIEBuiltInCampaign(kCPCampaigns[inIndex].mClassName, inIndex);
}
