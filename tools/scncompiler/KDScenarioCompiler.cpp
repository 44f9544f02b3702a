// Filling a scenario from its source, building its world and writing it.
#include "tools/scncompiler/KDScenarioCompiler.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <variant>

#include "engine/fs/FSHostPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/editor/KDSEACreateRandomMap.h"
#include "kadrel/editor/KDSEAPlaceUnit.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/editor/KDSEPlayerSettingsPage.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"

namespace {

// ReadPlayer enforces this limit, and BuildWorld relies on it when it indexes mPlayerSlots by a
// player's position without a check of its own.
constexpr int32_t kScenarioMaxPlayers = 8;
/// Slot states a new game takes.
constexpr int32_t kScenarioComputerSlot = 0, kScenarioPersonSlot = 1;
// The most a source may give a player of one resource. It must stay within int32_t, to which
// ReadPlayer narrows the amount.
constexpr int64_t kScenarioMaxAmount = 1000000;
// Facings are written in degrees and placed in radians: 90 becomes about 1.571.
constexpr float kScenarioDegrees = 3.14159265f / 180.0f;

// A pointer to a member of one of the types a field can fill. ApplyFields picks the parser and the
// range from the type held, so a record member of a new type needs an alternative here and a
// branch there.
template <class T>
using KDScenarioMember = std::variant<int32_t T::*, uint32_t T::*, uint8_t T::*, float T::*, UWideString T::*>;

// Ties a field's name in the source to the member it fills. CheckFieldNames and ApplyFields read
// the same tables, so a name added to a table is both accepted and stored.
template <class T>
struct KDScenarioFieldSpec {
  const char* mName;
  KDScenarioMember<T> mMember;
};

// The table is built on the first call and shared by later ones. The strings are the words that
// sources are written with, so renaming one makes the sources that use it fail in CheckFieldNames.
const std::vector<KDScenarioFieldSpec<KDSMCondition>>& ConditionFields() {
  using C = KDSMCondition;
  static const std::vector<KDScenarioFieldSpec<C>> sFields = {
      {"Description", &C::mDescription}, {"Text", &C::mText}, {"Type", &C::mType},
      {"Comparison", &C::mComparison}, {"DifficultyBand", &C::mDifficultyBand}, {"Stance", &C::mStance},
      {"ValueCode", &C::mValueCode}, {"OtherValueCode", &C::mOtherValueCode}, {"EpochOrTech", &C::mEpochOrTech},
      {"Threshold", &C::mThreshold}, {"Object", &C::mObject}, {"Players", &C::mPlayers},
      {"OtherPlayers", &C::mOtherPlayers}, {"TimeFrom", &C::mTimeFrom}, {"TimeTo", &C::mTimeTo},
      {"Hour", &C::mHour}, {"Trigger", &C::mTrigger}, {"TestActive", &C::mTestActive},
      {"TestFired", &C::mTestFired}, {"TestDifficulty", &C::mTestDifficulty}, {"TestTime", &C::mTestTime},
      {"TestHour", &C::mTestHour}, {"CompareOthers", &C::mCompareOthers}};
  return sFields;
}

// Covers the members that hold a single value. GroupObjects and Animations are lists, which
// FillRecords reads itself and passes to CheckFieldNames as extra names.
const std::vector<KDScenarioFieldSpec<KDSMEffect>>& EffectFields() {
  using E = KDSMEffect;
  static const std::vector<KDScenarioFieldSpec<E>> sFields = {
      {"Description", &E::mDescription}, {"Text", &E::mText}, {"NewName", &E::mNewName},
      {"MediaName", &E::mMediaName}, {"ExtraText", &E::mExtraText}, {"ValueText", &E::mValueText},
      {"ResourceType", &E::mResourceType}, {"DiplomacyStance", &E::mDiplomacyStance},
      {"EditorSelector", &E::mEditorSelector}, {"Players", &E::mPlayers}, {"NewOwner", &E::mNewOwner},
      {"TargetPlayers", &E::mTargetPlayers}, {"OtherPlayers", &E::mOtherPlayers}, {"AISubtype", &E::mAISubtype},
      {"AIAttribute", &E::mAIAttribute}, {"AIPart", &E::mAIPart}, {"MediaSubtype", &E::mMediaSubtype},
      {"PlayerSubtype", &E::mPlayerSubtype}, {"TriggerAction", &E::mTriggerAction}, {"Category", &E::mCategory},
      {"ObjectSubtype", &E::mObjectSubtype}, {"AttributeOperation", &E::mAttributeOperation},
      {"Technology", &E::mTechnology}, {"Value", &E::mValue}, {"Param1", &E::mParam1}, {"Param2", &E::mParam2},
      {"ClassOwner", &E::mClassOwner}, {"TargetArea", &E::mTargetArea}, {"AIObject", &E::mAIObject},
      {"Calamity", &E::mCalamity}, {"Area", &E::mArea}, {"TargetObject", &E::mTargetObject},
      {"Amount", &E::mAmount}, {"Amount2", &E::mAmount2}, {"GameSubtype", &E::mGameSubtype},
      {"Duration", &E::mDuration}, {"TextTarget", &E::mTextTarget}, {"Attribute", &E::mAttribute},
      {"AttributeValue", &E::mAttributeValue}, {"UnitClass", &E::mUnitClass}, {"Unit", &E::mUnit},
      {"Object", &E::mObject}, {"Command", &E::mCommand}, {"Order", &E::mOrder},
      {"DestinationArea", &E::mDestinationArea}, {"DestinationObject", &E::mDestinationObject},
      {"TechnologyAction", &E::mTechnologyAction}, {"ResourceMode", &E::mResourceMode},
      {"RecordedValue", &E::mRecordedValue}, {"ZoneArea", &E::mZoneArea}, {"ZoneObject", &E::mZoneObject},
      {"ObjectiveAction", &E::mObjectiveAction}, {"ObjectiveSelector", &E::mObjectiveSelector},
      {"Trigger", &E::mTrigger}, {"Switch", &E::mSwitch}, {"AlternateMode", &E::mAlternateMode},
      {"Offensive", &E::mOffensive}, {"SecondarySwitch", &E::mSecondarySwitch},
      {"ValidateFirst", &E::mValidateFirst}, {"ReplaceText", &E::mReplaceText}, {"Choice", &E::mChoice},
      {"Immediate", &E::mImmediate}, {"Enable", &E::mEnable}, {"AtArea", &E::mAtArea},
      {"MarkKind", &E::mMarkKind}};
  return sFields;
}

// An object's Name is not in this table: CreateRecords has already set it, and FillRecords allows
// it as an extra name.
const std::vector<KDScenarioFieldSpec<KDSMObject>>& ObjectFields() {
  using O = KDSMObject;
  static const std::vector<KDScenarioFieldSpec<O>> sFields = {
      {"OwnerSelector", &O::mOwnerSelector}, {"Category", &O::mCategory}, {"ClassID", &O::mClassID},
      {"MinimumCount", &O::mMinimumCount}, {"MaximumCount", &O::mMaximumCount}, {"Area", &O::mArea},
      {"ProximityRelation", &O::mProximityRelation}, {"ProximityObject", &O::mProximityObject},
      {"SourceObject", &O::mSourceObject}, {"Attribute", &O::mAttribute},
      {"AttributeMinimum", &O::mAttributeMinimum}, {"AttributeMaximum", &O::mAttributeMaximum},
      {"VisibilitySelector", &O::mVisibilitySelector}, {"ActionID", &O::mActionID},
      {"SelectionSelector", &O::mSelectionSelector}, {"AreaMode", &O::mAreaMode},
      {"ProximityMode", &O::mProximityMode}, {"AttributeMode", &O::mAttributeMode},
      {"VisibilityMode", &O::mVisibilityMode}, {"ActionMode", &O::mActionMode},
      {"SelectionMode", &O::mSelectionMode}, {"Explicit", &O::mExplicit}, {"Recompute", &O::mRecompute},
      {"AttributeAsPercent", &O::mAttributeAsPercent}, {"InvertClass", &O::mInvertClass},
      {"InvertCategory", &O::mInvertCategory}, {"ExcludeSource", &O::mExcludeSource},
      {"InvertOwners", &O::mInvertOwners}};
  return sFields;
}

// Rectangle and ReferenceTile are missing here because they are set through methods of the area
// after several numbers have been checked together.
const std::vector<KDScenarioFieldSpec<KDSMArea>>& AreaFields() {
  using A = KDSMArea;
  static const std::vector<KDScenarioFieldSpec<A>> sFields = {{"Description", &A::mDescription},
                                                             {"Kind", &A::mKind}};
  return sFields;
}

/// Throws for a field named twice or a field neither inSpecs nor inOwn name.
template <class T>
void CheckFieldNames(const KDScenarioSource& inSource, const KDScenarioSection& inSection,
                     const std::vector<KDScenarioFieldSpec<T>>& inSpecs, const std::set<std::string>& inOwn) {
  std::set<std::string> theSeen;
  for (const KDScenarioField& theField : inSection.mFields) {
    // insert reports false for a name already in the set. Without this test ApplyFields would
    // store both values in turn and the later one would silently win.
    if (!theSeen.insert(theField.mName).second)
      throw inSource.Error(theField.mLine, "\"" + theField.mName + "\" is given twice");
    bool theKnown = inOwn.count(theField.mName) != 0;
    for (const KDScenarioFieldSpec<T>& theSpec : inSpecs) theKnown = theKnown || theField.mName == theSpec.mName;
    if (!theKnown)
      throw inSource.Error(theField.mLine, "[" + inSection.mKind + "] has no field \"" + theField.mName + "\"");
  }
}

UWideString Wide(const std::string& inText) { return UWideString(inText); }

/// A map action's locks as the action runner holds them.
class KDScenarioWorldWrite {
 public:
  // The lock is taken for as long as the object lives, so the scope it is declared in decides how
  // long the world is held. A world without a lock makes both ends do nothing.
  KDScenarioWorldWrite() : mLock(gWorld.GetLock()) {
    if (mLock != nullptr) mLock->WriteLock();
  }
  // Runs when an exception leaves the scope as well, so the many throws in BuildWorld do not leave
  // the world locked.
  ~KDScenarioWorldWrite() {
    if (mLock != nullptr) mLock->WriteUnlock();
  }
  // A copy would release the same lock a second time.
  KDScenarioWorldWrite(const KDScenarioWorldWrite&) = delete;
  KDScenarioWorldWrite& operator=(const KDScenarioWorldWrite&) = delete;

