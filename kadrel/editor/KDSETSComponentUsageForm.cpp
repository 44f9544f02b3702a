// The usage form: the scan for referring entries, its list and OK button.
#include "kadrel/editor/KDSETSComponentUsageForm.h"

#include "engine/es/ESVerify.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/ui/KDUIBGenericBackground.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Shows which scenario entries refer to a chosen one and lets a click on a line jump to the entry
// named there. Fill sets the title, empties the list and adds a line for each result of FindUsers;
// Push then brings the form up. The list box keeps mData beside its visible lines, and MouseUp
// uses the selected line number to find the component and row to jump to. FindUsers takes a
// scenario index but returns rows of the component tabs, which leave out the built-in entries.
// Pushing and popping go through the interface thread when there is one, otherwise straight to the
// form's manager.
constexpr uint32_t kUFTabStrings = 30299, kUFTitleString = 33308, kUFOKString = 30228;
constexpr UIColour kUFText{254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f, 1.0f};
constexpr UIColour kUFBlack{0.0f, 0.0f, 0.0f, 1.0f};

// A free function because the constructor passes the record to the UIForm base, before any member
// of the form exists.
UIFormRecord UFRecord() {
  UIFormRecord theRecord;
  theRecord.mID = kSETSUsageFormID;
  theRecord.mName = "ComponentUsage";
  return theRecord;
}

// The back colour has alpha 0, so the gold panel stays visible behind the controls.
UIControlRecord UFControl(uint32_t inID, uint32_t inType, const std::string& inText, const UIColour& inColour) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = inColour;
  theRecord.mBackColour = UIColour{0.0f, 0.0f, 0.0f, 0.0f};
  theRecord.mPixelHeight = 12;
  return theRecord;
}

/// Whether a game effect places itself at object or area inIndex: the
/// calamity and the graphic effect at their chosen place (area or object,
/// as their radio stores it), the cinematic on its area. A place the effect
/// does not use (left from the other radio or another action) is no use.
bool UFGamePlaceUses(const KDSMEffect& inEffect, int32_t inComponent, int32_t inIndex) {
  // mGameSubtype is compared only after the category is known to be the game one, so an equal
  // number in an effect of another category can't match.
  if (inEffect.mCategory != kkdsmeGame) return false;
  constexpr int32_t kCalamity = 2, kGraphicEffect = 3, kStartCinematic = 4;
  const bool theAtArea = inEffect.mAtArea != 0;
  switch (inEffect.mGameSubtype) {
    case kCalamity:
    case kGraphicEffect:
      // With mAtArea set and both mArea and mTargetObject at 5, the effect uses area 5 but not
      // object 5; with mAtArea 0 it is the other way round. Any component but kSETSAreas is taken
      // as objects, so callers must pass one of these two, as FindUsers does.
      return inComponent == kSETSAreas ? theAtArea && inEffect.mArea == inIndex
                                       : !theAtArea && inEffect.mTargetObject == inIndex;
    case kStartCinematic: return inComponent == kSETSAreas && inEffect.mDestinationArea == inIndex;
    default: return false;
  }
}

// Gives the size as int32_t, the type of the scan indices, so the loops compare signed with
// signed.
template <class Entry>
int32_t UFCount(const std::vector<std::unique_ptr<Entry>>& inList) {
  return static_cast<int32_t>(inList.size());
}
}  // namespace

// ---- The list --------------------------------------------------------------------

std::string KDSETSUIComponentListBox::LineText(const KDSETSUIComponentData& inLine) {
  // The tab names are consecutive strings counted by component: tab 2, the effects, reads string
  // 30299 + 2 = 30301. The text is returned unescaped, and AddLine escapes it for display.
  return KDGetString(kUFTabStrings + static_cast<uint32_t>(inLine.mComponent)).ToUTF8() + ": \"" + inLine.mName.ToUTF8() + "\"";
}

// Both stores are emptied together, since MouseUp takes line n of the box to be mData[n].
void KDSETSUIComponentListBox::Clear() {
  mData.clear();
  DeleteAllEntries();
}

void KDSETSUIComponentListBox::AddLine(const KDSETSUIComponentData& inLine) {
  mData.push_back(inLine);
  // Escaping keeps markup characters in an entry's name from being read as markup by the list. The
  // append must stay paired with the push_back above, or the later lines would jump to the wrong
  // entries.
  AppendLine(UIMarkup::Escape(LineText(inLine)));
}

bool KDSETSUIComponentListBox::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 0 && inButton != 1) return false;
  // The base class is given button 0 whichever button was used, so a right click selects a line
  // just as a left click does.
  if (!UIListBox::MouseUp(inPoint, 0, inInside)) return false;
  int32_t theLine = -1;
  // theLine starts at -1, and a negative value cast to size_t becomes huge, so the one size
  // comparison rejects both a missing selection and a line past the end. The click still counts as
  // handled.
  if (GetCurrentSelection(theLine) == 0 && mScreen != nullptr && static_cast<size_t>(theLine) < mData.size()) {
    const KDSETSUIComponentData& theData = mData[static_cast<size_t>(theLine)];
    mScreen->JumpToComponent(theData.mComponent, theData.mListIndex);
  }
  return true;
}

