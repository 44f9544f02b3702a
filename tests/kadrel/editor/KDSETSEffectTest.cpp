// The effect editor of the Triggers tab: categories and actions, the shared
// controls each type shows, filling and reading records, automatic names,
// the object, player and trigger types, driven through the editor form.
#include <algorithm>
#include <functional>
#include <set>

#include "engine/ui/UIRadioButton.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDTestCalamityKinds.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSETObject.h"
#include "kadrel/editor/KDSETSETPlayer.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"

namespace {

// Base of the tests below: supplies the strings that lines and automatic names are built from, and
// helpers to add records and to see which shared controls are showing. Records are added before
// OpenEffects in these tests, and are then changed through the controls and Commit.
class KDSETSEffectFixture : public KDSEEffectEditorFixture {
 public:
  void SetUp() override {
    KDSEEffectEditorFixture::SetUp();
    // Most texts are found at a base plus an index: attribute 4 is 29104, object action 8 is
    // 29358, player action 3 is 29455, stance 1 is 29511 and trigger action 1 is 29651. Changing
    // an id here breaks the names the tests expect.
    SetStrings({
        {13001, "<none>"},     {29050, "Nobody"},     {29051, "Every player"}, {29053, "Allies"},
        {29054, "Enemies"},    {29057, "Player %d"},  {29100, "Hit points"},   {29104, "Speed"},
        {29123, "Class hit points"}, {29130, "Class build time"}, {29350, "Create units"},
        {29358, "Set unit attribute"}, {29452, "Victory"}, {29455, "Set diplomacy"},
        {29456, "Change resource"},  {29510, "Ally"},   {29511, "Enemy"},   {29650, "Activate"},
        {29651, "Deactivate"}, {29670, "Food"},        {31200, "Counter"},  {30118, "Gold"},
        {31702, "gathered"},   {31704, "spent"},       {30366, "Add"},      {20539, "Remove"},
        {29375, "Move"}, {29458, "No build zone"},       {29383, "Follow"},      {50001, "Storm"},    {50002, "Quake"}});
  }

  // Null when the category's editor is not a KDSETSETCategory, so callers must check before using
  // it.
  KDSETSETCategory* Category(int32_t inCategory) { return dynamic_cast<KDSETSETCategory*>(EffectEditor()->GetCategoryEditor(inCategory)); }

