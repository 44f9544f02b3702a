// The game screen's interface, camera and game-control commands.
#include "kadrel/ui/KDUIEGameCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GERasterizer.h"
#include "engine/is/ISMouse.h"
#include "engine/ne/NEEngineMessages.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMCheatMessages.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDMousePointerServices.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDACameraActions.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUICMainScreenOutput.h"
#include "kadrel/ui/KDUIEChatEvents.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIEOptionsMenu.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIGameScreenSounds.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Played by the commands below when they are carried out or find nothing to do.
constexpr int32_t kGCAcceptSound = 1158;
constexpr int32_t kGCRefuseSound = 1159;
/// The command row and the panel's other buttons a special action is
/// looked for on.
constexpr uint32_t kGCFirstCommandButton = 78, kGCLastCommandButton = 86;
constexpr uint32_t kGCFirstPanelButton = 110, kGCLastPanelButton = 151;
/// F6 and F7, whose key names the camera notices show.
constexpr uint32_t kGCCameraViewKey = 64;
constexpr uint32_t kGCPerspectiveKey = 65;
/// The debug output control's pages and the terrain overlay's modes.
constexpr uint32_t kGCFlareCancelControl = 244;
/// The decision form's controls.
constexpr uint32_t kGCDecisionCaption = 0;
// The option buttons must be numbered 1 to 4 without a gap, directly between caption 0 and leave
// button 5. The option index is added to this number, and the layout restorer walks the whole
// range from 0 to 5.
constexpr uint32_t kGCFirstOption = 1;
constexpr uint32_t kGCOptionCount = 4;
constexpr uint32_t kGCLeaveButton = 5;
constexpr uint32_t kGCDecisionBackground = 79;
/// How long a command's white notice stays, ms.
constexpr uint32_t kGCNoticeTime = 10000;
/// Half a degree per unit of mouse movement.
constexpr float kGCRotatePerUnit = 0.008726646f;
/// Radians to degrees as the field-of-view key computes it.
constexpr float kGCDegreesPerRadian = 180.0f * 0.31830987f;

// An event may arrive with another form or with none, so the manager's main game form stands in.
// The result can still be null when no game form exists, and callers test for that.
KDUIFMainGame* GCGameForm(UIForm* inForm) {
  if (auto* theForm = dynamic_cast<KDUIFMainGame*>(inForm)) return theForm;
  KDUIManager* theManager = KDGetUIManager();
  return theManager != nullptr ? dynamic_cast<KDUIFMainGame*>(theManager->GetMainGameForm()) : nullptr;
}

/// Pushes form inFormID; a non-null inOpenEvent (released here) becomes its
/// open event first, for forms whose opening depends on who opens them.
void GCPushForm(uint32_t inFormID, UIEvent* inOpenEvent = nullptr) {
  // Both the manager and the interface thread are needed, since the form is found through one and
  // pushed through the other.
  UIForm* theForm = gUIManager != nullptr && gUserInterfaceThread != nullptr ? gUIManager->GetFormByID(inFormID) : nullptr;
  if (theForm != nullptr && inOpenEvent != nullptr) theForm->SetFormOpenEvent(inOpenEvent);
  // Released on every path, found form or not, so a caller can pass a new event directly and
  // forget it.
  if (inOpenEvent != nullptr) inOpenEvent->Dereference();
  // The push is posted and not done here, which is why the open event is set beforehand.
  if (theForm != nullptr) gUserInterfaceThread->PostPushForm(theForm, true);
}

/// Decision tree inTree: the test hook's when one is set, else the question
/// the scenario put to the player (its text with the live values filled in,
/// its answers as the options).
bool GCFindDecisionTree(int32_t inTree, KDUIDecisionTree& outTree) {
  // A hook that is set decides alone: when it returns false, the scenario is not asked.
  if (gKDFindDecisionTree) return gKDFindDecisionTree(inTree, outTree);
  const KDScenarioManager* theManager = gWorld.GetScenarioManager();
  const KDSMEffect* theQuestion = theManager != nullptr ? theManager->FindQuestion(inTree) : nullptr;
  if (theQuestion == nullptr) return false;
  UWideString theCaption;
  KDSMExpandTextCodes(*theManager, theQuestion->mText, theCaption);
  outTree.mCaption = theCaption.ToUTF8();
  // The caller's tree may hold options from an earlier lookup, so they are dropped before the new
  // ones are added.
  outTree.mOptions.clear();
  for (const KDSMEQuestionAnswer& theAnswer : theQuestion->mQuestionAnswers) {
    // Answers with an empty text are kept as well, so an option's index stays the answer's index
    // in the scenario. The dialog leaves the empty ones out itself.
    outTree.mOptions.push_back({theAnswer.mAnswerText.ToUTF8(), theAnswer.mAnswerEffect});
  }
  return true;
}

/// A decision dialog's line in the chat log: kind 1, no sender.
void GCAddChatLogLine(const std::string& inText) {
  // A hook takes the line in place of the game's chat log, not in addition to it.
  if (gKDAddChatLogLine) {
    gKDAddChatLogLine(inText);
    return;
  }
  KDGameMessageRecord theEntry;
  theEntry.mText = UWideString(inText);
  theEntry.mDisplayMode = 1;
  KDChatLogAdd(theEntry);
}

