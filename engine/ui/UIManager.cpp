// The manager: database, stack, update and frame.
#include "engine/ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GERasterizer.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIFormDatabase.h"
#include "engine/ui/UIMarkup.h"

namespace {
/// The engine's own events of the database: push a form (swapping it for
/// the top one when asked), pop the top one.
class UIPushFormEvent : public UIEvent {
 public:
  UIPushFormEvent(UIManager* inManager, uint32_t inFormID, bool inPopFirst)
      : mManager(inManager), mFormID(inFormID), mPopFirst(inPopFirst) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The form is looked up by id when the event runs, not when it is made. Two forms that push
    // each other can therefore be built without each needing the other first.
    UIForm* theForm = mManager->GetFormByID(mFormID);
    if (theForm == nullptr) return kuieFailed;
    // Done after the lookup, so an unknown form leaves the stack as it was. Pop(true) activates
    // the form beneath for a moment, and the Push that follows deactivates it again.
    if (mPopFirst && mManager->GetStackDepth() > 0) mManager->Pop(true);
    mManager->Push(theForm, true);
    return kuieDone;
  }

 private:
  UIManager* mManager;
  uint32_t mFormID;
  bool mPopFirst;
};

class UIPopFormEvent : public UIEvent {
 public:
  explicit UIPopFormEvent(UIManager* inManager) : mManager(inManager) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    if (mManager->GetStackDepth() == 0) return kuieFailed;
    mManager->Pop(true);
    return kuieDone;
  }

 private:
  UIManager* mManager;
};

/// Gives the caller's reference on inEvent to its holder and drops the caller's.
void Hand(UIEvent* inEvent, const std::function<void(UIEvent*)>& inHolder) {
  if (inEvent == nullptr) return;
  inHolder(inEvent);
  inEvent->Dereference();
}
}  // namespace

UIManager::UIManager(GERasterizer* inRasterizer, SESoundManager*, uint32_t inWidth, uint32_t inHeight, const void*,
                     uint32_t inScreen)
    : mRasterizer(inRasterizer), mWidth(inWidth), mHeight(inHeight), mScreen(inScreen) {}

UIManager::~UIManager() {
  // Events still waiting are not run; only the reference that QueuePendingEvent took on each is
  // given back.
  for (const PendingEvent& thePending : mPendingEvents) thePending.mEvent->Dereference();
  mPendingEvents.clear();
  // Forms close before they go, as they would on leaving the stack.
  mStack.clear();
  // mForms owns the forms while the stack holds plain pointers to them, which is why the stack is
  // emptied first.
  mForms.clear();
}

ESResult UIManager::LoadDatabase(const std::string& inFolder, const std::string& inName) {
  // The folder is joined without a separator, so inFolder must end in one or be empty: "data/"
  // gives "data/ui/forms.xml" when inName is empty.
  const std::string thePath = inFolder + "ui/" + (inName.empty() ? std::string("forms.xml") : inName);
  std::ifstream theFile(thePath, std::ios::binary);
  if (!theFile) {
    ESDebugOut("UIManager: no form database %s\n", thePath.c_str());
    return keseFileNotFound;
  }
  std::ostringstream theText;
  theText << theFile.rdbuf();
  const ESResult theResult = LoadDatabaseText(theText.str());
  if (theResult != keseOK) ESDebugOut("UIManager: the form database %s is refused\n", thePath.c_str());
  return theResult;
}

ESResult UIManager::LoadDatabaseText(const std::string& inText) {
  std::map<uint32_t, UIFormRecord> theRecords;
  UIDatabaseTables theTables;
  std::string theError;
  // Parsing fills locals without the lock; mSection is held only while the finished maps are moved
  // in. A refused text changes nothing in the manager.
  const ESResult theResult = UIFormDatabase::Read(inText, theRecords, theTables, theError);
  if (theResult != keseOK) {
    ESDebugOut("UIManager: form database: %s\n", theError.c_str());
    return theResult;
  }
  TSCriticalSectionGuard theGuard(mSection);
  // Pointers handed out earlier by GetFormRecord, GetBackgroundTable and GetFontEntry stop being
  // valid here. Forms already made stay, and GetFormByID uses the new records only for ids it has
  // not made yet.
  mRecords = std::move(theRecords);
  mBackgroundTables = std::move(theTables.mBackgrounds);
  mFontEntries = std::move(theTables.mFonts);
  return keseOK;
}

