// The Map tab, its mode buttons and events, and the environment change.
#include "kadrel/editor/KDUIFSEMap.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSPath.h"
#include "engine/tm/TMTime.h"
#include "engine/u/URandom.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/editor/KDSEACreateRandomMap.h"
#include "kadrel/editor/KDSEScenarioFileEvents.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr UIColour kMTText{0.996f, 0.969f, 0.125f, 1.0f};
constexpr UIColour kMTWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr UIColour kMTBack{0.0f, 0.0f, 0.0f, 0.4f};
constexpr int32_t kMTHighestSeed = 1000000;
constexpr const char* kMTElevationFolder = "data/Scenarios/Elevation Maps/";
// Looked up through the data path by ListDataFiles, unlike the elevation folder, which is joined
// to the startup directory.
constexpr const char* kMTEnvironmentFiles = "environments\\*.env";

/// The controls the mode decides about.
constexpr std::array<uint32_t, 26> kMTModeControls = {
    kSEMDefaultTerrainLabel, kSEMDefaultTerrain, kSEMMapStyleLabel, kSEMMapStyle, kSEMSeedLabel, kSEMSeed,
    kSEMWidth, kSEMHeight, kSEMTitle, kSEMDimensionLabel, kSEMRandomMapSize, kSEMRandomMapSizeLabel,
    kSEMElevationFile, kSEMElevationFileLabel, kSEMWaterCutoffLabel, kSEMWaterDepthLabel, kSEMLandCutoffLabel,
    kSEMLandHeightLabel, kSEMLandCutoff, kSEMLandHeight, kSEMWaterDepth, kSEMWaterCutoff, kSEMMapSeasonType,
    kSEMEnvironment, kSEMEnvironmentLabel, kSEMChangeEnvironment};

UIControlRecord MTRecord(uint32_t inID, uint32_t inType, const std::string& inText, const UIColour& inColour = kMTText) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = inType;
  theRecord.mText = inText;
  theRecord.mColour = inColour;
  theRecord.mBackColour = kMTBack;
  return theRecord;
}

std::string MTText(uint32_t inString) { return KDGetString(inString).ToUTF8(); }

std::string MTLower(std::string inText) {
  // The character goes through unsigned char because tolower is undefined for negative values, and
  // bytes of UTF-8 names above 127 are negative where char is signed.
  std::transform(inText.begin(), inText.end(), inText.begin(),
                 [](unsigned char inCharacter) { return static_cast<char>(std::tolower(inCharacter)); });
  return inText;
}

// Without the resource file each name is empty; the stable sort in KDSEOfferedTerrains then leaves
// the entries in table order.
std::string MTTerrainName(const KDTerrainEntry& inEntry) {
  return gDBResource != nullptr ? inEntry.GetName(*gDBResource).ToUTF8() : std::string();
}

void MTSetBoxNumber(UIEditBox* inBox, int32_t inValue) {
  // Written from the program: the box's change event is not run for it.
  UIEvent* theEvent = inBox->GetTriggerEvent(kuitrChanged);
  // The code that attaches an event drops its own reference afterwards, so the box may hold the
  // last one. This extra reference keeps the event alive while the box has none.
  if (theEvent != nullptr) theEvent->Reference();
  inBox->SetTriggerEvent(kuitrChanged, nullptr);
  inBox->SetText(std::to_string(inValue));
  inBox->SetTriggerEvent(kuitrChanged, theEvent);
  if (theEvent != nullptr) theEvent->Dereference();
}

/// A typed size in 15..400 (compared unsigned, so negative counts as large);
/// a changed value is written back.
int32_t MTReadSize(UIEditBox* inBox) {
  const int32_t theTyped = KDSEReadNumber(inBox->GetText(0));
  int32_t theSize = theTyped;
  // A typed 7 becomes 15, and so does an empty box, which reads as 0. A typed -5 skips this line,
  // is 4294967291 in the unsigned test below and becomes 400.
  if (theSize < kSEMapMinSide && theSize >= 0) theSize = kSEMapMinSide;
  if (static_cast<uint32_t>(theSize) > static_cast<uint32_t>(kSEMapMaxSide)) theSize = kSEMapMaxSide;
  if (theSize != theTyped) MTSetBoxNumber(inBox, theSize);
  return theSize;
}

