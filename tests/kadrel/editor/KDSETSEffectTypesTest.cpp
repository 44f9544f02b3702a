// The player view, sight, technology, minimap flare, rename, face-object,
// medal and set-animation effect types, driven through the editor form's
// effect editor.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ui/UISlider.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSETLogObject.h"
#include "kadrel/editor/KDSETSETMiniMapFlare.h"
#include "kadrel/editor/KDSETSETPlayerTechnology.h"
#include "kadrel/editor/KDSETSETPlayerView.h"
#include "kadrel/editor/KDSETSETSetAnimation.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDUnitClass.h"

namespace KDSETSEffectTypesTests {

// Shared base of the form-driven tests here. Each test adds effects straight to the scenario
// manager, opens them in the editor, works the controls as a user would, commits the screen and
// reads the same effect objects back. The tests keep raw pointers from AddEffect and compare
// fields before and after the commit, so a field that a type does not own must come out as it went
// in.
class KDSETSEffectTypesFixture : public KDSEEffectEditorFixture {
 public:
  void SetUp() override {
    KDSEEffectEditorFixture::SetUp();
    // The tests compare against these texts, so a changed entry changes their expectations:
    // animation 1 lists as "Walk" and 2 as "Run", and the sight kinds 0 to 3 are named by 27014 to
    // 27017.
    SetStrings({
        {13001, "<none>"},     {29057, "Player %d"}, {30302, "Object"},   {30303, "Area"},      {30366, "Grant"},
        {20539, "Remove"},     {30461, "Explored"},  {30462, "Unexplored"}, {30520, "Whole map"}, {27014, "Explored map"},
        {27015, "Shared sight"}, {27016, "Reveal"},  {27017, "Hide"},     {20573, "Instant"},   {30657, "One second"},
        {30656, "Slow"},       {20531, "unit"},      {29825, "Stand"},    {29826, "Walk"},      {29827, "Run"}});
    // The global points into this fixture object. TearDown must set it back to null, or it would
    // dangle once the fixture is destroyed.
    gDBResource = &mStrings;
  }
  void TearDown() override {
    gDBResource = nullptr;
    KDSEEffectEditorFixture::TearDown();
  }

  // Both casts can fail: the result is null when the category's editor is no KDSETSETCategory or
  // when the action is handled by another type than T. Callers therefore assert on the result
  // before they use it.
  template <class T>
  T* Type(int32_t inCategory, int32_t inAction) {
    auto* theCategory = dynamic_cast<KDSETSETCategory*>(EffectEditor()->GetCategoryEditor(inCategory));
    return theCategory != nullptr ? dynamic_cast<T*>(theCategory->GetTypeEditor(inAction)) : nullptr;
  }

  /// A click that lands on position inPosition of a slider.
  static void SlideTo(UISlider& ioSlider, uint32_t inPosition) {
    const UIRectangle& theBox = ioSlider.GetRectangle();
    // Searches from the left edge in steps of 0.1 for the first x that the slider itself maps to
    // the position, so the test needs no copy of the slider's scale. A position narrower than the
    // step could be missed and would end in the failure below.
    for (float x = theBox.mLeft; x < theBox.mLeft + theBox.mWidth; x += 0.1f) {
      if (ioSlider.PositionAt(x) != inPosition) continue;
      const UIPoint thePoint{x, theBox.mTop + theBox.mHeight / 2};
      // The click goes through the form, not the slider, so hit testing and the editor's reaction
      // to the change run as they do for a real mouse.
      ioSlider.GetForm()->MouseDown(thePoint, 0);
      ioSlider.GetForm()->MouseUp(thePoint, 0);
      return;
    }
    // FAIL returns from this helper only; the calling test is marked failed but runs on.
    FAIL() << "no point of the slider stands for " << inPosition;
  }

  // The action goes into the player subtype for the player category and into the object subtype
  // for every other one. For categories besides player and object the caller has to set the
  // matching subtype itself, as the reach test does.
  KDSMEffect* AddEffect(const char* inName, int32_t inCategory, int32_t inAction) {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString(inName);
    theEffect->mCategory = inCategory;
    (inCategory == kkdsmePlayer ? theEffect->mPlayerSubtype : theEffect->mObjectSubtype) = inAction;
    return theEffect;
  }
  std::set<uint32_t> ShownIDs() {
    std::set<uint32_t> theIDs;
    for (UIControl* theControl : Controls().All()) {
      if (theControl->IsShown()) theIDs.insert(theControl->GetID());
    }
    return theIDs;
  }
};

// ---- Camera view --------------------------------------------------------------------------------

TEST_F(KDSETSEffectTypesFixture, ViewTargetsStoreTheirOwnFieldsAndLeaveTheOthers) {
  AddEntries();
  KDSMEffect* theView = AddEffect("View", kkdsmePlayer, 1);
  // Two independent choices, each with a field per alternative: mChoice picks between mZoneArea
  // (1) and mZoneObject (0), mAlternateMode between mTargetArea (1) and mAIObject (0). The unused
  // field of each pair gets a value too, so that the end of the test can see it survive.
  theView->mChoice = 1;  // move to an area
  theView->mZoneArea = 2;
  theView->mZoneObject = 1;
  theView->mAlternateMode = 0;  // face an object
  theView->mAIObject = 1;
  theView->mTargetArea = 1;
  theView->mSwitch = 1;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mLabels[3]->GetText(), "Area");
  // Combo 1 follows the move target, here area 2, and combo 2 the facing target, here object 1.
  EXPECT_EQ(c.mScenarioCombos[1]->GetSelectedLine(), 2);
  EXPECT_EQ(c.mScenarioCombos[2]->GetSelectedLine(), 1);
  EXPECT_FALSE(Editor()->GetControlByID(8) != nullptr && Editor()->GetControlByID(8)->IsShown());