const UIBackgroundRecord* UIManager::GetBackgroundTable(uint32_t inID) const {
  const auto theFound = mBackgroundTables.find(inID);
  return theFound != mBackgroundTables.end() ? &theFound->second : nullptr;
}

const UIFontRecord* UIManager::GetFontEntry(uint32_t inID) const {
  const auto theFound = mFontEntries.find(inID);
  return theFound != mFontEntries.end() ? &theFound->second : nullptr;
}

// Takes no lock itself; GetFormByID and LayOutFormsAgain call it with mSection held. The pointer
// lasts until the next database is loaded.
const UIFormRecord* UIManager::GetFormRecord(uint32_t inID) const {
  const auto theFound = mRecords.find(inID);
  return theFound != mRecords.end() ? &theFound->second : nullptr;
}

// Builds a form on the first request and returns that same form afterwards. The manager keeps
// ownership, and an id without a record gives null.
UIForm* UIManager::GetFormByID(uint32_t inID) {
  TSCriticalSectionGuard theGuard(mSection);
  const auto theMade = mForms.find(inID);
  if (theMade != mForms.end()) return theMade->second.get();
  const UIFormRecord* theRecord = GetFormRecord(inID);
  if (theRecord == nullptr) return nullptr;
  UIForm* theForm = CreateForm(*theRecord);
  if (theForm == nullptr) return nullptr;
  // Stored before its parts are made, so that a factory asking for the same id meanwhile gets this
  // form and does not start a second one.
  mForms[inID].reset(theForm);
  for (const UIBackgroundRecord& theBackground : theRecord->mBackgrounds) {
    theForm->AddBackground(CreateBackground(theBackground, theForm));
  }
  // Push comes before pop, and pop before the game's own event id. A record with push 12 and pop 1
  // gives one event that swaps the top form for form 12. A push of 0 means none, so form 0 cannot
  // be pushed this way.
  const auto MakeEvent = [this, theForm](const UIEventRecord& inEvent, bool inFormEvent) -> UIEvent* {
    if (inEvent.mPushForm != 0) return new UIPushFormEvent(this, inEvent.mPushForm, inEvent.mPop);
    if (inEvent.mPop) return new UIPopFormEvent(this);
    if (inEvent.mID == 0) return nullptr;
    return inFormEvent ? CreateFormEvent(theForm, inEvent.mID) : CreateControlEvent(theForm, inEvent.mID);
  };
  for (const UIControlRecord& theControlRecord : theRecord->mControls) {
    UIControl* theControl = CreateControl(theForm, theControlRecord);
    // The game's control factory may return null; the control is then left out together with its
    // events.
    if (theControl == nullptr) continue;
    theForm->AddControl(theControl, 0);
    for (const auto& theTriggerEvent : theControlRecord.mEvents) {
      const uint32_t theTrigger = theTriggerEvent.first;
      Hand(MakeEvent(theTriggerEvent.second, false),
           [&](UIEvent* inEvent) { theControl->SetTriggerEvent(theTrigger, inEvent); });
    }
  }
  for (const UIHotKeyRecord& theHotKey : theRecord->mHotKeys) {
    std::array<UIEvent*, 4> theEvents{};
    // AddHotKey takes all four events in one call, so Hand does not fit. The references made here
    // are dropped in the loop after it, and entries without an event stay null.
    for (size_t i = 0; i < theEvents.size(); ++i) theEvents[i] = MakeEvent(theHotKey.mEvents[i], false);
    theForm->AddHotKey(theHotKey.mKey, theHotKey.mModifiers[0], theHotKey.mModifiers[1], theHotKey.mModifiers[2],
                       theEvents[0], theEvents[1], theEvents[2], theEvents[3], theHotKey.mValue, true);
    for (UIEvent* theEvent : theEvents) {
      if (theEvent != nullptr) theEvent->Dereference();
    }
  }
  Hand(MakeEvent(theRecord->mOpenEvent, true), [&](UIEvent* inEvent) { theForm->SetFormOpenEvent(inEvent); });
  Hand(MakeEvent(theRecord->mActivateEvent, true), [&](UIEvent* inEvent) { theForm->SetFormActivateEvent(inEvent); });
  Hand(MakeEvent(theRecord->mCloseEvent, true), [&](UIEvent* inEvent) { theForm->SetFormCloseEvent(inEvent); });
  return theForm;
}