  KDSMEffect* AddEffect(const char* inName, int32_t inCategory = kkdsmeObject) {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString(inName);
    theEffect->mCategory = inCategory;
    return theEffect;
  }
  /// Two triggers, objects Gate and Guards, two areas and an objective.
  void AddEntries() {
    mManager->NewTrigger(0)->mName = UWideString("Start");
    mManager->NewTrigger(1)->mName = UWideString("Reward");
    mManager->NewObject(1)->mName = UWideString("Gate");
    mManager->NewObject(2)->mName = UWideString("Guards");
    mManager->NewArea(2)->mName = UWideString("Ford");
    mManager->NewArea(3)->mName = UWideString("Hill");
    mManager->mDescription.mObjectives.push_back(KDPScenarioObjective{UWideString("Hold the ford"), UWideString(), 0});
  }
  /// Ids of every shown control of the effect editor.
  std::set<uint32_t> ShownIDs() {
    // A set, so that neither the order of the controls nor an id met twice affects the comparison.
    std::set<uint32_t> theIDs;
    for (UIControl* theControl : Controls().All()) {
      if (theControl->IsShown()) theIDs.insert(theControl->GetID());
    }
    return theIDs;
  }
};

// ---- Every category and action -------------------------------------------------------------

struct KDEEActionCase {
  // Selects both the editor's category and, through EEActionField, the record field that receives
  // mAction.
  int32_t mCategory;
  int32_t mAction;
  std::set<uint32_t> mTypeControls;  ///< shown besides the category's header
  // Changes to the EESetAll values for types whose controls cannot hold them; empty when none are
  // needed. It runs before mAction is stored, so it cannot change the action under test.
  std::function<void(KDSMEffect&)> mSetUp;
};

// Found by GoogleTest when it prints a parameter. Without it a failing case would be shown as raw
// bytes, since the struct has no stream operator.
void PrintTo(const KDEEActionCase& inCase, std::ostream* outStream) { *outStream << inCase.mCategory << "/" << inCase.mAction; }

// Builds one case for each action number of each category, 56 in all, with the control ids the
// type adds to its category's header. To add an action, raise the loop bound of its category and
// enter its controls in the map.
std::vector<KDEEActionCase> EEActionCases() {
  std::vector<KDEEActionCase> theCases;
  const std::map<int32_t, std::set<uint32_t>> theObject{
      {5, {2413, 2414, 2415, 2463, 2460, 2485}}, {6, {2413, 2414, 2415, 2464, 2459, 2485}}, {7, {2413, 2414, 2460}},
      {8, {2413, 2459, 2460, 2485, 2425}},       {9, {2413, 2414, 2450}},                   {10, {2413, 2435, 2485}},
      {12, {2413, 2459, 2460, 2485, 2425}},      {13, {2413, 2435, 2485, 2486}},            {14, {2413, 2460}},
      {11, {2413, 2425, 2485, 2414, 2463}},
      {15, {2413, 2414, 2415, 2485, 2486, 2456, 2490, 2491, 2492, 2493, 2467, 2495}},
      {16, {2440, 2441, 2413, 2414, 2460}}};
  // Actions 0 to 4 have no entry in the map and are expected to show the header alone. The bound
  // 17 matches the line count that the new effect test expects of the action combo.
  for (int32_t a = 0; a < 17; ++a) {
    const auto theFound = theObject.find(a);
    // Action 8 gets attribute 4 because EESetAll stores 30, an attribute that the class type,
    // action 12, offers. Without the change the record could not come back unchanged.
    theCases.push_back({kkdsmeObject, a, theFound != theObject.end() ? theFound->second : std::set<uint32_t>{},
                        a == 8 ? std::function<void(KDSMEffect&)>([](KDSMEffect& e) { e.mAttribute = 4; }) : nullptr});
  }
  const std::map<int32_t, std::set<uint32_t>> thePlayer{{3, {2413, 2414, 2415, 2451, 2460, 2485}},
                                                        {4, {2413, 2414, 2460, 2457, 2435}},
                                                        {6, {2440, 2441, 2413, 2414, 2456, 2457}},
                                                        {7, {2413, 2495}},
                                                        {8, {2413, 2495}},
                                                        {11, {2413, 2456, 2444, 2445, 2446, 2490}},
                                                        {1, {2440, 2441, 2442, 2443, 2413, 2414, 2415, 2416, 2417, 2418, 2419,
                                                             2420, 2462, 2463, 2485, 2486, 2470, 2471}},
                                                        {5, {2442, 2443, 2413, 2414, 2461, 2460}},
                                                        {9, {2414, 2457, 2440, 2441, 2413, 2451}},
                                                        {10, {2440, 2441, 2413, 2462, 2485, 2486}},
                                                        {12, {2413, 2435}}};
  // Values each type's controls can show (the view's sliders end at 100,
  // the sight kinds at 3; the view stores no camera path).
  const std::map<int32_t, std::function<void(KDSMEffect&)>> thePlayerSetUp{
      {1,
       [](KDSMEffect& e) {
         // 40 and 77 fit sliders that end at 100; the 2500 from EESetAll would not come back from
         // them.
         e.mParam1 = 40;
         e.mParam2 = 77;
         e.mTargetArea = 2;
         e.mSwitch = 0;
       }},
      {9, [](KDSMEffect& e) { e.mParam1 = 1; }}};
  // Actions 0 and 2 have no entry in the map, so for them just the header is expected.
  for (int32_t a = 0; a < 13; ++a) {
    const auto theFound = thePlayer.find(a);
    const auto theSetUp = thePlayerSetUp.find(a);
    theCases.push_back({kkdsmePlayer, a, theFound != thePlayer.end() ? theFound->second : std::set<uint32_t>{},
                        theSetUp != thePlayerSetUp.end() ? theSetUp->second : nullptr});
  }
  // The trigger category has no action field, so the 0 is not written anywhere; its controls are
  // counted as part of the header.
  theCases.push_back({kkdsmeTrigger, 0, {}, nullptr});
  // Media types: recipients (2412, 2450) on all but the sound and the text.
  const std::map<int32_t, std::set<uint32_t>> theMedia{
      {0, {2412}},
      {1, {2412, 2460, 2440, 2441, 2413, 2430}},
      {2, {2412, 2450, 2413, 2414, 2415, 2416, 2417, 2418, 2425, 2431, 2440, 2441, 2462, 2470}},
      {3, {2412, 2450, 2413, 2425, 2414, 2430}},
      {4, {2412, 2450, 2490, 2414, 2431}},
      {5, {2412, 2450, 2413, 2456}},
      {6, {2412, 2450}},
      {7, {2412, 2450, 2413, 2425}},
      {8, {2412, 2450, 2413, 2425}}};
  // Media types 2 and 5 replace single values from EESetAll, such as 4 for its mParam1 of 2500;
  // the other media types run with the EESetAll values.
  const std::map<int32_t, std::function<void(KDSMEffect&)>> theMediaSetUp{
      {2, [](KDSMEffect& e) { e.mParam1 = 4; }}, {5, [](KDSMEffect& e) { e.mDuration = 0; }}};
  for (int32_t a = 0; a < 9; ++a) {
    const auto theSetUp = theMediaSetUp.find(a);
    // at() throws for an action without an entry, so a forgotten media type stops the build of the
    // list instead of passing as one that shows nothing. The game loop does the same.
    theCases.push_back({kkdsmeMedia, a, theMedia.at(a), theSetUp != theMediaSetUp.end() ? theSetUp->second : nullptr});
  }
  const std::map<int32_t, std::set<uint32_t>> theGame{
      {0, {2412, 2413, 2470}},
      {1, {2412, 2413, 2425}},
      {2, {2412, 2456, 2414, 2450, 2440, 2441, 2413, 2457}},
      {3, {2414, 2495, 2412, 2465, 2440, 2441, 2413, 2457, 2485}},
      {4, {2412, 2413, 2470, 2414, 2485, 2415, 2462}},
      {5, {}},
      {6, {2444, 2445, 2446, 2447, 2412, 2413, 2425, 2435, 2485, 2486}},
      {7, {2485, 2486, 2413, 2465, 2414, 2495}},
      {8, {}}};
  // Game type 7 keeps its time in milliseconds, so 4100 is edited as 4.1 seconds and has to come
  // back whole. Type 6 counts 90 seconds in mAmount2 while mAmount stays 0.
  const std::map<int32_t, std::function<void(KDSMEffect&)>> theGameSetUp{
      {3, [](KDSMEffect& e) {
         e.mParam1 = 3;
         e.mParam2 = 7;
         e.mValue = 1.5f;
         e.mArea = 2;
       }},
      {6, [](KDSMEffect& e) {
         e.mAmount = 0;
         e.mAmount2 = 90;
         e.mExtraText = UWideString("Hold");
       }},
      {7, [](KDSMEffect& e) { e.mAmount2 = 4100; }}};
  for (int32_t a = 0; a < 9; ++a) {
    const auto theSetUp = theGameSetUp.find(a);
    theCases.push_back({kkdsmeGame, a, theGame.at(a), theSetUp != theGameSetUp.end() ? theSetUp->second : nullptr});
  }
  // Action 5 is the attribute type. It is listed with two ids and no value rows; this fixture
  // itself loads no behaviour table to take ranges from.
  const std::map<int32_t, std::set<uint32_t>> theAI{{0, {2440, 2441, 2442, 2443, 2444, 2445, 2413, 2462}},
                                                    {1, {2485, 2486, 2440, 2441, 2413, 2462, 2414, 2415, 2498, 2499}},
                                                    {2, {2413, 2462}},
                                                    {3, {2413, 2462}},
                                                    {4, {2413, 2456, 2440, 2441}},
                                                    {5, {2413, 2456}},
                                                    {6, {2413, 2414, 2415, 2456, 2457, 2458}}};
  for (int32_t a = 0; a < 7; ++a) {
    const auto theFound = theAI.find(a);
    theCases.push_back({kkdsmeComputerPlayer, a, theFound != theAI.end() ? theFound->second : std::set<uint32_t>{}, nullptr});
  }
  return theCases;
}

/// A record with a value other than the default in every field the types edit.
void EESetAll(KDSMEffect& e) {
  e.mObject = 2;
  e.mDestinationObject = 1;
  e.mDestinationArea = 3;
  e.mOrder = 8;
  e.mImmediate = 1;
  e.mCommand = 5;
  // A class attribute, for action 12; action 8 replaces it in its case.
  e.mAttribute = 30;
  e.mAttributeOperation = 1;
  e.mAttributeValue = 77;
  e.mNewOwner = 8;
  e.mNewName = UWideString("Bob");
  e.mReplaceText = 0;
  e.mUnitClass = 12;
  // Player selectors from 7 up are single players, numbered selector minus 6: 8 is Player 2 and 9
  // is Player 3. The two differ so that mixed-up fields show in the comparison.
  e.mPlayers = 8;
  e.mOtherPlayers = 9;
  e.mDiplomacyStance = 1;
  e.mChoice = 0;
  e.mResourceType = 25;
  e.mResourceMode = 2;
  e.mValueText = UWideString("12");
  e.mZoneArea = 2;
  e.mZoneObject = 1;
  // 2.5 seconds for the fade types, which store milliseconds.
  e.mParam1 = 2500;
  e.mObjectiveSelector = 2;
  e.mObjectiveAction = 2;
  e.mTrigger = 1;
  e.mTriggerAction = 3;
  // Each category has its own action field and all five are filled. The test then overwrites the
  // one it checks, and the other four must survive the commit.
  e.mObjectSubtype = 3;
  e.mPlayerSubtype = 4;
  e.mMediaSubtype = 2;
  e.mGameSubtype = 6;
  e.mAISubtype = 5;
  e.mAlternateMode = 1;
  e.mTargetArea = 3;
  e.mAIObject = 2;
  e.mValidateFirst = 0;
  e.mOffensive = 1;
  e.mSecondarySwitch = 1;
  e.mGroupObjects = {2};
  e.mAIPart = 3;
  e.mSwitch = 1;
  e.mTargetPlayers = 8;
}

// The field that holds a category's action, or null for the trigger category and unknown values.
// The pointer goes into the record passed in, so writing through it changes that record.
int32_t* EEActionField(KDSMEffect& e, int32_t inCategory) {
  switch (inCategory) {
    case kkdsmeObject: return &e.mObjectSubtype;
    case kkdsmePlayer: return &e.mPlayerSubtype;
    case kkdsmeMedia: return &e.mMediaSubtype;
    case kkdsmeGame: return &e.mGameSubtype;
    case kkdsmeComputerPlayer: return &e.mAISubtype;
    default: return nullptr;
  }
}

class KDEEActionTest : public KDSETSEffectFixture, public ::testing::WithParamInterface<KDEEActionCase> {};

// Fills a record, lets the editor show it and compares the shown controls exactly, so an extra
// control fails as well as a missing one. It then commits without touching anything, which must
// give back an equal record and take the type's controls away again.
TEST_P(KDEEActionTest, ShowsItsControlsHidesThemAndKeepsTheRecord) {
  const KDEEActionCase& theCase = GetParam();
  // The triggers, objects, areas and the objective must exist before the editor opens; without
  // lines for them the combos could not show the ids that EESetAll stores.
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Typed", theCase.mCategory);
  EESetAll(*theEffect);
  if (theCase.mSetUp) theCase.mSetUp(*theEffect);
  // The action goes in last, because EESetAll has filled the same field with a fixed number.
  if (int32_t* theAction = EEActionField(*theEffect, theCase.mCategory)) *theAction = theCase.mAction;
  // Copied before the editor opens, so that a change made by filling the controls is caught too,
  // not just one made by the commit.
  const KDSMEffect theBefore = *theEffect;
  OpenEffects();
  KDSETSETCategory* theCategory = Category(theCase.mCategory);
  SelectLine(0);
  ASSERT_EQ(EffectEditor()->GetCurrentCategory(), theCase.mCategory);

  std::set<uint32_t> theHeader{2410, 2411};
  if (theCase.mCategory == kkdsmeObject) theHeader.insert({2455, 2412, 2462});
  if (theCase.mCategory == kkdsmePlayer || theCase.mCategory == kkdsmeComputerPlayer) theHeader.insert({2455, 2412, 2450});

  // Media and game effects add one id to the header here. Their recipients and players come from
  // the type, so those ids stand in the case lists.
  if (theCase.mCategory == kkdsmeMedia || theCase.mCategory == kkdsmeGame) theHeader.insert(2455);
  if (theCase.mCategory == kkdsmeTrigger) theHeader.insert({2412, 2461, 2460});
  std::set<uint32_t> theExpected = theHeader;
  theExpected.insert(theCase.mTypeControls.begin(), theCase.mTypeControls.end());
  EXPECT_EQ(ShownIDs(), theExpected);

  // Committing reads every control back: the record is unchanged.
  Screen()->Commit();
  EXPECT_TRUE(*theEffect == theBefore);
  EXPECT_EQ(theEffect->mName.ToUTF8(), "Typed");

  // The commit hid the type: only the header stays, with no event of the type.
  if (theCategory != nullptr && theCase.mCategory != kkdsmeTrigger) {
    EXPECT_EQ(ShownIDs(), theHeader);
    for (UIControl* theControl : Controls().All()) {
      // The controls are shared between types. A handler left on one would still call the hidden
      // type when the next type uses that control.
      if (theHeader.count(theControl->GetID()) == 0) EXPECT_EQ(theControl->GetTriggerEvent(kuitrChanged), nullptr) << theControl->GetID();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Actions, KDEEActionTest, ::testing::ValuesIn(EEActionCases()));

// ---- The editor ---------------------------------------------------------------------------------

TEST_F(KDSETSEffectFixture, NewEffectIsAnObjectEffectWithActionZero) {
  OpenEffects();
  Press(kSETSNewButton);
  ASSERT_EQ(Screen()->GetSelectedLine(), 0);
  EXPECT_EQ(EffectEditor()->GetCurrentCategory(), kkdsmeObject);
  EXPECT_EQ(EffectEditor()->GetCategoryCombo()->GetSelectedLine(), 0);
  EXPECT_EQ(Controls().mCombos[0]->GetSelectedLine(), 0);
  EXPECT_EQ(Controls().mCombos[0]->GetLineCount(), 17u);
}

// The record's category and action fields change at the commit. Until then, switching category
// fills the action combo from the field of the category chosen, and an action picked but not
// committed is dropped.
TEST_F(KDSETSEffectFixture, CategoriesKeepTheirActionsUntilTheCommit) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Mixed");
  theEffect->mObjectSubtype = 5;
  theEffect->mPlayerSubtype = 4;
  OpenEffects();
  SelectLine(0);
  KDSETSNameComboBox* theCategories = EffectEditor()->GetCategoryCombo();
  Choose(theCategories, kkdsmePlayer - 1);
  EXPECT_EQ(Controls().mCombos[0]->GetSelectedLine(), 4);
  EXPECT_TRUE(Controls().mLineEdit->IsShown());  // the amount box
  Choose(Controls().mCombos[0], 7);              // fade in, not committed
  Choose(theCategories, kkdsmeObject - 1);
  // The object action comes back as 5, read from its own field, although the player category was
  // shown in between.
  EXPECT_EQ(Controls().mCombos[0]->GetSelectedLine(), 5);
  EXPECT_EQ(theEffect->mCategory, kkdsmeObject);
  Choose(theCategories, kkdsmePlayer - 1);
  EXPECT_EQ(Controls().mCombos[0]->GetSelectedLine(), 4);
  Choose(Controls().mCombos[0], 7);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mCategory, kkdsmePlayer);
  EXPECT_EQ(theEffect->mPlayerSubtype, 7);
  EXPECT_EQ(theEffect->mObjectSubtype, 5);  // the old category's action stays
}

TEST_F(KDSETSEffectFixture, SameCategoryAgainChangesNothing) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Rename");
  // Action 10 is a type that shows the line edit used below.
  theEffect->mObjectSubtype = 10;
  OpenEffects();
  SelectLine(0);
  Controls().mLineEdit->SetText("typed, not committed");
  // Refilling the controls here would replace the typed text with the one in the record.
  Choose(EffectEditor()->GetCategoryCombo(), kkdsmeObject - 1);
  EXPECT_EQ(Controls().mLineEdit->GetText(0), "typed, not committed");
}