// Folds a missing box, a failed query and no selection into -1, so callers need only one test.
int32_t MTSelection(const UIListBoxBase* inBox) {
  int32_t theIndex = -1;
  if (inBox == nullptr || inBox->GetCurrentSelection(theIndex) != 0) return -1;
  return theIndex;
}
}  // namespace

// ---- Helpers -----------------------------------------------------------------

int32_t KDSEReadNumber(const std::string& inText) {
  // Reads optional blanks, one optional sign and then digits, stopping at the first other
  // character: " -12x" gives -12. Text with no digits there gives 0, so callers can't tell it from
  // a typed 0.
  size_t i = 0;
  while (i < inText.size() && (inText[i] == ' ' || inText[i] == '\t')) ++i;
  bool theNegative = false;
  if (i < inText.size() && (inText[i] == '-' || inText[i] == '+')) theNegative = inText[i++] == '-';
  int64_t theValue = 0;
  for (; i < inText.size() && inText[i] >= '0' && inText[i] <= '9'; ++i) {
    // Capping at each digit keeps a long number from overflowing the 64 bits. The cap, 4294967296,
    // lies outside the int32 range with either sign, so the clamp below still ends at the right
    // limit: 99999999999 gives 2147483647.
    theValue = std::min<int64_t>(theValue * 10 + (inText[i] - '0'), int64_t{1} << 32);
  }
  // Negated while still 64 bits wide, so -2147483648 is read exactly.
  if (theNegative) theValue = -theValue;
  return static_cast<int32_t>(std::clamp<int64_t>(theValue, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t KDSEDrawRandomMapSeed() {
  const uint32_t theTime = TMGetTime();
  // The generator is made anew from the clock on each call, so two calls at the same clock value
  // draw the same seed. A clock of 0 is replaced by 1.
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, theTime != 0 ? theTime : 1);
  return theRandom.Generate(0, kMTHighestSeed);
}

// The result is sorted by name, so a position in it is not a terrain table index;
// KDSETerrainIndexOf turns an entry back into one. The pointers are the table's own entries.
std::vector<KDTerrainEntry*> KDSEOfferedTerrains() {
  std::vector<KDTerrainEntry*> theChoices;
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    KDTerrainEntry* theEntry = KDTerrainTable::Get(i);
    if (theEntry != nullptr && theEntry->GetShowInEditor()) theChoices.push_back(theEntry);
  }
  // Names are compared in lower case, so capitals do not split the list. Entries whose names are
  // then equal stay in table order.
  std::stable_sort(theChoices.begin(), theChoices.end(), [](KDTerrainEntry* inLeft, KDTerrainEntry* inRight) {
    return MTLower(MTTerrainName(*inLeft)) < MTLower(MTTerrainName(*inRight));
  });
  return theChoices;
}

std::string KDSETerrainName(const KDTerrainEntry& inEntry) { return MTTerrainName(inEntry); }

// Matches by address, so a copy of an entry is not found and gives -1.
int32_t KDSETerrainIndexOf(const KDTerrainEntry* inEntry) {
  if (inEntry == nullptr) return -1;
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    if (KDTerrainTable::Get(i) == inEntry) return static_cast<int32_t>(i);
  }
  return -1;
}

// The first entry with a name string, or 0 when there is none. CreateMap falls back on it when the
// terrain list gives no usable choice.
int32_t KDSEDefaultTerrainID() {
  for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) {
    const KDTerrainEntry* theEntry = KDTerrainTable::Get(i);
    if (theEntry != nullptr && theEntry->GetNameStringID() != 0) return static_cast<int32_t>(i);
  }
  return 0;
}

// ---- Mode buttons ------------------------------------------------------------

UIRBMap::UIRBMap(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDUIFSEMap* inTab)
    : UICheckBox(inForm, inRecord, inRectangle), mTab(inTab) {}

void UIRBMap::Check() {
  for (uint32_t i = 0; i < 3; ++i) {
    UIRBMap* theOther = mTab->GetModeButton(i);
    if (theOther != nullptr && theOther != this) theOther->SetChecked(false);
  }
  // Has to come before ShowModeControls: in blank mode that fires the elevation list's event, and
  // ShowElevationControls then asks whether the blank button is checked.
  SetChecked(true);
  // Everything the modes share out is hidden first, so ShowModeControls mostly has to show what
  // its own mode uses. In the opposite order the new mode's controls would be hidden again.
  HideModeControls();
  mTab->ShowModeControls(GetID());
}