void GCSetControlText(UIControl& ioControl, const std::string& inText) {
  // Captions are labels and options are buttons, so both casts are tried; a control of another
  // type keeps its text.
  if (auto* theLabel = dynamic_cast<UITextLabel*>(&ioControl)) theLabel->SetText(inText);
  if (auto* theButton = dynamic_cast<UIButton*>(&ioControl)) theButton->SetText(inText);
}

/// The decision form's close event: puts back the places the last opening
/// moved and hides the option and leave buttons again.
class GCRestoreDecisionLayout : public UIEvent {
 public:
  // Records the places as they are at this moment, so it must be constructed before the dialog
  // moves anything. Controls the form lacks are simply not recorded.
  explicit GCRestoreDecisionLayout(const UIForm& inForm) {
    if (const UIBackground* theBackground = inForm.GetBackgroundByID(kGCDecisionBackground)) {
      mBackground = theBackground->GetRectangle();
    }
    for (uint32_t theID = kGCDecisionCaption; theID <= kGCLeaveButton; ++theID) {
      if (const UIControl* theControl = inForm.GetControlByID(theID)) mControls.push_back({theID, theControl->GetRectangle()});
    }
  }
  // Works from the numbers recorded at opening and looks the controls up again, holding no
  // pointers to them between opening and closing.
  int32_t ProcessEvent(UIForm* inForm, uintptr_t) override {
    if (inForm == nullptr) return kuieDone;
    if (UIBackground* theBackground = inForm->GetBackgroundByID(kGCDecisionBackground)) {
      theBackground->SetRectangle(mBackground);
    }
    for (const auto& [theID, thePlace] : mControls) {
      UIControl* theControl = inForm->GetControlByID(theID);
      if (theControl == nullptr) continue;
      theControl->SetRectangle(thePlace);
      // The caption keeps its display mode, because every decision shows one; which of the other
      // buttons appear depends on the decision.
      if (theID != kGCDecisionCaption) theControl->SetDisplayMode(0);
    }
    return kuieDone;
  }

 private:
  UIRectangle mBackground{};
  std::vector<std::pair<uint32_t, UIRectangle>> mControls;
};

/// The options menu sets its buttons for the running game as it opens.
void GCOpenOptions() { GCPushForm(kkduiOptionsMenuForm, new KDUIEMGOEOpenOptionsScreen()); }


/// Game option 15: speed changes are forbidden.
bool GCSpeedLocked() { return gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mLockSpeed != 0; }

// Without a game form the notice is dropped silently.
void GCShowWhiteNotice(KDUIFMainGame* inForm, const std::string& inText) {
  if (inForm == nullptr) return;
  KDGameMessageRecord theRecord;
  theRecord.mText = UWideString(inText);
  theRecord.mDisplayTime = kGCNoticeTime;
  inForm->AddGameMessage(theRecord);
}

// A key named F6 gives " (F6)", ready to be added to a notice. A key without a name gives an empty
// string, so no empty brackets appear.
std::string GCKeySuffix(uint32_t inKey) {
  const std::string theName = GEGetKeyName(inKey);
  return theName.empty() ? std::string() : " (" + theName + ")";
}

void GCLockPointerMovement(bool inLocked) {
  if (gUIManager == nullptr) return;
  if (GERasterizer* theRasterizer = gUIManager->GetRasterizer()) theRasterizer->SetMouseLock(inLocked);
  // Just the unlocking redraws the screen; locking leaves it as it is.
  if (!inLocked) gUIManager->RedrawAll();
}
}  // namespace

// The machines the start of the game counted: a game hosted for this machine
// alone runs through a host as well, and is still single play.
bool KDIsMultiplayerGame() { return gCommunications != nullptr && gCommunications->mPlayerCount > 1; }

// Empty unless someone sets it. GCFindDecisionTree and GCAddChatLogLine test their hook before
// falling back to the world's data.
std::function<bool(int32_t, KDUIDecisionTree&)> gKDFindDecisionTree;
std::function<void(const std::string&)> gKDAddChatLogLine;
// While this is empty the dump goes to the startup directory.
std::string KDUIEMGDumpLoadedMedia::sFolder;

// Gives the control with this number its command. Each call makes a new event that the caller then
// owns; a number without a command gives null, which the caller must expect.
UIEvent* KDCreateGameCommandEvent(uint32_t inID) {
  switch (inID) {
    case 23: return new KDUIEGameCommand(KDUIEGameCommand::kDisplayDiplomacy);
    case 25: return new KDUIEMGDisplayChat(4);
    case 26: return new KDUIEGameCommand(KDUIEGameCommand::kDisplayOptions);
    case 122:
    case 212: return new KDUIEGameCommand(KDUIEGameCommand::kDisplayScenarioIntro);
    case 138: return new KDUIEHKUnitSelection(0, 32, true, false, false);
    case 139: return new KDUIEHKUnitSelection(0, 0, false, true, false);
    case 140:
    case 141:
    // Controls 140, 141 and 142 carry the steps 1, 2 and 3.
    case 142: return new KDUIEMGIncrementRallyTimer(static_cast<uint8_t>(inID - 139));
    case 143: return new KDUIEGameCommand(KDUIEGameCommand::kEndScenarioDialog);
    case 204: return new KDUIEGameCommand(KDUIEGameCommand::kFlareMode);
    case 249: return new KDUIEGameCommand(KDUIEGameCommand::kShowPreviousMessages);
    default: return nullptr;
  }
}