UIForm* UIManager::CreateForm(const UIFormRecord& inRecord) {
  const auto theFactory = mFormFactories.find(inRecord.mID);
  // A factory registered with an empty function counts as none, and the plain UIForm is made.
  if (theFactory != mFormFactories.end() && theFactory->second) return theFactory->second(this, inRecord);
  return new UIForm(this, inRecord);
}

UIRectangle UIManager::BackgroundRectangle(const UIBackgroundRecord& inRecord) const {
  // A background with no width or no height fills the window, measured in window pixels and not
  // scaled. LayOutFormsAgain comes through here too, so it keeps filling the window after a
  // resize.
  if (inRecord.mRectangle.mWidth == 0.0f || inRecord.mRectangle.mHeight == 0.0f) {
    return UIRectangle{0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight)};
  }
  return Scale(inRecord.mRectangle);
}

UIBackground* UIManager::CreateBackground(const UIBackgroundRecord& inRecord, UIForm*) {
  return new UIBackground(inRecord, BackgroundRectangle(inRecord));
}

UIControl* UIManager::CreateControl(UIForm* inForm, const UIControlRecord& inRecord) {
  const UIRectangle theRectangle = Scale(inRecord.mRectangle);
  switch (inRecord.mType) {
    case kuictButton: return new UIButton(inForm, inRecord, theRectangle);
    case kuictBlinkingButton: return new UIBlinkingButton(inForm, inRecord, theRectangle);
    case kuictTextLabel: return new UITextLabel(inForm, inRecord, theRectangle);
    case kuictEditBox: return new UIEditBox(inForm, inRecord, theRectangle);
    case kuictStatusBar: return new UIStatusBar(inForm, inRecord, theRectangle);
    case kuictCheckBox: return new UICheckBox(inForm, inRecord, theRectangle);
    case kuictRadioButton: return new UIRadioButton(inForm, inRecord, theRectangle, inRecord.mRadioGroup);
    case kuictComboBox: return new UIComboBox(inForm, inRecord, theRectangle);
    case kuictListBox: return new UIListBox(inForm, inRecord, theRectangle);
    case kuictPicture: return new UIPicture(inForm, inRecord, theRectangle);
    case kuictFileListBox: return new UIFileListBox(inForm, inRecord, theRectangle);
    case kuictSlider: return new UISlider(inForm, inRecord, theRectangle);
    default: break;
  }
  // Custom types go to the game only when it has set a factory; without one they fall through to
  // the plain control below.
  if (inRecord.mType >= kuictFirstCustom && inRecord.mType <= kuictLastCustom && mControlFactory) {
    return mControlFactory(inForm, inRecord, theRectangle);
  }
  // A game control type nobody makes yet still takes its place on the form.
  return new UIControl(inForm, inRecord, theRectangle);
}

namespace {
UIEvent* AskFactories(const std::vector<UIManager::EventFactory>& inFactories, UIForm* inForm, uint32_t inEventID) {
  // Factories are asked in the order they are stored and the first event returned wins. When all
  // return null the trigger is left without an event.
  for (UIManager::EventFactory theFactory : inFactories) {
    if (UIEvent* theEvent = theFactory(inForm, inEventID)) return theEvent;
  }
  return nullptr;
}
}  // namespace

UIEvent* UIManager::CreateControlEvent(UIForm* inForm, uint32_t inEventID) const {
  return AskFactories(mControlEventFactories, inForm, inEventID);
}

UIEvent* UIManager::CreateFormEvent(UIForm* inForm, uint32_t inEventID) const {
  return AskFactories(mFormEventFactories, inForm, inEventID);
}