TEST_F(KDSETSEffectFixture, CombosWithoutALineWriteNothingWhereTheyHoldIndices) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Stance");
  theEffect->mObjectSubtype = 7;
  theEffect->mObject = 2;
  theEffect->mCommand = 3;
  OpenEffects();
  SelectLine(0);
  // The combos are cleared directly before the commit, so the commit is what meets them without a
  // line. Action and object then keep 7 and 2, while the command is written as -1.
  Controls().mCombos[0]->SetCurrentSelection(-1);
  Controls().mScenarioCombos[1]->SetCurrentSelection(-1);
  Controls().mRefreshCombos[1]->SetCurrentSelection(-1);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mObjectSubtype, 7);
  EXPECT_EQ(theEffect->mObject, 2);
  EXPECT_EQ(theEffect->mCommand, -1);  // the run time reads -1 as none
}

// Neither a category nor an action the editor does not know may be replaced by viewing and
// committing the effect.
TEST_F(KDSETSEffectFixture, DamagedCategoryOrActionShowsLittleAndKeepsTheRecord) {
  AddEntries();
  KDSMEffect* theBadCategory = AddEffect("Bad category", 9);
  KDSMEffect* theBadAction = AddEffect("Bad action", kkdsmeObject);
  // The object actions run from 0 to 16, so 40 has no type and just the category's header can be
  // shown.
  theBadAction->mObjectSubtype = 40;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(EffectEditor()->GetCurrentCategory(), kkdsmeNone);
  EXPECT_FALSE(Screen()->GetNameBox()->IsShown());
  Screen()->Commit();
  // The editor falls back to the view without an effect, but its category must not be written over
  // the 9.
  EXPECT_EQ(theBadCategory->mCategory, 9);
  SelectLine(1);
  EXPECT_TRUE(Screen()->GetNameBox()->IsShown());  // the no-effect editor gave them back
  EXPECT_EQ(EffectEditor()->GetCurrentCategory(), kkdsmeObject);
  EXPECT_EQ(ShownIDs(), (std::set<uint32_t>{2410, 2411, 2455, 2412, 2462}));
  Screen()->Commit();
  EXPECT_EQ(theBadAction->mObjectSubtype, 40);
}

