// The Terrain tab, its tools, its terrain list and its paint surface.
#include "kadrel/editor/KDUIFSETerrain.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/es/ESVerify.h"
#include "engine/ge/GETexture.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEAPaintMoutains.h"
#include "kadrel/editor/KDSEAPaintTerrain.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDUIFSEMap.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Lets the user paint a chosen terrain onto the map or use a second, removing tool, and keeps the
// chosen terrain's media loaded meanwhile. The list's line numbers are indices into the tab's
// terrain choices, and previews, strokes and media requests all go from line to entry that way. A
// change of selection redraws the preview and moves the media hold, which is posted to the form's
// load thread. Activate takes the hold and the line pictures, Deactivate gives both back, so the
// two must alternate. Each Update passes the mouse to the paint surface, which asks for a new
// action whenever a stroke starts.
constexpr UIColour kTTText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kTTBack{0.0f, 0.0f, 0.0f, 0.4f};
/// The 3D view in the 800 x 600 layout.
constexpr UIRectangle kTTView{0, 0, 800, 438};
constexpr UIRectangle kTTList{420, 474, 160, 80};
constexpr float kTTPreviewSide = 64.0f;
/// The square of a line's picture, in front of its name.
constexpr float kTTLinePicture = 16.0f;
// Both tool buttons are built with this group number, which makes them alternatives to each other.
constexpr uint32_t kTTToolGroup = 200;
constexpr uint32_t kTTPaintString = 20508, kTTRemoveString = 20510, kTTTerrainString = 20511;
/// A terrain kind whose decorations are not real units' media.
constexpr int32_t kTTNoDecorationMediaKind = 9;

UIControlRecord TTRecord(uint32_t inID, uint32_t inType, const std::string& inText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = kTTText;
  theRecord.mBackColour = kTTBack;
  return theRecord;
}

std::string TTText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }
}  // namespace

// ---- The list, the tools and the selection event ----------------------------

int32_t KDSEUITerrainTypeLB::GetSelection(int32_t& outIndex) const {
  // Returns 0 when a line is selected and 13 when not, so callers compare with 0 instead of
  // testing for true. An empty list answers before outIndex is touched.
  if (GetLineCount() == 0 || GetCurrentSelection(outIndex) != 0) return 13;
  return 0;
}

KDSEUITerrainTypeLB::~KDSEUITerrainTypeLB() {
  // The form is going too: nothing is marked for drawing.
  for (GETexture* theTexture : mLineTextures) {
    if (theTexture != nullptr) theTexture->Dereference();
  }
}

void KDSEUITerrainTypeLB::SetLineTexture(GETexture* inTexture, uint32_t inLine) {
  if (inLine >= mLineTextures.size()) mLineTextures.resize(inLine + 1, nullptr);
  // The new texture is referenced before the old one is released; when both are the same, the
  // other order could destroy it in between.
  if (inTexture != nullptr) inTexture->Reference();
  if (mLineTextures[inLine] != nullptr) mLineTextures[inLine]->Dereference();
  mLineTextures[inLine] = inTexture;
  Invalidate();
}

// Null also for lines past the stored slots, as for every line once ClearLineTextures has run.
GETexture* KDSEUITerrainTypeLB::GetLineTexture(uint32_t inLine) const {
  return inLine < mLineTextures.size() ? mLineTextures[inLine] : nullptr;
}

void KDSEUITerrainTypeLB::ClearLineTextures() {
  for (GETexture* theTexture : mLineTextures) {
    if (theTexture != nullptr) theTexture->Dereference();
  }
  // Emptied so that the destructor does not give back the same references again.
  mLineTextures.clear();
  Invalidate();
}

// The indent equals the picture's side, so a name starts where its picture ends.
float KDSEUITerrainTypeLB::GetTextIndent() const { return kTTLinePicture; }

void KDSEUITerrainTypeLB::CopyData(UIDrawList& outItems) const {
  // The base list goes in first and the pictures are appended after its items.
  UIListBox::CopyData(outItems);
  if (gUIManager == nullptr) return;
  // The drawing holds its own references, so the graphics thread may draw
  // it after the lines have let their pictures go.
  auto thePictures = std::make_shared<UIPictureDrawing>(static_cast<float>(gUIManager->GetWindowWidth()),
                                                        static_cast<float>(gUIManager->GetWindowHeight()));
  // Lines lower than 16 shrink the picture, so it never reaches into the next line.
  const float theSide = std::min(kTTLinePicture, LineHeight());
  float theTop = mRectangle.mTop;
  // Only lines that fit whole get a picture. With a line height of 20, the 80-high box at 474
  // takes tops 474, 494, 514 and 534; a fifth would end at 574, past the bottom at 554.
  for (uint32_t i = mTopLine; i < mLines.size() && theTop + LineHeight() <= mRectangle.mTop + mRectangle.mHeight;
       ++i, theTop += LineHeight()) {
    UIPictureDrawing::Picture thePicture;
    thePicture.mTexture = GetLineTexture(i);
    thePicture.mRectangle = UIRectangle{mRectangle.mLeft, theTop, theSide, theSide};
    thePicture.mColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f};
    thePictures->Add(thePicture);  // a line without a picture adds nothing
  }
  if (!thePictures->GetPictures().empty()) outItems.push_back(UIMakeHookItem(std::move(thePictures), mRectangle));
}