float KDComputeGameSpeedChange(float inSpeed, bool inIncrease, float inLowest, float inHighest, float inStep,
                               bool inLocked) {
  if (inLocked) return 0.0f;
  if (inIncrease) return inSpeed + inStep > inHighest ? 0.0f : inStep;
  return inLowest > inSpeed - inStep ? 0.0f : -inStep;
}

// ---- Commands without parameters.

const char* KDUIEGameCommand::GetClassName() const {
  switch (mKind) {
    case kDisplayDiplomacy: return "KDUIEMGDisplayDiplomacy";
    case kDisplayOptions: return "KDUIEMGDisplayOptions";
    case kShowPreviousMessages: return "KDUIEMGShowPreviousMessages";
    case kCancelUpdateState: return "KDUIEMGCancelUpdateState";
    case kFlareMode: return "KDUIEMGFlareMode";
    case kReturnToHomeRotation: return "KDUIEMGReturnToHomeRotation";
    case kEndScenarioDialog: return "KDUIEMGEndScenarioDialog";
    case kToggleGameClock: return "KDUIEMGToggleGameClock";
    case kSwapSelectedGroup: return "KDUIEMGSwapSelectedGroup";
    case kImmediateUnload: return "KDUIEMGImmediateUnload";
    case kEnterShiftMode: return "KDUIEMGEnterShiftMode";
    case kExitShiftMode: return "KDUIEMGExitShiftMode";
    case kToggleCameraView: return "KDUIEMGToggleCameraView";
    case kTogglePerspective: return "KDUIEMGTogglePerspective";
    case kToggleCivTechTree: return "KDUIEMGToggleCivTechTree";
    case kToggleWorldVisible: return "KDUIEMGToggleWorldVisible";
    case kAttackMove: return "KDUIEMGAttackMove";
    case kToggleGhostUnitRotations: return "KDUIEMGToggleGhostUnitRotations";
    case kDisplayScenarioIntro: return "KDUIEMGDisplayScenarioIntro";
    case kEnterScenarioEditor: return "KDUIEMGEnterScenarioEditor";
  }
  return "KDUIEGameCommand";
}

// Unmet conditions are not an error: the command then does nothing and reports done. It reports
// failure just when the posted return itself is refused.
int32_t KDUIEGameCommand::EnterScenarioEditor() {
  // Only the editor's own test game goes back: a host with its game under
  // way, one machine only. The return reads the editor's copy of the
  // scenario back and stops the clock itself.
  const KDSaveChannel& theChannel = KDGetSaveChannel();
  const KDUIManager* const theManager = KDGetUIManager();
  if (!theChannel.IsHost() || theChannel.GetRequestValue() == 0 || theChannel.IsMultiplayer() ||
      theManager == nullptr || !theManager->GetScenarioEditorActive() || gUserInterfaceThread == nullptr) {
    return kuieDone;
  }
  const ESResult theResult = gUserInterfaceThread->PostRestartOrReturnToEditor(true);
  gUserInterfaceThread->PostPauseGameScreenMedia(true);
  return theResult == keseOK ? kuieDone : kuieFailed;
}

// Serves two keys: inTilt picks the tilt preset, otherwise the view mode is changed. Both have the
// settings 0 to 2 and differ in their notice, key name and preference.
int32_t KDUIEGameCommand::ToggleCamera(UIForm* inForm, bool inTilt) {
  KDUIFMainGame* theForm = GCGameForm(inForm);
  // A restricted view is put to setting 2 instead of moving on, with no notice, and the player's
  // preference is left alone.
  if (KDCameraControl::IsViewRestricted()) {
    if (inTilt) {
      gCameraControl.SetTiltPresetAndReset(2);
    } else {
      gCameraControl.SetViewMode(2);
    }
  } else {
    const int32_t theCurrent = inTilt ? gCameraControl.GetTiltPreset() : gCameraControl.mViewMode;
    // Steps 0 to 1 to 2 and back to 0. A current value outside that range, such as -1 or 5, also
    // leads to 0, so the notice tables are never indexed beyond their three settings.
    const int32_t theNew = theCurrent >= 0 && theCurrent < 2 ? theCurrent + 1 : 0;
    std::string theNotice =
        KDGetString(static_cast<uint32_t>(inTilt ? kkduiTiltNotices[theNew] : kkduiViewModeNotices[theNew])).ToUTF8();
    theNotice += GCKeySuffix(inTilt ? kGCCameraViewKey : kGCPerspectiveKey);
    GCShowWhiteNotice(theForm, theNotice);
    if (inTilt) {
      gCameraControl.SetTiltPresetAndReset(theNew);
      // Changes the preference in memory; nothing is written out here.
      gPreferences.GetData().mCameraView = theNew;
    } else {
      gCameraControl.SetViewMode(theNew);
      gPreferences.GetData().mZoomStyle = theNew;
    }
  }
  // The tilt alters which ground is in view, so the mini map's frame is worked out again, for a
  // restricted view as well.
  if (inTilt && gMiniMap != nullptr) gMiniMap->UpdateViewFrame(KDRenderObject::GetGameViewport());
  return kuieDone;
}