  // Move to object Guards, face area Hill: each radio pair keeps its own choice.
  Click(*c.mRadios[1]);
  EXPECT_EQ(c.mLabels[3]->GetText(), "Object");
  EXPECT_EQ(c.mScenarioCombos[1]->mListKind, kSETSObjects);
  Choose(c.mScenarioCombos[1], 2);
  Click(*c.mRadios[2]);
  // Radio 2 belongs to the facing pair. If the four radios formed one group, this click would
  // clear the move choice made on radio 1.
  EXPECT_TRUE(c.mRadios[1]->GetChecked());
  EXPECT_EQ(c.mLabels[4]->GetText(), "Area");
  Choose(c.mScenarioCombos[2], 3);
  Screen()->Commit();
  EXPECT_EQ(theView->mChoice, 0);
  EXPECT_EQ(theView->mZoneObject, 2);
  // Only the field of the chosen alternative is written. The area picked earlier stays behind the
  // new object choice, so switching back would find it again.
  EXPECT_EQ(theView->mZoneArea, 2);  // kept
  EXPECT_EQ(theView->mAlternateMode, 1);
  EXPECT_EQ(theView->mTargetArea, 3);
  EXPECT_EQ(theView->mAIObject, 1);  // kept
  EXPECT_EQ(theView->mSwitch, 0);
}

// One slider position and the text it must show. Slider 0 fills mParam1 and writes to label 9;
// slider 1 fills mParam2 and writes to label 10.
struct KDTVPresetCase {
  size_t mSlider;
  uint32_t mPosition;
  const char* mText;
};

// GoogleTest calls this to print a parameter, so a failing case reads "1@51" instead of a dump of
// the struct's bytes.
void PrintTo(const KDTVPresetCase& inCase, std::ostream* outStream) { *outStream << inCase.mSlider << "@" << inCase.mPosition; }

class KDTVPresetTest : public KDSETSEffectTypesFixture, public ::testing::WithParamInterface<KDTVPresetCase> {};

TEST_P(KDTVPresetTest, TheSliderShowsItsNamedValueAndStoresThePosition) {
  const KDTVPresetCase& theCase = GetParam();
  KDSMEffect* theView = AddEffect("View", kkdsmePlayer, 1);
  // Neither start value equals a position that its own slider is moved to in the cases below, so a
  // stored match can only come from the slide.
  theView->mParam1 = 50;
  theView->mParam2 = 20;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mLabels[9]->GetText(), "50");  // the fill shows the stored values
  // Slider 1 shows unnamed positions relative to 51, the position called "None": the stored 20
  // reads 20 - 51 = -31. Slider 0 shows its number unshifted.
  EXPECT_EQ(c.mLabels[10]->GetText(), "-31");
  SlideTo(*c.mSliders[theCase.mSlider], theCase.mPosition);
  EXPECT_EQ(c.mLabels[theCase.mSlider == 0 ? 9 : 10]->GetText(), theCase.mText);
  Screen()->Commit();
  // The effect keeps the raw slider position, not the number on the label.
  EXPECT_EQ(theCase.mSlider == 0 ? theView->mParam1 : theView->mParam2, static_cast<int32_t>(theCase.mPosition));
}

// The cases take both ends of slider 1's named range, 0 and 101, and the neighbours 50 and 51,
// where an offset wrong by one would show the wrong name. Position 37 of slider 0 has no name and
// falls back to its number.
INSTANTIATE_TEST_SUITE_P(Sliders, KDTVPresetTest,
                         ::testing::Values(KDTVPresetCase{1, 0, "Current"}, KDTVPresetCase{1, 51, "None"},
                                           KDTVPresetCase{1, 101, "UpFarBack"}, KDTVPresetCase{1, 50, "LowPitch"},
                                           KDTVPresetCase{0, 1, "One second"}, KDTVPresetCase{0, 0, "Instant"},
                                           KDTVPresetCase{0, 37, "37"}));

// ---- Sight ---------------------------------------------------------------------------------------------

struct KDTVSightCase {
  // The line of the kind combo, which the commit stores unchanged in mParam1.
  int32_t mKind;
  // Radio 0 stores 1 and radio 1 stores 0, in whichever field the kind uses.
  size_t mRadio;
  bool mAreaShown;
  bool mSecondPlayerShown;
  uint8_t mAtArea;  ///< stored; the fill's value is 7
  uint8_t mChoice;  ///< stored; the fill's value is 7
  const char* mName;
};

void PrintTo(const KDTVSightCase& inCase, std::ostream* outStream) { *outStream << inCase.mKind << "/" << inCase.mRadio; }

class KDTVSightTest : public KDSETSEffectTypesFixture, public ::testing::WithParamInterface<KDTVSightCase> {};