 private:
  TSReadWriteLock* mLock;
};

/// Nothing draws while the compiler builds: the map actions need not wait.
class KDScenarioNoDrawing : public KDSEMapGraphics {
 public:
  bool StopDrawing() override { return true; }
  bool GetDrawingStopped() override { return true; }
  void StartDrawing() override {}
};

}  // namespace

// The passes depend on each other. Units are checked against the number of players and the map's
// size, so [scenario] and every [player] are read before them; records are all created before any
// is filled. Sections after the first may therefore stand in any order in the source. Nothing here
// touches the world.
KDScenarioCompiler::KDScenarioCompiler(const KDScenarioSource& inSource)
    : mSource(inSource), mScript(std::make_unique<KDScenarioManager>()) {
  const std::vector<KDScenarioSection>& theSections = mSource.GetSections();
  // The first section has to be [scenario], and the loop below refuses a later one, so there is
  // exactly one.
  if (theSections.empty() || theSections.front().mKind != "scenario")
    throw mSource.Error(theSections.empty() ? 1 : theSections.front().mLine, "the source starts with [scenario]");
  static const std::set<std::string> sKinds = {"scenario", "objective", "player",  "unit", "area",
                                                "object",   "condition", "effect", "trigger", "path"};
  for (size_t i = 0; i < theSections.size(); ++i) {
    const KDScenarioSection& theSection = theSections[i];
    if (sKinds.count(theSection.mKind) == 0)
      throw mSource.Error(theSection.mLine, "unknown section [" + theSection.mKind + "]");
    if (i > 0 && theSection.mKind == "scenario") throw mSource.Error(theSection.mLine, "a second [scenario]");
  }
  ReadScenario(theSections.front());
  // Players are numbered by the order of their sections, from 1: the first [player] is the one
  // that a unit names as Player 1.
  for (const KDScenarioSection& theSection : theSections) {
    if (theSection.mKind == "player") ReadPlayer(theSection);
  }
  if (mPlayers.empty()) throw mSource.Error(theSections.front().mLine, "a scenario needs a [player]");
  for (const KDScenarioSection& theSection : theSections) {
    if (theSection.mKind == "unit") ReadUnit(theSection);
  }
  CreateRecords();
  FillRecords();
}

// Defined where KDScenarioManager's header is included, because std::unique_ptr needs the complete
// type to delete it.
KDScenarioCompiler::~KDScenarioCompiler() = default;