// Commands about the screen or camera act here at once or through posts to the interface thread.
// Those that touch units or the world are sent to all players as messages, and nothing is changed
// here in advance. The game form can be null, so the kinds that need it test it first.
int32_t KDUIEGameCommand::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIFMainGame* theForm = GCGameForm(inForm);
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  switch (mKind) {
    case kDisplayDiplomacy: {
      // Locked diplomacy still opens the screen: its stances are then shown
      // disabled, and tributes and chat choices still go out. A recorded
      // game played back has no one to deal with.
      const bool thePlayback = gCommunications != nullptr && gCommunications->IsServer() && gCommunications->mPlayingBack;
      if (thePlayer != nullptr && !thePlayback) GCPushForm(kkduiDiplomacyForm);
      break;
    }
    case kDisplayOptions: GCOpenOptions(); break;
    case kShowPreviousMessages: GCPushForm(kkduiChatLogForm); break;
    case kCancelUpdateState:
      // One press undoes one thing, in this order: a special pointer mode, then a scenario dialog
      // that is under way, and the options menu opens just when neither applies. Changing the
      // order would open the menu over a pending order.
      if (theForm != nullptr && theForm->GetPointerModeNumber() != kkdpmNormal) {
        theForm->SetPointerMode(kkdpmNormal);
        KDSetMousePointer(0, 1.0f, -1);
        theForm->mPointerBusy = false;
      } else if (const KDScenarioManager* theScenario = gWorld.GetScenarioManager();
                 theScenario != nullptr && theScenario->mDialogBusy != 0) {
        // The same message as kEndScenarioDialog sends, so both ways of ending the dialog meet in
        // the physics thread.
        if (gPhysicsThread != nullptr) gPhysicsThread->Post(kKDPhysicsDialogEnded, 1);
      } else {
        GCOpenOptions();
      }
      break;
    case kFlareMode:
      if (theForm == nullptr) break;
      theForm->SetPointerMode(kkdpmFlare);
      // The flare mode shows its own cancel control, and the panel refresh after it lets the panel
      // follow the new mode.
      if (UIControl* theCancel = theForm->GetControlByID(kGCFlareCancelControl)) theCancel->SetDisplayMode(1);
      theForm->RequestPanelRefresh();
      break;
    case kReturnToHomeRotation: gCameraControl.ResetView(); break;
    case kEndScenarioDialog:
      if (gPhysicsThread != nullptr) gPhysicsThread->Post(kKDPhysicsDialogEnded, 1);
      break;
    case kToggleGameClock:
      if (theForm == nullptr) break;
      // Any value other than 1 becomes 1, so an odd stored value is back in order after one press.
      // The preference follows the form.
      theForm->mClockDisplay = theForm->mClockDisplay == 1 ? 0 : 1;
      gPreferences.GetData().mClockDisplay = theForm->mClockDisplay;
      break;
    case kSwapSelectedGroup: KDSendToAllPlayers(new KDMSwapSelectedUnits(0)); break;
    case kImmediateUnload: KDSendToAllPlayers(new KDMImmediateCargoUnload(1, 0, false)); break;
    case kEnterShiftMode:
    case kExitShiftMode: {
      // The messages carry the whole game time at which the key went down or up; without a physics
      // thread it is 0.
      const uint32_t theClock = gPhysicsThread != nullptr ? gPhysicsThread->mGameTimeWhole : 0;
      if (mKind == kEnterShiftMode) {
        KDSendToAllPlayers(new KDMEnterShiftMode(theClock));
      } else {
        KDSendToAllPlayers(new KDMExitShiftMode(theClock));
      }
      break;
    }
    case kToggleCameraView: return ToggleCamera(inForm, true);
    case kTogglePerspective: return ToggleCamera(inForm, false);
    case kToggleCivTechTree:
      KDPlayInterfaceSound(kGCAcceptSound);
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostToggleCommandPage();
      break;
    case kToggleWorldVisible:
      if (thePlayer != nullptr) {
        auto* theMessage = new KDMMakeWorldVisible();
        // The message names the machine it comes from; without communications the number 254 is
        // used.
        theMessage->mSource = gCommunications != nullptr ? gCommunications->GetLocalPlayerID() : 254;
        KDSendToAllPlayers(theMessage);
      }
      break;
    case kAttackMove:
      // The pointer changes just when something is selected, as the mode would otherwise have no
      // units to order.
      if (theForm != nullptr && KDGetLocalSelection() != nullptr && KDGetLocalSelection()->GetMemberCount() > 0) {
        theForm->SetPointerMode(kkdpmAttackMove);
      }
      break;
    case kToggleGhostUnitRotations: KDRotateGhosts(); break;
    case kDisplayScenarioIntro: KDShowScenarioInformation(); break;
    case kEnterScenarioEditor: return EnterScenarioEditor();
  }
  return kuieDone;
}

