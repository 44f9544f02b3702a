// Forms, their backgrounds and hot keys.
#include "engine/ui/UIForm.h"

#include <algorithm>

#include "engine/is/ISKeyboard.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIManager.h"

// Routes input to a form's hot keys, controls and events, and gathers what the form draws. A key
// press tries the enabled hot keys first, then the focused control, then Tab. A mouse press picks
// the topmost live control, which holds the mouse until the release. Events run in the middle of
// these paths and may change the form, so the key paths hold references to events, and each change
// to the screen adds a dirty rectangle for the next redraw.
void UIBackground::CopyData(UIDrawList& outItems) const {
  if (!mShown) return;
  UIDrawItem theItem;
  // An empty picture name selects the plain rectangle; the colour goes along in both cases.
  theItem.mKind = mPicture.empty() ? UIDrawItem::kRectangle : UIDrawItem::kPicture;
  theItem.mRectangle = mRectangle;
  theItem.mColour = mColour;
  theItem.mPicture = mPicture;
  outItems.push_back(theItem);
}

UIHotKey::UIHotKey(uint32_t inKey, const std::array<uint32_t, 3>& inModifiers,
                   const std::array<UIEvent*, 4>& inEvents, uint32_t inValue)
    : mKey(inKey), mModifiers(inModifiers), mValue(inValue) {
  for (size_t i = 0; i < inEvents.size(); ++i) mEvents[i].Set(inEvents[i]);
}

uint32_t UIHotKey::GetModifierWord() const {
  uint32_t theWord = 0;
  for (uint32_t theModifier : mModifiers) {
    // Unused slots add no bits, so a binding without modifiers yields 0 and matches only a press
    // made with none held.
    if (theModifier != kuiNoKey) theWord |= ISKeyboard::ComputeModifierState(theModifier);
  }
  return theWord;
}

int32_t UIHotKey::Fire(UIForm* inForm) const {
  int32_t theResult = kuieDone;
  for (const UIEventReference& theEvent : mEvents) {
    // A failure is remembered but does not stop the loop, so the later events still run.
    if (theEvent.Fire(inForm, mValue) != kuieDone) theResult = kuieFailed;
  }
  return theResult;
}

int32_t UIHotKey::FirePhase(UIForm* inForm, Phase inPhase) const {
  return mEvents[inPhase].Fire(inForm, mValue);
}

UIForm::UIForm(UIManager* inManager, const UIFormRecord& inRecord)
    : mManager(inManager), mID(inRecord.mID), mName(inRecord.mName) {}

UIForm::~UIForm() = default;

void UIForm::AddControl(UIControl* inControl, uint32_t) {
  if (inControl == nullptr) return;
  mControls.emplace_back(inControl);
  MarkDirty(inControl->GetRectangle());
}

void UIForm::AddBackground(UIBackground* inBackground, const UIBackground* inBefore) {
  if (inBackground == nullptr) return;
  inBackground->SetForm(this);
  const auto thePlace = std::find_if(mBackgrounds.begin(), mBackgrounds.end(),
                                     [inBefore](const std::unique_ptr<UIBackground>& inHeld) { return inHeld.get() == inBefore; });
  // When inBefore is not held by the form, the search ends at end() and the background goes last,
  // as with null. The list takes ownership of the raw pointer here.
  mBackgrounds.emplace(inBefore != nullptr ? thePlace : mBackgrounds.end(), inBackground);
}

void UIForm::DrawBackgrounds() {
  for (const auto& theBackground : mBackgrounds) {
    if (theBackground->GetShown()) theBackground->DrawBackground(theBackground->GetRectangle());
  }
}

bool UIForm::RemoveControl(UIControl* inControl) {
  const auto theFound = std::find_if(mControls.begin(), mControls.end(),
                                     [inControl](const std::unique_ptr<UIControl>& inHeld) { return inHeld.get() == inControl; });
  if (inControl == nullptr || theFound == mControls.end()) return false;
  // The focus and the mouse holder are plain pointers into mControls, so both must be dropped
  // before the erase deletes the control. Its rectangle is read before that for the same reason.
  if (mFocus == inControl) mFocus = nullptr;
  if (mPressed == inControl) mPressed = nullptr;
  MarkDirty(inControl->GetRectangle());
  mControls.erase(theFound);
  return true;
}