bool KDSETSCUOK::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  const bool theUsed = UIButton::MouseUp(inPoint, inButton, inInside);
  // The base button sees the event first; the form is popped only if it accepted a release of
  // button 0 inside the button. Dragging off before the release leaves the form open.
  if (theUsed && inButton == 0 && inInside) {
    if (gUserInterfaceThread != nullptr) {
      gUserInterfaceThread->PostPopForm(nullptr, true);
    } else if (GetForm()->GetManager() != nullptr) {
      GetForm()->GetManager()->Pop(true);
    }
  }
  return theUsed;
}

// ---- The form ---------------------------------------------------------------------

KDSETSComponentUsageForm::KDSETSComponentUsageForm(UIManager* inManager, KDSETriggerScreen* inScreen)
    : UIForm(inManager, UFRecord()) {
  // The form covers x 0.25 .. 0.75 and y 1/24 .. 5/12 of the 800 x 600 layout.
  UIBackgroundRecord theBack;
  theBack.mID = 1;
  theBack.mType = KDUIBGenericBackground::kBackgroundType;
  theBack.mPicture = "textures\\KDGenericBack_Gold";
  theBack.mColour = UIColour{0.91f, 0.85f, 0.73f, 1.0f};
  // Scaled to the window like the controls below: otherwise a larger window
  // leaves the list and the OK button partly off the panel.
  theBack.mRectangle = UIRectangle{200, 25, 400, 225};
  // Without a manager there is nothing to scale by, and the rectangle stays in 800 x 600 layout
  // units.
  if (inManager != nullptr) theBack.mRectangle = inManager->Scale(theBack.mRectangle);
  AddBackground(new KDUIBGenericBackground(theBack, theBack.mRectangle));
  mUsageListBox = new KDSETSUIComponentListBox(this, UFControl(kSETSUsageList, kuictListBox, std::string(), kUFText),
                                               UIRectangle{240, 50, 320, 150}, inScreen);
  // Users are listed without a limit: the lines past the box come into view
  // as the last shown one is chosen.
  mUsageListBox->SetScrollsAtEdges(true);
  // The form owns the box from here on; mUsageListBox is kept just to reach it, and the same goes
  // for the button and the title.
  AddControl(mUsageListBox);
  // Centred on the panel like the other two controls: 375 + 50 / 2, 240 + 320 / 2 and 250 + 300 /
  // 2 all give x 400, the middle of 200 .. 600.
  mOkButton = new KDSETSCUOK(this, UFControl(kSETSUsageOK, kuictButton, KDGetString(kUFOKString).ToUTF8(), kUFBlack),
                             UIRectangle{375, 210, 50, 25});
  AddControl(mOkButton);
  ESVerify(mOkButton != nullptr);
  mTitleLabel = new UITextLabel(this, UFControl(kSETSUsageTitle, kuictTextLabel, std::string(), kUFBlack), UIRectangle{250, 35, 300, 12});
  AddControl(mTitleLabel);
  if (inManager != nullptr) {
    // Runs after the last AddControl so that it reaches all controls in one pass; one added below
    // this loop would keep its unscaled layout rectangle.
    for (uint32_t i = 0; i < GetControlCount(); ++i) GetControlAt(i)->SetRectangle(inManager->Scale(GetControlAt(i)->GetRectangle()));
  }
}

// Takes a scenario index, built-in entries included, and not a row of the tab. The name is
// returned as a copy, so it stays valid if the entry is deleted afterwards.
UWideString KDSETSComponentUsageForm::EntryName(const KDScenarioManager& inManager, int32_t inComponent, int32_t inIndex) {
  switch (inComponent) {
    case kSETSTriggers:
      if (const KDSMTrigger* t = inManager.GetTrigger(inIndex)) return t->mName;
      break;
    case kSETSConditions:
      if (const KDSMCondition* c = inManager.GetCondition(inIndex)) return c->mName;
      break;
    case kSETSEffects:
      if (const KDSMEffect* e = inManager.GetEffect(inIndex)) return e->mName;
      break;
    case kSETSObjects:
      if (const KDSMObject* o = inManager.GetObject(inIndex)) return o->mName;
      break;
    case kSETSAreas:
      if (const KDSMArea* a = inManager.GetArea(inIndex)) return a->mName;
      break;
    case kSETSCameras:
      if (const KDSMCameraPath* p = inManager.GetCameraPath(inIndex)) return p->mName;
      break;
    default: break;
  }
  return UWideString();
}