// ---- Automatic names -----------------------------------------------------------------------------

TEST_F(KDSETSEffectFixture, AutomaticNamesFollowTheControlsAndTypedNamesStay) {
  AddEntries();
  KDSMEffect* theAuto = AddEffect("<old>");
  theAuto->mObjectSubtype = 8;
  theAuto->mObject = 2;  // Guards
  theAuto->mAttribute = 4;
  KDSMEffect* theTyped = AddEffect("My effect");
  theTyped->mObjectSubtype = 8;
  KDSMEffect* theEmpty = AddEffect("");
  theEmpty->mObjectSubtype = 8;
  OpenEffects();
  SelectLine(0);
  // Selecting the effect is enough to replace "<old>". The name is made of the first word of the
  // action text, the object and the attribute, and it has to match in the record, the name box and
  // the list.
  EXPECT_EQ(theAuto->mName.ToUTF8(), "<Set Guards Speed>");
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "<Set Guards Speed>");
  EXPECT_EQ(Screen()->GetComponentList()->GetLine(0), "<Set Guards Speed>");
  // Another action renames the effect at once, without a commit.
  Choose(Controls().mCombos[0], 0);
  EXPECT_EQ(theAuto->mName.ToUTF8(), "<Create Guards>");
  SelectLine(1);
  Choose(Controls().mCombos[0], 0);
  Screen()->Commit();
  EXPECT_EQ(theTyped->mName.ToUTF8(), "My effect");
  SelectLine(2);
  Choose(Controls().mCombos[0], 0);
  Screen()->Commit();
  // An empty name is not an automatic one, so it stays empty.
  EXPECT_EQ(theEmpty->mName.ToUTF8(), "");
}