// The same two radios serve all four kinds but fill different fields: kind 0 writes mAtArea, kinds
// 1 to 3 write mChoice. The case {0, 1} thus ends with mAtArea 0 and mChoice still 7.
TEST_P(KDTVSightTest, TheKindChoosesTheRowsAndTheFieldTheRadioFills) {
  const KDTVSightCase& theCase = GetParam();
  AddEntries();
  KDSMEffect* theSight = AddEffect("<s>", kkdsmePlayer, 9);
  // 7 is a value that neither radio stores, so a field that still holds it after the commit was
  // not written.
  theSight->mAtArea = 7;
  theSight->mChoice = 7;
  theSight->mZoneArea = 2;
  KDSETSEControlSet& c = OpenFirstEffect();
  // Reselecting the line committed the first fill: start again from 7.
  theSight->mAtArea = 7;
  theSight->mChoice = 7;
  Choose(c.mCombos[2], theCase.mKind);
  Click(*c.mRadios[theCase.mRadio]);
  EXPECT_EQ(c.mCombos[1]->IsShown(), theCase.mAreaShown);
  EXPECT_EQ(c.mPlayerCombos[1]->IsShown(), theCase.mSecondPlayerShown);
  EXPECT_EQ(c.mLabels[3]->IsShown(), theCase.mSecondPlayerShown);
  // The name is composed from the controls while the kind and the radio are still set, so the
  // check on mName below covers the text for this kind.
  EffectEditor()->ComposeName();
  Screen()->Commit();
  EXPECT_EQ(theSight->mParam1, theCase.mKind);
  EXPECT_EQ(theSight->mAtArea, theCase.mAtArea);
  EXPECT_EQ(theSight->mChoice, theCase.mChoice);
  // Only kind 2 shows the area combo, yet the stored area must outlive the kinds that hide it.
  EXPECT_EQ(theSight->mZoneArea, 2);
  EXPECT_NE(theSight->mName.ToUTF8().find(theCase.mName), std::string::npos) << theSight->mName.ToUTF8();
}

INSTANTIATE_TEST_SUITE_P(Kinds, KDTVSightTest,
                         ::testing::Values(KDTVSightCase{0, 0, false, false, 1, 7, "Explored map Explored"},
                                           KDTVSightCase{0, 1, false, false, 0, 7, "Explored map Unexplored"},
                                           KDTVSightCase{1, 0, false, true, 7, 1, "Shared sight Grant"},
                                           KDTVSightCase{2, 1, true, false, 7, 0, "Reveal Area"},
                                           KDTVSightCase{3, 0, false, false, 7, 1, "Hide Whole map"}));

TEST_F(KDSETSEffectTypesFixture, StoredSightIndicesPastTheListsShowLineZero) {
  AddEntries();
  KDSMEffect* theSight = AddEffect("Sight", kkdsmePlayer, 9);
  theSight->mParam1 = 12;
  theSight->mZoneArea = 40;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mCombos[2]->GetSelectedLine(), 0);
  EXPECT_EQ(Controls().mCombos[1]->GetSelectedLine(), 0);
}

// ---- Technology -----------------------------------------------------------------------------------

TEST_F(KDSETSEffectTypesFixture, AnItemLineOutsideTheListKeepsTheTechnology) {
  // No tree and no powers: every list is empty.
  KDSMEffect* theTechnology = AddEffect("Tech", kkdsmePlayer, 5);
  // The item combo has no lines, so there is no selected line to turn into a technology ID. The
  // commit must then leave mTechnology alone, or merely opening and committing such an effect
  // would lose the 1234.
  theTechnology->mTechnologyAction = 2;
  theTechnology->mTechnology = 1234;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mRefreshCombos[1]->GetLineCount(), 0u);
  Screen()->Commit();
  EXPECT_EQ(theTechnology->mTechnologyAction, 2);
  EXPECT_EQ(theTechnology->mTechnology, 1234);
  // No kind line: the kind stores -1, the item stays.
  SelectLine(0);
  c.mScenarioCombos[0]->SetCurrentSelection(-1);
  Screen()->Commit();
  EXPECT_EQ(theTechnology->mTechnologyAction, -1);
  EXPECT_EQ(theTechnology->mTechnology, 1234);
  // A stored kind outside 0..3 lists nothing and keeps the item too.
  theTechnology->mTechnologyAction = 9;
  SelectLine(0);
  EXPECT_EQ(c.mRefreshCombos[1]->GetLineCount(), 0u);
  EXPECT_EQ(c.mScenarioCombos[0]->GetSelectedLine(), 0);
  Screen()->Commit();
  EXPECT_EQ(theTechnology->mTechnology, 1234);
}

