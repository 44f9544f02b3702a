// The technology help-text parser, golden: each tag's expansion for a unit
// of the local player or another, and texts from players kept literal; the
// special-power parser's names and failing tags; the spell icon's help and
// the game form's icons of the effects on its first selected unit.
#include <gtest/gtest.h>

#include <string>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUITOPTechGETextParser.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUITOPSpellGETextParser.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUICPortrait.h"
#include "kadrel/ui/KDUICSpellIcon.h"
#include "kadrel/ui/KDUIHelpSource.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/player/KDCivilizationTestSupport.h"
#include "tests/kadrel/units/KDProductionFixture.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
// Checks how help-text tags expand, by parsing short texts and comparing the result, mostly with
// its markup stripped, to literal strings. The base fixture points the global string tables at two
// of its own and places one unit of the local player. Fixtures built on it add a tech tree with
// hot keys, or a special power and an area-effect template. The helpers Shown and ItemShown make a
// fresh parser for each call, so no parser state passes from one case to the next. Tables,
// preferences, hooks and registered powers are process-wide, so what a set-up or test changes
// there is undone before the base teardown runs.
constexpr int32_t kLanceName = 40021;
}  // namespace

class KDUITOPTechGETextParserTest : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    mMain.SetString(KDUITOPTechGETextParser::kNoCostString, UWideString("Free of cost"));
    mMain.SetString(KDUITOPTechGETextParser::kActionNormalString, UWideString("Right-click to act"));
    mMain.SetString(KDUITOPTechGETextParser::kActionMoveString, UWideString("Click to move"));
    mMain.SetString(KDUITOPTechGETextParser::kActionOtherString, UWideString("Click a target"));
    // The leading "/fe" marks the name as feminine: it is not shown, but it makes "/funit{...}"
    // keep its text and "/munit{...}" drop its own. A name without it is taken as masculine.
    mDatabase.SetString(kLanceName, UWideString("/feLance"));
    // Both globals are remembered before they are overwritten, so that TearDown can put them back.
    mSavedMain = gResource;
    mSavedDatabase = gDBResource;
    gResource = &mMain;
    gDBResource = &mDatabase;
    // The unit classes keep table pointers of their own besides the two globals, so both have to
    // be set.
    KDUnitClass::SetStringTables(&mDatabase, &mMain);
    mLand->mNameStringID = kLanceName;
    mUnit = Placed(mLand, 4, 4);
  }
  void TearDown() override {
    // The tables are members of this fixture and die with it, so the unit classes must let go of
    // them first.
    KDUnitClass::SetStringTables(nullptr, nullptr);
    gResource = mSavedMain;
    gDBResource = mSavedDatabase;
    KDGameFormFixture::TearDown();
  }
  /// What a label shows of inText parsed for inUnit.
  std::string Shown(const std::string& inText, KDComplexUnit* inUnit = nullptr) {
    // Without a unit the text is parsed for mUnit, which belongs to the local player.
    KDUITOPTechGETextParser theParser(inUnit != nullptr ? inUnit : mUnit);
    // A test sets mCustomName or mPointerMode on the fixture first; each call hands the current
    // values to its new parser.
    theParser.mCustomName = mCustomName;
    theParser.mPointerMode = mPointerMode;
    // Stripping also acts on what the parser put in. A player's "/unit" is therefore seen whole
    // only if the parser escaped it, while "/r255/g0/b0#red" comes out as "red".
    return UIMarkup::StripMarkup(theParser.Parse(inText));
  }

  // mMain holds the interface's sentences and mDatabase the names of units, items and powers.
  UResourceFile mMain, mDatabase;
  UResourceFile* mSavedMain = nullptr;
  UResourceFile* mSavedDatabase = nullptr;
  KDComplexUnit* mUnit = nullptr;
  std::string mCustomName;
  int32_t mPointerMode = 0;
};