// Goes through the scenario's lists in tab order and adds a referring entry once, however many of
// its fields name inIndex. A condition, effect or camera path as the searched entry can be found
// only by the trigger scan, unlike triggers, objects and areas, which have later blocks.
std::vector<KDSETSUIComponentData> KDSETSComponentUsageForm::FindUsers(const KDScenarioManager& m, int32_t inComponent,
                                                                       int32_t inIndex) {
  std::vector<KDSETSUIComponentData> theUsers;
  const auto Add = [&](const UWideString& inName, int32_t inTab, int32_t inLine) { theUsers.push_back({inName, inTab, inLine}); };
  // Triggers (tab 0, line = index).
  for (int32_t i = 0; i < UFCount(m.mTriggers); ++i) {
    const KDSMTrigger& t = *m.mTriggers[static_cast<size_t>(i)];
    bool theUses = false;
    switch (inComponent) {
      case kSETSConditions: theUses = t.UsesCondition(inIndex); break;
      case kSETSEffects: theUses = t.UsesEffect(inIndex); break;
      case kSETSObjects: theUses = t.UsesObject(m, inIndex); break;
      case kSETSCameras: theUses = t.UsesCameraPath(m, inIndex); break;
      // Triggers and areas as the searched entry end here, so no trigger is listed for them; their
      // users come from the blocks below.
      default: break;
    }
    if (theUses) Add(t.mName, kSETSTriggers, i);
  }
  // Conditions (tab 1, line = index - 3).
  if (inComponent == kSETSTriggers) {
    for (int32_t i = 0; i < UFCount(m.mConditions); ++i) {
      const KDSMCondition& c = *m.mConditions[static_cast<size_t>(i)];
      // The tab's rows start behind the built-in conditions: the condition at index 5 is reported
      // as row 5 - 3 = 2.
      if (c.RefersToTrigger(inIndex)) Add(c.mName, kSETSConditions, i - KDScenarioManager::kBuiltInConditions);
    }
  }
  // Effects (tab 2, line = index - 1).
  if (inComponent == kSETSTriggers || inComponent == kSETSObjects || inComponent == kSETSAreas) {
    for (int32_t i = 0; i < UFCount(m.mEffects); ++i) {
      const KDSMEffect& e = *m.mEffects[static_cast<size_t>(i)];
      // RefersToObject and RefersToArea are joined with UFGamePlaceUses by "or", so an effect that
      // matches both tests still gives a single line.
      const bool theUses = inComponent == kSETSTriggers  ? e.RefersToTrigger(inIndex)
                           : inComponent == kSETSObjects ? e.RefersToObject(inIndex) || UFGamePlaceUses(e, inComponent, inIndex)
                                                         : e.RefersToArea(inIndex) || UFGamePlaceUses(e, inComponent, inIndex);
      if (theUses) Add(e.mName, kSETSEffects, i - KDScenarioManager::kBuiltInEffects);
    }
  }
  // Objects (tab 3, line = index - 1).
  if (inComponent == kSETSObjects || inComponent == kSETSAreas) {
    for (int32_t i = 0; i < UFCount(m.mObjects); ++i) {
      const KDSMObject& o = *m.mObjects[static_cast<size_t>(i)];
      // The searched entry is not left out of the scan, so an object that refers to itself appears
      // among its own users.
      const bool theUses = inComponent == kSETSObjects ? o.UsesObject(inIndex) : o.UsesArea(inIndex);
      if (theUses) Add(o.mName, kSETSObjects, i - KDScenarioManager::kBuiltInObjects);
    }
  }
  // Areas (tab 4, line = index - 2).
  if (inComponent == kSETSAreas) {
    for (int32_t i = 0; i < UFCount(m.mAreas); ++i) {
      const KDSMArea& a = *m.mAreas[static_cast<size_t>(i)];
      if (a.IsLinkedTo(inIndex)) Add(a.mName, kSETSAreas, i - KDScenarioManager::kBuiltInAreas);
    }
  }
  return theUsers;
}

void KDSETSComponentUsageForm::Fill(const UWideString& inName, int32_t inComponent, int32_t inScenarioIndex) {
  mName = inName;
  mComponent = inComponent;
  mScenarioIndex = inScenarioIndex;
  // Quotes, name and the fixed text are escaped as one string, so a name with markup characters
  // shows as typed.
  mTitleLabel->SetText(UIMarkup::Escape("\"" + inName.ToUTF8() + "\" " + KDGetString(kUFTitleString).ToUTF8()));
  mUsageListBox->Clear();
  const KDScenarioManager* theManager = KDSETriggerScreen::Manager();
  // The title is set and the old lines are gone by now, so without a manager the form shows the
  // new name over an empty list and not the previous entry's users.
  if (theManager == nullptr) return;
  for (const KDSETSUIComponentData& theLine : FindUsers(*theManager, inComponent, inScenarioIndex)) mUsageListBox->AddLine(theLine);
}

// With neither an interface thread nor a manager the call has no effect.
void KDSETSComponentUsageForm::Push() {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostPushForm(this, false);
  } else if (GetManager() != nullptr) {
    GetManager()->Push(this, false);
  }
}