void KDScenarioCompiler::ReadScenario(const KDScenarioSection& inSection) {
  static const std::set<std::string> sFields = {"Name",  "Instructions", "Hints",  "History", "AfterMath",
                                                "Movie", "Sound",        "Picture", "Map",    "Width",
                                                "Height", "Terrain",     "MapType", "MapSize", "Seed", "StandardVictory",
                                                "Environment", "NightBlend"};
  // The spec list is empty and the names all come from sFields, so KDSMArea merely satisfies the
  // template and no area is involved. The later calls with an empty list work the same way.
  CheckFieldNames<KDSMArea>(mSource, inSection, {}, sFields);
  KDPScenarioDescription& theDescription = mScript->mDescription;
  // Each pair leads from a field's name to the description's member, so that one loop reads all
  // eight texts. A text left out keeps the description's initial value.
  const std::pair<const char*, UWideString KDPScenarioDescription::*> theTexts[] = {
      {"Name", &KDPScenarioDescription::mScenarioName}, {"Instructions", &KDPScenarioDescription::mInstructions},
      {"Hints", &KDPScenarioDescription::mHints},       {"History", &KDPScenarioDescription::mHistory},
      {"AfterMath", &KDPScenarioDescription::mAfterMath}, {"Movie", &KDPScenarioDescription::mMovie},
      {"Sound", &KDPScenarioDescription::mSound},       {"Picture", &KDPScenarioDescription::mPicture}};
  for (const auto& [theName, theMember] : theTexts) {
    if (const KDScenarioField* theField = inSection.Find(theName)) theDescription.*theMember = Wide(mSource.Text(*theField));
  }
  // Tested on the stored text, so that a missing Name and an empty one are refused alike.
  if (theDescription.mScenarioName.IsEmpty()) throw mSource.Error(inSection.mLine, "[scenario] needs a Name");
  if (const KDScenarioField* theField = inSection.Find("StandardVictory"))
    mStandardVictory = static_cast<uint8_t>(mSource.Number(*theField, 0, 1));
  mMap.mLine = inSection.mLine;
  const KDScenarioField* theMap = inSection.Find("Map");
  if (theMap == nullptr) throw mSource.Error(inSection.mLine, "[scenario] needs a Map (blank or random)");
  if (theMap->mTokens.size() != 1 || (theMap->mTokens[0].mText != "blank" && theMap->mTokens[0].mText != "random"))
    throw mSource.Error(theMap->mLine, "Map is blank or random");
  mMap.mRandom = theMap->mTokens[0].mText == "random";
  // Kept for BuildWorld, which reports a failed map at this line.
  mMap.mLine = theMap->mLine;
  // The fields that belong to the other sort of map. Width on a random map, or Seed on a blank
  // one, is an error and not quietly ignored.
  const std::set<std::string> theOthers =
      mMap.mRandom ? std::set<std::string>{"Width", "Height", "Terrain", "Environment", "NightBlend"}
                   : std::set<std::string>{"MapType", "MapSize", "Seed"};
  for (const std::string& theName : theOthers) {
    if (const KDScenarioField* theField = inSection.Find(theName))
      throw mSource.Error(theField->mLine, "\"" + theName + "\" does not belong to a " + theMap->mTokens[0].mText + " map");
  }
  if (mMap.mRandom) {
    const KDScenarioField* theType = inSection.Find("MapType");
    if (theType == nullptr) throw mSource.Error(theMap->mLine, "a random map needs a MapType");
    mMap.mType = mSource.Text(*theType);
    if (const KDScenarioField* theSize = inSection.Find("MapSize")) mMap.mSize = static_cast<int32_t>(mSource.Number(*theSize, 0, 5));
    // The range starts at 1, so a source cannot ask for seed 0. Without the field mSeed keeps its
    // initial value.
    if (const KDScenarioField* theSeed = inSection.Find("Seed")) mMap.mSeed = static_cast<uint32_t>(mSource.Number(*theSeed, 1, UINT32_MAX));
    // The fields below belong to a blank map and have been refused above for a random one.
    return;
  }
  if (const KDScenarioField* theWidth = inSection.Find("Width"))
    mMap.mWidth = static_cast<int32_t>(mSource.Number(*theWidth, kSEMapMinSide, kSEMapMaxSide));
  if (const KDScenarioField* theHeight = inSection.Find("Height"))
    mMap.mHeight = static_cast<int32_t>(mSource.Number(*theHeight, kSEMapMinSide, kSEMapMaxSide));
  if (const KDScenarioField* theTerrain = inSection.Find("Terrain"))
    mMap.mTerrain = static_cast<int32_t>(mSource.Number(*theTerrain, 0, 255));
  if (const KDScenarioField* theEnvironment = inSection.Find("Environment")) {
    mMap.mEnvironment = mSource.Text(*theEnvironment);
    std::vector<std::string> theComponents;
    // The name must split into exactly one component, so a name that leads through folders is
    // refused.
    if (FSSplitRelativeName(mMap.mEnvironment, theComponents) != keseOK || theComponents.size() != 1)
      throw mSource.Error(theEnvironment->mLine, "Environment names a file of the environments folder");
  }
  // A whole percentage, which BuildWorld turns into a fraction: 35 becomes 0.35.
  if (const KDScenarioField* theBlend = inSection.Find("NightBlend"))
    mMap.mNightPercent = static_cast<int32_t>(mSource.Number(*theBlend, 0, 100));
}

void KDScenarioCompiler::ReadPlayer(const KDScenarioSection& inSection) {
  // The order is that of mResources and of kResourceKinds in BuildWorld. All three are matched by
  // position, so a change to one has to be made in the others.
  static const char* const kResources[] = {"Food", "Wood", "Stone", "Gold", "Iron"};
  CheckFieldNames<KDSMArea>(mSource, inSection, {},
                            {"Name", "Civilization", "Computer", "Team", "Food", "Wood", "Stone", "Gold", "Iron"});
  // Tested before the player is added: with eight in the list, the ninth section is refused.
  if (mPlayers.size() >= kScenarioMaxPlayers)
    throw mSource.Error(inSection.mLine, "at most " + std::to_string(kScenarioMaxPlayers) + " players");
  KDScenarioPlayerSpec thePlayer;
  thePlayer.mLine = inSection.mLine;
  const KDScenarioField* theName = inSection.Find("Name");
  if (theName == nullptr) throw mSource.Error(inSection.mLine, "[player] needs a Name");
  thePlayer.mName = mSource.Text(*theName);
  if (const KDScenarioField* theField = inSection.Find("Civilization"))
    thePlayer.mCivilization = static_cast<int32_t>(mSource.Number(*theField, 3, 11));
  if (const KDScenarioField* theField = inSection.Find("Computer")) thePlayer.mComputer = mSource.Number(*theField, 0, 1) != 0;
  if (const KDScenarioField* theField = inSection.Find("Team")) thePlayer.mTeam = static_cast<int32_t>(mSource.Number(*theField, 0, 4));
  for (size_t k = 0; k < thePlayer.mResources.size(); ++k) {
    if (const KDScenarioField* theField = inSection.Find(kResources[k]))
      thePlayer.mResources[k] = static_cast<int32_t>(mSource.Number(*theField, 0, kScenarioMaxAmount));
  }
  mPlayers.push_back(thePlayer);
}

