// The game screen's statistics graphs.
#include "kadrel/ui/KDUIEInGameGraphs.h"

#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr float kIGColourBoxOpacity = 0.5f;

// Packs a colour as 0xRRGGBB. Each channel is clamped to 0..1 and rounded by adding 0.5 before the
// cast truncates, so red 1, green 0.5, blue 0 gives 255, 128, 0, or 0xFF8000.
uint32_t IGPackedColour(const GEColor& inColour) {
  const auto Byte = [](float inValue) {
    return static_cast<uint32_t>(inValue <= 0.0f ? 0.0f : (inValue >= 1.0f ? 255.0f : inValue * 255.0f + 0.5f));
  };
  return Byte(inColour.mRed) << 16 | Byte(inColour.mGreen) << 8 | Byte(inColour.mBlue);
}

// The firing form is used only if it holds the graph control; otherwise the game form is looked up
// by id. The result can be null, so both events test it before drawing.
UIForm* IGGameFormFor(UIForm* inForm) {
  if (inForm != nullptr && inForm->GetControlByID(kkdigGraphControl) != nullptr) return inForm;
  return gUIManager != nullptr ? gUIManager->GetFormByID(kkduiGameForm) : nullptr;
}
}  // namespace

bool& KDEconomyGraphSwitch() {
  // Returned by reference, so the economy event flips this one value in place and later openings
  // find it as it was left.
  static bool sSwitch = false;
  return sSwitch;
}

void KDShowInGameStatistic(UIForm& ioForm, uint32_t inStatistic) {
  // The cast gives null for a missing control as well as for one of another class, and the form is
  // then left untouched.
  auto* const theGraph = dynamic_cast<KDUIPGSLineGraph*>(ioForm.GetControlByID(kkdigGraphControl));
  if (theGraph == nullptr) return;
  // An empty graph goes in before the loop, so the series added below don't join those of an
  // earlier showing.
  theGraph->SetGraph(UGraph{}, inStatistic);
  // The statistic's name heads the graph ("<name> over time") and names
  // its y axis; time runs along x.
  const std::string theName = UIMarkup::Escape(KDGetString(kkdigStatisticNameBase + inStatistic).ToUTF8());
  // Statistic 13, for example, takes its name from string 31213. Each text is escaped before
  // joining, so markup characters in it show as plain text.
  theGraph->SetGraphTexts(inStatistic, theName + " " + UIMarkup::Escape(KDGetString(kkdigGraphTitleSuffix).ToUTF8()),
                          UIMarkup::Escape(KDGetString(kkdigGraphTimeAxis).ToUTF8()), theName);
  // Nature (player 0) keeps no statistics worth a line.
  for (uint32_t k = 1; k < gWorld.mNumberOfPlayers; ++k) {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(k);
    if (thePlayer == nullptr) continue;
    const KDPlayerStatistics& theStatistics = thePlayer->mStatistics;
    std::vector<KDUIPGSLineGraph::Pair> thePairs;
    // Without a recorded series the line still gets one point, the current value added below.
    if (const KDPlayerStatistic* const theSeries = theStatistics.GetStatistic(inStatistic)) {
      for (const auto& [theValue, theTime] : theSeries->mSamples) thePairs.emplace_back(static_cast<int32_t>(theValue), theTime);
    }
    // The value now ends the line. It goes into the graph's copy only: the
    // statistics are the simulation's, the same on every machine, and this
    // screen is one machine's.
    thePairs.emplace_back(theStatistics.GetStat(inStatistic), static_cast<int32_t>(KDGetGameClock()));
    theGraph->AddSeries(thePairs, inStatistic, IGPackedColour(thePlayer->mColor), 0, 0);
    // Player 3 has box 277 and label 293. The two id ranges stay apart only up to player 16: box
    // 17 would be 291, which is player 1's label.
    if (UIControl* const theBox = ioForm.GetControlByID(kkdigColourBoxBase + k)) {
      theBox->SetColours(theBox->GetTextColour(),
                         UIColour{thePlayer->mColor.mRed, thePlayer->mColor.mGreen, thePlayer->mColor.mBlue, kIGColourBoxOpacity});
      theBox->SetDisplayMode(1);
    }
    if (auto* const theName = dynamic_cast<UITextLabel*>(ioForm.GetControlByID(kkdigNameLabelBase + k))) {
      theName->SetText(thePlayer->mName.ToUTF8());
      theName->SetDisplayMode(1);
    }
  }
  ioForm.SetEntityGroupEnabled(kkdigGraphGroup, true);
  theGraph->SetDisplayMode(1);
  theGraph->ShowGraph(inStatistic);
}

int32_t KDUIEIGShowInGameArmyGraph::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* const theForm = IGGameFormFor(inForm);
  if (theForm == nullptr) return kuieDone;
  KDShowInGameStatistic(*theForm, kkdigArmyStatistic);
  if (UIControl* const theSwitch = theForm->GetControlByID(kkdigEconomySwitch)) theSwitch->SetDisplayMode(0);
  return kuieDone;
}

int32_t KDUIEIGShowInGameEconomyGraph::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* const theForm = IGGameFormFor(inForm);
  if (theForm == nullptr) return kuieDone;
  // The flip comes before drawing, so the first press turns false to true and shows statistic 14.
  // An opening that isn't from the switch keeps the last choice, initially 25.
  if (mFromControl) KDEconomyGraphSwitch() = !KDEconomyGraphSwitch();
  KDShowInGameStatistic(*theForm, KDEconomyGraphSwitch() ? kkdigEconomyStatistic : kkdigOtherEconomyStatistic);
  if (UIControl* const theSwitch = theForm->GetControlByID(kkdigEconomySwitch)) {
    theSwitch->SetDisplayMode(1);
    // The switch gets an instance built with true, whichever instance opened the graph, so that
    // pressing it flips the value.
    SetControlTriggerEvent(theSwitch, kuitrReleased, new KDUIEIGShowInGameEconomyGraph(true));
  }
  return kuieDone;
}