TEST_F(KDUITOPTechGETextParserTest, TagsExpandForTheLocalPlayersUnit) {
  struct Case {
    const char* mText;
    const char* mShown;
  };
  // No item is set, so "/res" gives the no-cost string, "/prereq" keeps the text in its braces and
  // "/hotkey" vanishes. "/mana" has no power to ask about and stays as typed. A doubled slash
  // shows as one, and a slash before a line break is dropped.
  for (const Case& theCase : {
           Case{"a//b", "a/b"},
           Case{"The /unit waits.", "The Lance waits."},
           Case{"/funit{She}/munit{He} is ready", "She is ready"},
           Case{"/ftype{her}/mtype{his} /type", "her Lance"},
           Case{"Cost: /res", "Cost: Free of cost"},
           Case{"/prereq{Ready to train.}", "Ready to train."},
           Case{"one/\ntwo", "one\ntwo"},
           Case{"/tech/specunit/mouse", ""},
           Case{"/mana left", "/mana left"},
           Case{"/hotkey", ""},
           Case{"/r255/g0/b0#red", "red"},
       }) {
    EXPECT_EQ(Shown(theCase.mText), theCase.mShown) << theCase.mText;
  }
}

TEST_F(KDUITOPTechGETextParserTest, MasculineNameTakesTheOtherBraces) {
  // The name has no "/fe" in front, so the braces of "/munit" are kept and those of "/funit"
  // dropped, the reverse of the fixture's "Lance".
  mDatabase.SetString(kLanceName, UWideString("Spear"));
  EXPECT_EQ(Shown("/funit{She}/munit{He}: /unit"), "He: Spear");
}

TEST_F(KDUITOPTechGETextParserTest, AnotherPlayersCostsAreLeftOut) {
  KDComplexUnit* theTheirs = Placed(mLand, 6, 6, mEnemy);
  // For another player's unit everything from "/res" up to and including "/fd" is cut, so "Cost: "
  // is followed directly by ", fast".
  EXPECT_EQ(Shown("Cost: /res 100 gold/fd, fast", theTheirs), "Cost: , fast");
  EXPECT_EQ(Shown("Cost: /res", mUnit), "Cost: Free of cost");
}

TEST_F(KDUITOPTechGETextParserTest, PopulationShowsOnlyAboveOne) {
  mLand->mPlayerValues.mPopulation = 1;
  EXPECT_EQ(Shown("[/pop]"), "[]");
  mLand->mPlayerValues.mPopulation = 3;
  KDUITOPTechGETextParser theParser(mUnit);
  // The raw result is compared because stripping would remove the picture tag. The tag brings its
  // own leading space, so that a population of 1 or less leaves no gap in the text.
  EXPECT_EQ(theParser.Parse("[/pop]"), "[ /t[textures\\population] 3]");
  mLand->mPlayerValues.mPopulation = 0;
}

TEST_F(KDUITOPTechGETextParserTest, ActionFollowsThePointerMode) {
  // Modes 0 and 28 each have a string of their own; 5 has none and gets the one set under
  // kActionOtherString.
  for (const auto& [theMode, theShown] :
       {std::pair{0, "Right-click to act"}, std::pair{28, "Click to move"}, std::pair{5, "Click a target"}}) {
    mPointerMode = theMode;
    EXPECT_EQ(Shown("/action"), theShown) << theMode;
  }
}

TEST_F(KDUITOPTechGETextParserTest, PlayersNamesShowLiterally) {
  // A name a player typed is text, never tags: no expansion, no recursion.
  for (const char* theName : {"/unit", "/unit/unit/res", "/r255/g0/b0#Red", "//", "/fe"}) {
    // The custom name goes before the class's name: the class is still called "Lance", which does
    // not appear.
    mCustomName = theName;
    // The feminine mark is read off a player's name too, so "/fe" alone leaves an empty name and
    // "[]" is expected. The other names must come back whole: "//" stays two slashes, although
    // "a//b" in a help text shows one.
    EXPECT_EQ(Shown("[/unit]"), "[" + std::string(theName).substr(std::string(theName) == "/fe" ? 3 : 0) + "]") << theName;
  }
}