void KDScenarioCompiler::ReadUnit(const KDScenarioSection& inSection) {
  CheckFieldNames<KDSMArea>(mSource, inSection, {}, {"Player", "Class", "Tile", "Facing"});
  KDScenarioUnitSpec theUnit;
  theUnit.mLine = inSection.mLine;
  const KDScenarioField* thePlayer = inSection.Find("Player");
  const KDScenarioField* theClass = inSection.Find("Class");
  const KDScenarioField* theTile = inSection.Find("Tile");
  if (thePlayer == nullptr || theClass == nullptr || theTile == nullptr)
    throw mSource.Error(inSection.mLine, "[unit] needs Player, Class and Tile");
  // Both ends are allowed: with two [player] sections a unit may name 0, 1 or 2, where 0 is none
  // of the source's players.
  theUnit.mPlayer = static_cast<int32_t>(mSource.Number(*thePlayer, 0, static_cast<int64_t>(mPlayers.size())));
  // Here just the range is checked. Whether the game's data has such a class is asked in
  // BuildWorld.
  theUnit.mClassID = static_cast<int32_t>(mSource.Number(*theClass, 0, INT32_MAX));
  // Tiles count from 0, so the last one on the largest map is one less than its side.
  const std::vector<int64_t> theTiles = mSource.Numbers(*theTile, 2, 0, kSEMapMaxSide - 1);
  theUnit.mTileX = static_cast<int32_t>(theTiles[0]);
  theUnit.mTileY = static_cast<int32_t>(theTiles[1]);
  if (const KDScenarioField* theFacing = inSection.Find("Facing"))
    theUnit.mFacing = static_cast<float>(mSource.Number(*theFacing, 0, 359));
  // A blank map's size is known now; a random map's only once it is made.
  if (!mMap.mRandom && (theUnit.mTileX >= mMap.mWidth || theUnit.mTileY >= mMap.mHeight))
    throw mSource.Error(theTile->mLine, "the tile lies off the " + std::to_string(mMap.mWidth) + " x " +
                                            std::to_string(mMap.mHeight) + " map");
  mUnits.push_back(theUnit);
}

void KDScenarioCompiler::CreateRecords() {
  // Every named record first, through the editor's own operations (they
  // number them), so that any field may name any record.
  std::map<std::string, std::set<std::string>> theNames;
  // Names are kept apart by kind: an area and a trigger may both be called "Gate", two areas may
  // not. Sections that are no named records are passed over here.
  for (const KDScenarioSection& theSection : mSource.GetSections()) {
    const std::string& theKind = theSection.mKind;
    if (theKind != "area" && theKind != "object" && theKind != "condition" && theKind != "effect" &&
        theKind != "trigger" && theKind != "path")
      continue;
    const KDScenarioField* theNameField = theSection.Find("Name");
    if (theNameField == nullptr) throw mSource.Error(theSection.mLine, "[" + theKind + "] needs a Name");
    const std::string theName = mSource.Text(*theNameField);
    if (theName.empty()) throw mSource.Error(theNameField->mLine, "an empty Name");
    if (!theNames[theKind].insert(theName).second)
      throw mSource.Error(theNameField->mLine, "a second " + theKind + " named \"" + theName + "\"");
    KDScenarioManager& s = *mScript;
    if (theKind == "area") {
      // Passing the present count as the position asks for a place at the end, here and for the
      // other kinds, so the records of a kind follow the order of their sections.
      s.NewArea(static_cast<int32_t>(s.mAreas.size()))->mName = Wide(theName);
    } else if (theKind == "object") {
      s.NewObject(static_cast<int32_t>(s.mObjects.size()))->mName = Wide(theName);
    } else if (theKind == "condition") {
      s.NewCondition(static_cast<int32_t>(s.mConditions.size()))->mName = Wide(theName);
    } else if (theKind == "effect") {
      s.NewEffect(static_cast<int32_t>(s.mEffects.size()))->mName = Wide(theName);
    } else if (theKind == "path") {
      s.NewCameraPath(static_cast<int32_t>(s.mCameraPaths.size()))->mName = Wide(theName);
    } else {
      s.NewTrigger(static_cast<int32_t>(s.mTriggers.size()))->mName = Wide(theName);
    }
  }
  // The objects' own conditions take their objects' names, as the editor's
  // condition list renames them when it is shown.
  std::vector<UWideString> theShown;
  // Called for the renaming; the list itself is not used. It has to run before FillRecords, whose
  // triggers look conditions up by name and could not otherwise refer to an object's own
  // condition.
  mScript->ListConditionNames(theShown);
}

// Returns the record's position in its list, which is the number the script stores for a
// reference. A name that is not found throws, so callers may use the result as an index without
// testing it.
int32_t KDScenarioCompiler::Find(const std::string& inKind, const std::string& inName, int inLine) const {
  const UWideString theName = Wide(inName);
  // A generic lambda, because the lists hold different record types and share little more than an
  // mName.
  const auto Search = [&](const auto& inList) -> int32_t {
    for (size_t i = 0; i < inList.size(); ++i) {
      if (inList[i]->mName == theName) return static_cast<int32_t>(i);
    }
    throw mSource.Error(inLine, "no " + inKind + " is named \"" + inName + "\"");
  };
  const KDScenarioManager& s = *mScript;
  if (inKind == "area") return Search(s.mAreas);
  if (inKind == "object") return Search(s.mObjects);
  if (inKind == "condition") return Search(s.mConditions);
  if (inKind == "effect") return Search(s.mEffects);
  if (inKind == "trigger") return Search(s.mTriggers);
  if (inKind == "path") return Search(s.mCameraPaths);
  // Reached when a source writes a kind of its own invention, since Integer passes on whatever
  // word stands before the quoted name.
  throw mSource.Error(inLine,
                      "\"" + inKind + "\" is no kind of record (area, object, condition, effect, trigger, path)");
}

// A whole number is written as itself or as a kind and a quoted name: with "Gate" as the third
// area, the field value area "Gate" gives 2. Every other form goes to Number, which has the full
// range of int32_t, negative values included.
int32_t KDScenarioCompiler::Integer(const KDScenarioField& inField) const {
  if (inField.mTokens.size() == 2 && !inField.mTokens[0].mQuoted && inField.mTokens[1].mQuoted)
    return Find(inField.mTokens[0].mText, inField.mTokens[1].mText, inField.mLine);
  return static_cast<int32_t>(mSource.Number(inField, INT32_MIN, INT32_MAX));
}