// Turns design units into window pixels, with separate factors across and down, so the shape may
// stretch. In a window 1.6 times the design width a left of 101 becomes 161.6 and is rounded to
// 162.
UIRectangle UIManager::Scale(const UIRectangle& inDesign) const {
  const float theX = static_cast<float>(mWidth) / kuiDesignWidth, theY = static_cast<float>(mHeight) / kuiDesignHeight;
  const auto Round = [](float inValue) { return std::floor(inValue + 0.5f); };
  return UIRectangle{Round(inDesign.mLeft * theX), Round(inDesign.mTop * theY), Round(inDesign.mWidth * theX),
                     Round(inDesign.mHeight * theY)};
}

void UIManager::SetWindowSize(uint32_t inWidth, uint32_t inHeight) {
  TSCriticalSectionGuard theGuard(mSection);
  if (mWidth == inWidth && mHeight == inHeight) return;
  mWidth = inWidth;
  mHeight = inHeight;
  LayOutFormsAgain();
}

void UIManager::LayOutFormsAgain() {
  TSCriticalSectionGuard theGuard(mSection);
  for (const auto& [theID, theForm] : mForms) {
    const UIFormRecord* const theRecord = GetFormRecord(theID);
    // A database loaded later may lack the record of a form already made; such a form keeps its
    // old places.
    if (theRecord == nullptr || theForm == nullptr) continue;
    for (const UIBackgroundRecord& theBackground : theRecord->mBackgrounds) {
      if (UIBackground* const theMade = theForm->GetBackgroundByID(theBackground.mID)) {
        theMade->SetRectangle(BackgroundRectangle(theBackground));
      }
    }
    for (const UIControlRecord& theControl : theRecord->mControls) {
      // Not every record has its control on the form, since CreateControl may have returned null
      // for it.
      if (UIControl* const theMade = theForm->GetControlByID(theControl.mID)) {
        theMade->SetRectangle(Scale(theControl.mRectangle));
      }
    }
  }
}

// ---- The stack.

void UIManager::LeaveTop() {
  // Close runs while the form is still on the stack; the callers remove it afterwards.
  if (!mStack.empty()) mStack.back()->Close();
}

// Called once the stack has its new shape, so the flag, the redraw and the activation all concern
// the form now on top.
void UIManager::EnterTop(bool inActivate) {
  mHasCurrentForm = !mStack.empty();
  RedrawAll();
  if (inActivate && !mStack.empty()) mStack.back()->Activate();
}

void UIManager::Push(UIForm* inForm, bool inOpen) {
  if (inForm == nullptr) return;
  TSCriticalSectionGuard theGuard(mSection);
  // A form is on the stack once: pushing it again brings it to the top.
  if (!mStack.empty() && mStack.back() != inForm) mStack.back()->Deactivate();
  const auto theFound = std::find(mStack.begin(), mStack.end(), inForm);
  if (theFound != mStack.end()) mStack.erase(theFound);
  mStack.push_back(inForm);
  mHasCurrentForm = true;
  RedrawAll();
  // Open comes last, so an open event that pushes another form finds this one in place and puts
  // the other above it.
  if (inOpen) inForm->Open();
}

void UIManager::Pop(bool inActivate) {
  TSCriticalSectionGuard theGuard(mSection);
  if (mStack.empty()) return;
  LeaveTop();
  mStack.pop_back();
  EnterTop(inActivate);
}

void UIManager::PopTo(UIForm* inForm, bool inActivate) {
  TSCriticalSectionGuard theGuard(mSection);
  // Knowing that inForm is on the stack is what makes the loop below end and keeps back() from
  // being called on an empty stack.
  if (!IsFormOnStack(inForm) || mStack.back() == inForm) return;
  // Forms above inForm are closed from the top down, and those in between are never activated.
  // With A, B, C on the stack, PopTo(A) closes C, then B, and activates only A.
  while (mStack.back() != inForm) {
    LeaveTop();
    mStack.pop_back();
  }
  EnterTop(inActivate);
}