KDUIFSETRBPaintType::KDUIFSETRBPaintType(UIForm* inForm, const UIControlRecord& inRecord,
                                         const UIRectangle& inRectangle, KDUIFSETerrain* inTab)
    : UIRadioButton(inForm, inRecord, inRectangle, kTTToolGroup), mTab(inTab) {}

void KDUIFSETRBPaintType::Check() {
  // The terrain controls matter to the paint tool alone, so the remove tool hides them.
  UIRadioButton::Check();
  if (GetID() == kSETPaintTool) mTab->ShowPaintControls(true);
  if (GetID() == kSETRemoveTool) mTab->ShowPaintControls(false);
}

int32_t KDUIETerrainTypeChange::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab == nullptr) return kuieFailed;
  int32_t theLine = -1;
  if (mTab->GetTerrainList()->GetSelection(theLine) == 0) {
    mTab->ShowPreview(theLine);
    mTab->GetPreview()->Invalidate();
  } else {
    // Whatever GetSelection left behind is overwritten, so the call below only releases the held
    // terrain. The preview keeps its last picture.
    theLine = -1;
  }
  mTab->HoldTerrainMedia(theLine);
  return kuieDone;
}

// ---- The paint surface ------------------------------------------------------

KDUIFSETerrainPaint::KDUIFSETerrainPaint(UIForm* inForm, const UIRectangle& inRectangle, KDSEBrushBar* inBrushBar,
                                         KDAScroll* inScroll, KDUIFSETerrain* inTab)
    : KDUIFSEPaint(inForm, kSETPaint, inRectangle, inBrushBar, inScroll), mTab(inTab) {
  // StartStroke picks its first point before it calls CreateStrokeAction, so the mode has to be
  // set before any stroke.
  mTileMode = 1;
}

// The new action's one reference passes to StartStroke, which gives it back when the stroke ends.
// The tool is read here only, so switching tools in mid-stroke does not change the running one.
KDSEAPaint* KDUIFSETerrainPaint::CreateStrokeAction() {
  if (mTab->GetRemoveTool()) {
    // Removing goes by the pick's own answer, so a unit under the cursor is a hit as well.
    mTileMode = 0;
    return new KDSEAPaintMoutains();
  }
  const int32_t theTerrain = KDSETerrainIndexOf(mTab->GetSelectedTerrain());
  // With no terrain selected there is no action, and the drag paints nothing.
  if (theTerrain < 0) return nullptr;
  mTileMode = 1;
  return new KDSEAPaintTerrain(theTerrain);
}

// ---- The tab ----------------------------------------------------------------

