// The editors sub-menu, formation and brightness events.
#include "kadrel/ui/KDUIESmallEvents.h"

#include "engine/ge/GERasterizer.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {
// Database ids of the events made here. 29 and 187 lead to the same scenario editor steps, and the
// formation ids form one unbroken range.
enum : uint32_t {
  kSEScenarioEditor = 29,
  kSESubMenuOpen = 186,
  kSEScenarioEditorAgain = 187,
  kSEMainMenu = 188,
  kSECampaignEditor = 189,
  kSEFirstFormation = 241,
  kSELastFormation = 247,
};
constexpr uint32_t kSEGameFormBackground = 152;

// Does nothing when there is no manager or it knows no form of this id.
void PushByID(uint32_t inFormID) {
  if (UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inFormID) : nullptr) {
    gUIManager->Push(theForm, true);
  }
}
}  // namespace

const char* KDUIEEditorsEvent::GetClassName() const {
  switch (mID) {
    case kSESubMenuOpen: return "KDUIEEEESubMenuOpen";
    case kSEMainMenu: return "KDUIEEEEMainMenu";
    case kSECampaignEditor: return "KDUIEEEEEditor";
    // Covers 29 and 187, the two ids that share the scenario editor's steps.
    default: return "KDUIEEEEScenarioEditor";
  }
}

int32_t KDUIEEditorsEvent::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* const theManager = KDGetUIManager();
  switch (mID) {
    case kSESubMenuOpen:
      if (theManager != nullptr) theManager->SetScenarioEditorActive(false);
      // Opening the editors leaves multiplayer: the flag is cleared and the online object deleted
      // before the form is pushed.
      gGameState.mMultiplayer = 0;
      KDDeleteOnlineObject();
      PushByID(kkdseEditorsForm);
      break;
    case kSECampaignEditor:
      if (theManager != nullptr) theManager->SetScenarioEditorActive(false);
      PushByID(kkdseCampaignEditorForm);
      break;
    case kSEMainMenu:
      if (gUIManager != nullptr) gUIManager->Pop(true);
      break;
    default:
      if (theManager != nullptr) {
        // The form is created before the session starts; keep the two calls in this order.
        theManager->CreateScenarioEditorForm();
        theManager->StartEditorSession();
      }
      break;
  }
  return kuieDone;
}

// Sends the change to all addresses as local input, closes the panel, then gives the new formation
// to the local selection. The message goes out and the panel closes even if no formation could be
// made.
int32_t KDUIEFormationChange::ProcessEvent(UIForm*, uintptr_t) {
  KDFormation* const theFormation = KDCreateFormation(mType);
  auto* const theMessage = new KDMChangeFormation(static_cast<uint32_t>(mType));
  theMessage->mFormationFlag = true;
  if (gCommunications != nullptr) gCommunications->SendLocalInput(theMessage, kNEAddressAll);
  // Gives up this method's own reference once the message has been handed over; the pointer must
  // not be used after this.
  theMessage->Dereference();
  KDUIManager* const theManager = KDGetUIManager();
  // The game form's formation panel closes (its entity group comes with the
  // game form's own entity groups).
  if (UIForm* const theGame = theManager != nullptr ? theManager->GetMainGameForm() : nullptr) {
    if (UIBackground* const theBackground = theGame->GetBackgroundByID(kSEGameFormBackground)) {
      theBackground->SetShown(false);
    }
  }
  if (theFormation == nullptr) return kuieDone;
  theFormation->mEnabled = 1;
  // The selection takes its own reference and lets go of the formation it held.
  if (KDSelectedGroup* const theSelection = KDGetLocalSelection()) theSelection->SetFormation(theFormation);
  // Balances the creation above. The formation lives on through the selection's reference, if
  // there is a selection.
  theFormation->Dereference();
  return kuieDone;
}

int32_t KDBrightnessSliderEvent::ProcessEvent(UIForm*, uintptr_t inArgument) {
  // Guards the division below.
  if (mRangeMaximum == 0) return kuieDone;
  // Position 50 out of 200 gives 25; the cast cuts off any fraction.
  const int32_t theBrightness =
      static_cast<int32_t>(static_cast<float>(inArgument) / static_cast<float>(mRangeMaximum) * 100.0f);
  KDPreferenceData& thePreferences = gPreferences.GetData();
  // A slider move that ends on the same whole percentage stops here, without a call to the
  // rasterizer.
  if (theBrightness == thePreferences.mBrightness) return kuieDone;
  thePreferences.SetBrightness(theBrightness);
  if (gRasterizer != nullptr) gRasterizer->SetBrightness(thePreferences.mBrightnessFactor1, thePreferences.mBrightnessFactor2);
  return kuieDone;
}

UIEvent* KDCreateSmallEvent(uint32_t inID) {
  switch (inID) {
    case kSEScenarioEditor:
    case kSESubMenuOpen:
    case kSEScenarioEditorAgain:
    case kSEMainMenu:
    case kSECampaignEditor: return new KDUIEEditorsEvent(inID);
    default: break;
  }
  if (inID >= kSEFirstFormation && inID <= kSELastFormation) {
    // The offset in the range is the formation type: 241 gives 0 and 247 gives 6.
    return new KDUIEFormationChange(static_cast<int32_t>(inID - kSEFirstFormation));
  }
  return nullptr;
}