namespace {
// Stores the fields that the table knows. Others, such as Name or Rectangle, match no entry and
// are left to the caller, so CheckFieldNames must have run first or a misspelt field would vanish
// unnoticed. Integer is a member of the compiler and comes in as a function.
template <class T>
void ApplyFields(const KDScenarioSource& inSource, const KDScenarioSection& inSection,
                 const std::vector<KDScenarioFieldSpec<T>>& inSpecs, T& ioRecord,
                 const std::function<int32_t(const KDScenarioField&)>& inInteger) {
  for (const KDScenarioField& theField : inSection.mFields) {
    for (const KDScenarioFieldSpec<T>& theSpec : inSpecs) {
      if (theField.mName != theSpec.mName) continue;
      std::visit(
          [&](auto inMember) {
            using Value = std::remove_reference_t<decltype(ioRecord.*inMember)>;
            // The body is compiled once for each member type, and if constexpr drops the branches
            // that would not fit it: a text cannot be assigned to a number.
            if constexpr (std::is_same_v<Value, UWideString>) {
              ioRecord.*inMember = Wide(inSource.Text(theField));
            } else if constexpr (std::is_same_v<Value, float>) {
              ioRecord.*inMember = inSource.Real(theField);
            } else if constexpr (std::is_same_v<Value, uint8_t>) {
              // The range matches the member's type, so the cast loses nothing; the next branch
              // does the same for uint32_t.
              ioRecord.*inMember = static_cast<uint8_t>(inSource.Number(theField, 0, 255));
            } else if constexpr (std::is_same_v<Value, uint32_t>) {
              ioRecord.*inMember = static_cast<uint32_t>(inSource.Number(theField, 0, UINT32_MAX));
            } else {
              // What remains is int32_t. This is the one type whose field may name a record
              // instead of giving a number.
              ioRecord.*inMember = inInteger(theField);
            }
          },
          theSpec.mMember);
    }
  }
}
}  // namespace

// Goes over the sections a second time, now that the named records all exist, so a trigger can
// name an effect that stands further down. Each record is found again through its own name.
void KDScenarioCompiler::FillRecords() {
  const auto theInteger = [this](const KDScenarioField& inField) { return Integer(inField); };
  KDScenarioManager& s = *mScript;
  for (const KDScenarioSection& theSection : mSource.GetSections()) {
    const std::string& theKind = theSection.mKind;
    // Null is possible for an objective, whose Name is optional, so that branch tests it. The
    // other kinds handled here use it without a test, because CreateRecords has refused such
    // sections without a Name.
    const KDScenarioField* theName = theSection.Find("Name");
    if (theKind == "objective") {
      CheckFieldNames<KDSMArea>(mSource, theSection, {}, {"Name", "Help"});
      KDPScenarioObjective theObjective;
      if (theName != nullptr) theObjective.mName = Wide(mSource.Text(*theName));
      if (const KDScenarioField* theHelp = theSection.Find("Help")) theObjective.mHelp = Wide(mSource.Text(*theHelp));
      s.AddObjective(theObjective);
    } else if (theKind == "area") {
      CheckFieldNames(mSource, theSection, AreaFields(), {"Name", "Rectangle", "ReferenceTile"});
      KDSMArea& theArea = *s.mAreas[static_cast<size_t>(Find(theKind, mSource.Text(*theName), theSection.mLine))];
      ApplyFields(mSource, theSection, AreaFields(), theArea, theInteger);
      const KDScenarioField* theRectangle = theSection.Find("Rectangle");
      if (theRectangle == nullptr) throw mSource.Error(theSection.mLine, "[area] needs a Rectangle (left bottom right top)");
      // The sides are edges and not tiles, so the largest map side itself is allowed, one more
      // than for a tile.
      const std::vector<int64_t> theSides = mSource.Numbers(*theRectangle, 4, 0, kSEMapMaxSide);
      // Equal sides are refused too: "0 5 10 5" has no height.
      if (theSides[0] >= theSides[2] || theSides[1] >= theSides[3])
        throw mSource.Error(theRectangle->mLine, "the rectangle's left and bottom lie below its right and top");
      KDSMRectangle theBox;
      theBox.mLeft = static_cast<float>(theSides[0]);
      theBox.mBottom = static_cast<float>(theSides[1]);
      theBox.mRight = static_cast<float>(theSides[2]);
      theBox.mTop = static_cast<float>(theSides[3]);
      theArea.SetRectangle(theBox);
      // Without a ReferenceTile the middle is used, rounded down: sides 10 and 15 give 25 / 2 =
      // 12. As left lies below right, the result is never the right edge itself, and likewise for
      // the top.
      int64_t theX = (theSides[0] + theSides[2]) / 2, theY = (theSides[1] + theSides[3]) / 2;
      if (const KDScenarioField* theTile = theSection.Find("ReferenceTile")) {
        const std::vector<int64_t> theTiles = mSource.Numbers(*theTile, 2, 0, kSEMapMaxSide - 1);
        theX = theTiles[0];
        theY = theTiles[1];
      }
      theArea.SetReferenceTile(static_cast<int32_t>(theX), static_cast<int32_t>(theY));
    } else if (theKind == "object") {
      CheckFieldNames(mSource, theSection, ObjectFields(), {"Name"});
      ApplyFields(mSource, theSection, ObjectFields(),
                  *s.mObjects[static_cast<size_t>(Find(theKind, mSource.Text(*theName), theSection.mLine))], theInteger);
    } else if (theKind == "condition") {
      CheckFieldNames(mSource, theSection, ConditionFields(), {"Name"});
      ApplyFields(mSource, theSection, ConditionFields(),
                  *s.mConditions[static_cast<size_t>(Find(theKind, mSource.Text(*theName), theSection.mLine))],
                  theInteger);
    } else if (theKind == "effect") {
      CheckFieldNames(mSource, theSection, EffectFields(), {"Name", "Animations", "GroupObjects"});
      KDSMEffect& theEffect = *s.mEffects[static_cast<size_t>(Find(theKind, mSource.Text(*theName), theSection.mLine))];
      ApplyFields(mSource, theSection, EffectFields(), theEffect, theInteger);
      // A computer player's group: its objects, each a quoted name or an index.
      if (const KDScenarioField* theField = theSection.Find("GroupObjects")) {
        for (const KDScenarioToken& theToken : theField->mTokens) {
          // The kind is fixed, so the quoted name stands alone, without the word "object" before
          // it.
          if (theToken.mQuoted) {
            theEffect.mGroupObjects.push_back(Find("object", theToken.mText, theField->mLine));
            continue;
          }
          // Number works on a whole field, so the single token is wrapped in a field of its own,
          // with the same name and line for the messages.
          KDScenarioField theOne{theField->mName, {theToken}, theField->mLine};
          const int64_t theIndex = mSource.Number(theOne, 0, INT32_MAX);
          // A name is proved by Find, but a plain index has to be compared with the list here.
          if (theIndex >= static_cast<int64_t>(s.mObjects.size()))
            throw mSource.Error(theField->mLine, "GroupObjects: there is no object " + theToken.mText);
          theEffect.mGroupObjects.push_back(static_cast<int32_t>(theIndex));
        }
      }
      // Animation entries: (ms after the start, animation slot, loop) each.
      if (const KDScenarioField* theField = theSection.Find("Animations")) {
        // The multiple of three is what lets the loop below read i + 1 and i + 2 without a test.
        // "500 3 1 2000 4 0" makes two entries.
        if (theField->mTokens.empty() || theField->mTokens.size() % 3 != 0)
          throw mSource.Error(theField->mLine, "Animations takes time slot loop, three numbers an entry");
        // One range serves all three numbers of an entry. It is set by the time, up to 24 hours in
        // milliseconds, so the loop flag needs its own check below.
        const std::vector<int64_t> theValues =
            mSource.Numbers(*theField, theField->mTokens.size(), 0, 86400000);
        for (size_t i = 0; i < theValues.size(); i += 3) {
          if (theValues[i + 2] > 1) throw mSource.Error(theField->mLine, "an animation's loop is 0 or 1");
          theEffect.mAnimationEntries.push_back(KDSMEAnimationData{static_cast<float>(theValues[i]),
                                                                    static_cast<int32_t>(theValues[i + 1]),
                                                                    static_cast<uint8_t>(theValues[i + 2])});
        }
      }
    } else if (theKind == "path") {
      FillPath(theSection, Find(theKind, mSource.Text(*theName), theSection.mLine));
    } else if (theKind == "trigger") {
      FillTrigger(theSection, static_cast<size_t>(Find(theKind, mSource.Text(*theName), theSection.mLine)));
    }
  }
}