// Adds a small civilization table, unit class and tech tree to the base fixture. All of them sit
// in globals, so whatever SetUp installs TearDown must take out again, or the next test would see
// it.
class KDSETSTechnologyFixture : public KDSETSEffectTypesFixture {
 public:
  void SetUp() override {
    KDSETSEffectTypesFixture::SetUp();
    KDUnitClass::SetStringTables(&mStrings, &mStrings);
    // Civilization table entries 3 and 5, named by strings 9503 and 9505.
    std::vector<uint8_t> theBytes(4 + 6 * kCivRecord, 0);
    // The table is a 4-byte count followed by records of kCivRecord bytes. Entry 3 starts at 4 + 3
    // * 344 = 1036, so its number goes to byte 1040 and its name string ID to byte 1244. The
    // entries that are not filled stay zero.
    const int32_t theCount = 6;
    std::memcpy(theBytes.data(), &theCount, 4);
    for (const int32_t theCiv : {3, 5}) {
      const int32_t theName = 9500 + theCiv;
      std::memcpy(theBytes.data() + 4 + theCiv * kCivRecord + 4, &theCiv, 4);
      std::memcpy(theBytes.data() + 4 + theCiv * kCivRecord + 208, &theName, 4);
      mStrings.SetString(static_cast<uint32_t>(theName), UWideString("Civ " + std::to_string(theCiv)));
    }
    FSMemoryFile theCivilizations(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    ASSERT_EQ(KDDuvozerCivilizationTable::Load(theCivilizations), keseOK);
    // 1001 "Zeta" and one-use 1002 "Alpha" are offered; 1003 is not;
    // 2001 names class 640 ("Archer") and belongs to civilizations 3 and 5.
    std::vector<KDTestTech> theTechs;
    // Builds one technology record and registers its name under string 8000 + ID. Those IDs must
    // stay clear of the other strings in use here, such as 8500 for the class and 9503 and 9505
    // for the civilizations.
    const auto Tech = [&](int32_t inID, const char* inName, bool inOffered, int32_t inKind, int32_t inClass) {
      KDTestTech t;
      t.mID = inID;
      t.mKind = inKind;
      t.mUnitClass = inClass;
      const auto theString = static_cast<uint32_t>(8000 + inID);
      // The string ID is stored low byte first: technology 1001 has string 9001, or 0x2329, which
      // gives the bytes 0x29, 0x23, 0, 0.
      for (uint32_t i = 0; i < 4; ++i) t.mBytes[KDTechRecordOffset::kNameString + i] = static_cast<uint8_t>(theString >> (8 * i));
      mStrings.SetString(theString, UWideString(inName));
      t.mBytes[KDTechRecordOffset::kFlags2To5] = inOffered ? 1 : 0;
      if (inClass > 0) {
        // Turns off the mark for every civilization and sets single ones instead. The bytes count
        // from civilization 1, so civilizations 3 and 5 are at offsets 2 and 4.
        t.mBytes[KDTechRecordOffset::kEveryCiv] = 0;
        t.mBytes[KDTechRecordOffset::kCivBytes + 2] = 1;
        t.mBytes[KDTechRecordOffset::kCivBytes + 4] = 1;
      }
      theTechs.push_back(t);
    };
    Tech(1001, "Zeta", true, 0, -1);
    Tech(1002, "Alpha", true, 8, -1);
    Tech(1003, "Hidden", false, 0, -1);
    Tech(2001, "Archery", true, 0, 640);
    mClass = KDMakeTestUnitClass(640);
    ASSERT_NE(mClass, nullptr);
    mClass->mNameStringID = 8500;
    mStrings.SetString(8500, UWideString("Archer"));
    gUnitClasses[640] = mClass;
    // Loaded last, when the strings, the civilizations and class 640 that the technologies refer
    // to are all in place.
    ASSERT_EQ(KDLoadTestTree(gTechTree, theTechs), keseOK);
  }
  void TearDown() override {
    // The global slot is emptied before the reference is given up, so it does not point at a class
    // that may be gone.
    gUnitClasses[640] = nullptr;
    // GoogleTest runs TearDown even when an ASSERT has ended SetUp early, in which case the class
    // may not have been made yet.
    if (mClass != nullptr) mClass->Dereference();
    gTechTree.ReleaseTemplateNodes();
    KDDuvozerCivilizationTable::Release();
    KDUnitClass::SetStringTables(nullptr, nullptr);
    // The base comes last: the string tables of the unit classes point into the fixture's strings
    // and have to be unhooked first.
    KDSETSEffectTypesFixture::TearDown();
  }

  static constexpr uint32_t kCivRecord = 344;
  KDUnitClass* mClass = nullptr;
};

// Follows one effect through three kinds. Kind 3 lists all offered technologies and kind 1 just
// those of record kind 8, so the same combo line means different IDs under different kinds.
TEST_F(KDSETSTechnologyFixture, ListsOfferFlaggedTechnologiesByNameWithTheirCivilizations) {
  KDSMEffect* theTechnology = AddEffect("Tech", kkdsmePlayer, 5);
  theTechnology->mTechnologyAction = 3;
  theTechnology->mTechnology = 1001;
  theTechnology->mEnable = 0;
  KDSETSEControlSet& c = OpenFirstEffect();
  auto* theEditor = Type<KDSETSETPlayerTechnology>(kkdsmePlayer, 5);
  ASSERT_NE(theEditor, nullptr);
  // Sorted by the shown name: "Alpha", "Archer", "Zeta"; 1003 is left out.
  EXPECT_EQ(theEditor->mTechnologies, (std::vector<int32_t>{1002, 2001, 1001}));
  EXPECT_EQ(theEditor->mKind8Technologies, (std::vector<int32_t>{1002}));
  ASSERT_EQ(c.mRefreshCombos[1]->GetLineCount(), 3u);
  // A technology with a unit class is shown under the class name, not its own "Archery", followed
  // by the unit word and its civilizations. That shown name also decides its place in the sort.
  EXPECT_EQ(c.mRefreshCombos[1]->GetName(1), "Archer (unit) - Civ 3 - Civ 5");
  EXPECT_EQ(c.mRefreshCombos[1]->GetSelectedLine(), 2);
  EXPECT_TRUE(c.mRadios[3]->GetChecked());
  // A new kind lists its items with the first selected.
  Choose(c.mScenarioCombos[0], 1);
  ASSERT_EQ(c.mRefreshCombos[1]->GetLineCount(), 1u);
  EXPECT_EQ(c.mRefreshCombos[1]->GetSelectedLine(), 0);
  Click(*c.mRadios[2]);
  Screen()->Commit();
  EXPECT_EQ(theTechnology->mTechnologyAction, 1);
  EXPECT_EQ(theTechnology->mTechnology, 1002);
  EXPECT_EQ(theTechnology->mEnable, 1);
  // A stored technology no longer offered shows line 0, stored at the commit.
  theTechnology->mTechnologyAction = 2;
  theTechnology->mTechnology = 1003;
  SelectLine(0);
  EXPECT_EQ(c.mRefreshCombos[1]->GetSelectedLine(), 0);
  Screen()->Commit();
  EXPECT_EQ(theTechnology->mTechnology, 1002);
}

TEST_F(KDSETSTechnologyFixture, TheMedalListIsBuiltOnceFromMarkedTechnologies) {
  // No technology of the fixture is a medal: the list is empty, and a
  // stored medal is kept.
  KDSMEffect* theMedal = AddEffect("Medal", kkdsmeObject, 16);
  theMedal->mCommand = 1001;
  theMedal->mEnable = 1;
  OpenEffects();
  SelectLine(0);
  auto* theEditor = Type<KDSETSETSetMedal>(kkdsmeObject, 16);
  ASSERT_NE(theEditor, nullptr);
  // The flag is separate from the list, so a list that came out empty still counts as built.
  EXPECT_TRUE(theEditor->mMedalsBuilt);
  EXPECT_TRUE(theEditor->mMedals.empty());
  EXPECT_TRUE(Controls().mRefreshCombos[1]->IsShown());
  Click(*Controls().mRadios[1]);  // take away: the medal rows hide
  EXPECT_FALSE(Controls().mRefreshCombos[1]->IsShown());
  Screen()->Commit();
  // With no medal line to read, the commit stores the changed radio but leaves the medal as it
  // was.
  EXPECT_EQ(theMedal->mCommand, 1001);
  EXPECT_EQ(theMedal->mEnable, 0);
}

TEST_F(KDSETSTechnologyFixture, MedalsAreListedByNameOnceAndAStaleMedalShowsTheFirst) {
  // Medals: flag 2 on kind 8 with command 51. 3002 lacks the command.
  const auto Medal = [&](int32_t inID, const char* inName, int32_t inCommand) {
    KDTestTech t;
    t.mID = inID;
    t.mKind = 8;
    const auto theString = static_cast<uint32_t>(8000 + inID);
    for (uint32_t i = 0; i < 4; ++i) t.mBytes[KDTechRecordOffset::kNameString + i] = static_cast<uint8_t>(theString >> (8 * i));
    for (uint32_t i = 0; i < 4; ++i) t.mBytes[KDTechRecordOffset::kCommand + i] = static_cast<uint8_t>(inCommand >> (8 * i));
    mStrings.SetString(theString, UWideString(inName));
    t.mBytes[KDTechRecordOffset::kFlags2To5] = 1;
    return t;
  };
  // The fixture's SetUp has already loaded a tree, which has to be released before another one
  // takes its place.
  gTechTree.ReleaseTemplateNodes();
  ASSERT_EQ(KDLoadTestTree(gTechTree, {Medal(3001, "Bronze", 51), Medal(3002, "Badge", 7), Medal(3003, "Amber", 51)}), keseOK);
  KDSMEffect* theMedal = AddEffect("Medal", kkdsmeObject, 16);
  theMedal->mCommand = 3001;
  theMedal->mEnable = 1;
  AddEffect("Other", kkdsmeObject, 0);
  OpenEffects();
  SelectLine(0);
  auto* theEditor = Type<KDSETSETSetMedal>(kkdsmeObject, 16);
  ASSERT_NE(theEditor, nullptr);
  EXPECT_EQ(theEditor->mMedals, (std::vector<int32_t>{3003, 3001}));
  EXPECT_EQ(Controls().mRefreshCombos[1]->GetName(0), "Amber");
  EXPECT_EQ(Controls().mRefreshCombos[1]->GetSelectedLine(), 1);
  Screen()->Commit();
  EXPECT_EQ(theMedal->mCommand, 3001);
  // A medal added to the tree later is not offered; a stored medal that is
  // no longer listed shows the first, which the commit stores.
  SelectLine(1);
  gTechTree.ReleaseTemplateNodes();
  ASSERT_EQ(KDLoadTestTree(gTechTree, {Medal(3001, "Bronze", 51), Medal(3003, "Amber", 51), Medal(3004, "Aardvark", 51)}), keseOK);
  theMedal->mCommand = 3002;
  SelectLine(0);
  // "Aardvark" would sort to the front if the list were built again. The unchanged list shows that
  // a refill reuses the first one, even after the tree has been replaced.
  EXPECT_EQ(theEditor->mMedals, (std::vector<int32_t>{3003, 3001}));
  EXPECT_EQ(Controls().mRefreshCombos[1]->GetSelectedLine(), 0);
  Screen()->Commit();
  EXPECT_EQ(theMedal->mCommand, 3003);
}

// ---- Minimap flare and rename ---------------------------------------------------------------------

struct KDTFlareCase {
  // The state the persistent box must have after the test's click on it.
  bool mPersistent;
  size_t mOnOffRadio;  ///< 2 on, 3 off
  // Expected visibility of the flare's place rows: the label, the combo, the two area and object
  // radios and the first check box.
  bool mPlaceShown;
  bool mOnOffShown;
  // Expected value after the commit. A flare that is not persistent stores 1 whatever the hidden
  // radios say.
  uint8_t mEnable;
};

void PrintTo(const KDTFlareCase& inCase, std::ostream* outStream) {
  *outStream << (inCase.mPersistent ? "persistent" : "once") << "/" << inCase.mOnOffRadio;
}

class KDTFlareTest : public KDSETSEffectTypesFixture, public ::testing::WithParamInterface<KDTFlareCase> {};

// Turning a persistent flare off needs no place, so that case alone hides the place rows; the on
// and off radios appear for persistent flares only. Hidden rows must still not disturb the stored
// object and area.
TEST_P(KDTFlareTest, PersistenceAndTheOffRadioDecideRowsAndStoredSwitch) {
  const KDTFlareCase& theCase = GetParam();
  AddEntries();
  KDSMEffect* theFlare = AddEffect("Flare", kkdsmePlayer, 10);
  theFlare->mChoice = 0;
  theFlare->mZoneObject = 2;
  theFlare->mZoneArea = 3;
  theFlare->mEnable = theCase.mOnOffRadio == 2 ? 0 : 1;  // the click changes it
  // Starts opposite to the wanted state because the click below toggles the box: a persistent case
  // starts at 0 and is checked by the click.
  theFlare->mMarkKind = theCase.mPersistent ? 0 : 1;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mScenarioCombos[1]->GetSelectedLine(), 2);
  Click(*c.mCheckBoxes[1]);  // the persistent box
  ASSERT_EQ(c.mCheckBoxes[1]->GetChecked(), theCase.mPersistent);
  // A hidden radio cannot be reached by a click, so the once cases set it directly. This leaves
  // "off" checked behind the scenes and proves that the commit ignores it.
  if (theCase.mPersistent) Click(*c.mRadios[theCase.mOnOffRadio]);
  if (!theCase.mPersistent) c.mRadios[theCase.mOnOffRadio]->Check();  // hidden: set as a stored value would
  for (UIControl* theControl : std::initializer_list<UIControl*>{c.mLabels[3], c.mScenarioCombos[1], c.mRadios[0], c.mRadios[1], c.mCheckBoxes[0]}) {
    EXPECT_EQ(theControl->IsShown(), theCase.mPlaceShown) << theControl->GetID();
  }
  EXPECT_EQ(c.mRadios[2]->IsShown(), theCase.mOnOffShown);
  EXPECT_EQ(c.mRadios[3]->IsShown(), theCase.mOnOffShown);
  EXPECT_TRUE(c.mPlayerCombos[0]->IsShown());
  EXPECT_TRUE(c.mCheckBoxes[1]->IsShown());
  Screen()->Commit();
  EXPECT_EQ(theFlare->mEnable, theCase.mEnable);
  EXPECT_EQ(theFlare->mMarkKind, theCase.mPersistent ? 1 : 0);
  EXPECT_EQ(theFlare->mZoneObject, 2);
  EXPECT_EQ(theFlare->mZoneArea, 3);
}