bool UIForm::RemoveBackground(uint32_t inID) {
  const auto theFound = std::find_if(mBackgrounds.begin(), mBackgrounds.end(),
                                     [inID](const std::unique_ptr<UIBackground>& inHeld) { return inHeld->GetID() == inID; });
  if (theFound == mBackgrounds.end()) return false;
  MarkDirty((*theFound)->GetRectangle());
  mBackgrounds.erase(theFound);
  return true;
}

bool UIForm::IsControlLive(const UIControl& inControl) const {
  // Group 0 stands for no group, so such a control depends on its shown flag alone.
  return inControl.IsShown() && (inControl.GetEntityGroup() == 0 || GetEntityGroupEnabled(inControl.GetEntityGroup()));
}

void UIForm::AddHotKey(uint32_t inKey, uint32_t inModifier1, uint32_t inModifier2, uint32_t inModifier3,
                       UIEvent* inFirst, UIEvent* inSecond, UIEvent* inThird, UIEvent* inFourth, uint32_t inValue,
                       bool inEnabled) {
  // A key added with inEnabled false is not bound at all, so enabling its group later does not
  // bring it back.
  if (!inEnabled || inKey == kuiNoKey) return;
  mHotKeys.push_back(std::make_unique<UIHotKey>(inKey, std::array<uint32_t, 3>{inModifier1, inModifier2, inModifier3},
                                                std::array<UIEvent*, 4>{inFirst, inSecond, inThird, inFourth},
                                                inValue));
  // inValue is both the argument passed to the events and the group number, so a key added to a
  // disabled group starts disabled.
  mHotKeys.back()->mEnabled = IsHotKeyGroupEnabled(inValue);
}

void UIForm::SetHotKeyGroupEnabled(uint32_t inGroup, bool inEnabled) {
  // The list remembers disabled groups even when they have no keys yet, which lets AddHotKey give
  // later keys the right state. The two tests below keep each group in it at most once.
  const auto theFound = std::find(mDisabledHotKeyGroups.begin(), mDisabledHotKeyGroups.end(), inGroup);
  if (inEnabled && theFound != mDisabledHotKeyGroups.end()) mDisabledHotKeyGroups.erase(theFound);
  if (!inEnabled && theFound == mDisabledHotKeyGroups.end()) mDisabledHotKeyGroups.push_back(inGroup);
  for (const auto& theHotKey : mHotKeys) {
    if (theHotKey->GetGroup() == inGroup) theHotKey->mEnabled = inEnabled;
  }
}

bool UIForm::IsHotKeyGroupEnabled(uint32_t inGroup) const {
  return std::find(mDisabledHotKeyGroups.begin(), mDisabledHotKeyGroups.end(), inGroup) == mDisabledHotKeyGroups.end();
}

void UIForm::RemoveHotKeyGroup(uint32_t inGroup) {
  // Only the bindings go. A group that was disabled stays disabled, and keys added to it
  // afterwards start that way.
  std::erase_if(mHotKeys, [inGroup](const std::unique_ptr<UIHotKey>& inHotKey) { return inHotKey->GetGroup() == inGroup; });
}

std::vector<std::string> UIForm::OutputHotKeys() const {
  std::vector<std::string> theLines;
  for (const auto& theHotKey : mHotKeys) {
    std::string theLine = "key " + std::to_string(theHotKey->GetKey());
    for (const uint32_t theModifier : theHotKey->GetModifiers()) {
      if (theModifier != kuiNoKey) theLine += " mod " + std::to_string(theModifier);
    }
    theLine += " group " + std::to_string(theHotKey->GetGroup());
    theLines.push_back(std::move(theLine));
  }
  return theLines;
}

void UIForm::AddGroupHotKey(uint32_t inGroup, uint32_t inKey, uint32_t inModifier, UIEvent* inPress,
                            UIEvent* inRelease) {
  if (inKey == kuiNoKey) return;
  // The slots follow UIHotKey::Phase: press, held, release, double press. The two nulls leave held
  // and double press without an event.
  AddHotKey(inKey, inModifier, kuiNoKey, kuiNoKey, inPress, nullptr, inRelease, nullptr, inGroup);
}