void UIManager::SwapForm(UIForm* inForm, bool inActivate) {
  if (inForm == nullptr) return;
  TSCriticalSectionGuard theGuard(mSection);
  // The old top is closed, not deactivated, and the form beneath it is not activated, which sets
  // this apart from Pop followed by Push. If inForm was the top itself, it closes and opens again.
  if (!mStack.empty()) {
    LeaveTop();
    mStack.pop_back();
  }
  const auto theFound = std::find(mStack.begin(), mStack.end(), inForm);
  if (theFound != mStack.end()) mStack.erase(theFound);
  mStack.push_back(inForm);
  inForm->Open();
  EnterTop(inActivate);
}

UIForm* UIManager::GetCurrentForm() const { return mStack.empty() ? nullptr : mStack.back(); }

// Compares with the top form only, although CopyData may also draw forms lower down.
bool UIManager::IsFormVisible(uint32_t inFormID) const {
  const UIForm* theForm = GetCurrentForm();
  return theForm != nullptr && theForm->GetID() == inFormID;
}

bool UIManager::IsFormOnStack(const UIForm* inForm) const {
  return inForm != nullptr && std::find(mStack.begin(), mStack.end(), inForm) != mStack.end();
}

// ---- Update.

void UIManager::QueuePendingEvent(UIEvent* inEvent, UIForm* inForm, uintptr_t inArgument) {
  if (inEvent == nullptr) return;
  // The queue holds its own reference, which UpdateUI drops after running the event, or the
  // destructor if it never ran. inForm is kept as a plain pointer and must outlive the wait.
  inEvent->Reference();
  TSCriticalSectionGuard theGuard(mSection);
  mPendingEvents.push_back({inEvent, inForm, inArgument});
}

size_t UIManager::GetPendingEventCount() const {
  TSCriticalSectionGuard theGuard(mSection);
  return mPendingEvents.size();
}

void UIManager::UpdateUI(int32_t inX, int32_t inY) {
  // Held for the whole pass. Events run from here call Push and Pop, which lock mSection again, so
  // it must let the same thread enter more than once.
  TSCriticalSectionGuard theGuard(mSection);
  // What an event queues while the queue runs waits for the next pass.
  std::vector<PendingEvent> thePending;
  thePending.swap(mPendingEvents);
  for (const PendingEvent& theEntry : thePending) {
    theEntry.mEvent->ProcessEvent(theEntry.mForm, theEntry.mArgument);
    theEntry.mEvent->Dereference();
  }
  UpdateKeyboard();
  UpdateMouse(inX, inY);
  // Fetched after the queue and the input have run, as both may have changed the stack. All
  // controls then get the same theNow.
  if (UIForm* theForm = GetCurrentForm()) {
    const uint32_t theNow = TMGetTime();
    for (uint32_t i = 0; i < theForm->GetControlCount(); ++i) {
      UIControl* theControl = theForm->GetControlAt(i);
      if (auto* theButton = dynamic_cast<UIButton*>(theControl)) theButton->UpdateAutoRepeat(theNow);
      if (auto* theBlinking = dynamic_cast<UIBlinkingButton*>(theControl)) theBlinking->UpdateBlink(theNow);
      theControl->UpdateTextBlink(theNow);
      theControl->Tick(theNow, mMouse);
    }
  }
  // Asked for again because a control's Tick may have put another form on top.
  if (UIForm* theForm = GetCurrentForm()) theForm->Update();
}

int32_t UIManager::UpdateKeyboard() {
  if (gISKeyboard == nullptr) return 0;
  for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
    // A hot key may change the stack: each key goes to the form on top then.
    UIForm* theForm = GetCurrentForm();
    if (theForm == nullptr) return 0;
    if (theEvent.mKind == ISKeyboardEvent::kPressed) theForm->KeyPressed(theEvent.mKey, theEvent.mModifiers);
    if (theEvent.mKind == ISKeyboardEvent::kReleased) theForm->KeyReleased(theEvent.mKey, theEvent.mModifiers);
  }
  // Held keys are polled after the key events, so the form that those events left on top receives
  // them.
  if (UIForm* theForm = GetCurrentForm()) {
    theForm->UpdateHeldHotKeys([](uint32_t inKey) { return gISKeyboard->GetKeyDown(inKey); },
                               gISKeyboard->GetModifierState());
  }
  return 0;
}

