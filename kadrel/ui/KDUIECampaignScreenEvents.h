// The campaign screens: the custom campaign chooser (form 34), which lists
// the custom packages and hands the chosen one to the campaign scenario
// selection (form 33), which lists the campaign's scenarios with those
// completed, takes a difficulty and starts the chosen scenario through the
// scenario information screen. Interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDCCScenario.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class FSFileSpec;
class KDPScenarioDescription;

inline constexpr uint32_t kkdcssNoCustomCampaignString = 7175;
inline constexpr uint32_t kkdcssCompletedString = 31807;

/// A line of the scenario list and the campaign scenario it starts.
struct KDCSSLine {
  std::string mText;
  uint32_t mScenario = 0;
};

/// The scenario's display text: its title, else its file name.
UWideString KDCSSDisplayName(const KDCCScenario& inScenario);
/// The scenario list's lines. With inShowAll every scenario, the completed
/// ones (by file name) with inSuffix; else the completed scenarios in order
/// and the first one not completed. outSelected is the line to select.
std::vector<KDCSSLine> KDMakeCampaignScenarioLines(const std::vector<KDCCScenario>& inScenarios,
                                                   const std::vector<UWideString>& inCompleted, bool inShowAll,
                                                   const std::string& inSuffix, int32_t& outSelected);
/// Whether a package of checksum inActual may be played where inExpected
/// is asked for: 0 (a custom campaign) and 1 accept any package.
bool KDAcceptCampaignChecksum(uint32_t inExpected, uint32_t inActual);
/// Hands a campaign scenario read from the package to the scenario
/// information screen: its description with the packed names of its sound
/// and picture, its file, marked as a campaign scenario of the chosen
/// difficulty and not one of a running game.
void KDGiveCampaignScenarioInformation(const KDPScenarioDescription& inDescription,
                                       std::unique_ptr<FSFileSpec> inFile);
/// The custom packages of the campaign folder, in name order, without their
/// extension; built-in campaigns (any letter case) are left out.
std::vector<std::string> KDListCustomCampaigns();

/// An event of forms 33 and 34, told apart by its id (see the source).
class KDUIECampaignScreenEvent : public KDUIECodedEvent {
 public:
  using KDUIECodedEvent::KDUIECodedEvent;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Installs form 33's open and close events.
void KDInstallCampaignScenarioSelectEvents(UIForm& ioForm);
/// Installs form 34's open and close events.
void KDInstallCustomCampaignChooserEvents(UIForm& ioForm);
/// The line index → campaign scenario index of form 33's list as last filled.
const std::vector<KDCSSLine>& KDGetCampaignScenarioLines();