// Stores what the script can hold at this point. The camera units can be made just in a world, so
// the points wait in mPaths, with the path's index, until BuildWorld turns them into units.
void KDScenarioCompiler::FillPath(const KDScenarioSection& inSection, int32_t inIndex) {
  CheckFieldNames<KDSMArea>(mSource, inSection, {}, {"Name", "Duration", "Sound", "Cameras"});
  KDSMCameraPath& thePath = *mScript->mCameraPaths[static_cast<size_t>(inIndex)];
  if (const KDScenarioField* theField = inSection.Find("Duration"))
    thePath.mDuration = static_cast<int32_t>(mSource.Number(*theField, 1, 8640000));
  if (const KDScenarioField* theField = inSection.Find("Sound")) {
    thePath.mSound = Wide(mSource.Text(*theField));
    // An empty Sound is allowed and means no sound, so the flag follows the text and not the
    // presence of the field.
    thePath.mHasSound = thePath.mSound.IsEmpty() ? 0 : 1;
  }
  const KDScenarioField* theCameras = inSection.Find("Cameras");
  // Six numbers are two points, the fewest that make a path. When the field is missing altogether,
  // the message falls back to the section's line.
  if (theCameras == nullptr || theCameras->mTokens.size() < 6 || theCameras->mTokens.size() % 3 != 0)
    throw mSource.Error(theCameras != nullptr ? theCameras->mLine : inSection.mLine,
                        "a path needs Cameras: x y z of two camera units or more");
  KDScenarioPathSpec theSpec;
  theSpec.mPath = inIndex;
  theSpec.mLine = theCameras->mLine;
  const std::vector<int64_t> theValues =
      mSource.Numbers(*theCameras, theCameras->mTokens.size(), -kSEMapMaxSide, kSEMapMaxSide);
  for (size_t i = 0; i < theValues.size(); i += 3) {
    theSpec.mPoints.push_back({static_cast<float>(theValues[i]), static_cast<float>(theValues[i + 1]),
                               static_cast<float>(theValues[i + 2])});
  }
  mPaths.push_back(theSpec);
  // The effect is found in the script's effect list through the path's index. The same lookup
  // serves a trigger that writes path "name" in its Effects.
  mScript->NameCameraEffect(*mScript->mEffects[static_cast<size_t>(mScript->GetCameraEffectIndex(inIndex))]);
}