uint32_t UIForm::CountHotKeysOfGroup(uint32_t inGroup) const {
  return static_cast<uint32_t>(std::count_if(mHotKeys.begin(), mHotKeys.end(), [inGroup](const std::unique_ptr<UIHotKey>& inKey) {
    return inKey->GetGroup() == inGroup;
  }));
}

void UIForm::SetEntityGroupEnabled(uint32_t inGroup, bool inEnabled) {
  // Leaving early when nothing changes spares a redraw and keeps a group from being listed twice.
  if (GetEntityGroupEnabled(inGroup) == inEnabled) return;
  std::erase(mEnabledEntityGroups, inGroup);
  if (inEnabled) mEnabledEntityGroups.push_back(inGroup);
  // The group's controls appear or leave the screen.
  for (const auto& theControl : mControls) {
    if (theControl->GetEntityGroup() == inGroup) MarkDirty(theControl->GetRectangle());
  }
}

bool UIForm::GetEntityGroupEnabled(uint32_t inGroup) const {
  return std::find(mEnabledEntityGroups.begin(), mEnabledEntityGroups.end(), inGroup) != mEnabledEntityGroups.end();
}

UIControl* UIForm::GetControlByID(uint32_t inID) const {
  for (const auto& theControl : mControls) {
    if (theControl->GetID() == inID) return theControl.get();
  }
  return nullptr;
}

UIBackground* UIForm::GetBackgroundByID(uint32_t inID) const {
  for (const auto& theBackground : mBackgrounds) {
    if (theBackground->GetID() == inID) return theBackground.get();
  }
  return nullptr;
}

void UIForm::MouseWheel(int32_t inSteps) {
  if (inSteps != 0) mWheelMoveEvent.Fire(this, 0);
}

void UIForm::MiddleButton(bool inDown) { (inDown ? mMiddlePressedEvent : mMiddleUnpressedEvent).Fire(this, 0); }

void UIForm::MouseMoved() { mMouseMoveEvent.Fire(this, 0); }

void UIForm::SetMouseButtonUnpressedEvent(uint32_t inButton, UIEvent* inEvent) {
  if (inButton < mUnpressedEvents.size()) mUnpressedEvents[inButton].Set(inEvent);
}

void UIForm::Open() {
  for (const auto& theBackground : mBackgrounds) {
    theBackground->LoadBackground();
    theBackground->Open();
  }
  // A rectangle this large reaches past the edges of the window, so the whole form is drawn again.
  MarkDirty(UIRectangle{0, 0, 1e6f, 1e6f});
  mOpenEvent.Fire(this, 0);
}

void UIForm::Activate() {
  MarkDirty(UIRectangle{0, 0, 1e6f, 1e6f});
  mActivateEvent.Fire(this, 0);
}

void UIForm::Deactivate() { mDeactivateEvent.Fire(this, 0); }

void UIForm::Close() {
  // A button still down at closing must not send its release to a control after the form is opened
  // again.
  mPressed = nullptr;
  for (const auto& theBackground : mBackgrounds) theBackground->UnloadBackground();
  mCloseEvent.Fire(this, 0);
}

void UIForm::SetFocus(UIControl* inControl) {
  // Both the control losing the focus and the one gaining it are told, since either may look
  // different afterwards.
  if (mFocus != nullptr) mFocus->Invalidate();
  mFocus = inControl;
  if (mFocus != nullptr) mFocus->Invalidate();
}

void UIForm::Tab() {
  const size_t theCount = mControls.size();
  size_t theStart = theCount;
  for (size_t i = 0; i < theCount; ++i) {
    if (mControls[i].get() == mFocus) theStart = i;
  }
  for (size_t theStep = 1; theStep <= theCount; ++theStep) {
    // With the focus on index 2 of 4 controls the order is 3, 0, 1, 2, so a lone candidate gets
    // the focus again. With no controls the loop never runs, which keeps the remainder from
    // dividing by 0.
    UIControl* const theControl = mControls[(theStart + theStep) % theCount].get();
    if (!theControl->TakesFocus() || !theControl->IsShown()) continue;
    SetFocus(theControl);
    theControl->FireTrigger(kuitrTabbedTo, 0);
    return;
  }
}