// ---- Commands with parameters.

int32_t KDUIEMGDisplayChat::ProcessEvent(UIForm*, uintptr_t) {
  // The chat form takes its mode from its open event.
  if (gWorld.GetLocalPlayer() != nullptr) GCPushForm(kkduiChatForm, new KDUIECEOpenChat(static_cast<uint32_t>(mMode)));
  return kuieDone;
}

int32_t KDUIEMGChangeGameSpeed::ProcessEvent(UIForm*, uintptr_t) {
  const KDWorldEntry& theLimits = KDWorldTable::GetRule(kkduiSpeedLimitsRecord);
  // The record's first word holds the bits of a float, so they must be reinterpreted and not
  // converted: 0x40000000 is 2.0 this way, while a numeric conversion would make it 1073741824.
  // The lowest speed is the record's ordinary value.
  const float theHighest = std::bit_cast<float>(theLimits.mWords[0]);
  const float theChange = KDComputeGameSpeedChange(gWorld.mGameSpeed, mIncrease != 0, theLimits.mValue, theHighest,
                                                   KDWorldTable::GetValue(kkduiSpeedStepRecord), GCSpeedLocked());
  // The message carries the resulting speed, not the difference. A change of 0 means locked or at
  // the limit, and then nothing is sent.
  if (theChange != 0.0f) KDSendToAllPlayers(new KDMGameSpeed(gWorld.mGameSpeed + theChange));
  return kuieDone;
}

int32_t KDUIEMGPauseGame::ProcessEvent(UIForm*, uintptr_t) {
  if (!gWorld.mGameInProgress || gUserInterfaceThread == nullptr) return kuieDone;
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  // A link without the hook counts as the server, so the pause is then handled on this machine.
  const bool theServer = theLink.mIsServer ? theLink.mIsServer() : true;
  if (theServer) {
    const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
    // A player number given with the event comes first, then the local player's index, then 0.
    // Because 0 stands for "not given", an event made with 0 means the local player.
    const int32_t theIndex = mPlayer != 0 ? mPlayer : (thePlayer != nullptr ? static_cast<int32_t>(thePlayer->GetIndex()) : 0);
    auto* theAction = new KDAUserPauseGame(theIndex);
    gUserInterfaceThread->QueueAction(theAction);
    theAction->Dereference();
  } else if (gCommunications != nullptr) {
    // A machine that is not the server does not pause by itself but sends a request, and its own
    // reference is released after sending.
    auto* theRequest = new NEMValueMessage(kNEMPauseRequest);
    gCommunications->SendLocalInput(theRequest, kNEAddressAll);
    theRequest->Dereference();
  }
  return kuieDone;
}

// Looks for the first visible button whose technology is flagged as a special action and presses
// it on the player's behalf. The first match ends the search, so the command row takes precedence
// over the panel buttons.
int32_t KDUIEMGSpecialActionCast::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  const KDTechTree* const theTree = thePlayer != nullptr ? thePlayer->mTechTree.get() : nullptr;
  if (inForm != nullptr && theTree != nullptr) {
    for (const auto& [theFirst, theLast] : {std::pair{kGCFirstCommandButton, kGCLastCommandButton},
                                            std::pair{kGCFirstPanelButton, kGCLastPanelButton}}) {
      for (uint32_t theID = theFirst; theID <= theLast; ++theID) {
        auto* theButton = dynamic_cast<KDUIFMGButtonObjectButton*>(inForm->GetControlByID(theID));
        if (theButton == nullptr || !theButton->IsShown()) continue;
        // Research buttons in a list mode other than 0 are left out of the search.
        if (const auto* theEntry = dynamic_cast<const KDUIFMGResearchButton*>(theButton); theEntry != nullptr && theEntry->GetListMode() != 0) {
          continue;
        }
        const KDTechTreeNode* theRecord = theTree->GetDatabaseRecord(theButton->GetTechID());
        if (theRecord == nullptr || theRecord->mData == nullptr || !theRecord->mData->HasFlag(kkdtfSpecialAction)) continue;
        // Firing the button's own trigger, with the button as argument, runs whatever event it
        // holds now, so this key needs no knowledge of the action. The use is also counted in the
        // player's statistics.
        theButton->FireTrigger(kkduiButtonTrigger, reinterpret_cast<uintptr_t>(theButton));
        thePlayer->mStatistics.AddToStat(kkduiHotKeyStatistic, 1);
        KDPlayInterfaceSound(kGCAcceptSound);
        return kuieDone;
      }
    }
  }
  // Reached when there was no form, no technology tree or no suitable button.
  KDPlayInterfaceSound(kGCRefuseSound);
  return kuieDone;
}