void UIRBMap::HideModeControls() {
  for (uint32_t theID : kMTModeControls) {
    if (UIControl* theControl = mTab->GetModeControl(theID)) {
      // SetControlShown belongs to the scenario editor's form; on another kind of form the display
      // mode is set directly.
      if (KDUIFScenarioEditor* theForm = dynamic_cast<KDUIFScenarioEditor*>(GetForm())) {
        theForm->SetControlShown(theControl, false);
      } else {
        theControl->SetDisplayMode(0);
      }
    }
  }
}

// A click on the mode already chosen is used up without running Check, so the controls are not
// hidden and shown again.
bool UIRBMap::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  if (!GetChecked()) Check();
  return true;
}

bool UIBMap::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // Read before the base class handles the release, which may clear the pressed state. A release
  // counts as a click only if the button was pressed and the mouse is still inside.
  const bool theClicked = inButton == 0 && inInside && GetPressed();
  const bool theUsed = UIButton::MouseUp(inPoint, inButton, inInside);
  if (theClicked && mTab != nullptr) mTab->CreateMap();
  return theUsed;
}

// ---- Events ------------------------------------------------------------------

int32_t KDUIFSEMChangeDimension::ProcessEvent(UIForm*, uintptr_t) {
  if (mBox == nullptr) return kuieFailed;
  const int32_t theValue = KDSEReadNumber(mBox->GetText(0));
  // Only the upper limit is applied while typing: 999 becomes 400, and so does -1 through the
  // unsigned comparison. A number below 15 is left alone, since the 1 of "120" would otherwise
  // turn into 15 at once; MTReadSize applies the lower limit when the map is created. The
  // correction does not run this event again, because MTSetBoxNumber detaches it meanwhile.
  if (static_cast<uint32_t>(theValue) > static_cast<uint32_t>(kSEMapMaxSide)) MTSetBoxNumber(mBox, kSEMapMaxSide);
  return kuieDone;
}

int32_t KDUIFSEEMapType::ProcessEvent(UIForm*, uintptr_t) {
  if (mTab == nullptr) return kuieFailed;
  // The list's first line gives an empty name, so choosing it in blank mode hides the water and
  // land values and brings the height box back.
  mTab->ShowElevationControls(!mTab->GetChosenElevationMap().empty());
  return kuieDone;
}

int32_t KDUIFSEEMChangeEnvironment::ProcessEvent(UIForm*, uintptr_t) {
  const int32_t theLine = MTSelection(mBox);
  // Without a selected line the map keeps its environment.
  if (theLine < 0) return kuieDone;
  // Line 0 ("none") stands for the empty name, as everywhere else.
  const std::string theName = theLine == 0 ? std::string() : mBox->GetLine(static_cast<uint32_t>(theLine));
  // The map is not touched here; it takes the name when the queued action is performed.
  KDSEQueueOwnAction(new KDAChangeEnvironment(UWideString(theName)));
  return kuieDone;
}

void KDAChangeEnvironment::Perform() {
  // No map, or one that is not a KDMap, leaves the action without effect.
  auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  theMap->SetTextureSetName(mName);
  // Comes after the new name is set, so that what is rebuilt from here on uses the new texture
  // set.
  KDInvalidateRenderCaches();
}

// ---- The tab -----------------------------------------------------------------

