// The campaign editor screen (form 24): a player assembles a custom campaign
// from the scenario folder, names it, protects it with a password, and
// saves, loads or deletes its package. The screen only shows and reads its
// controls; gCampaignEditorBehavior holds the campaign. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kadrel/ui/KDUIScreenEvents.h"

struct KDCCScenario;
class UIForm;

inline constexpr uint32_t kkdceCampaignEditorForm = 24;
inline constexpr uint32_t kkdcePleaseWaitString = 31842;
inline constexpr uint32_t kkdceLoadQuestionString = 7161;
inline constexpr uint32_t kkdceNewQuestionString = 7155;
inline constexpr uint32_t kkdceLeaveQuestionString = 7162;
inline constexpr uint32_t kkdceDeleteQuestionString = 10013;
inline constexpr uint32_t kkdceNothingSelectedString = 7208;

/// What a list line shows of a scenario: its title, else its file name,
/// without a final ".scn" in any letter case.
std::string KDCEScenarioDisplayText(const KDCCScenario& inScenario);

/// An event of form 24, told apart by its interface event id: 16 open,
/// 17 close, 190–202 the controls' events.
class KDUIECampaignEditorEvent : public KDUIECodedEvent {
 public:
  KDUIECampaignEditorEvent(const char* inClassName, uint32_t inID) : KDUIECodedEvent(inClassName, inID) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// The second half of a save: posted behind the please-wait notice so that
/// the notice is drawn before the package is written. It keeps the form and
/// the guarded step (an event id, 0 for none) to run after a good save.
class KDUIECECampaignSaveContinued : public KDUINamedEvent {
 public:
  KDUIECECampaignSaveContinued(UIForm* inForm, uint32_t inThen, std::string inReselect)
      : mForm(inForm), mThen(inThen), mReselect(std::move(inReselect)) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECECampaignSaveContinued"; }

 private:
  UIForm* mForm;
  uint32_t mThen;
  std::string mReselect;  ///< the campaign line selected before the save, to load after it
};

/// The event of form 24's id inID (16, 17, 190–202), or null.
UIEvent* KDCreateCampaignEditorEvent(uint32_t inID);