// Repeated use walks the camera through the selection. If the followed unit is part of it the next
// member is taken, otherwise the first one.
int32_t KDUIEMGFollowUnit::ProcessEvent(UIForm*, uintptr_t) {
  KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (thePlayer == nullptr) return kuieDone;
  KDUnit* theTarget = nullptr;
  KDUnit* theCurrent = gCameraControl.mFollowedUnit;
  if (theSelection != nullptr && theCurrent != nullptr && theCurrent->mComplexUnit != nullptr &&
      theSelection->Contains(theCurrent->mComplexUnit)) {
    const uint32_t theCount = theSelection->GetMemberCount();
    for (uint32_t i = 0; i < theCount; ++i) {
      if (theSelection->GetMember(i) == theCurrent->mComplexUnit) {
        // The remainder wraps the end round to the start: with 3 members and the last one
        // followed, (2 + 1) % 3 gives member 0. A single member follows itself.
        theTarget = theSelection->GetMember((i + 1) % theCount);
        break;
      }
    }
  }
  if (theTarget == nullptr && theSelection != nullptr && theSelection->GetMemberCount() > 0) {
    theTarget = theSelection->GetMember(0);
  }
  if (theTarget == nullptr) return kuieDone;
  // The camera holds the unit with a reference of its own.
  gCameraControl.FollowUnit(theTarget, false, 1.0f, 0.0f, 0.0f);
  // With mFollow 0 the camera is just taken to the unit. The move is finished before the following
  // stops, because stopping first would drop the unit the camera is still moving to.
  if (mFollow == 0) {
    gCameraControl.FinishMove();
    gCameraControl.StopFollowingUnit();
  }
  return kuieDone;
}

int32_t KDUIEMGKillUnits::ProcessEvent(UIForm*, uintptr_t) {
  // Sent as a message to all players, like the other orders here; mAll is passed on as a yes or
  // no.
  KDSendToAllPlayers(new KDMKillUnit(mAll != 0));
  return kuieDone;
}

int32_t KDUIEMGAttackPlayer::ProcessEvent(UIForm*, uintptr_t) {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  // Works in single play alone, where one machine takes part.
  if (KDIsMultiplayerGame() || thePlayer == nullptr) return kuieDone;
  KDSendToAllPlayers(new KDMAttackPlayers(thePlayer->GetIndex(), mFlag != 0));
  return kuieDone;
}

int32_t KDUIEMGIncrementRallyTimer::ProcessEvent(UIForm*, uintptr_t) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (theSelection == nullptr) return kuieDone;
  // Looks for one building in the selection as permission to send. The message holds just the step
  // and no unit, so the loop stops at the first building; going on would add the step once per
  // building.
  for (uint32_t i = 0; i < theSelection->GetMemberCount(); ++i) {
    KDComplexUnit* theUnit = theSelection->GetMember(i);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->IsBuilding()) {
      KDSendToAllPlayers(new KDMIncrementRallyTimer(mStep));
      break;
    }
  }
  return kuieDone;
}

int32_t KDUIEMGToggleDebugPage::ProcessEvent(UIForm* inForm, uintptr_t) {
  switch (mPage) {
    // CycleLabelMode is given the opposite of mForward, while the selection circle below has no
    // direction and moves on the same way for both.
    case kTerrainLabels: KDROTerrain::GetGameLayer().CycleLabelMode(!mForward); break;
    case kSelectionCircle: KDROUnits::CycleSelectionCircleMode(); break;
    case kMainScreenOutput:
      if (KDUIFMainGame* theForm = GCGameForm(inForm)) {
        KDUICMainScreenOutput& theOutput = theForm->GetMainScreenOutput();
        if (mForward) {
          theOutput.NextPage();
        } else {
          theOutput.PreviousPage();
        }
      }
      break;
  }
  return kuieDone;
}

int32_t KDUIEMGDumpLoadedMedia::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  // Both the optional removal and the writing use this one path, built from sFolder when it is
  // set.
  const std::filesystem::path thePath = std::filesystem::path(sFolder.empty() ? gStartupDirectory : sFolder) / "Media Dump.txt";
  std::error_code theError;
  // The form with an error code does not throw, so a file that is not there yet is no obstacle.
  if (mDeleteFirst) std::filesystem::remove(thePath, theError);
  // Opened for appending, so later dumps follow the earlier ones unless the file was removed just
  // before.
  std::FILE* theFile = std::fopen(thePath.string().c_str(), "a+");
  if (theFile == nullptr) return kuieFailed;
  if (gWorld.mGameInProgress) GCShowWhiteNotice(GCGameForm(inForm), "Dumped Media Information.");
  // A hot key's value asks for the detailed report.
  gWorld.DumpMediaInformation(theFile, mDetail || inArgument != 0);
  std::fclose(theFile);
  return kuieDone;
}

// ---- The decision dialog.