void UIManager::UpdateMouse(int32_t inX, int32_t inY) {
  // Stored before the test for a mouse, so Tick gets the position even without one.
  mMouse = UIPoint{static_cast<float>(inX), static_cast<float>(inY)};
  if (gISMouse == nullptr) return;
  int32_t theWheel = 0;
  for (const ISMouseEvent& theEvent : gISMouse->GetEvents()) {
    UIForm* theForm = GetCurrentForm();
    if (theForm == nullptr) return;
    // Turns are summed over the pass: 1, 1 and -1 reach the form as one turn of 1, while 1 and -1
    // cancel and send nothing.
    if (theEvent.mKind == ISMouseEvent::kWheel) theWheel += theEvent.mWheel;
    const UIPoint thePoint{static_cast<float>(theEvent.mX), static_cast<float>(theEvent.mY)};
    // For a left-handed mouse buttons 0 and 1 change places; higher numbers, for which 1 minus the
    // button would wrap, stay as they are.
    const uint32_t theButton = mMouseLeftHanded && theEvent.mButton < 2 ? 1 - theEvent.mButton : theEvent.mButton;
    switch (theEvent.mKind) {
      case ISMouseEvent::kPressed:
        if (theButton == kuiMiddleButton) theForm->MiddleButton(true);
        theForm->MouseDown(thePoint, theButton);
        break;
      case ISMouseEvent::kReleased:
        if (theButton == kuiMiddleButton) theForm->MiddleButton(false);
        theForm->MouseUp(thePoint, theButton);
        break;
      case ISMouseEvent::kDoublePressed: theForm->DoubleClick(thePoint, theButton); break;
      default: break;
    }
  }
  // The wheel's turns of a pass reach the form once, as one movement.
  if (UIForm* theForm = GetCurrentForm(); theForm != nullptr && theWheel != 0) theForm->MouseWheel(theWheel);
  // So does the pointer's movement, after the buttons: a drag that a press
  // began moves in the same pass.
  if (UIForm* theForm = GetCurrentForm();
      theForm != nullptr && (gISMouse->GetRelativeX() != 0 || gISMouse->GetRelativeY() != 0)) {
    theForm->MouseMoved();
  }
}

void UIManager::UpdateTranslatedKey(uint32_t inCharacter, uint32_t) {
  TSCriticalSectionGuard theGuard(mSection);
  if (UIForm* theForm = GetCurrentForm()) theForm->CharacterTyped(inCharacter);
}

void UIManager::OpenIMECompositionString() {
  TSCriticalSectionGuard theGuard(mSection);
  mCompositionOpen = true;
}

void UIManager::CloseIMECompositionString() {
  TSCriticalSectionGuard theGuard(mSection);
  mCompositionOpen = false;
  ChangeIMECompositionString("", "", 0);
}

void UIManager::ChangeIMECompositionString(const std::string& inText, const std::string&, int32_t) {
  TSCriticalSectionGuard theGuard(mSection);
  UIForm* theForm = GetCurrentForm();
  // Only an edit box with the focus shows a composition. With no focus the cast of a null pointer
  // gives null and the text is dropped.
  if (auto* theEdit = theForm != nullptr ? dynamic_cast<UIEditBox*>(theForm->GetFocus()) : nullptr) {
    theEdit->SetComposition(inText);
  }
}

void UIManager::AddIMEResultString(const std::string& inText) {
  TSCriticalSectionGuard theGuard(mSection);
  // The composition is cleared before its result is typed, or the edit box would show both.
  ChangeIMECompositionString("", "", 0);
  UIForm* theForm = GetCurrentForm();
  if (theForm == nullptr) return;
  // Typed one decoded character at a time, so a letter of several UTF-8 bytes arrives as one call.
  for (char32_t theCharacter : UIMarkup::DecodeUTF8(inText)) theForm->CharacterTyped(theCharacter);
}

// ---- The frame.

