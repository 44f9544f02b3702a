// The campaign picker: the three built-in campaigns, the custom-campaign
// chooser and the way back to single player, with the opening of the
// campaign screen (form 33) they share with the single-player menu.
// Interface thread.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"
#include "kadrel/ui/KDUIScreenEvents.h"

inline constexpr uint32_t kkdcpCampaignForm = 33;
inline constexpr uint32_t kkdcpCustomCampaignForm = 34;
/// The built-in campaigns' texts shown when a package cannot be read.
inline constexpr uint32_t kkdcpUnreadableCampaignString = 7124;
/// Said before the campaign screen replaces the current form, when the
/// string table has it.
inline constexpr uint32_t kkdcpCampaignNoticeString = 31842;

/// Form 33's scene background and the scene it shows for a custom campaign.
inline constexpr uint32_t kkdcpSceneBackground = 150;
inline constexpr const char* kkdcpCustomCampaignScene = "3DUI_NOTmain";

/// Opens the custom-campaign chooser (form 34) with its open and close
/// events, and sets form 33's scene to the custom campaigns' one.
void KDOpenCustomCampaignChooser();
/// Hands the campaign to form 33's manager and opens form 33: swapped in
/// after a notice when string 31842 exists, else pushed.
void KDOpenCampaignScenarioSelect(const UWideString& inCampaign, const UWideString& inDescription,
                                  const UWideString& inRequiredCivilization, bool inShowAll);
/// Reads the named campaign's package into form 33's manager: its
/// description and required civilization, or string 7124 as the
/// description when it cannot be read (the civilization is then kept).
void KDReadBuiltInCampaignTexts(const UWideString& inCampaign, UWideString& outDescription,
                                UWideString& ioRequiredCivilization);

/// A campaign button: built-in campaign 0, 1 or 2 (Stormcrest, Tessu,
/// Grevane), with its texts read when the single-player menu opened.
class KDUIEBuiltInCampaign : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Refills the three built-in campaigns' cached texts (single-player open).
void KDRefreshBuiltInCampaignTexts();
/// The picker's event of control id inID (85 to 88, 92), or null.
UIEvent* KDCreateCampaignPickerEvent(uint32_t inID);
/// The single-player menu's campaign button of built-in campaign inIndex.
UIEvent* KDCreateSinglePlayerCampaignEvent(uint32_t inIndex);