KDUIFSEMap::KDUIFSEMap(KDUIFScenarioEditor* inForm) : KDUIFSEMainGroup(inForm) {
  mTerrainChoices = KDSEOfferedTerrains();
  mElevationFolder = new FSPath("", gStartupDirectory + kMTElevationFolder);

  // Gives the control to the form and to this tab's entity group. It returns the plain UIControl
  // pointer, which is why the callers cast back to the type they created.
  const auto Add = [this](UIControl* inControl) {
    mForm->AddDesignControl(inControl);
    mForm->AddToEntityGroup(inControl, kSEMapGroup, true);
    return inControl;
  };
  const auto Label = [&](uint32_t inID, const std::string& inText, const UIRectangle& inPlace,
                         const UIColour& inColour = kMTText) {
    auto* theLabel = new UITextLabel(mForm, MTRecord(inID, kuictTextLabel, inText, inColour), inPlace);
    theLabel->SetAlignment(2);
    return static_cast<UITextLabel*>(Add(theLabel));
  };
  const auto Edit = [&](uint32_t inID, uint32_t inLength, const std::string& inText, const UIRectangle& inPlace,
                        const UIColour& inColour = kMTText) {
    UIControlRecord theRecord = MTRecord(inID, kuictEditBox, inText, inColour);
    theRecord.mMaxLength = inLength;
    auto* theBox = new UIEditBox(mForm, theRecord, inPlace);
    theBox->SetText(inText);
    return static_cast<UIEditBox*>(Add(theBox));
  };
  const auto Combo = [&](uint32_t inID, const UIRectangle& inPlace) {
    return static_cast<UIComboBox*>(Add(new UIComboBox(mForm, MTRecord(inID, kuictComboBox, std::string()), inPlace)));
  };
  // The buttons' captions: ids of their own, after the tab's.
  uint32_t theCaption = kSEMChangeEnvironment + 1;
  const auto Mode = [&](uint32_t inID, uint32_t inString, float inY) {
    auto* theButton = new UIRBMap(mForm, MTRecord(inID, kuictCheckBox, MTText(inString)), UIRectangle{10, inY, 20, 20}, this);
    Add(theButton);
    // The caption takes the next free id: the three modes use the first three after
    // kSEMChangeEnvironment and the keep-scenario box the fourth. These ids are not in
    // kMTModeControls, so the captions stay when the mode changes.
    Label(theCaption++, MTText(inString), UIRectangle{34, inY, 160, 20});
    return theButton;
  };
  mTitleLabel = Label(kSEMTitle, MTText(20013), UIRectangle{220, 446, 200, 20});
  mDimensionLabel = Label(kSEMDimensionLabel, MTText(20001), UIRectangle{220, 468, 120, 20});
  mWidth = Edit(kSEMWidth, 3, "100", UIRectangle{345, 468, 40, 20});
  mHeight = Edit(kSEMHeight, 3, "100", UIRectangle{390, 468, 40, 20});
  for (UIEditBox* theBox : {mWidth, mHeight}) {
    auto* theEvent = new KDUIFSEMChangeDimension(theBox);
    // Attached only after Edit has written "100", so the first text does not run the event.
    theBox->SetTriggerEvent(kuitrChanged, theEvent);
    // Drops the reference held since the event was created; from here the box keeps the event
    // alive. Dropping it before the box has the event could destroy it.
    theEvent->Dereference();
  }
  mDefaultTerrainLabel = Label(kSEMDefaultTerrainLabel, MTText(20008), UIRectangle{220, 490, 120, 20});
  // Lies on the same spot as the dimension label, and the style list lies over the width and
  // height boxes. That works because one set belongs to the random modes and the other to the
  // blank mode.
  mMapStyleLabel = Label(kSEMMapStyleLabel, MTText(20002), UIRectangle{220, 468, 120, 20});
  mMapStyle = Combo(kSEMMapStyle, UIRectangle{345, 468, 150, 20});
  for (uint32_t i = 0; i < KDRandomMap::GetNumberOfTypes(); ++i) mMapStyle->AppendLine(KDRandomMap::GetTypeDisplayName(i).ToUTF8());
  // With no map types there is no line to select, and CreateMap then uses type 0.
  if (mMapStyle->GetLineCount() > 0) mMapStyle->SetCurrentSelection(0);
  mDefaultTerrain = Combo(kSEMDefaultTerrain, UIRectangle{345, 490, 150, 20});
  // Line n of the list stands for mTerrainChoices[n], which CreateMap relies on; both have to keep
  // the same order and length.
  for (KDTerrainEntry* theEntry : mTerrainChoices) mDefaultTerrain->AppendLine(MTTerrainName(*theEntry));
  // A blank map always has a default terrain to read.
  if (!mTerrainChoices.empty()) mDefaultTerrain->SetCurrentSelection(0);
  mSeed = Edit(kSEMSeed, 6, "HE0", UIRectangle{345, 512, 80, 20}, kMTWhite);
  // Shares its place with the seed box: the label shows a drawn seed, the box takes a typed one,
  // and ShowModeControls shows one of the two.
  mSeedLabel = Label(kSEMSeedLabel, "0", UIRectangle{345, 512, 80, 20}, kMTWhite);
  // The positions carry meaning: 0 is blank, 1 a drawn seed, 2 a typed seed. CreateMap and
  // ShowElevationControls test the buttons by these numbers.
  mMap[0] = Mode(kSEMBlank, 20005, 446);
  mMap[1] = Mode(kSEMRandomDrawnSeed, 20006, 468);
  mMap[2] = Mode(kSEMRandomTypedSeed, 20007, 490);
  UIControlRecord theCreate = MTRecord(kSEMCreateMap, kuictButton, MTText(20012), kMTWhite);
  mCreateMap = static_cast<UIBMap*>(Add(new UIBMap(mForm, theCreate, UIRectangle{10, 520, 120, 24}, this)));
  mRandomMapSizeLabel = Label(kSEMRandomMapSizeLabel, MTText(30613), UIRectangle{220, 490, 120, 20});
  mRandomMapSize = Combo(kSEMRandomMapSize, UIRectangle{345, 490, 150, 20});
  // CreateMap passes the line number on as the size, so the order of these strings, 29700 to
  // 29704, decides which size 0 to 4 each caption stands for.
  for (uint32_t i = 0; i < 5; ++i) mRandomMapSize->AppendLine(MTText(29700 + i));
  mRandomMapSize->SetCurrentSelection(0);
  mElevationFileLabel = Label(kSEMElevationFileLabel, MTText(30482), UIRectangle{440, 446, 200, 20});
  mElevationFile = new KDUIFileComboBox(mForm, mElevationFolder, "*.dat", kSEMElevationFile, 440, 468, 200);
  Add(mElevationFile);
  auto* theMapType = new KDUIFSEEMapType(this);
  mElevationFile->SetTriggerEvent(kuitrChanged, theMapType);
  theMapType->Dereference();
  UIControlRecord theKeep = MTRecord(kSEMKeepScenario, kuictCheckBox, MTText(31289));
  mKeepScenario = static_cast<UICheckBox*>(Add(new UICheckBox(mForm, theKeep, UIRectangle{10, 550, 20, 20})));
  Label(theCaption++, MTText(31289), UIRectangle{34, 550, 160, 20});
  mMapSeasonType = Combo(kSEMMapSeasonType, UIRectangle{345, 534, 150, 20});
  for (uint32_t i = 0; i < 4; ++i) mMapSeasonType->AppendLine(MTText(29025 + i));
  mMapSeasonType->SetCurrentSelection(0);
  mWaterDepthLabel = Label(kSEMWaterDepthLabel, MTText(30484), UIRectangle{440, 490, 120, 20});
  mWaterDepth = Edit(kSEMWaterDepth, 6, "0", UIRectangle{565, 490, 60, 20}, kMTWhite);
  mWaterCutoffLabel = Label(kSEMWaterCutoffLabel, MTText(30483), UIRectangle{440, 512, 120, 20});
  mWaterCutoff = Edit(kSEMWaterCutoff, 6, "0", UIRectangle{565, 512, 60, 20});
  mLandHeightLabel = Label(kSEMLandHeightLabel, MTText(30485), UIRectangle{440, 534, 120, 20});
  mLandHeight = Edit(kSEMLandHeight, 6, "0", UIRectangle{565, 534, 60, 20});
  mLandCutoffLabel = Label(kSEMLandCutoffLabel, MTText(30486), UIRectangle{440, 556, 120, 20});
  mLandCutoff = Edit(kSEMLandCutoff, 6, "0", UIRectangle{565, 556, 60, 20});
  mEnvironmentLabel = Label(kSEMEnvironmentLabel, MTText(31295), UIRectangle{220, 534, 120, 20});
  // Made without a folder or pattern, since its lines come from ListDataFiles.
  mEnvironment = new KDUIFileComboBox(mForm, nullptr, std::string(), kSEMEnvironment, 220, 556, 120);
  mEnvironment->ListDataFiles(kMTEnvironmentFiles);
  Add(mEnvironment);
  UIControlRecord theChange = MTRecord(kSEMChangeEnvironment, kuictButton, MTText(31296));
  mChangeEnvironment = static_cast<UIButton*>(Add(new UIButton(mForm, theChange, UIRectangle{345, 556, 90, 20})));
  auto* theEnvironmentEvent = new KDUIFSEEMChangeEnvironment(mEnvironment);
  mChangeEnvironment->SetTriggerEvent(kuitrReleased, theEnvironmentEvent);
  theEnvironmentEvent->Dereference();

  for (UIControl* theControl : std::initializer_list<UIControl*>{mMapStyle, mMapStyleLabel, mSeedLabel, mSeed,
                                                                 mRandomMapSize, mRandomMapSizeLabel, mMapSeasonType}) {
    SetShown(theControl, false);
  }
  // No mode button is checked yet, so this hides the height box and the dimension label along with
  // the water and land values. The Check below brings back what the blank mode needs.
  ShowElevationControls(false);
  // Kept for last, because it reaches the mode controls through GetModeControl and fires the
  // elevation list's event; the controls and that event have to exist by then.
  mMap[0]->Check();
}