void UIManager::RedrawAll() {
  ++mRedrawRequests;
  mRedrawAll = true;
}

void UIManager::CopyData() {
  TSCriticalSectionGuard theGuard(mSection);
  mDrawList.clear();
  mTopFormFirstItem = 0;
  mDirtyRectangles.clear();
  // Reads and clears the request in one step, so a RedrawAll that arrives during the copy stays
  // set for the next frame.
  const bool theAll = mRedrawAll.exchange(false);
  if (theAll) mDirtyRectangles.push_back(UIRectangle{0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight)});
  // The forms under the top one show through where it leaves room, unless
  // a form above them covers the window; the top form draws last.
  size_t theFirst = 0;
  // Searches from the top down for the first covering form. If the third of four covers the
  // window, theFirst is 2 and the last two are drawn; if none covers it, theFirst stays 0 and all
  // are drawn.
  for (size_t i = mStack.size(); i > 0; --i) {
    if (mStack[i - 1]->GetCoversFormsBelow()) {
      theFirst = i - 1;
      break;
    }
  }
  // What changed on a hidden form is drawn whole when it shows again.
  for (size_t i = 0; i < theFirst; ++i) mStack[i]->TakeDirtyRectangles();
  for (size_t i = theFirst; i < mStack.size(); ++i) {
    UIForm* theForm = mStack[i];
    // Overwritten for each form, so after the loop it marks where the top form's items begin.
    // DrawPolygons and DrawTextA split the texts between them at this index.
    mTopFormFirstItem = mDrawList.size();
    theForm->DrawBackgrounds();
    theForm->CopyData(mDrawList);
    // Taken even when everything is redrawn, so that old rectangles do not linger into the next
    // frame; they are then left out because the whole window is already listed.
    std::vector<UIRectangle> theDirty = theForm->TakeDirtyRectangles();
    if (!theAll) mDirtyRectangles.insert(mDirtyRectangles.end(), theDirty.begin(), theDirty.end());
  }
}

void UIManager::DrawPolygons() {
  if (mRasterizer == nullptr) return;
  for (size_t i = 0; i < mDrawList.size(); ++i) {
    const UIDrawItem& theItem = mDrawList[i];
    if (theItem.mKind == UIDrawItem::kText) {
      // Texts of lower forms are drawn here in list order, so that later fills of the forms above
      // can cover them. The top form's texts wait for DrawTextA.
      if (i < mTopFormFirstItem && DrawsTexts()) DrawTextItem(theItem);
      continue;
    }
    if (theItem.mKind == UIDrawItem::kHook) {
      if (theItem.mHook != nullptr) theItem.mHook->Draw(*mRasterizer, 0);
      continue;
    }
    const float theColour[4] = {theItem.mColour.mRed, theItem.mColour.mGreen, theItem.mColour.mBlue,
                                theItem.mColour.mAlpha};
    // Fully transparent fills are skipped without a call to the rasterizer.
    if (theColour[3] <= 0.0f) continue;
    mRasterizer->FillRectangle(theItem.mRectangle.mLeft, theItem.mRectangle.mTop, theItem.mRectangle.mWidth,
                               theItem.mRectangle.mHeight, theColour);
  }
}

void UIManager::DrawTextA() {
  if (mRasterizer == nullptr) return;
  // Starts at the top form, since DrawPolygons deals with the texts before it. It has to follow
  // DrawPolygons on the same draw list for the texts to lie over the fills.
  for (size_t i = mTopFormFirstItem; i < mDrawList.size(); ++i) {
    if (mDrawList[i].mKind == UIDrawItem::kText) DrawTextItem(mDrawList[i]);
  }
}

// Does not test mRasterizer; both callers return early when it is null.
void UIManager::DrawTextItem(const UIDrawItem& inItem) const {
  const float theColour[4] = {inItem.mColour.mRed, inItem.mColour.mGreen, inItem.mColour.mBlue, inItem.mColour.mAlpha};
  mRasterizer->DrawText(inItem.mText, inItem.mFace, inItem.mPixelHeight, inItem.mRectangle.mLeft,
                        inItem.mRectangle.mTop, theColour);
}