TEST_F(KDUITOPTechGETextParserTest, AnUnnamedTypeShowsThePlayersNameLiterallyToo) {
  // Without a name of its own the type shows the unit's custom name, which
  // must stay text: read as tags, a name of several "/type" would name
  // itself again at every depth and grow without measure.
  mLand->mNameStringID = 0;
  for (const char* theName : {"/type", "/type/type/type", "/unit/res"}) {
    mCustomName = theName;
    // The name appears once and unexpanded: "/type/type/type" gives exactly those three words, not
    // three more names.
    EXPECT_EQ(Shown("[/type]"), "[" + std::string(theName) + "]") << theName;
  }
}

TEST_F(KDUITOPTechGETextParserTest, DatabaseTextThatNamesItselfStopsAtTheDepthBound) {
  // Database text, unlike a player's name, is read for tags again, so this name calls for itself
  // at each level.
  mDatabase.SetString(kLanceName, UWideString("X/type"));
  const std::string theShown = Shown("/unit");
  // "/unit" gives the first X and four expansions of "/type" give the others. At the fifth "/type"
  // the bound is reached and the tag stays as text.
  EXPECT_EQ(theShown, "XXXXX/type");
}

class KDUITOPTechGETextParserItemTest : public KDUITOPTechGETextParserTest {
 protected:
  void SetUp() override {
    KDUITOPTechGETextParserTest::SetUp();
    KDTestGiveTree(mOwner);
    // This string is the word shown for the control modifier, as in "Ctrl-Tab".
    mMain.SetString(31529, UWideString("Ctrl"));
    mMain.SetString(KDUITOPTechGETextParser::kPrerequisitesString, UWideString("Needs:"));
    mDatabase.SetString(kBronzeName, UWideString("Bronze"));
    // Item 1500 costs food and wood; its chain ends at 1502, whose key name
    // the table keeps; 1501 is a prerequisite not yet researched.
    KDTestAddTechItem(mData, mOwner, 1500, 0, {50, 0, 0, 0, 20}, 1000, 1);
    // mData.back() is the item added last, so an item's fields must be filled in before the next
    // one is added.
    mData.back().mHotKeyGroup = 3;
    mData.back().mSuccessor = 1502;
    mData.back().mPrerequisites = {1501, 0, 0, 0};
    KDTestAddTechItem(mData, mOwner, 1501, 0, {0, 0, 0, 0, 0}, 1000, 1);
    mData.back().mNameStringID = kBronzeName;
    KDTestAddTechItem(mData, mOwner, 1502, 0, {0, 0, 0, 0, 0}, 1000, 1);
    mData.back().mHotKeyName = "Hone Blades";
    // The entry lies under group 3, which only item 1500 has, and under the key name that only
    // 1502 has. It is found only if the group comes from the item asked about and the name from
    // the end of its chain.
    mKeys.SetEntry(mOwner->GetCivilizationNumber(), 3, "Hone Blades", KDHotKeyCombination{0, kisModifierControl, kgeKeyTab});
    mKeys.SetEntry(mOwner->GetCivilizationNumber(), 0, KDUITOPTechGETextParser::kGlobalHotKeyName,
                   KDHotKeyCombination{0, 0, kgeKeyEscape});
  }
  void TearDown() override {
    // The tree goes while mData still exists; as a member of this class, mData is destroyed before
    // the members of the base fixture.
    mOwner->mTechTree.reset();
    KDUITOPTechGETextParserTest::TearDown();
  }
  std::string ItemShown(const std::string& inText, int32_t inItem, bool inGlobal = false) {
    KDUITOPTechGETextParser theParser(mUnit);
    theParser.mItemID = inItem;
    theParser.mHotKeyTable = &mKeys;
    theParser.mGlobalHotKey = inGlobal;
    return UIMarkup::StripMarkup(theParser.Parse(inText));
  }
  static constexpr int32_t kBronzeName = 40022;
  // A deque leaves its elements in place when more are added at the back, so references to earlier
  // records stay valid.
  std::deque<KDTechTreeNodeData> mData;
  KDHotKeyTable mKeys;
};