KDUIFSEMap::~KDUIFSEMap() {
  // The controls are the engine form's; the folder is this tab's.
  if (mElevationFolder != nullptr) mElevationFolder->Dereference();
}

// Accepts null, so a control that was not created can stand in the lists of controls to show or
// hide.
void KDUIFSEMap::SetShown(UIControl* inControl, bool inShown) {
  if (inControl != nullptr) mForm->SetControlShown(inControl, inShown);
}

// Has to know each id of kMTModeControls: for an id it lacks it returns null, HideModeControls
// skips that control, and it would stay on screen in modes that do not use it.
UIControl* KDUIFSEMap::GetModeControl(uint32_t inID) const {
  switch (inID) {
    case kSEMDefaultTerrainLabel: return mDefaultTerrainLabel;
    case kSEMDefaultTerrain: return mDefaultTerrain;
    case kSEMMapStyleLabel: return mMapStyleLabel;
    case kSEMMapStyle: return mMapStyle;
    case kSEMSeedLabel: return mSeedLabel;
    case kSEMSeed: return mSeed;
    case kSEMWidth: return mWidth;
    case kSEMHeight: return mHeight;
    case kSEMTitle: return mTitleLabel;
    case kSEMDimensionLabel: return mDimensionLabel;
    case kSEMRandomMapSize: return mRandomMapSize;
    case kSEMRandomMapSizeLabel: return mRandomMapSizeLabel;
    case kSEMElevationFile: return mElevationFile;
    case kSEMElevationFileLabel: return mElevationFileLabel;
    case kSEMWaterCutoffLabel: return mWaterCutoffLabel;
    case kSEMWaterDepthLabel: return mWaterDepthLabel;
    case kSEMLandCutoffLabel: return mLandCutoffLabel;
    case kSEMLandHeightLabel: return mLandHeightLabel;
    case kSEMLandCutoff: return mLandCutoff;
    case kSEMLandHeight: return mLandHeight;
    case kSEMWaterDepth: return mWaterDepth;
    case kSEMWaterCutoff: return mWaterCutoff;
    case kSEMMapSeasonType: return mMapSeasonType;
    case kSEMEnvironment: return mEnvironment;
    case kSEMEnvironmentLabel: return mEnvironmentLabel;
    case kSEMChangeEnvironment: return mChangeEnvironment;
    default: return nullptr;
  }
}