KDUIFSETerrain::KDUIFSETerrain(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  // The order is fixed here: list line i stands for mChoices[i]. Sorting or filtering one without
  // the other would make the tab paint a different terrain from the one named.
  mChoices = KDSEOfferedTerrains();
  // Registers a control with the form and with the tab's entity group. It returns the base
  // pointer, hence the cast where the label is stored.
  const auto Add = [this](UIControl* inControl, bool inShown) {
    mForm->AddDesignControl(inControl);
    mForm->AddToEntityGroup(inControl, kSETerrainGroup, inShown);
    return inControl;
  };
  mPaint = new KDUIFSETerrainPaint(mForm, kTTView, mForm->GetBrushBar(), mForm->GetScrollAction(), this);
  Add(mPaint, true);
  mPaintTool = new KDUIFSETRBPaintType(mForm, TTRecord(kSETPaintTool, kuictCheckBox, TTText(kTTPaintString)),
                                       UIRectangle{220, 452, 20, 20}, this);
  Add(mPaintTool, true);
  Add(new UITextLabel(mForm, TTRecord(kSETPaintCaption, kuictTextLabel, TTText(kTTPaintString)),
                      UIRectangle{244, 452, 150, 20}),
      true);
  mRemoveTool = new KDUIFSETRBPaintType(mForm, TTRecord(kSETRemoveTool, kuictCheckBox, TTText(kTTRemoveString)),
                                        UIRectangle{220, 476, 20, 20}, this);
  Add(mRemoveTool, true);
  Add(new UITextLabel(mForm, TTRecord(kSETRemoveCaption, kuictTextLabel, TTText(kTTRemoveString)),
                      UIRectangle{244, 476, 150, 20}),
      true);
  mTerrainLabel = static_cast<UITextLabel*>(
      Add(new UITextLabel(mForm, TTRecord(kSETTerrainLabel, kuictTextLabel, TTText(kTTTerrainString)),
                          UIRectangle{kTTList.mLeft, kTTList.mTop - 22.0f, 160, 20}),
          true));
  mTerrainType = new KDSEUITerrainTypeLB(mForm, TTRecord(kSETTerrainType, kuictListBox, std::string()), kTTList);
  if (!ESVerify(mTerrainType != nullptr)) return;
  // Appended in the order of mChoices, with no entry skipped, to keep lines and indices equal.
  for (const KDTerrainEntry* theEntry : mChoices) mTerrainType->AppendLine(KDSETerrainName(*theEntry));
  // More terrains than the box holds: choosing the last shown line brings
  // the next into view.
  mTerrainType->SetScrollsAtEdges(true);
  // The paint tool and line 0 are active at start.
  if (mTerrainType->GetLineCount() > 0) mTerrainType->SetCurrentSelection(0);
  Add(mTerrainType, true);
  auto* theChange = new KDUIETerrainTypeChange(this);
  mTerrainType->SetTriggerEvent(kuitrChanged, theChange);
  // Gives up the creator's own reference and leaves the event to the list.
  theChange->Dereference();
  // Ten pixels right of the list, centred on it.
  mPreview = new UIPicture(mForm, TTRecord(kSETPreview, kuictPicture, std::string()),
                           UIRectangle{kTTList.mLeft + kTTList.mWidth + 10.0f,
                                       kTTList.mTop + (kTTList.mHeight - kTTPreviewSide) / 2.0f, kTTPreviewSide,
                                       kTTPreviewSide});
  Add(mPreview, true);
  mPaintTool->SetChecked(true);
  // Activate later reads these textures from the entries and puts them on the lines.
  KDTerrainTable::LoadPreviewTextures();
}

KDUIFSETerrain::~KDUIFSETerrain() = default;

bool KDUIFSETerrain::GetRemoveTool() const { return mRemoveTool != nullptr && mRemoveTool->GetChecked(); }

// Hiding the list leaves its selection and the held media alone, so going back to the paint tool
// continues with the same terrain. Controls not yet made are skipped.
void KDUIFSETerrain::ShowPaintControls(bool inShown) {
  for (UIControl* theControl : {static_cast<UIControl*>(mTerrainLabel), static_cast<UIControl*>(mTerrainType),
                                static_cast<UIControl*>(mPreview)}) {
    if (theControl != nullptr) mForm->SetControlShown(theControl, inShown);
  }
}

// The range check for every line number in the tab. Null for -1 is relied on: mHeldTerrain uses -1
// for nothing held.
KDTerrainEntry* KDUIFSETerrain::GetTerrainAt(int32_t inLine) const {
  if (inLine < 0 || static_cast<size_t>(inLine) >= mChoices.size()) return nullptr;
  return mChoices[static_cast<size_t>(inLine)];
}

KDTerrainEntry* KDUIFSETerrain::GetSelectedTerrain() const {
  int32_t theLine = -1;
  if (mTerrainType == nullptr || mTerrainType->GetSelection(theLine) != 0) return nullptr;
  return GetTerrainAt(theLine);
}

void KDUIFSETerrain::ShowPreview(int32_t inLine) {
  const KDTerrainEntry* theEntry = GetTerrainAt(inLine);
  if (theEntry == nullptr || mPreview == nullptr) return;
  mPreview->SetPicture(theEntry->GetBaseTexture().ToUTF8());
  GETexture* theTexture = theEntry->GetPreviewTexture();
  if (theTexture == nullptr || gUIManager == nullptr) {
    // Without this the previous terrain's picture would stay in the square.
    mPreview->SetDrawing(nullptr);
    return;
  }
  // The whole picture stretched over the square.
  UIPictureDrawing::Picture thePicture;
  thePicture.mTexture = theTexture;
  thePicture.mRectangle = mPreview->GetRectangle();
  thePicture.mColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f};
  auto theDrawing = std::make_shared<UIPictureDrawing>(static_cast<float>(gUIManager->GetWindowWidth()),
                                                       static_cast<float>(gUIManager->GetWindowHeight()));
  theDrawing->Add(thePicture);
  mPreview->SetDrawing(std::move(theDrawing));
}