TEST_F(KDUITOPTechGETextParserItemTest, HotKeyNamesTheItemsChainKeyElseTheGlobalSelectKey) {
  struct Case {
    int32_t mItem;
    bool mGlobal;
    const char* mShown;
  };
  // An item's own key goes before the global one, so the flag changes nothing for 1500. The global
  // key appears only when there is no item and the flag is set. Item 1501 has no key name, so its
  // tag vanishes and only "Key " is left.
  for (const Case& theCase : {Case{1500, false, "Key (Ctrl-Tab)"}, Case{1500, true, "Key (Ctrl-Tab)"},
                              Case{KDUITOPTechGETextParser::kNoItem, true, "Key (Escape)"},
                              Case{KDUITOPTechGETextParser::kNoItem, false, "Key "},
                              Case{1501, false, "Key "}}) {
    EXPECT_EQ(ItemShown("Key /hotkey", theCase.mItem, theCase.mGlobal), theCase.mShown) << theCase.mItem << theCase.mGlobal;
  }
}

TEST_F(KDUITOPTechGETextParserItemTest, CostsListTheirResourcesAndPrerequisitesReplaceTheBraces) {
  KDUITOPTechGETextParser theParser(mUnit);
  theParser.mItemID = 1500;
  // The first cost is food and the fifth is wood; the three zero costs between them are left out.
  EXPECT_EQ(theParser.Parse("/res"), "/t[textures\\food] 50 /t[textures\\wood] 20");
  // While 1501 is not researched, its name replaces the text in the braces; the zero entries of
  // the prerequisite list add nothing.
  EXPECT_EQ(ItemShown("/prereq{Ready.}", 1500), "Needs: Bronze");
  mOwner->mTechTree->GetDatabaseRecord(1501)->mIsResearched = 1;
  EXPECT_EQ(ItemShown("/prereq{Ready.}", 1500), "Ready.");
}

TEST_F(KDUITOPTechGETextParserTest, SpellTagsNameThePowerOrShowThemselvesWhenTheyCannot) {
  constexpr int32_t kPower = 7, kPowerName = 40023;
  // The name holds a colour code to show that it is put in literally, while the same code written
  // in the help text itself still acts as markup.
  mDatabase.SetString(kPowerName, UWideString("Hail /r255/g0/b0#storm"));
  KDRecord theRecord = KDMakeTestCalamityRecord(kPower, 2, 1000);
  theRecord.SetInt32(KDCalamityLayout::kNameStringID.mOffset, kPowerName);
  KDAddTestCalamityClass<KDTestGlobalKind>(KDCalamityManager::Instance(), theRecord);
  struct Case {
    int32_t mPower;
    const char* mText;
    const char* mShown;
  };
  // A tag that cannot be answered is shown as typed. This holds for "/calamity" with power 0 or
  // the unregistered 8, and for "/area", for which this test sets no template.
  for (const Case& theCase : {
           Case{kPower, "Casts /calamity.", "Casts Hail /r255/g0/b0#storm."},
           Case{kPower, "a//b /r255/g0/b0#c", "a/b c"},
           Case{kPower, "In /area effect", "In /area effect"},
           Case{0, "Casts /calamity.", "Casts /calamity."},
           Case{kPower + 1, "/calamity", "/calamity"},
       }) {
    KDUITOPSpellGETextParser theParser(theCase.mPower, 1);
    EXPECT_EQ(UIMarkup::StripMarkup(theParser.Parse(theCase.mText)), theCase.mShown) << theCase.mText;
    // The flag is set even when the text's only tag failed, since the tag itself is then shown.
    EXPECT_TRUE(theParser.mNotEmpty);
  }
  // The manager is one shared instance, so the power must be removed or later tests would find it.
  KDCalamityManager::Instance().DeleteClasses();
}