// Counts on HideModeControls having run, as UIRBMap::Check arranges, since it does not hide the
// controls of the previous mode. An id that is no mode changes nothing.
void KDUIFSEMap::ShowModeControls(uint32_t inMode) {
  const bool theBlank = inMode == kSEMBlank;
  if (inMode != kSEMBlank && inMode != kSEMRandomDrawnSeed && inMode != kSEMRandomTypedSeed) return;
  if (theBlank) {
    for (UIControl* theControl : std::initializer_list<UIControl*>{mDefaultTerrainLabel, mDefaultTerrain, mWidth,
                                                                   mHeight, mTitleLabel, mDimensionLabel}) {
      SetShown(theControl, true);
    }
    mElevationFileLabel->SetText(MTText(30482));
    SetShown(mElevationFileLabel, true);
    SetShown(mElevationFile, true);
    // The value pairs follow the elevation list's current choice.
    mElevationFile->FireTrigger(kuitrChanged, 0);
  } else {
    for (UIControl* theControl : std::initializer_list<UIControl*>{mMapStyleLabel, mMapStyle, mRandomMapSize,
                                                                   mRandomMapSizeLabel, mMapSeasonType}) {
      SetShown(theControl, true);
    }
    // The cast gives both branches a common type; a label pointer and an edit box pointer do not
    // convert to each other.
    SetShown(inMode == kSEMRandomDrawnSeed ? static_cast<UIControl*>(mSeedLabel) : mSeed, true);
    // The label serves both kinds of mode. Here it stands alone with another text, as the
    // elevation list is hidden.
    mElevationFileLabel->SetText(MTText(20574));
    SetShown(mElevationFileLabel, true);
    SetShown(mElevationFile, false);
  }
  SetShown(mEnvironment, true);
  SetShown(mEnvironmentLabel, true);
  SetShown(mChangeEnvironment, true);
}