// Both lists are parsed in full into local entries before any wrapper of the trigger is set, so a
// mistake in the text is reported before its wrapper lists change.
void KDScenarioCompiler::FillTrigger(const KDScenarioSection& inSection, size_t inIndex) {
  CheckFieldNames<KDSMArea>(mSource, inSection, {},
                            {"Name", "Description", "Conditions", "Effects", "Delay", "CheckInterval", "Active",
                             "Repeatable", "RunsInCinematic"});
  KDSMTrigger& theTrigger = *mScript->mTriggers[inIndex];
  if (const KDScenarioField* theField = inSection.Find("Description")) theTrigger.mDescription = Wide(mSource.Text(*theField));
  if (const KDScenarioField* theField = inSection.Find("Delay"))
    theTrigger.mDelay = static_cast<uint32_t>(mSource.Number(*theField, 0, 86400));
  if (const KDScenarioField* theField = inSection.Find("CheckInterval")) theTrigger.mCheckInterval = mSource.Real(*theField);
  if (const KDScenarioField* theField = inSection.Find("Active"))
    theTrigger.mActive = static_cast<uint8_t>(mSource.Number(*theField, 0, 1));
  if (const KDScenarioField* theField = inSection.Find("Repeatable"))
    theTrigger.mRepeatable = static_cast<uint8_t>(mSource.Number(*theField, 0, 1));
  if (const KDScenarioField* theField = inSection.Find("RunsInCinematic"))
    theTrigger.mRunsInCinematic = static_cast<uint8_t>(mSource.Number(*theField, 0, 1));

  // A wrapper list: [not] reference [delay N], joined by "and" or "or".
  struct Wrapper {
    bool mNot = false;
    int32_t mIndex = 0;
    uint32_t mDelay = 0;  ///< hundredths of a second
    // Joins this entry to the one after it. The last entry keeps kkdsmoNone, and the loops that
    // set operators leave it out.
    int32_t mOperator = kkdsmoNone;
  };
  // Reads one list for either use: "not" is known in conditions, "path" and "delay" in effects.
  // The value not "Dawn" and 3 gives two entries: the index of Dawn, negated and joined by "and",
  // then index 3 with no operator. A missing field gives an empty list.
  const auto Read = [&](const char* inField, const char* inKind, bool inConditions) {
    std::vector<Wrapper> theList;
    const KDScenarioField* theField = inSection.Find(inField);
    if (theField == nullptr) return theList;
    const std::vector<KDScenarioToken>& t = theField->mTokens;
    const auto Fail = [&](const std::string& inWhat) {
      return mSource.Error(theField->mLine, std::string(inField) + ": " + inWhat);
    };
    // The step is left out on purpose: an entry takes a varying number of tokens, and the body
    // moves i past them.
    for (size_t i = 0; i < t.size();) {
      Wrapper theWrapper;
      // Keywords count just when unquoted, so a condition that is itself named "not" can still be
      // given in quotes.
      if (inConditions && !t[i].mQuoted && t[i].mText == "not") {
        theWrapper.mNot = true;
        if (++i >= t.size()) throw Fail("\"not\" is followed by nothing");
      }
      int64_t theNumber = 0;
      // Both tokens must be there. A lone path falls through to the last branch and is refused as
      // neither a name nor a number.
      if (!inConditions && !t[i].mQuoted && t[i].mText == "path" && i + 1 < t.size() && t[i + 1].mQuoted) {
        // A camera path's own effect, which flies the view along it.
        theWrapper.mIndex = mScript->GetCameraEffectIndex(Find("path", t[i + 1].mText, theField->mLine));
        // Skips the word "path"; the shared step after the branches then skips the name.
        ++i;
      } else if (t[i].mQuoted) {
        theWrapper.mIndex = Find(inKind, t[i].mText, theField->mLine);
      } else if (KDScenarioSource::ParseNumber(t[i].mText, theNumber)) {
        const size_t theCount = inConditions ? mScript->mConditions.size() : mScript->mEffects.size();
        // The sign is tested before the cast, since a negative number would become a huge size_t.
        if (theNumber < 0 || static_cast<size_t>(theNumber) >= theCount)
          throw Fail(std::string("there is no ") + inKind + " " + t[i].mText);
        theWrapper.mIndex = static_cast<int32_t>(theNumber);
      } else {
        throw Fail("\"" + t[i].mText + "\" is neither a quoted name nor a number");
      }
      ++i;
      if (!inConditions && i < t.size() && !t[i].mQuoted && t[i].mText == "delay") {
        // Up to 24 hours: "Fire" delay 250 starts that effect's delay at 2.5 seconds. theNumber is
        // free to be used again, as the index has been stored by now.
        if (i + 1 >= t.size() || !KDScenarioSource::ParseNumber(t[i + 1].mText, theNumber) || theNumber < 0 ||
            theNumber > 8640000)
          throw Fail("\"delay\" takes hundredths of a second");
        theWrapper.mDelay = static_cast<uint32_t>(theNumber);
        i += 2;
      }
      // After an entry the list either ends or goes on with an operator, so two entries side by
      // side are refused.
      if (i < t.size()) {
        if (t[i].mQuoted || (t[i].mText != "and" && t[i].mText != "or"))
          throw Fail("\"and\" or \"or\" joins two entries");
        theWrapper.mOperator = t[i].mText == "and" ? kkdsmoAnd : kkdsmoOr;
        // i is moved on inside the test, which is why the message takes the operator from t[i -
        // 1]. An operator at the end of the list is refused here.
        if (++i >= t.size()) throw Fail("\"" + t[i - 1].mText + "\" is followed by nothing");
      }
      theList.push_back(theWrapper);
    }
    return theList;
  };
  const std::vector<Wrapper> theConditions = Read("Conditions", "condition", true);
  const std::vector<Wrapper> theEffects = Read("Effects", "effect", false);
  for (size_t i = 0; i < theConditions.size(); ++i) {
    // The first entry goes into wrapper 0 without an insertion, and each later one gets a new
    // wrapper. With an empty list the trigger's wrappers stay as NewTrigger left them.
    if (i > 0) theTrigger.InsertConditionWrapper(static_cast<int32_t>(i));
    theTrigger.SetConditionWrapper(static_cast<int32_t>(i), theConditions[i].mNot, theConditions[i].mIndex);
  }
  // Operator i stands between entries i and i + 1, so three entries have two. The sum is on the
  // left because size() - 1 would wrap round for an empty list.
  for (size_t i = 0; i + 1 < theConditions.size(); ++i)
    theTrigger.SetConditionOperator(static_cast<int32_t>(i), theConditions[i].mOperator);
  // The effects follow the same steps as the conditions, with a delay in the place of the
  // negation.
  for (size_t i = 0; i < theEffects.size(); ++i) {
    if (i > 0) theTrigger.InsertEffectWrapper(static_cast<int32_t>(i));
    theTrigger.SetEffectWrapper(static_cast<int32_t>(i), theEffects[i].mDelay, theEffects[i].mIndex);
  }
  for (size_t i = 0; i + 1 < theEffects.size(); ++i)
    theTrigger.SetEffectOperator(static_cast<int32_t>(i), theEffects[i].mOperator);
}

