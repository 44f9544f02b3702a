// The objectives list: lines, hovering, help text and the seen mark.
#include "kadrel/ui/KDUITLObjectives.h"

#include <algorithm>

#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// The local player's objective inObjective, or null.
const KDSMObjective* ObjectivesFindLocal(const KDScenarioManager& inScenario, int32_t inObjective) {
  // Objectives are found by their number and not by their place in the list, so the list is
  // searched. The result points into the scenario's own list and must not be kept beyond a change
  // of that list.
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr) return nullptr;
  const std::vector<KDSMObjective>* theList = inScenario.GetPlayerObjectives(static_cast<int32_t>(thePlayer->GetIndex()));
  if (theList == nullptr) return nullptr;
  for (const KDSMObjective& theObjective : *theList) {
    if (theObjective.mNumber == inObjective) return &theObjective;
  }
  return nullptr;
}
}  // namespace

KDUITLObjectives::KDUITLObjectives(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UITextLabel(inForm, inRecord, inRectangle) {
  // Text is white by default and the background colour is left as the base class set it;
  // AddObjective marks deviating lines itself.
  SetColours(UIColour{1.0f, 1.0f, 1.0f, 1.0f}, GetBackColour());
  UITextLabel::DeleteArray();
}

// A negative inObjective makes a heading, without picture or colour. Completion is tested first,
// so a completed objective is grey even when inNormalColour is false.
void KDUITLObjectives::AddObjective(const std::string& inText, int32_t inObjective, bool inNormalColour, bool inCompleted) {
  // Scenario texts come from files: they are shown literally.
  std::string theLine = UIMarkup::Escape(inText);
  if (inObjective >= 0) {
    std::string thePrefix = "/t[" + std::string(inCompleted ? kDonePicture : kOpenPicture) + "] ";
    if (inCompleted) {
      thePrefix += "/s" + std::to_string(kDoneStyle) + "#/r128/g128/b128#";
    } else if (!inNormalColour) {
      thePrefix += "/r0/g128/b255#";
    }
    theLine = thePrefix + theLine + "/fd";
  }
  // A new paragraph, even after an empty heading; every line it takes
  // belongs to the objective (or the heading).
  SetText(mLineObjectives.empty() ? theLine : GetText() + "\n" + theLine);
  // The line table must grow by as many entries as the text has lines, or hovering would pick the
  // wrong objective. A text "A\nB" for objective 4 adds two entries, both 4.
  const auto theLines = 1 + static_cast<size_t>(std::count(theLine.begin(), theLine.end(), '\n'));
  mLineObjectives.insert(mLineObjectives.end(), theLines, inObjective);
}

// Text and line table are cleared together, because MouseMove uses a text line's index directly in
// the table.
void KDUITLObjectives::DeleteArray() {
  mLineObjectives.clear();
  UITextLabel::DeleteArray();
}

void KDUITLObjectives::MouseMove(const UIPoint& inPoint) {
  const int32_t theLine = GetLineFromMousePosition(inPoint);
  // Points outside the text and lines beyond the table count as -1, the same as a heading added
  // with -1. The help string is asked for again only when the hovered objective changes, not at
  // every movement.
  const int32_t theHovered = theLine >= 0 && static_cast<size_t>(theLine) < mLineObjectives.size()
                                 ? mLineObjectives[static_cast<size_t>(theLine)]
                                 : -1;
  if (theHovered == mHovered) return;
  mHovered = theHovered;
  if (mForm != nullptr) mForm->UpdateHelpString();
}

// Returns false with an empty text when there is no scenario, no hovered objective or no entry for
// it. Here mHovered is an index into the scenario's description, whose help text is escaped so
// that it shows literally.
bool KDUITLObjectives::SetHelpString(std::string& outText) const {
  outText.clear();
  const KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  if (theScenario == nullptr || mHovered < 0) return false;
  const auto& theTexts = theScenario->mDescription.mObjectives;
  if (static_cast<size_t>(mHovered) >= theTexts.size()) return false;
  outText = UIMarkup::Escape(theTexts[static_cast<size_t>(mHovered)].mHelp.ToUTF8());
  // The scenario learns that the player has read it.
  auto* theAction = new KDAHelpTextDisplayedForObjective(mHovered);
  // With an interface thread the action is queued; otherwise it runs at once, inside this call.
  // The local reference is released either way.
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(theAction);
  } else {
    theAction->Perform();
  }
  theAction->Dereference();
  return true;
}

void KDAHelpTextDisplayedForObjective::Perform() {
  KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (theScenario == nullptr || thePlayer == nullptr) return;
  const KDSMObjective* theObjective = ObjectivesFindLocal(*theScenario, mObjective);
  // The help text can be shown many times, but only the first showing of a new objective goes on.
  // Later ones stop here and cause no further refresh.
  if (theObjective == nullptr || theObjective->mNew == 0) return;
  theScenario->MarkPlayerObjectiveSeen(static_cast<int32_t>(thePlayer->GetIndex()), mObjective);
  // The refresh follows the marking, so the list is redrawn with the new state. It is posted when
  // there is an interface thread and called directly otherwise.
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostRefreshObjectives();
  } else if (gGameFormOperations != nullptr) {
    gGameFormOperations->RefreshObjectives();
  }
}