TEST_F(KDSETSEffectFixture, PlayerNamesUseTheSelectorAndTheShortActionText) {
  AddEntries();
  KDSMEffect* theVictory = AddEffect("<v>", kkdsmePlayer);
  theVictory->mPlayerSubtype = 0;
  theVictory->mTargetPlayers = 9;
  KDSMEffect* theDiplomacy = AddEffect("<d>", kkdsmePlayer);
  theDiplomacy->mPlayerSubtype = 3;
  theDiplomacy->mTargetPlayers = 8;
  theDiplomacy->mOtherPlayers = 9;
  theDiplomacy->mDiplomacyStance = 1;
  KDSMEffect* theEnemies = AddEffect("<e>", kkdsmePlayer);
  theEnemies->mPlayerSubtype = 0;
  theEnemies->mTargetPlayers = 4;
  OpenEffects();
  SelectLine(0);
  // A player name is the short action text, the player and a detail. Victory has no detail, which
  // leaves the blank before the closing bracket.
  EXPECT_EQ(theVictory->mName.ToUTF8(), "<Victory Player 3 >");
  SelectLine(1);
  // "Set diplomacy" has 13 characters and is cut to "Set"; then come selector 8 as Player 2,
  // selector 9 as Player 3 and stance 1 as Enemy.
  EXPECT_EQ(theDiplomacy->mName.ToUTF8(), "<Set Player 2 Player 3 Enemy>");
  SelectLine(2);
  // Selectors below the single players take their text at 29050 plus the selector, so 4 gives
  // "Enemies".
  EXPECT_EQ(theEnemies->mName.ToUTF8(), "<Victory Enemies >");
}