// The two once cases begin with mEnable at 1 and at 0 and both must end at 1, so the value is
// really written and not just left over.
INSTANTIATE_TEST_SUITE_P(Flares, KDTFlareTest,
                         ::testing::Values(KDTFlareCase{true, 3, false, true, 0}, KDTFlareCase{true, 2, true, true, 1},
                                           KDTFlareCase{false, 3, true, false, 1}, KDTFlareCase{false, 2, true, false, 1}));

TEST_F(KDSETSEffectTypesFixture, FlarePlaceRadiosSwitchTheComboBetweenAreasAndObjects) {
  AddEntries();
  KDSMEffect* theFlare = AddEffect("Flare", kkdsmePlayer, 10);
  theFlare->mChoice = 1;
  theFlare->mZoneArea = 3;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mLabels[3]->GetText(), "Area");
  EXPECT_EQ(c.mScenarioCombos[1]->GetName(3), "Hill");
  Click(*c.mRadios[1]);
  EXPECT_EQ(c.mLabels[3]->GetText(), "Object");
  EXPECT_EQ(c.mScenarioCombos[1]->GetName(2), "Guards");
  EXPECT_EQ(c.mScenarioCombos[1]->GetSelectedLine(), 0);
  Choose(c.mScenarioCombos[1], 1);
  Screen()->Commit();
  EXPECT_EQ(theFlare->mChoice, 0);
  EXPECT_EQ(theFlare->mZoneObject, 1);
  // Choosing an object writes mZoneObject and mChoice; the area stays for a later switch back.
  EXPECT_EQ(theFlare->mZoneArea, 3);
}