/// A special power and an area-effect template with names and help texts
/// in the string tables, for the spell icon.
class KDUICSpellIconTest : public KDUITOPTechGETextParserTest {
 protected:
  static constexpr int32_t kPower = 7, kTemplate = 2;
  void SetUp() override {
    KDUITOPTechGETextParserTest::SetUp();
    mDatabase.SetString(40023, UWideString("Hail"));
    mDatabase.SetString(40024, UWideString("Green /r0/g255/b0#mist"));
    mMain.SetString(40030, UWideString("/calamity falls."));
    mMain.SetString(40031, UWideString("/calamity falls for 10 s."));
    mMain.SetString(40032, UWideString("The /area effect heals."));
    mMain.SetString(40033, UWideString("The /area effect heals 5 a second."));
    KDRecord theRecord = KDMakeTestCalamityRecord(kPower, 2, 1000);
    theRecord.SetInt32(KDCalamityLayout::kNameStringID.mOffset, 40023);
    theRecord.SetInt32(KDCalamityLayout::kHelpStringIDs.mOffset, 40030);
    // The two help string ids lie side by side as 32-bit values: the plain text first, the
    // advanced one four bytes on.
    theRecord.SetInt32(KDCalamityLayout::kHelpStringIDs.mOffset + 4, 40031);
    KDAddTestCalamityClass<KDTestGlobalKind>(KDCalamityManager::Instance(), theRecord);
    KDAreaEffectTemplate theTemplate;
    theTemplate.mIndex = kTemplate;
    theTemplate.mKind = 1;
    theTemplate.mNameStringID = 40024;
    theTemplate.mHelpStringID = 40032;
    theTemplate.mAdvancedHelpStringID = 40033;
    gAEManager.SetTemplate(theTemplate);
    mSavedHelp = gPreferences.GetData().mUseAdvancedHelp;
  }
  void TearDown() override {
    gPreferences.GetData().mUseAdvancedHelp = mSavedHelp;
    gAEManager.Release();
    KDCalamityManager::Instance().DeleteClasses();
    KDUITOPTechGETextParserTest::TearDown();
  }
  /// The icon's help line as shown, or "-" when it gives none.
  static std::string Help(const KDUICSpellIcon& inIcon) {
    std::string theText;
    // The dash tells an icon that gives no help from one that gives an empty text.
    return inIcon.SetHelpString(theText) ? UIMarkup::StripMarkup(theText) : "-";
  }
  uint8_t mSavedHelp = 1;
};

TEST_F(KDUICSpellIconTest, HelpNamesThePowerOrTheAreaEffectByThePreference) {
  struct Case {
    int32_t mPower;
    int32_t mTemplate;
    uint8_t mAdvanced;
    const char* mShown;
  };
  KDUICSpellIcon theIcon(mForm.get(), UIControlRecord{}, {0.0f, 0.0f, 12.0f, 12.0f});
  // With both ids set the power decides, so the template's text comes only with power 0. An
  // unknown power, 8, gives no help at all and does not fall back to the valid template beside it.
  for (const Case& theCase : {
           Case{kPower, kTemplate, 0, "Hail falls."},
           Case{kPower, kTemplate, 1, "Hail falls for 10 s."},
           Case{0, kTemplate, 0, "The Green /r0/g255/b0#mist heals."},
           Case{0, kTemplate, 1, "The Green /r0/g255/b0#mist heals 5 a second."},
           Case{kPower + 1, kTemplate, 1, "-"},
           Case{0, kTemplate + 1, 1, "-"},
           Case{0, 0, 1, "-"},
       }) {
    gPreferences.GetData().mUseAdvancedHelp = theCase.mAdvanced;
    theIcon.SetSpell(theCase.mPower, theCase.mTemplate);
    EXPECT_EQ(Help(theIcon), theCase.mShown) << theCase.mPower << " " << theCase.mTemplate;
  }
  // A record without a help text gives none.
  KDAreaEffectTemplate theSilent;
  // This template has a name but neither help string, and a name alone is not enough for a help
  // line.
  theSilent.mIndex = 3;
  theSilent.mNameStringID = 40024;
  gAEManager.SetTemplate(theSilent);
  theIcon.SetSpell(0, 3);
  EXPECT_EQ(Help(theIcon), "-");
}