TEST_F(KDSETSEffectFixture, PlayerEffectsStoreTheChosenPlayersWhereTheRunTimeReadsThem) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Gold", kkdsmePlayer);
  theEffect->mPlayerSubtype = 4;
  // The two selectors hold different values so that the combo's 7 shows which field it was filled
  // from.
  theEffect->mTargetPlayers = 7;
  theEffect->mPlayers = 3;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mPlayerCombos[0]->GetValue(), 7);
  Controls().mPlayerCombos[0]->SelectValue(8);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mTargetPlayers, 8);
  EXPECT_EQ(theEffect->mPlayers, 3) << "the media and game effects' selector is not the player effects'";
}

// A text of more than 12 characters is cut before the last blank at index 12 or lower, and stays
// whole if there is none. In "Set a b c diplomacy" the blanks up to there are at 3, 5, 7 and 9, so
// the first nine characters remain.
TEST(KDSETSETPlayerName, ShortActionTextCutsBeforeTheLastEarlyBlank) {
  const std::vector<std::pair<std::string, std::string>> theCases{
      {"abcdefghijklmno pqrs", "abcdefghijklmno pqrs"},  // 20 characters, the blank at 15
      {"abcde fghijklmn pqrs", "abcde"},                 // blanks at 5 and 15
      {"Set a b c diplomacy", "Set a b c"},              // the last blank up to 12
      {"Short text", "Short text"},                      // 12 or fewer characters stay whole
      {"Nodelimitershere", "Nodelimitershere"}};
  for (const auto& [theText, theShort] : theCases) EXPECT_EQ(KDSETSETPlayer::ShortActionText(theText), theShort) << theText;
}

TEST_F(KDSETSEffectFixture, TriggerEffectsNameTheTriggerOrNone) {
  AddEntries();
  KDSMEffect* theNamed = AddEffect("<t>", kkdsmeTrigger);
  theNamed->mTrigger = 1;
  theNamed->mTriggerAction = 1;
  KDSMEffect* theLost = AddEffect("<t>", kkdsmeTrigger);
  // There is no trigger 7. The name then uses string 13001, whose own brackets stand inside those
  // of the automatic name.
  theLost->mTrigger = 7;
  theLost->mTriggerAction = 0;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(theNamed->mName.ToUTF8(), "<Reward Deactivate>");
  // The trigger combo writes the record as soon as a line is chosen; the checks below run before a
  // commit.
  Choose(Controls().mScenarioCombos[0], 0);
  EXPECT_EQ(theNamed->mTrigger, 0);
  EXPECT_EQ(theNamed->mName.ToUTF8(), "<Start Deactivate>");
  SelectLine(1);
  EXPECT_EQ(theLost->mName.ToUTF8(), "<<none> Activate>");
  Screen()->Commit();
  EXPECT_EQ(theLost->mTrigger, 7);  // no line: kept
}

// ---- Object types ---------------------------------------------------------------------------------