TEST_F(KDSETSEffectTypesFixture, AnEmptyRenameStoresAnEmptyNameAndAppendsOneBlank) {
  KDSMEffect* theRename = AddEffect("Rename", kkdsmePlayer, 12);
  theRename->mNewName = UWideString("Old");
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mLineEdit->GetText(0), "Old");
  c.mLineEdit->SetText("");
  auto* theType = Type<KDSETSETPRenameCiv>(kkdsmePlayer, 12);
  ASSERT_NE(theType, nullptr);
  std::string theText;
  theType->AppendDescription(theText, *theRename, c);
  // The blank that parts the name from the text before it is added even when the name is empty.
  EXPECT_EQ(theText, " ");
  Screen()->Commit();
  EXPECT_TRUE(theRename->mNewName.IsEmpty());
}

// ---- Face an object ---------------------------------------------------------------------------------

TEST_F(KDSETSEffectTypesFixture, FaceObjectReadsTheDegreesTheBoxAndTheObject) {
  AddEntries();
  KDSMEffect* theFace = AddEffect("Face", kkdsmeObject, 11);
  theFace->mAttributeValue = 45;
  theFace->mDestinationObject = 1;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mNumberEdits[0]->GetText(0), "45");
  EXPECT_EQ(c.mScenarioCombos[2]->GetSelectedLine(), 1);
  // Degrees may be negative and are stored as typed, without being wrapped to 270.
  c.mNumberEdits[0]->SetText("-90");
  Click(*c.mCheckBoxes[0]);
  Choose(c.mScenarioCombos[2], 2);
  Screen()->Commit();
  EXPECT_EQ(theFace->mAttributeValue, -90);
  EXPECT_EQ(theFace->mImmediate, 1);
  EXPECT_EQ(theFace->mDestinationObject, 2);
}