TEST_F(KDUICSpellIconTest, TheGameFormShowsTheEffectsOnItsFirstSelectedUnit) {
  UIControlRecord thePortraitRecord;
  thePortraitRecord.mID = 469;
  mForm->AddControl(new KDUICPortrait(mForm.get(), thePortraitRecord, {600.0f, 600.0f, 48.0f, 48.0f}));
  std::vector<KDUICSpellIcon*> theIcons;
  for (uint32_t i = 0; i < 3; ++i) {
    UIControlRecord theRecord;
    // The form finds its effect icons by these ids, 472 to 474, as it finds the portrait by 469.
    theRecord.mID = 472 + i;
    theIcons.push_back(new KDUICSpellIcon(mForm.get(), theRecord, {560.0f + 14.0f * static_cast<float>(i), 620.0f, 12.0f, 12.0f}));
    mForm->AddControl(theIcons.back());
  }
  // The effects take the icons in the order they were added: the template the first, the power the
  // second. Adding the same template again takes no third icon, which therefore stays hidden.
  mUnit->AddAreaEffectIcon(kTemplate);
  mUnit->AddCalamityIcon(kPower);
  mUnit->AddAreaEffectIcon(kTemplate);
  Select({mUnit});
  mForm->Update();
  EXPECT_EQ(theIcons[0]->GetTemplateIndex(), kTemplate);
  EXPECT_EQ(theIcons[1]->GetPowerID(), kPower);
  EXPECT_TRUE(theIcons[0]->IsShown());
  EXPECT_TRUE(theIcons[1]->IsShown());
  EXPECT_FALSE(theIcons[2]->IsShown());
  gPreferences.GetData().mUseAdvancedHelp = 0;
  std::string theText;
  ASSERT_TRUE(KDReadControlHelp(theIcons[1], theText));
  EXPECT_EQ(UIMarkup::StripMarkup(theText), "Hail falls.");
  // The effect ends, then the selection goes: the icons go with them.
  mUnit->RemoveCalamityIcon(kPower);
  mForm->Update();
  EXPECT_TRUE(theIcons[0]->IsShown());
  EXPECT_FALSE(theIcons[1]->IsShown());
  // The unit still has its area effect, so the first icon goes only because nothing is selected
  // any more.
  mOwner->mSelection->Clear();
  mForm->Update();
  EXPECT_FALSE(theIcons[0]->IsShown());
  mUnit->ReleaseEffectIcons();
}