TEST_F(KDSETSEffectFixture, ClassAttributesAreOffsetAndOutOfRangeShowsLineZero) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Class");
  theEffect->mObjectSubtype = 12;
  theEffect->mAttribute = 30;
  theEffect->mAttributeOperation = 2;  // only 0 and 1 are offered here
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mRefreshCombos[0]->GetSelectedLine(), 7);
  EXPECT_EQ(Controls().mRefreshCombos[1]->GetLineCount(), 2u);
  EXPECT_EQ(Controls().mRefreshCombos[1]->GetSelectedLine(), 0);
  Controls().mNumberEdits[0]->SetText("abc");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAttribute, 30);
  EXPECT_EQ(theEffect->mAttributeOperation, 0);
  EXPECT_EQ(theEffect->mAttributeValue, 0);
}

TEST_F(KDSETSEffectFixture, OrderListOffersCalamitiesByKind) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Order");
  theEffect->mObjectSubtype = 6;
  theEffect->mOrder = 14;  // a calamity no longer offered
  AddEffect("Other");
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mRefreshCombos[0]->GetLineCount(), 9u);
  EXPECT_EQ(Controls().mRefreshCombos[0]->GetSelectedLine(), 0);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mOrder, 0);

  AddCalamityKinds();
  // The other effect is selected before mOrder is changed directly; otherwise leaving this effect
  // could write its controls over the 21. Coming back builds the list again, now with the two new
  // kinds.
  SelectLine(1);
  theEffect->mOrder = 21;
  SelectLine(0);
  KDSETSNameComboBox* theOrders = Controls().mRefreshCombos[0];
  ASSERT_EQ(theOrders->GetLineCount(), 11u);
  EXPECT_EQ(theOrders->GetName(9), "Storm");
  EXPECT_EQ(theOrders->GetName(10), "Quake");
  EXPECT_EQ(theOrders->GetSelectedLine(), 10);
  Choose(theOrders, 9);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mOrder, 14);
}

TEST_F(KDSETSEffectFixture, NoEffectEntryHidesNameCategoryCopyAndDelete) {
  AddEffect("Nothing", kkdsmeNone);
  AddEffect("Something", kkdsmeObject);
  OpenEffects();
  SelectLine(0);
  // These controls belong to the form and are shared by all effects, so the view without an effect
  // has to hide them and the next one has to bring them back.
  for (const uint32_t theID : {kSETSECategoryLabel, kSETSECategoryCombo, kSETSNameBox, kSETSNameLabel, kSETSDuplicateButton, kSETSDeleteButton}) {
    EXPECT_FALSE(Editor()->GetControlByID(theID)->IsShown()) << theID;
  }
  SelectLine(1);
  for (const uint32_t theID : {kSETSECategoryLabel, kSETSECategoryCombo, kSETSNameBox, kSETSNameLabel, kSETSDuplicateButton, kSETSDeleteButton}) {
    EXPECT_TRUE(Editor()->GetControlByID(theID)->IsShown()) << theID;
  }
}

// ---- Player types ----------------------------------------------------------------------------------

TEST(KDSETSETPCameraFade, SecondsAreStoredAsMilliseconds) {
  // Seconds are multiplied by 1000 and rounded to the nearest whole: 0.0004 gives 0.4 and so 0,
  // 0.0005 gives 0.5 and so 1. Text that is no finite number gives 0, and values too large for
  // int32_t stop at its ends.
  const std::vector<std::pair<std::string, int32_t>> theCases{
      {"2.5", 2500}, {"abc", 0}, {"", 0}, {"nan", 0}, {"inf", 0}, {"1e30", 2147483647}, {"-1e30", -2147483647 - 1}, {"0.0004", 0}, {"0.0005", 1}};
  for (const auto& [theText, theValue] : theCases) EXPECT_EQ(KDSETSETPCameraFade::ReadMilliseconds(theText), theValue) << theText;
  EXPECT_EQ(KDSETSETPCameraFade::ShowSeconds(2500), "2.5");
}

TEST_F(KDSETSEffectFixture, ResourceLinesCountersAndGatheredItems) {
  const std::vector<UWideString> theLines = KDSETSETPlayerResource::ResourceLines();
  ASSERT_EQ(theLines.size(), 67u);
  EXPECT_EQ(theLines[0].ToUTF8(), "Food");
  EXPECT_EQ(theLines[11].ToUTF8(), "Counter0");
  // A gathered item takes two lines, one for each way of counting: the resource name followed by
  // string 31702 or 31704.
  EXPECT_EQ(theLines[25].ToUTF8(), "Gold gathered");
  EXPECT_EQ(theLines[26].ToUTF8(), "Gold spent");
}