void KDUIFSEMap::ShowElevationControls(bool inChosen) {
  // Blank mode with an elevation map shows the water and land values; blank mode without one shows
  // the height box and its label; the random modes show neither set.
  const bool theBlank = mMap[0] != nullptr && mMap[0]->GetChecked();
  for (UIControl* theControl : std::initializer_list<UIControl*>{mWaterCutoff, mWaterCutoffLabel, mWaterDepth,
                                                                 mWaterDepthLabel, mLandCutoff, mLandCutoffLabel,
                                                                 mLandHeight, mLandHeightLabel}) {
    SetShown(theControl, theBlank && inChosen);
  }
  // An elevation map fixes the height.
  SetShown(mHeight, theBlank && !inChosen);
  SetShown(mDimensionLabel, theBlank && !inChosen);
}

std::string KDUIFSEMap::GetChosenElevationMap() const {
  const int32_t theLine = MTSelection(mElevationFile);
  if (theLine <= 0) return std::string();
  return mElevationFile->GetLine(static_cast<uint32_t>(theLine));
}

void KDUIFSEMap::Activate() {
  mElevationFile->Refresh(true);
  // Environments are read through the game's data path, which a campaign's
  // archive may have joined since the tab was last shown.
  mEnvironment->ListDataFiles(kMTEnvironmentFiles);
  // Comes after the list is filled again, because it looks for the map's environment among the new
  // lines.
  SelectCurrentEnvironment();
}

void KDUIFSEMap::SelectCurrentEnvironment() {
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  const std::string theName = theMap->GetTextureSetName().ToUTF8();
  int32_t theFound = 0;
  for (uint32_t i = 1; i < mEnvironment->GetLineCount() && !theName.empty(); ++i) {
    if (mEnvironment->GetLine(i) == theName) {
      theFound = static_cast<int32_t>(i);
      break;
    }
  }
  mEnvironment->SetCurrentSelection(theFound);
}

void KDUIFSEMap::CreateMap() {
  const bool theKeep = mKeepScenario->GetChecked();
  if (mMap[0]->GetChecked()) {
    // Reading also writes a corrected size back: with 500 typed, the map is made 400 wide and the
    // box shows 400.
    const int32_t theWidth = MTReadSize(mWidth);
    const int32_t theHeight = MTReadSize(mHeight);
    const int32_t theLine = MTSelection(mDefaultTerrain);
    // The map takes the entry's place in the terrain table.
    int32_t theTerrain = KDSEDefaultTerrainID();
    if (theLine >= 0 && static_cast<size_t>(theLine) < mTerrainChoices.size()) {
      const int32_t theIndex = KDSETerrainIndexOf(mTerrainChoices[static_cast<size_t>(theLine)]);
      if (theIndex >= 0) theTerrain = theIndex;
    }
    KDSEQueueOwnAction(new KDSEACreateBlankMap(this, theWidth, theHeight, theTerrain, theKeep));
    // A blank map also gives the interface thread a newly drawn seed, though its own action takes
    // none.
    if (gUserInterfaceThread != nullptr) gUserInterfaceThread->SetRandomMapSeed(KDSEDrawRandomMapSeed());
    return;
  }
  // No selection counts as the first line; the map style below is treated the same way.
  const int32_t theSize = std::max(MTSelection(mRandomMapSize), 0);
  int32_t theSeed = 0;
  if (mMap[1]->GetChecked()) {
    theSeed = KDSEDrawRandomMapSeed();
    // Shows the drawn seed in place of the previous one, so the user can see which number this map
    // is made from.
    mSeedLabel->SetText(std::to_string(theSeed));
  } else {
    theSeed = KDSEReadNumber(mSeed->GetText(0));
  }
  // The interface thread gets the same number as the action queued below, so the two agree on the
  // seed.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->SetRandomMapSeed(theSeed);
  const int32_t theType = std::max(MTSelection(mMapStyle), 0);
  const int32_t theSeason = MTSelection(mMapSeasonType) - 1;
  // The seed is passed on unsigned, so a typed -1 arrives as 4294967295.
  KDSEQueueOwnAction(new KDSEACreateRandomMap(this, theSize, theType, theSeason, theKeep, static_cast<uint32_t>(theSeed)));
}