TEST_F(KDUITOPTechGETextParserItemTest, PowersScaleTheCostsAndHalveThePopulationShown) {
  KDTestAddTechItem(mData, mOwner, 1503, mLand->mClassID, {50, 0, 0, 0, 20}, 1000, 1);
  // The item's unit class is found by its id.
  KDUnitClass*& theEntry = gUnitClasses[static_cast<size_t>(mLand->mClassID)];
  KDUnitClass* const theSavedClass = theEntry;
  theEntry = mLand;
  mMain.SetString(KDUITOPTechGETextParser::kFreeString, UWideString("free"));
  FSMemoryFile thePowers = KDTestPowerFile({KDCivPowerRecord{0, KDUITOPTechGETextParser::kSweatShopPower},
                                            KDCivPowerRecord{0, KDUITOPTechGETextParser::kSiegePower},
                                            KDCivPowerRecord{0, KDUITOPTechGETextParser::kDoubleRoomPower, 0, 6}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  const auto theSavedHook = KDComplexUnit::sSweatShopPowerInfo;
  // The hook reports success but fills in no factors, which leaves the power's default of paying
  // double: 50 and 20 become 100 and 40.
  KDComplexUnit::sSweatShopPowerInfo = [](KDSweatShopPower&) { return true; };
  Select({mUnit});
  const auto Cost = [&] {
    KDUITOPTechGETextParser theParser(mUnit);
    theParser.mItemID = 1503;
    return UIMarkup::StripMarkup(theParser.Parse("[/res]"));
  };
  const auto CostMarkup = [&] {
    KDUITOPTechGETextParser theParser(mUnit);
    theParser.mItemID = 1503;
    return theParser.Parse("/res");
  };
  EXPECT_EQ(CostMarkup(), "/t[textures\\food] 50 /t[textures\\wood] 20") << "no power acts";
  mUnit->mSweatShop = 1;
  EXPECT_EQ(CostMarkup(), "/t[textures\\food] 100 /t[textures\\wood] 40") << "a sweat shop without its own factors pays twice";
  mUnit->mSweatShop = 0;
  mUnit->mSuperSiege = 1;
  // Stripping takes out the two picture tags and leaves the spaces around the numbers.
  EXPECT_EQ(Cost(), "[ 50  20]") << "the siege power not held";
  // The player's flags are counted from the first power, so the power's id is turned into an index
  // by subtraction. The unit's own mark is not enough: the cost becomes free only once the player
  // holds the power.
  mOwner->SetCivFlag(KDUITOPTechGETextParser::kSiegePower - KDCivPowersManager::kFirstPower, true);
  EXPECT_EQ(Cost(), "[(free)]");
  mUnit->mSuperSiege = 0;
  // Population: halved for a class outside the double-room power's set.
  mLand->mPlayerValues.mPopulation = 3;
  mOwner->SetCivFlag(KDPlayer::kCivFlagDoubleRoom, true);
  KDUITOPTechGETextParser theParser(mUnit);
  // Half of 3 is shown rounded down, as 1.
  EXPECT_EQ(theParser.Parse("[/pop]"), "[ /t[textures\\population] 1]");
  // Bit 6 needs a set of at least seven bits, so a smaller one is first given 64.
  if (mLand->mUnitSetBits.GetBitCount() <= 6) mLand->mUnitSetBits.Reset(64);
  mLand->mUnitSetBits.Set(6);
  EXPECT_EQ(theParser.Parse("[/pop]"), "[ /t[textures\\population] 3]") << "in the power's set";
  mLand->mUnitSetBits.Clear(6);
  mLand->mPlayerValues.mPopulation = 0;
  mOwner->SetCivFlag(KDPlayer::kCivFlagDoubleRoom, false);
  KDComplexUnit::sSweatShopPowerInfo = theSavedHook;
  gCivPowersManager.Clear();
  theEntry = theSavedClass;
}

TEST_F(KDUITOPTechGETextParserItemTest, ManaNamesTheCostOfThePowerTheItemCasts) {
  mMain.SetString(KDUITOPTechGETextParser::kManaString, UWideString("Mana"));
  // Both powers are registered with a cost, so the unanswered tag for 58 below comes from that
  // power itself and not from a missing record.
  for (const auto& [thePower, theCost] : {std::pair{14, 50}, std::pair{58, 70}}) {
    KDRecord theRecord = KDMakeTestCalamityRecord(thePower, 2, 1000);
    theRecord.SetInt32(KDCalamityLayout::kManaCost.mOffset, theCost);
    KDAddTestCalamityClass<KDTestGlobalKind>(KDCalamityManager::Instance(), theRecord);
  }
  struct Case {
    int32_t mItem, mKind, mCommand, mPower;
    const char* mShown;
  };
  constexpr int32_t kCast = 41;
  for (const Case& theCase : {
           Case{1510, 5, 0, 14, "Costs Mana: 50."},      // a power the unit holds
           Case{1511, 3, kCast, 14, "Costs Mana: 50."},  // a command that casts it
           Case{1512, 3, 7, 14, "Costs /mana."},         // a command that casts nothing
           Case{1513, 5, 0, 58, "Costs /mana."},         // costs what the caster has
           Case{1514, 5, 0, 33, "Costs /mana."},         // no such power
       }) {
    KDTestAddTechItem(mData, mOwner, theCase.mItem, 0, {0, 0, 0, 0, 0}, 1000, theCase.mKind);
    mData.back().mCommand = theCase.mCommand;
    // An item of kind 5 names its power directly in this value. For kind 3 the value counts as a
    // power only when the command is 41; with command 7 the same 14 is ignored.
    mData.back().mCommandValue = theCase.mPower;
    EXPECT_EQ(ItemShown("Costs /mana.", theCase.mItem), theCase.mShown) << theCase.mItem;
  }
  EXPECT_EQ(ItemShown("Costs /mana.", KDUITOPTechGETextParser::kNoItem), "Costs /mana.") << "the unit's own class casts nothing";
  KDCalamityManager::Instance().DeleteClasses();
}