// Fills the global game state and world in a fixed order: players, map, resources, units, camera
// units, opening view. Each step uses what the ones before it made. It must run before Write,
// which gives the script away while this still needs it.
void KDScenarioCompiler::BuildWorld() {
  // The players first, as the editor's world has them before any map.
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  theOptions.mVictoryChangeAllowed = mStandardVictory;
  // The limit the editor's Players tab starts with: the set-up lobby
  // refuses a file whose limit lies below the world's least.
  theOptions.mGameUnitLimit = KDSEPlayerSettingsPage::StartUnitLimit();
  for (size_t i = 0; i < mPlayers.size(); ++i) {
    // Slots count from 0 and the world's players from 1: the source's first player takes slot 0
    // and is fetched below as player 1.
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = mPlayers[i].mComputer ? kScenarioComputerSlot : kScenarioPersonSlot;
    // A person's slot is open to a human in the set-up lobby; only a
    // computer player's stays the computer's.
    theSlot.mFlag3 = mPlayers[i].mComputer ? 1 : 0;
    theSlot.mName = Wide(mPlayers[i].mName);
    theSlot.mValueD = static_cast<int32_t>(i);
    theSlot.mCivilization = mPlayers[i].mCivilization;
    theSlot.mTeam = mPlayers[i].mTeam;
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  UWideString theError;
  // A failed opening is reset before the error goes out, so that the global state is not left half
  // open.
  if (!gGameState.Open(theOptions, theError)) {
    gGameState.Reset();
    throw mSource.Error(mPlayers.front().mLine, "the players could not be made: " + theError.ToUTF8());
  }
  gGameState.MoveIntoWorld();
  // One more than the source's players, which accounts for number 0: two [player] sections give 3,
  // for the numbers 0 to 2.
  gWorld.mScenarioPlayerCount = static_cast<int32_t>(mPlayers.size()) + 1;

  KDScenarioNoDrawing theNoDrawing;
  // The setting points at a local object, so it is put back to null before the function goes on,
  // and also before the throw for an unknown map type.
  KDSESetMapGraphics(&theNoDrawing);
  std::string theReport;
  {
    // The inner block ends the lock together with the map action; the lock for the players and
    // units is taken anew further down.
    KDScenarioWorldWrite theWrite;
    if (mMap.mRandom) {
      uint32_t theType = 0;
      // FindType answers 0 when it has found the type and filled theType.
      if (KDRandomMap::FindType(Wide(mMap.mType), theType) != 0) {
        KDSESetMapGraphics(nullptr);
        throw mSource.Error(mMap.mLine, "there is no random-map type \"" + mMap.mType + "\"");
      }
      KDSEACreateRandomMap theAction(nullptr, mMap.mSize, static_cast<int32_t>(theType), -1, false, mMap.mSeed);
      theAction.Perform();
      // The report is how the action tells of failure: empty means that the map was made. It is
      // copied out because the action ends with this block.
      theReport = theAction.GetReport();
    } else {
      KDSEACreateBlankMap theAction(nullptr, mMap.mWidth, mMap.mHeight, mMap.mTerrain, false);
      theAction.Perform();
      theReport = theAction.GetReport();
    }
  }
  KDSESetMapGraphics(nullptr);
  // The cast gives null when there is no map and when it is of another class. Either one is
  // reported as a failed map, even with an empty report.
  auto* theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  if (!theReport.empty() || theMap == nullptr) throw mSource.Error(mMap.mLine, "the map could not be made: " + theReport);
  // A source may set these two just for a blank map, so a random map keeps what its action gave
  // it.
  if (!mMap.mRandom) {
    theMap->SetTextureSetName(Wide(mMap.mEnvironment));
    theMap->SetNightBlend(static_cast<float>(mMap.mNightPercent) / 100.0f);
  }

  // Held to the end of the function, and released by the destructor when one of the checks below
  // throws.
  KDScenarioWorldWrite theWrite;
  // Matched by position with mResources: index 0, food, goes to kind 2, and index 4, iron, to kind
  // 6.
  constexpr int32_t kResourceKinds[] = {2, 3, 4, 5, 6};  // food, wood, stone, gold, iron
  for (size_t i = 0; i < mPlayers.size(); ++i) {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(static_cast<uint32_t>(i + 1));
    if (thePlayer == nullptr) throw mSource.Error(mPlayers[i].mLine, "the player was not made");
    thePlayer->mName = Wide(mPlayers[i].mName);
    for (size_t k = 0; k < mPlayers[i].mResources.size(); ++k)
      thePlayer->SetResourceAmount(kResourceKinds[k], mPlayers[i].mResources[k]);
  }
  // All units are gathered in one action that is performed once, after the loop, so a bad class or
  // tile is reported before the action runs.
  KDSEAPlaceUnit thePlacement;
  for (const KDScenarioUnitSpec& theUnit : mUnits) {
    if (KDGetUnitClass(theUnit.mClassID) == nullptr)
      throw mSource.Error(theUnit.mLine, "the data has no unit class " + std::to_string(theUnit.mClassID));
    // For a random map this is the first check against its real size. Negative tiles need no test,
    // as ReadUnit accepts none.
    if (theUnit.mTileX >= theMap->GetWidth() || theUnit.mTileY >= theMap->GetHeight())
      throw mSource.Error(theUnit.mLine, "the unit lies off the map");
    thePlacement.AddUnitAtTile(theUnit.mPlayer, theUnit.mClassID, theUnit.mTileX, theUnit.mTileY,
                               theUnit.mFacing * kScenarioDegrees);
  }
  thePlacement.Perform();
  // Each camera unit takes the view as the editor's camera button does: the
  // view is moved to the point, the unit made, and the view put back.
  const GETransformation theSavedView = gWorld.mViewTransformation;
  for (const KDScenarioPathSpec& thePath : mPaths) {
    std::vector<uint32_t> theIDs;
    for (const std::array<float, 3>& thePoint : thePath.mPoints) {
      // Each view starts from the saved one and changes its position alone, so the camera units of
      // a path share the saved direction.
      GETransformation theView = theSavedView;
      theView.SetPosition(GE3DPoint(thePoint[0], thePoint[1], thePoint[2]));
      gWorld.mViewTransformation = theView;
      const int32_t theID = mScript->AddCameraUnit(static_cast<int32_t>(mScript->mCameraUnits.size()));
      // A negative result means that no unit was made. Throwing here is also what makes the cast
      // to uint32_t below harmless.
      if (theID < 0) {
        gWorld.mViewTransformation = theSavedView;
        throw mSource.Error(thePath.mLine, "the data has no camera unit class");
      }
      theIDs.push_back(static_cast<uint32_t>(theID));
    }
    KDSMCameraPath& theScriptPath = *mScript->mCameraPaths[static_cast<size_t>(thePath.mPath)];
    // The path gets its complete list of units before its length is worked out.
    theScriptPath.mUnitIDs = theIDs;
    theScriptPath.ComputeLength();
  }
  gWorld.mViewTransformation = theSavedView;
  // The scenario opens looking at the middle of its map, as the editor's
  // world does.
  gWorld.PlaceCameraAtStart(GE3DPoint{}, true, false);
}

// Ends the compiler's work: the script moves into the world and the world is saved as a scenario.
// It can run once, after BuildWorld, because mScript is empty from then on.
void KDScenarioCompiler::Write(const std::string& inFileName) {
  {
    KDScenarioWorldWrite theWrite;
    // The world owns the script from here on. This has to come before saving, since it is the
    // world's copy that the save can reach.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mScript.release());
    // The effects the placed units started (a tower's torch) wait to be
    // filed at the world's next tick, which a compiled world never runs;
    // only filed instances are saved, and a scenario opens as a loaded game
    // that starts none of them again.
    if (gFXManager != nullptr) gFXManager->ProcessPendingInstances();
  }
  // Folders that already exist are no error; one that cannot be made throws
  // std::filesystem::filesystem_error and not the compiler's own error type.
  std::filesystem::create_directories(std::string(gStartupDirectory) + "data/Scenarios");
  // A failed save belongs to no line of the source, so this error is built by hand with the file's
  // name and the message that the save left in the global.
  if (KDSaveGameFile(Wide(inFileName), 0, true, UWideString("data/Scenarios/"), true) != keseOK)
    throw KDScenarioSourceError(mSource.GetFile() + ": the scenario could not be written: " +
                                gLoadSaveErrorMessage.ToUTF8());
}