bool UIForm::KeyPressed(uint32_t inKey, uint32_t inModifiers) {
  // Hot keys match on the exact modifier word, so Ctrl+S and S stay apart.
  // A second press of the same binding within the double-press time also
  // fires its double-press event.
  for (size_t i = 0; i < mHotKeys.size(); ++i) {
    UIHotKey& theHotKey = *mHotKeys[i];
    // The first enabled binding that matches takes the press and ends the search, so the order of
    // adding decides between equal bindings.
    if (!theHotKey.mEnabled || theHotKey.GetKey() != inKey || theHotKey.GetModifierWord() != inModifiers) continue;
    // Clearing the mark on the key's other bindings leaves just this one to answer the release in
    // KeyReleased.
    for (const auto& theOther : mHotKeys) {
      if (theOther->GetKey() == inKey) theOther->mPressed = false;
    }
    theHotKey.mPressed = true;
    const uint32_t theNow = TMGetTime();
    // The unsigned difference stays right when the millisecond counter wraps past its maximum.
    const bool theDouble = theHotKey.mLastPressTime != 0 && theNow - theHotKey.mLastPressTime <= kuiDoublePressTime;
    // A double press stores 0, so a third quick press starts a new pair instead of counting as
    // another double. A time of 0 is stored as 1, because 0 means never pressed.
    theHotKey.mLastPressTime = theDouble ? 0 : std::max<uint32_t>(theNow, 1);
    // The events may change the form's hot keys: hold the binding's events.
    UIEventReference thePress, theSecond;
    thePress.Set(theHotKey.GetEvent(UIHotKey::kPress));
    if (theDouble) theSecond.Set(theHotKey.GetEvent(UIHotKey::kDoublePress));
    // The group is copied before firing, because an event that removes this binding leaves
    // theHotKey referring to a deleted object.
    const uint32_t theValue = theHotKey.GetGroup();
    thePress.Fire(this, theValue);
    theSecond.Fire(this, theValue);
    return true;
  }
  if (mFocus != nullptr && mFocus->IsShown() && mFocus->KeyPressed(inKey, inModifiers)) return true;
  // The Tab key walks the focus when nothing else took it.
  constexpr uint32_t kTabKey = 15;
  if (inKey == kTabKey && inModifiers == 0 && mFocus != nullptr && mFocus->TakesFocus()) {
    Tab();
    return true;
  }
  return false;
}

bool UIForm::KeyReleased(uint32_t inKey, uint32_t) {
  // A release answers whatever the modifiers are by then (a modifier may go
  // up before the key): the binding the key's press matched, or, for a
  // press this form did not see, every binding of the key.
  const bool theSeen = std::any_of(mHotKeys.begin(), mHotKeys.end(), [inKey](const std::unique_ptr<UIHotKey>& inHotKey) {
    return inHotKey->GetKey() == inKey && inHotKey->mPressed;
  });
  // Releases are collected and referenced first and run after the loop, since an event may add or
  // remove hot keys and upset the iteration.
  std::vector<std::pair<UIEvent*, uint32_t>> theReleases;
  for (const auto& theHotKey : mHotKeys) {
    if (theHotKey->GetKey() != inKey) continue;
    const bool thePressed = theHotKey->mPressed;
    theHotKey->mPressed = false;
    // If Ctrl+S matched the press and Ctrl goes up first, the release of S still goes to the
    // Ctrl+S binding and not to plain S.
    if (theSeen && !thePressed) continue;
    if (theHotKey->mEnabled && theHotKey->HasEvent(UIHotKey::kRelease)) {
      UIEvent* theEvent = theHotKey->GetEvent(UIHotKey::kRelease);
      theEvent->Reference();
      theReleases.emplace_back(theEvent, theHotKey->GetGroup());
    }
  }
  for (const auto& [theEvent, theValue] : theReleases) {
    theEvent->ProcessEvent(this, theValue);
    theEvent->Dereference();
  }
  // Without an any-key event the release counts as used only if some binding had a release event
  // to run.
  if (mAnyKeyReleasedEvent.Get() == nullptr) return !theReleases.empty();
  mAnyKeyReleasedEvent.Fire(this, inKey);
  return true;
}