// ---- Set animation ---------------------------------------------------------------------------------

TEST(KDSETSETSetAnimationTime, TypedSecondsBecomeMillisecondsWithinRange) {
  // Seconds are multiplied by 1000. Text that is no number, or no finite one, gives 0, and huge
  // values are held at the limits of a 32-bit integer: "1e30" would be 1e33 milliseconds. As
  // floats those limits round to 2147483648 in size, so compare them as floats only.
  const std::vector<std::pair<const char*, float>> theCases{
      {"2", 2000.0f}, {"1.5", 1500.0f}, {"abc", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"1e30", 2147483647.0f}, {"-1e30", -2147483647.0f}};
  for (const auto& [theText, theExpected] : theCases) EXPECT_EQ(KDSETSETSetAnimation::ReadTime(theText), theExpected) << theText;
}

TEST_F(KDSETSEffectTypesFixture, AddedStepsGoInTimeOrderAndTheNewStepStaysSelected) {
  AddEntries();
  KDSMEffect* theAnimation = AddEffect("Dance", kkdsmeObject, 15);
  theAnimation->mObject = 2;
  KDSETSEControlSet& c = OpenFirstEffect();
  // Button 1 adds a step from the time and the animation now in the controls, so both have to be
  // set before the click.
  const auto Add = [&](const char* inSeconds, int32_t inAnimation) {
    c.mNumberEdit3->SetText(inSeconds);
    Choose(c.mCombos[1], inAnimation);
    Click(*c.mButtons[1]);
  };
  Add("2", 1);
  Add("1", 2);
  ASSERT_EQ(c.mListBox3->GetLineCount(), 2u);
  EXPECT_EQ(c.mListBox3->GetLine(0), "Run   1.00");
  EXPECT_EQ(c.mListBox3->GetLine(1), "Walk   2.00");
  EXPECT_EQ(KDSETSEControlSet::Line(c.mListBox3), 0);
  // The flag box changes the selected step at once: its time turns green.
  Click(*c.mCheckBoxes[1]);
  EXPECT_EQ(c.mListBox3->GetLine(0), "Run   /g255/r0/b0#1.00");
  // Selecting a step shows it in the controls.
  Choose(c.mListBox3, 1);
  EXPECT_EQ(c.mNumberEdit3->GetText(0), "2");
  EXPECT_EQ(c.mCombos[1]->GetSelectedLine(), 1);
  EXPECT_FALSE(c.mCheckBoxes[1]->GetChecked());
  Screen()->Commit();
  // Each entry holds the time in milliseconds, the animation's line and the flag. Only the step
  // that was selected at the flag click carries a 1.
  EXPECT_EQ(theAnimation->mAnimationEntries,
            (std::vector<KDSMEAnimationData>{{1000.0f, 2, 1}, {2000.0f, 1, 0}}));
  EXPECT_TRUE(theAnimation->mMediaName.IsEmpty());
  // Removing the first step leaves the second.
  SelectLine(0);
  // Button 2 removes the selected step, so one has to be selected first.
  Choose(c.mListBox3, 0);
  Click(*c.mButtons[2]);
  EXPECT_EQ(c.mListBox3->GetLineCount(), 1u);
  Screen()->Commit();
  EXPECT_EQ(theAnimation->mAnimationEntries, (std::vector<KDSMEAnimationData>{{2000.0f, 1, 0}}));
}