int32_t KDUIEMGOpenDesicionTree::ProcessEvent(UIForm* inForm, uintptr_t) {
  // Fits the shared dialog to one decision: it finds the tree, stores the layout, moves the parts,
  // gives the buttons their events and asks for a pause.
  if (inForm == nullptr) return kuieDone;
  UIControl* theFirst = inForm->GetControlByID(kGCFirstOption);
  UIControl* theSecond = inForm->GetControlByID(kGCFirstOption + 1);
  KDUIDecisionTree theTree;
  // The first two option buttons are both required, since the row spacing is measured between
  // them. Leaving here happens before any change, so the form stays as it was laid out.
  if (theFirst == nullptr || theSecond == nullptr || !GCFindDecisionTree(mTree, theTree)) {
    return kuieDone;
  }
  // The dialog serves every decision of the game: what this one moves and
  // shows is put back when it closes, so that the next one starts from the
  // form's own layout.
  auto* theRestore = new GCRestoreDecisionLayout(*inForm);
  inForm->SetFormCloseEvent(theRestore);
  theRestore->Dereference();
  // The distance between two option rows, cut to a whole number: tops of 100 and 130.5 give 30.
  const float thePitch = std::floor(theSecond->GetRectangle().mTop - theFirst->GetRectangle().mTop);
  // A scenario file may hold more options than the dialog has buttons:
  // only the first four are offered.
  std::vector<size_t> theOffered;
  for (size_t i = 0; i < theTree.mOptions.size() && i < kGCOptionCount; ++i) {
    // Keeps the original indices of the answers that have a text. Answers 0 and 2 filled and 1
    // empty give the list 0, 2.
    if (!theTree.mOptions[i].mText.empty()) theOffered.push_back(i);
  }
  const auto theCount = static_cast<float>(theOffered.size());
  // The form is laid out for four answers, and each one missing moves things by a row. With a
  // pitch of 30, four answers shift by 0 and two by 60. No answers shift by 90, the same as one,
  // which leaves a row for the leave button.
  const float theShift = theOffered.empty() ? 3.0f * thePitch : (4.0f - theCount) * thePitch;
  if (UIBackground* theBackground = inForm->GetBackgroundByID(kGCDecisionBackground)) {
    UIRectangle thePlace = theBackground->GetRectangle();
    thePlace.mHeight += theShift;
    theBackground->SetRectangle(thePlace);
  }
  if (UIControl* theCaption = inForm->GetControlByID(kGCDecisionCaption)) {
    GCSetControlText(*theCaption, theTree.mCaption);
    theCaption->SetDisplayMode(1);
    UIRectangle thePlace = theCaption->GetRectangle();
    thePlace.mTop += theShift;
    theCaption->SetRectangle(thePlace);
  }
  // Copied before the loop, because the loop moves the first button too and the later ones are
  // placed from its original position.
  const UIRectangle theFirstPlace = theFirst->GetRectangle();
  for (size_t k = 0; k < theOffered.size(); ++k) {
    const size_t i = theOffered[k];
    // The button follows the answer's original index i but its row follows k. With answers 0 and 2
    // offered, buttons 1 and 3 are used and stand in adjoining rows.
    UIControl* theButton = inForm->GetControlByID(kGCFirstOption + static_cast<uint32_t>(i));
    if (theButton == nullptr) continue;
    GCSetControlText(*theButton, theTree.mOptions[i].mText);
    theButton->SetDisplayMode(1);
    UIRectangle thePlace = theButton->GetRectangle();
    thePlace.mLeft = theFirstPlace.mLeft;
    // The last answer lands on the fourth row whatever the count. With the first top at 100 and a
    // pitch of 30, two answers stand at 160 and 190, and a single one stands at 190.
    thePlace.mTop = std::floor(theFirstPlace.mTop) + theShift + static_cast<float>(k) * thePitch;
    theButton->SetRectangle(thePlace);
    // The event takes the original index, not the row, so that the chat log later finds the text
    // of the answer that was really pressed.
    UIEvent* theEvent = new KDUIEMGFireDesicionTreeEffect(theTree.mOptions[i].mEffect, mTree, static_cast<int32_t>(i));
    theButton->SetTriggerEvent(kuitrReleased, theEvent);
    theEvent->Dereference();
  }
  // Without any answer the player would have no way out, so the leave button is shown and given
  // its event in this case alone.
  if (theOffered.empty()) {
    if (UIControl* theLeave = inForm->GetControlByID(kGCLeaveButton)) {
      theLeave->SetDisplayMode(1);
      UIEvent* theEvent = new KDUIEMGLeaveDesicionTree(mTree);
      theLeave->SetTriggerEvent(kuitrReleased, theEvent);
      theEvent->Dereference();
    }
  }
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  const bool theServer = theLink.mIsServer ? theLink.mIsServer() : true;
  // The pause is asked for on a server in single play, and just when the link offers it. A
  // multiplayer game runs on behind the dialog.
  if (theServer && !KDIsMultiplayerGame() && theLink.mRequestServerPause) theLink.mRequestServerPause(true);
  return kuieDone;
}

// Logs the question and the chosen answer, sends the effect to all players and closes the dialog.
int32_t KDUIEMGFireDesicionTreeEffect::ProcessEvent(UIForm*, uintptr_t) {
  KDUIDecisionTree theTree;
  // The tree is looked up again instead of being kept in the event. If it is gone, just the log
  // lines are lost, since the effect's number travels in the event itself.
  if (GCFindDecisionTree(mTree, theTree)) {
    GCAddChatLogLine(theTree.mCaption);
    // The index dates from the opening of the dialog and the tree is a fresh lookup, so it is
    // checked against both ends before use.
    if (mOption >= 0 && static_cast<size_t>(mOption) < theTree.mOptions.size()) {
      GCAddChatLogLine(theTree.mOptions[static_cast<size_t>(mOption)].mText);
    }
  }
  KDSendToAllPlayers(new KDMFireScenarioEffect(static_cast<uint32_t>(mEffect)));
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  return kuieDone;
}