TEST_F(KDSETSEffectFixture, RemovedNoBuildZoneShowsBothRows) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("<z>", kkdsmePlayer);
  theEffect->mPlayerSubtype = 6;
  // 0 means remove, which is the second radio button; the first one stores 1.
  theEffect->mChoice = 0;
  theEffect->mTargetPlayers = 8;
  theEffect->mZoneArea = 40;  // past the list: line 0
  theEffect->mZoneObject = 2;
  OpenEffects();
  SelectLine(0);
  EXPECT_FALSE(Controls().mRadios[0]->GetChecked());
  EXPECT_TRUE(Controls().mRadios[1]->GetChecked());
  for (UIControl* theControl : {static_cast<UIControl*>(Controls().mLabels[3]), static_cast<UIControl*>(Controls().mCombos[1]),
                                static_cast<UIControl*>(Controls().mLabels[4]), static_cast<UIControl*>(Controls().mCombos[2])}) {
    EXPECT_TRUE(theControl->IsShown()) << theControl->GetID();
  }
  EXPECT_EQ(Controls().mCombos[1]->GetSelectedLine(), 0);
  // "No build zone" has 13 characters and is cut at the blank at index 8.
  EXPECT_EQ(theEffect->mName.ToUTF8(), "<No build Player 2 Remove>");
  Click(*Controls().mRadios[0]);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mChoice, 1);
  EXPECT_EQ(theEffect->mZoneArea, 0);
  EXPECT_EQ(theEffect->mZoneObject, 2);
}

TEST_F(KDSETSEffectFixture, FadeTypedInTheBoxIsStoredInMilliseconds) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Fade", kkdsmePlayer);
  theEffect->mPlayerSubtype = 7;
  theEffect->mParam1 = 1500;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mNumberEdit3->GetText(0), "1.5");
  Controls().mNumberEdit3->SetText("2.5");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mParam1, 2500);
  // Selecting the effect again fills the box from the stored 2500, which checks the way back as
  // well.
  SelectLine(0);
  EXPECT_EQ(Controls().mNumberEdit3->GetText(0), "2.5");
}

// ---- Computer-player types ---------------------------------------------------------------------

TEST_F(KDSETSEffectFixture, GroupListsStayInObjectOrder) {
  // Ten objects make list order and name order differ: sorted by name, O10 would stand right after
  // O1.
  for (int32_t i = 1; i <= 10; ++i) mManager->NewObject(i)->mName = UWideString("O" + std::to_string(i));
  KDSMEffect* theEffect = AddEffect("Group", kkdsmeComputerPlayer);
  theEffect->mAISubtype = 1;
  OpenEffects();
  SelectLine(0);
  UIListBox* theAvailable = Controls().mListBoxes[0];
  UIListBox* theGroup = Controls().mListBoxes[1];
  ASSERT_EQ(theAvailable->GetLineCount(), 10u);  // every object but the built-in 0
  EXPECT_EQ(theAvailable->GetLine(0), "O1");
  EXPECT_EQ(theGroup->GetLineCount(), 0u);
  // Choosing a line moves its object to the other list, so the lines shift and each object is
  // looked up again by name. The three are picked out of order to show that the group sorts them
  // by object.
  for (const char* theName : {"O5", "O2", "O9"}) {
    uint32_t theLine = 0;
    while (theLine < theAvailable->GetLineCount() && theAvailable->GetLine(theLine) != theName) ++theLine;
    ASSERT_LT(theLine, theAvailable->GetLineCount()) << theName;
    Choose(theAvailable, static_cast<int32_t>(theLine));
  }
  ASSERT_EQ(theGroup->GetLineCount(), 3u);
  EXPECT_EQ(theGroup->GetLine(0), "O2");
  EXPECT_EQ(theGroup->GetLine(1), "O5");
  EXPECT_EQ(theGroup->GetLine(2), "O9");
  Choose(theGroup, 1);  // O5 goes back between O4 and O6
  EXPECT_EQ(theAvailable->GetLine(2), "O4");
  EXPECT_EQ(theAvailable->GetLine(3), "O5");
  EXPECT_EQ(theAvailable->GetLine(4), "O6");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mGroupObjects, (std::vector<int32_t>{2, 9}));
}

TEST_F(KDSETSEffectFixture, TargetRadiosSwitchBetweenAreasAndObjects) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Target", kkdsmeComputerPlayer);
  theEffect->mAISubtype = 0;
  // 0 targets an object and 1 an area. Both ids are set so that each can be told apart after the
  // switch.
  theEffect->mAlternateMode = 0;
  theEffect->mAIObject = 2;
  theEffect->mTargetArea = 3;
  OpenEffects();
  SelectLine(0);
  KDSETSEScenarioComboBox* theCombo = Controls().mScenarioCombos[1];
  EXPECT_EQ(theCombo->GetLineCount(), 3u);  // the built-in object, Gate, Guards
  EXPECT_EQ(theCombo->GetSelectedLine(), 2);
  Click(*Controls().mRadios[2]);  // the area radio
  EXPECT_EQ(theCombo->GetLineCount(), 4u);
  EXPECT_EQ(theCombo->GetSelectedLine(), 0);
  Choose(theCombo, 2);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAlternateMode, 1);
  EXPECT_EQ(theEffect->mTargetArea, 2);
  EXPECT_EQ(theEffect->mAIObject, 2);  // the other choice is kept
}

}  // namespace