// Calls FillStepList on a bare list box, without an editor. Steps are found again after sorting by
// comparing their contents, so identical steps cannot be told apart and the first match wins.
TEST(KDSETSETSetAnimationList, EqualStepsSelectTheFirstAfterTheSort) {
  UIListBox theList(nullptr, UIControlRecord{}, UIRectangle{0, 0, 100, 80});
  KDSETSASteps theSteps{{3000.0f, 1, 0}, {1000.0f, 2, 0}, {1000.0f, 2, 0}};
  KDSETSETSetAnimation::FillStepList(theSteps, nullptr, &theList, false, false);
  theList.SetCurrentSelection(2);
  KDSETSETSetAnimation::FillStepList(theSteps, nullptr, &theList, true, true);
  // The caller's vector itself is reordered, so that list lines and step indices keep matching.
  EXPECT_EQ(theSteps.front().mTime, 1000.0f);
  EXPECT_EQ(KDSETSEControlSet::Line(&theList), 0);
  // Without keeping, nothing is selected.
  KDSETSETSetAnimation::FillStepList(theSteps, nullptr, &theList, true, false);
  EXPECT_EQ(KDSETSEControlSet::Line(&theList), -1);
}


// ---- Layout ------------------------------------------------------------------------------------------

/// A type of effect: its category, its action and how many actions the
/// category has (1 for the trigger category, which has none).
struct KDTVReachCase {
  int32_t mCategory;
  int32_t mAction;
  int32_t mActions;
};

// Expands each category's action count into one case per action, 17 + 13 + 1 + 9 + 9 + 7 = 56 in
// all. The counts are written out by hand; the reach test compares them with the editor's own, so
// a new action fails there until its count is raised here.
std::vector<KDTVReachCase> KDTVEveryType() {
  const std::vector<std::pair<int32_t, int32_t>> theCategories{{kkdsmeObject, 17}, {kkdsmePlayer, 13}, {kkdsmeTrigger, 1},
                                                               {kkdsmeMedia, 9},   {kkdsmeGame, 9},    {kkdsmeComputerPlayer, 7}};
  std::vector<KDTVReachCase> theCases;
  for (const auto& [theCategory, theActions] : theCategories) {
    for (int32_t a = 0; a < theActions; ++a) theCases.push_back({theCategory, a, theActions});
  }
  return theCases;
}

class KDTVReachTest : public KDSETSEffectTypesFixture, public ::testing::WithParamInterface<KDTVReachCase> {};

// Every control a type shows, its category's header included, takes a click
// at its centre: neither the screen's own controls nor another of the
// type's lie over it.
TEST_P(KDTVReachTest, EveryShownControlOfTheTypeTakesAClickAtItsCentre) {
  const KDTVReachCase& theCase = GetParam();
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Reach", theCase.mCategory, 0);
  // AddEffect knows only two subtypes, so the action is put into all of them and the category
  // decides which one is read.
  theEffect->mObjectSubtype = theEffect->mPlayerSubtype = theEffect->mMediaSubtype = theEffect->mGameSubtype =
      theEffect->mAISubtype = theCase.mAction;
  // These values bring up rows that depend on the data, so that they are tested for overlap as
  // well.
  theEffect->mMarkKind = 1;  // the flare's on/off radios show too
  theEffect->mParam1 = 2;    // the sight's area kind
  theEffect->mChoice = 0;
  OpenEffects();
  SelectLine(0);
  // The trigger category has no actions, so there is no action count or current action to compare.
  if (theCase.mCategory != kkdsmeTrigger) {
    auto* theCategoryEditor = dynamic_cast<KDSETSETCategory*>(EffectEditor()->GetCategoryEditor(theCase.mCategory));
    ASSERT_NE(theCategoryEditor, nullptr);
    EXPECT_EQ(theCategoryEditor->GetActionCount(), theCase.mActions);
    EXPECT_EQ(theCategoryEditor->GetCurrentAction(), theCase.mAction);
  }
  size_t theShown = 0;
  for (UIControl* theControl : Controls().All()) {
    if (!theControl->IsShown()) continue;
    ++theShown;
    const UIRectangle& theBox = theControl->GetRectangle();
    const UIPoint theCentre{theBox.mLeft + theBox.mWidth / 2, theBox.mTop + theBox.mHeight / 2};
    UIControl* theHit = Editor()->FindControlAt(theCentre);
    // Does not stop at the first covered control, so one run reports every overlap together with
    // the ID of the control on top.
    EXPECT_EQ(theHit, theControl) << theControl->GetID() << " is under " << (theHit != nullptr ? theHit->GetID() : 0);
  }
  // Guards the loop above, which would pass without checking anything if no control were shown.
  EXPECT_GT(theShown, 1u);
}

INSTANTIATE_TEST_SUITE_P(Types, KDTVReachTest, ::testing::ValuesIn(KDTVEveryType()),
                         [](const ::testing::TestParamInfo<KDTVReachCase>& inInfo) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores; category and action together are unique in the list.
                           return "Category" + std::to_string(inInfo.param.mCategory) + "Action" +
                                  std::to_string(inInfo.param.mAction);
                         });

}  // namespace KDSETSEffectTypesTests
