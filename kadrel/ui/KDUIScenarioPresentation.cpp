// Scenario presentation hooks posted to the interface thread.
#include "kadrel/ui/KDUIScenarioPresentation.h"

#include <algorithm>

#include "engine/se/SEConductor.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMDialogMessage.h"
#include "kadrel/scenario/KDSMInterfaceHooks.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

void KDFadeScenarioMusic(int32_t inLevel) {
  if (gConductor == nullptr) return;
  const float theTarget = std::clamp(gPreferences.GetData().mMusicVolume * static_cast<float>(std::max(inLevel, 0)) * 0.01f, 0.0f, 1.0f);
  gConductor->SetVolume(theTarget, kScenarioMusicFade);
}

bool KDInstallScenarioPresentation(KDUserInterface& inInterface) {
  // Done ahead of the test below, so the name check is in place even when this call returns false.
  // A check that is already set is kept.
  if (gScenarioIsContainedName == nullptr) gScenarioIsContainedName = &KDIsContainedRelativeName;
  KDSMInterfaceHooks& theHooks = KDSMGetInterfaceHooks();
  // This one hook stands for the whole set: if it is filled, none of the others is touched.
  if (theHooks.mAddDialogLine) return false;
  KDUserInterface* const theInterface = &inInterface;
  theHooks.mAddDialogLine = [theInterface](const KDSMDialogMessage& inMessage, const UWideString& inSpeaker,
                                           uint32_t inDisplayTime) {
    KDDialogMessageRecord theRecord;
    theRecord.mText = inMessage.mText;
    theRecord.mSpeaker = inSpeaker;
    theRecord.mDisplayTime = inDisplayTime;
    theRecord.mSpeakerUnit = static_cast<uint32_t>(inMessage.mSpeakerUnit);
    theRecord.mSpeakerClass = inMessage.mSpeakerClass;
    theRecord.mSound = inMessage.mSound.ToUTF8();
    theInterface->PostAddChatMessage(theRecord);
  };
  theHooks.mStopScreenText = [theInterface] { theInterface->PostStopGameScreenText(); };
  // The form is looked up at each call, not at install, so text that arrives while there is no
  // game form is dropped.
  theHooks.mDebugOutput = [](uint32_t inItem, const std::string& inText) {
    // The game form lives as long as the program; its output pages take
    // their own lock.
    auto* const theForm = gGameFormOperations != nullptr ? dynamic_cast<KDUIFMainGame*>(gGameFormOperations->GetForm()) : nullptr;
    if (theForm != nullptr) theForm->GetMainScreenOutput().SetItemValue(inText, inItem);
  };
  theHooks.mPopToGameForm = [theInterface] {
    KDUIManager* const theManager = KDGetUIManager();
    if (theManager != nullptr && theManager->GetMainGameForm() != nullptr) {
      theInterface->PostPopForm(theManager->GetMainGameForm(), true);
    }
  };
  theHooks.mBeginCinematic = [theInterface] { theInterface->PostBeginCinematic(); };
  // The closing record names no pixel rectangle of this interface: the game
  // screen keeps its own view rectangle.
  theHooks.mEndCinematic = [theInterface](float, float, float, float) {
    theInterface->PostEndCinematic(KDViewRectangle{}, false);
  };
  // The scenario-finished handling: a campaign records its progress and the
  // interface offers or loads the next scenario.
  theHooks.mScenarioEnd = [](int32_t inOutcome) { KDFinishScenario(inOutcome); };
  theHooks.mCampaignGameEnd = [](int32_t inLocalState, const UWideString& inCampaign) {
    KDFinishCampaignGame(inLocalState, inCampaign);
  };
  theHooks.mFadeMusic = [](int32_t inLevel) { KDFadeScenarioMusic(inLevel); };
  return true;
}

// Empties every hook, whoever set it, so it is for the caller whose install returned true. The
// name check in gScenarioIsContainedName stays set.
void KDReleaseScenarioPresentation() { KDSMGetInterfaceHooks() = KDSMInterfaceHooks{}; }