// Leaves a decision without answers: the question goes to the log and the form closes, but no
// effect is sent.
int32_t KDUIEMGLeaveDesicionTree::ProcessEvent(UIForm*, uintptr_t) {
  KDUIDecisionTree theTree;
  if (GCFindDecisionTree(mTree, theTree)) GCAddChatLogLine(theTree.mCaption);
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
  return kuieDone;
}

bool KDTakeWaitingDecisionTree(int32_t& outTree) {
  KDScenarioManager* theManager = gWorld.GetScenarioManager();
  // Without a scenario manager this is false and outTree is left as it was, so callers must look
  // at the result first.
  return theManager != nullptr && theManager->TakeWaitingQuestion(outTree);
}

// ---- Camera keys.

KDUIEKeyboardScroll::KDUIEKeyboardScroll(KDAScroll* inScroll, int32_t inDirection)
    : mScroll(inScroll), mDirection(inDirection) {
  // The event shares the scroll action with others and holds its own reference from here to the
  // destructor; a null action is allowed and makes the key do nothing.
  if (mScroll != nullptr) mScroll->Reference();
}

KDUIEKeyboardScroll::~KDUIEKeyboardScroll() {
  if (mScroll != nullptr) mScroll->Dereference();
}

int32_t KDUIEKeyboardScroll::ProcessEvent(UIForm*, uintptr_t) {
  if (mScroll != nullptr) mScroll->ScrollByKey(mDirection);
  return kuieDone;
}

// Directions 0 and 1 take a full step out of or into the zoom value, 2 and 3 a tenth of it; any
// other direction changes nothing.
float KDUIEHotKeyZoom::StepZoom(float inZoom, int32_t inDirection) {
  const float theHalfPi = std::numbers::pi_v<float> * 0.5f;
  // The cosine equals the sine of zoom times half pi, so steps grow with the zoom: 0.0035 at 0,
  // about 0.0081 at 0.5 and 0.01 at 1. The clamp keeps rounding from leaving the range 0 to 1.
  const float theStep = std::clamp(std::cos(theHalfPi - inZoom * theHalfPi), 0.0f, 1.0f) * 0.0065f + 0.0035f;
  float theZoom = inZoom;
  switch (inDirection) {
    case 0: theZoom -= theStep; break;
    case 1: theZoom += theStep; break;
    case 2: theZoom -= theStep * 0.1f; break;
    case 3: theZoom += theStep * 0.1f; break;
    default: break;
  }
  // Steps at the ends are cut to fit: 0.995 plus a full step would pass 1 and becomes 1.
  return std::clamp(theZoom, 0.0f, 1.0f);
}

int32_t KDUIEHotKeyZoom::ProcessEvent(UIForm*, uintptr_t) {
  gCameraControl.SetZoom(StepZoom(gCameraControl.GetZoom(), mDirection));
  return kuieDone;
}

int32_t KDUIEHotKeyFieldOfView::ProcessEvent(UIForm*, uintptr_t) {
  // The record holds radians while SetFieldOfView is given degrees, so the value is converted
  // first: 0.8 becomes about 45.84, and one press with direction 0 makes it 45.94. The mask keeps
  // the index to the two records 0 and 1.
  const float theDegrees = gCameraControl.mViewRecords[gCameraControl.mViewRecordIndex & 1].mFieldOfView * kGCDegreesPerRadian;
  gCameraControl.SetFieldOfView(theDegrees + (mDirection == 0 ? 0.1f : -0.1f));
  return kuieDone;
}

// Turns mouse movement into angles in radians: 10 units sideways are about 0.087, or 5 degrees. At
// a zoom of exactly 0 both signs are reversed; any other zoom, however small, keeps them.
void KDUIECameraRotateKey::ComputeTurn(float inMoveX, float inMoveY, float inZoom, float& outYaw, float& outPitch) {
  outYaw = inMoveX * kGCRotatePerUnit;
  outPitch = inMoveY * kGCRotatePerUnit;
  if (inZoom == 0.0f) {
    outYaw = -outYaw;
    outPitch = -outPitch;
  }
}

int32_t KDUIECameraRotateKey::ProcessEvent(UIForm*, uintptr_t) {
  // Free turning belongs to view mode 2; in the other modes all three phases are ignored.
  if (gCameraControl.mViewMode != 2) return kuieDone;
  switch (mPhase) {
    case kDisableMouseMove: GCLockPointerMovement(true); break;
    case kEnableMouseMove: GCLockPointerMovement(false); break;
    case kRotateCamera: {
      if (gISMouse == nullptr) break;
      float theYaw = 0.0f, thePitch = 0.0f;
      // Uses the mouse's relative movement, not its position, so turning does not depend on where
      // the pointer stands while it is locked.
      ComputeTurn(static_cast<float>(gISMouse->GetRelativeX()), static_cast<float>(gISMouse->GetRelativeY()),
                  gCameraControl.GetZoom(), theYaw, thePitch);
      gCameraControl.Rotate(theYaw, thePitch);
      break;
    }
  }
  return kuieDone;
}