bool UIForm::CharacterTyped(uint32_t inCharacter) {
  return mFocus != nullptr && mFocus->IsShown() && mFocus->CharacterTyped(inCharacter);
}

UIControl* UIForm::FindControlAt(const UIPoint& inPoint) const {
  // CopyData draws in the order added, so searching backwards finds the control drawn on top.
  for (auto theControl = mControls.rbegin(); theControl != mControls.rend(); ++theControl) {
    if (IsControlLive(**theControl) && (*theControl)->GetRectangle().Contains(inPoint)) return theControl->get();
  }
  return nullptr;
}

void UIForm::SetMouseButtonPressedEvent(uint32_t inButton, UIEvent* inEvent) {
  if (inButton < mPressedEvents.size()) mPressedEvents[inButton].Set(inEvent);
}

void UIForm::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  // Stored before the event runs, because the event reads the place through GetPressPoint.
  mPressPoint = inPoint;
  if (UIEvent* const thePressed = inButton < mPressedEvents.size() ? mPressedEvents[inButton].Get() : nullptr) {
    // The event may close the form, whose next opening replaces it.
    thePressed->Reference();
    thePressed->ProcessEvent(this, 0);
    thePressed->Dereference();
  }
  // The search comes after the event, so it sees the controls as the event left them.
  UIControl* theControl = FindControlAt(inPoint);
  if (theControl == nullptr) return;
  if (theControl->TakesFocus()) SetFocus(theControl);
  // The control holds the mouse while its MouseDown runs, so that it can let
  // go at once (ReleaseCapture); an unused press of another button leaves
  // the holder as it was.
  UIControl* const thePrevious = mPressed;
  mPressed = theControl;
  const bool theUsed = theControl->MouseDown(inPoint, inButton);
  // If control A holds the left button and a right press on B goes unused, A holds the mouse
  // again. An unused press of button 0 still captures, and a control that let go by itself stays
  // released.
  if (!theUsed && inButton != 0 && mPressed == theControl) mPressed = thePrevious;
}

void UIForm::MouseUp(const UIPoint& inPoint, uint32_t inButton) {
  UIControl* thePressed = mPressed;
  // Cleared before the control's MouseUp runs, so the capture is already over if that handler
  // changes the form.
  mPressed = nullptr;
  if (thePressed != nullptr) {
    // The holder gets the release even when the pointer has left it; the last argument tells
    // whether it is still inside.
    thePressed->MouseUp(inPoint, inButton, thePressed->GetRectangle().Contains(inPoint));
    return;
  }
  // The form's own event runs only when no control held the mouse and no live control lies under
  // the pointer.
  if (FindControlAt(inPoint) == nullptr && inButton < mUnpressedEvents.size()) {
    mUnpressedEvents[inButton].Fire(this, 0);
  }
}

void UIForm::DoubleClick(const UIPoint& inPoint, uint32_t inButton) {
  if (UIControl* theControl = FindControlAt(inPoint)) theControl->DoubleClick(inPoint, inButton);
}

void UIForm::CopyData(UIDrawList& outItems) const {
  // Backgrounds are appended first so that the controls come after them in the draw list.
  for (const auto& theBackground : mBackgrounds) theBackground->CopyData(outItems);
  for (const auto& theControl : mControls) {
    if (IsControlLive(*theControl)) theControl->CopyData(outItems);
  }
}

void UIForm::MarkDirty(const UIRectangle& inRectangle) { mDirty.push_back(inRectangle); }

std::vector<UIRectangle> UIForm::TakeDirtyRectangles() {
  std::vector<UIRectangle> theDirty;
  // Swapping hands over the marked rectangles and empties the form's list in one step.
  theDirty.swap(mDirty);
  return theDirty;
}