// The load thread counts in terrain table indices, not list lines, so the line is translated
// first. Lines without an entry, or a form without a load thread, post nothing.
void KDUIFSETerrain::PostTerrainMedia(int32_t inLine, bool inAcquire) {
  const int32_t theTerrain = KDSETerrainIndexOf(GetTerrainAt(inLine));
  if (theTerrain < 0) return;
  KDSELoadThread* theThread = mForm->GetLoadThread();
  if (theThread == nullptr) return;
  if (inAcquire) {
    theThread->PostAcquireTerrainType(theTerrain);
  } else {
    theThread->PostReleaseTerrainType(theTerrain);
  }
}

void KDUIFSETerrain::HoldTerrainMedia(int32_t inLine) {
  if (GetTerrainAt(mHeldTerrain) != nullptr) PostTerrainMedia(mHeldTerrain, false);
  if (GetTerrainAt(inLine) != nullptr) {
    mHeldTerrain = inLine;
    PostTerrainMedia(inLine, true);
  } else {
    mHeldTerrain = -1;
  }
}

// Unlike HoldTerrainMedia this does not release a line that is already held, so Deactivate must
// have run since the last activation, or that line's acquire is never given back.
void KDUIFSETerrain::Activate() {
  for (size_t i = 0; i < mChoices.size(); ++i) {
    mTerrainType->SetLineTexture(mChoices[i]->GetPreviewTexture(), static_cast<uint32_t>(i));
  }
  int32_t theLine = -1;
  if (mTerrainType->GetSelection(theLine) == 0 && GetTerrainAt(theLine) != nullptr) {
    ShowPreview(theLine);
    PostTerrainMedia(theLine, true);
    mHeldTerrain = theLine;
  } else {
    mHeldTerrain = -1;
  }
}

void KDUIFSETerrain::Deactivate() {
  // Leaving the tab in mid-drag ends the stroke here; otherwise the action would stay held and
  // edge scrolling could stay off.
  if (mPaint->GetStroking()) mPaint->ReleaseCapturedMouse();
  // What Activate or a selection took is given back: only a held line.
  if (GetTerrainAt(mHeldTerrain) != nullptr) PostTerrainMedia(mHeldTerrain, false);
  // Makes a second Deactivate post no further release.
  mHeldTerrain = -1;
  mTerrainType->ClearLineTextures();
}

// Works on the held terrain, not the selected one, so it does nothing while the tab is inactive.
// Decoration classes are loaded for player 0, and ids without a unit class are skipped in both
// directions.
void KDUIFSETerrain::HoldDecorationMedia(bool inAcquire) {
  const KDTerrainEntry* theEntry = GetTerrainAt(mHeldTerrain);
  KDPlayer* theNature = gWorld.GetKDPlayer(0);
  if (theEntry == nullptr || gWorld.mMap == nullptr || theNature == nullptr) return;
  if (theEntry->GetDecorationClasses().empty() || theEntry->GetTerrainKind() == kTTNoDecorationMediaKind) return;
  for (int32_t theClassID : theEntry->GetDecorationClasses()) {
    if (KDGetUnitClass(theClassID) == nullptr) continue;
    if (inAcquire) {
      theNature->PreloadUnitClass(theClassID);
      theNature->PreloadUnitClassTechMedia(theClassID);
    } else {
      theNature->ReleaseUnitClass(theClassID);
      theNature->ReleaseUnitClassTechMedia(theClassID);
    }
  }
}

// Player 0 is looked up anew in each call: the media go back to the player present before the
// load, and AfterQuickLoad takes them for whoever is player 0 afterwards.
void KDUIFSETerrain::BeforeQuickLoad() { HoldDecorationMedia(false); }

void KDUIFSETerrain::AfterQuickLoad() { HoldDecorationMedia(true); }

void KDUIFSETerrain::Update() {
  // While another form is in front, neither the brush nor a stroke follows the mouse.
  if (gUIManager == nullptr || gUIManager->GetCurrentForm() != mForm) return;
  GE2DPoint theMouse(gUIManager->GetMousePoint().mX, gUIManager->GetMousePoint().mY);
  UpdateMouse(&theMouse);
  mPaint->MouseMove(theMouse);
}

// Sets only whether the brush shows; painting is not decided here. Left and top edges count as
// inside, right and bottom do not: in the 800 x 438 view, x 799 and y 437 are the last points that
// show it.
void KDUIFSETerrain::UpdateMouse(GE2DPoint* inMouse) {
  KDSEBrushBar* theBar = mForm->GetBrushBar();
  if (theBar == nullptr || inMouse == nullptr) return;
  const UIRectangle& theView = mPaint->GetRectangle();
  theBar->mVisible = inMouse->x >= theView.mLeft && inMouse->x < theView.mLeft + theView.mWidth &&
                             inMouse->y >= theView.mTop && inMouse->y < theView.mTop + theView.mHeight
                         ? 1
                         : 0;
}
