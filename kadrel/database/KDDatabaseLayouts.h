// The record layout of every game database table: named fields with their
// byte offsets, read by the table loaders and written by the data compiler.
#pragma once

#include "kadrel/database/KDTableLayout.h"

// Table type numbers (the numbers the start-up nodes carry).
enum KDTableType : uint32_t {
  // The values are fixed numbers carried by data, so an entry may be moved but not renumbered.
  // Gaps such as 6 to 8, 19 and 24 have no table here. A number becomes loadable only once the
  // dispatcher's kTables also has a row for it; an enumerator alone changes nothing there.
  kkdttMusicObjects = 1,
  kkdttUnits = 2,
  kkdttGraphics = 3,
  kkdttSounds = 4,
  kkdttButtons = 5,
  kkdttFamily = 9,
  kkdttColorTable = 10,
  kkdttAIUnitTargeting = 11,
  kkdttTerrain = 12,
  kkdttTerrainColor = 13,
  kkdttTerrainType = 14,
  kkdttWorld = 15,
  kkdttRandomMap = 16,
  kkdttCivilizationCategories = 17,
  kkdttGfxEffects = 18,
  kkdttWeaponToHit = 20,
  kkdttCalamity = 21,
  kkdttUnitSet = 22,
  kkdttAreaEffect = 23,
  kkdttUpgrade = 25,
  kkdttComputerPlayerBehavior = 26,
  kkdttAnimals = 28,
  kkdttUnitBehavior = 29,
  kkdttStartingResources = 30,
  kkdttGameVariant = 31,
  kkdttPremadeCivilizations = 32,
  kkdttCliffTerrain = 33,
  kkdttCivPowers = 34,
  kkdttTerrainEffects = 35,
  kkdttDuvozerCiv = 39,
  kkdttCivSpecificUnitDefines = 40,
  // Stands after 40 although its number is 38. The value is written out, so the place in the list
  // has no effect, and the same goes for 27 and 51 below.
  kkdttNewGfxEffects = 38,
  kkdttHotKeys = 41,
  kkdttMousePointers = 51,
  kkdttAmbientSounds = 27,
  kkdttCivSpecificAI = 52,
};

namespace KDMusicLayout {
// A field is given as name, byte offset, value type and, for arrays, element count and stride. The
// ID starts at byte 4; bytes 0 to 3 have no named field here.
inline constexpr KDFieldLayout kID{"ID", 4, kkdftInt32};
// For text the count is the length in bytes: 8 + 100 = 108, exactly where the second name starts.
// Lengthening one text would run it into the next field.
inline constexpr KDFieldLayout kScriptName{"ScriptName", 8, kkdftText, 100};
inline constexpr KDFieldLayout kSecondName{"SecondName", 108, kkdftText, 52};
inline constexpr KDFieldLayout kKeptValues{"KeptValues", 160, kkdftInt32, 4};
// An odd offset is right for single bytes, which need no alignment. The kept values end at 160 + 4
// * 4 = 176, so bytes 176 to 180 lie unnamed between the two fields.
inline constexpr KDFieldLayout kEpochs{"Epochs", 181, kkdftByte, 12};
inline constexpr KDFieldLayout kKeptFlags{"KeptFlags", 193, kkdftByte, 2};
inline constexpr KDFieldLayout kAllCivilizations{"AllCivilizations", 195, kkdftByte};
// Eleven flags in bytes 196 to 206. The single flag for all civilizations sits directly in front
// at 195 and is a field of its own, so element 0 here is byte 196.
inline constexpr KDFieldLayout kCivilizations{"Civilizations", 196, kkdftByte, 11};
// The fields are inline constexpr, so their offsets can be used in constant expressions wherever
// this header is included. The table is only declared here and has one definition for the whole
// program.
extern const KDTableLayout kTable;
}  // namespace KDMusicLayout

namespace KDAmbientSoundLayout {
// Larger than the named fields reach: the interval ends at 144 + 4 = 148, and bytes 132 to 143
// have no name either. Work out record positions from this size, not from the end of the last
// field.
inline constexpr uint32_t kRecordSize = 152;
inline constexpr KDFieldLayout kIndex{"Index", 104, kkdftInt32};
inline constexpr KDFieldLayout kSoundObject{"SoundObject", 108, kkdftInt32};
inline constexpr KDFieldLayout kMaximumVolume{"MaximumVolume", 112, kkdftFloat};
inline constexpr KDFieldLayout kStartVolume{"StartVolume", 116, kkdftFloat};
inline constexpr KDFieldLayout kFadeUp{"FadeUp", 120, kkdftFloat};
inline constexpr KDFieldLayout kFadeDown{"FadeDown", 124, kkdftFloat};
inline constexpr KDFieldLayout kChance{"Chance", 128, kkdftFloat};
// Follows the chance at 128 only after a gap of twelve bytes, so its offset cannot be found by
// adding up the fields before it.
inline constexpr KDFieldLayout kInterval{"Interval", 144, kkdftInt32};  ///< seconds
extern const KDTableLayout kTable;
}  // namespace KDAmbientSoundLayout

namespace KDObjectLayout {
/// The object record is kept whole; only the fields the table itself reads
/// are named here. The full field list is in kTable.
inline constexpr uint32_t kRecordSize = 1936;
// The only way to the record's single fields, as no field constants are declared in this
// namespace. Code that needs one has to take it from this list.
extern const KDTableLayout kTable;
}  // namespace KDObjectLayout

namespace KDGraphicLayout {
inline constexpr uint32_t kStringCount = 33;
// Takes bytes 100 to 203, so the flag word that follows starts at 204.
inline constexpr KDFieldLayout kDescriptorName{"DescriptorName", 100, kkdftText, 104};
inline constexpr KDFieldLayout kPresent{"Present", 204, kkdftInt32};
inline constexpr KDFieldLayout kKeptFlag{"KeptFlag", 208, kkdftByte};
// Far from the fields above: the kept flag is byte 208, and bytes 209 to 783 have no constant of
// their own here.
inline constexpr KDFieldLayout kGroup{"Group", 784, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDGraphicLayout

namespace KDSoundLayout {
inline constexpr KDFieldLayout kDefinitionName{"DefinitionName", 100, kkdftText, 108};
// The second parameter is stored before the first, at 208 against 212. Reading the two words in
// file order and passing them on as 1 and 2 would swap them.
inline constexpr KDFieldLayout kLoadParameter2{"LoadParameter2", 208, kkdftInt32};
inline constexpr KDFieldLayout kLoadParameter1{"LoadParameter1", 212, kkdftInt32};
inline constexpr KDFieldLayout kKeptValue{"KeptValue", 216, kkdftInt32};
inline constexpr KDFieldLayout kPlayFlag{"PlayFlag", 220, kkdftByte};
// A whole number, so 75 stands for 75 percent and has to be divided by 100 where a fraction is
// wanted. It starts at 224, not 221, because the play flag before it is one byte and the integer
// is aligned to four.
inline constexpr KDFieldLayout kVolume{"Volume", 224, kkdftInt32};  ///< percent
extern const KDTableLayout kTable;
}  // namespace KDSoundLayout

namespace KDButtonLayout {
inline constexpr KDFieldLayout kTextureName{"TextureName", 100, kkdftText, 104};
inline constexpr KDFieldLayout kKeptValues{"KeptValues", 204, kkdftInt32, 4};
// The four kept values end at 204 + 16 = 220; the word at 220 is unnamed and is skipped to reach
// this one.
inline constexpr KDFieldLayout kBorderStyle{"BorderStyle", 224, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDButtonLayout

namespace KDFamilyLayout {
// Sets the width of the percent array below. Changing it changes the span of the field and so the
// record layout, and data written with the old width would no longer match.
inline constexpr uint32_t kAttackTypes = 76;
inline constexpr uint32_t kMaxFamilies = 81;
// Attack type index a, counted from 0, is at 108 + 4a. Index 75, the last, is at 408, and the
// array ends at byte 412.
inline constexpr KDFieldLayout kPercent{"Percent", 108, kkdftInt32, kAttackTypes};
extern const KDTableLayout kTable;
}  // namespace KDFamilyLayout

namespace KDColorLayout {
// The three groups lie back to back, twelve bytes apiece: 108 to 119, 120 to 131 and 132 to 143.
// The one called the fourth follows the second directly, with no room for another between them.
inline constexpr KDFieldLayout kFirst{"First", 108, kkdftFloat, 3};
inline constexpr KDFieldLayout kSecond{"Second", 120, kkdftFloat, 3};
inline constexpr KDFieldLayout kFourth{"Fourth", 132, kkdftFloat, 3};
extern const KDTableLayout kTable;
}  // namespace KDColorLayout

namespace KDTargetingLayout {
inline constexpr uint32_t kModes = 3;
inline constexpr KDFieldLayout kWeights{"Weights", 108, kkdftInt32, 9};
// Not the tenth element of the weights: those end at 108 + 9 * 4 = 144, and three unnamed words
// lie before 156. Reading ten weights in one run would pick up the word at 144 instead.
inline constexpr KDFieldLayout kLastWeight{"LastWeight", 156, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDTargetingLayout

namespace KDTerrainLayout {
// Text starts at byte 0 here, while several other tables in this header have their first named
// field at 100 or later. Its 100 bytes run up to the third texture's name.
inline constexpr KDFieldLayout kBaseTexture{"BaseTexture", 0, kkdftText, 100};
inline constexpr KDFieldLayout kThirdTexture{"ThirdTexture", 100, kkdftText, 104};
inline constexpr KDFieldLayout kTextureSetSlot{"TextureSetSlot", 204, kkdftInt32};
inline constexpr KDFieldLayout kTerrainKind{"TerrainKind", 208, kkdftInt32};
inline constexpr KDFieldLayout kNameStringID{"NameStringID", 212, kkdftInt32};
// The record's number is in the middle of the record, after an unnamed word at 216, and not at the
// front as in some other tables.
inline constexpr KDFieldLayout kID{"ID", 220, kkdftInt32};
inline constexpr KDFieldLayout kShowInEditor{"ShowInEditor", 232, kkdftByte};
inline constexpr KDFieldLayout kDecorationOnly{"DecorationOnly", 233, kkdftByte};
inline constexpr KDFieldLayout kKeptFlag234{"KeptFlag234", 234, kkdftByte};
inline constexpr KDFieldLayout kKeptValue236{"KeptValue236", 236, kkdftInt32};
// Starts and ends are two separate arrays, not interleaved pairs. Range i has its start at 240 +
// 4i and its end at 252 + 4i, so range 1 is read from 244 and 256.
inline constexpr KDFieldLayout kRangeStarts{"RangeStarts", 240, kkdftInt32, 3};
inline constexpr KDFieldLayout kRangeEnds{"RangeEnds", 252, kkdftInt32, 3};
inline constexpr KDFieldLayout kKeptValues264{"KeptValues264", 264, kkdftInt32, 3};
// One whole integer for a colour component, not a packed byte: the three take twelve bytes, 276 to
// 287.
inline constexpr KDFieldLayout kColor{"Color", 276, kkdftInt32, 3};  ///< 0..255
inline constexpr KDFieldLayout kWholeValue{"WholeValue", 288, kkdftFloat};
// A single byte away from the rest; bytes 292 to 302 before it have no named field.
inline constexpr KDFieldLayout kKeptFlag303{"KeptFlag303", 303, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDTerrainLayout

namespace KDTerrainTypeLayout {
// Five integers from 104 to 123, so the flag at 124 follows without a gap.
inline constexpr KDFieldLayout kValues{"Values", 104, kkdftInt32, 5};
inline constexpr KDFieldLayout kFlag{"Flag", 124, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDTerrainTypeLayout

namespace KDWorldLayout {
// Eight words of four bytes, all of them named below: one float, four integers and three single
// integers. No byte is left over, so a new field would have to change the record size.
inline constexpr uint32_t kRecordSize = 32;
inline constexpr KDFieldLayout kValue{"Value", 0, kkdftFloat};
// The numbers here count from 0: word 1 is at byte 4 and word 4 at byte 16. The notes on the next
// two fields count from 1, which makes the sixth word number 5, at 5 * 4 = 20.
inline constexpr KDFieldLayout kWords{"Words", 4, kkdftInt32, 4};  ///< words 1 to 4
inline constexpr KDFieldLayout kIntValue{"IntValue", 20, kkdftInt32};  ///< the sixth word
inline constexpr KDFieldLayout kSecondIntValue{"SecondIntValue", 24, kkdftInt32};  ///< the seventh word
inline constexpr KDFieldLayout kLastWord{"LastWord", 28, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDWorldLayout

namespace KDRandomMapLayout {
// No field constants stand beside it, so the field list of this table is reached only through the
// table itself.
extern const KDTableLayout kTable;
}

namespace KDGfxEffectLayout {
inline constexpr KDFieldLayout kID{"ID", 104, kkdftInt32};
inline constexpr KDFieldLayout kGroup{"Group", 108, kkdftInt32};
inline constexpr KDFieldLayout kKeptValue112{"KeptValue112", 112, kkdftInt32};
inline constexpr KDFieldLayout kGraphicObject{"GraphicObject", 116, kkdftInt32};
// Nine integers, 120 + 36 = 156, fill the space up to the first link exactly.
inline constexpr KDFieldLayout kKeptValues120{"KeptValues120", 120, kkdftInt32, 9};
inline constexpr KDFieldLayout kFirstLink{"FirstLink", 156, kkdftInt32};
inline constexpr KDFieldLayout kSecondLink{"SecondLink", 160, kkdftInt32};
inline constexpr KDFieldLayout kNextEffect{"NextEffect", 164, kkdftInt32};
inline constexpr KDFieldLayout kKeptValue168{"KeptValue168", 168, kkdftInt32};
// Twelve integers from 172 to 219, which puts the flag bytes at 220.
inline constexpr KDFieldLayout kKeptValues172{"KeptValues172", 172, kkdftInt32, 12};
inline constexpr KDFieldLayout kKeptFlags{"KeptFlags", 220, kkdftByte, 5};
// The five flags end at byte 224; 225 to 227 are unnamed and bring this integer to a multiple of
// four.
inline constexpr KDFieldLayout kKeptValue228{"KeptValue228", 228, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDGfxEffectLayout

/// Table 38: effect definitions by name, found by their position. The first
/// 100 bytes of a record are not used.
namespace KDNewGfxEffectLayout {
// Exactly the 100 unused bytes, the 104 bytes of the name and the four of the id.
inline constexpr uint32_t kRecordSize = 208;
inline constexpr KDFieldLayout kName{"Name", 100, kkdftText, 104};
inline constexpr KDFieldLayout kID{"ID", 204, kkdftInt32};  ///< a negative id: the record is skipped
extern const KDTableLayout kTable;
}  // namespace KDNewGfxEffectLayout

namespace KDUnitSetLayout {
// The last named byte is 268; the size goes on to the next multiple of four, 272. Stepping by 269
// would shift every record after the first.
inline constexpr uint32_t kRecordSize = 272;
inline constexpr KDFieldLayout kName{"Name", 0, kkdftText, 104};
inline constexpr KDFieldLayout kIndex{"Index", 104, kkdftInt32};  ///< below 1: no set
// Families and class ids are separate runs of 15 integers: 108 to 167 and 168 to 227. Element i of
// one is 60 bytes before element i of the other.
inline constexpr KDFieldLayout kFamilies{"Families", 108, kkdftInt32, 15};
inline constexpr KDFieldLayout kClassIDs{"ClassIDs", 168, kkdftInt32, 15};
inline constexpr KDFieldLayout kIncludedSets{"IncludedSets", 228, kkdftInt32, 5};
// Included and excluded sets have the same shape, five integers, and differ only by offset: 228 to
// 247 for the first and 248 to 267 for the second. Mixing up the two constants would still read
// valid-looking ids.
inline constexpr KDFieldLayout kExcludedSets{"ExcludedSets", 248, kkdftInt32, 5};
inline constexpr KDFieldLayout kEditorListed{"EditorListed", 268, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDUnitSetLayout

namespace KDAreaEffectLayout {
inline constexpr uint32_t kRecordSize = 200;
inline constexpr KDFieldLayout kName{"Name", 0, kkdftText, 104};
inline constexpr KDFieldLayout kID{"ID", 104, kkdftInt32};  ///< below 1: an empty entry
inline constexpr KDFieldLayout kKind{"Kind", 108, kkdftInt32};
// The word after this one, at 116, has no named field, so the unit set is at 120.
inline constexpr KDFieldLayout kShapeKind{"ShapeKind", 112, kkdftInt32};  ///< 1 square, 2 circle
inline constexpr KDFieldLayout kUnitSet{"UnitSet", 120, kkdftInt32};
inline constexpr KDFieldLayout kRelation{"Relation", 124, kkdftInt32};
inline constexpr KDFieldLayout kButton{"Button", 132, kkdftInt32};
// Five integers from 136 to 155. The five floats at 164 are another array with the radius factor
// and a string id between them, so the two cannot be read as one run of ten.
inline constexpr KDFieldLayout kParams{"Params", 136, kkdftInt32, 5};
inline constexpr KDFieldLayout kRadiusFactor{"RadiusFactor", 156, kkdftFloat};
/// The template's name and its two help texts: string ids (0: none).
inline constexpr KDFieldLayout kNameStringID{"NameStringID", 160, kkdftInt32};
inline constexpr KDFieldLayout kFloats{"Floats", 164, kkdftFloat, 5};
inline constexpr KDFieldLayout kFlags{"Flags", 184, kkdftByte, 5};
// The byte right after the five flags (184 + 5 = 189), kept as its own field. Bytes 190 and 191
// are unnamed and the next integer starts at 192.
inline constexpr KDFieldLayout kFlag189{"Flag189", 189, kkdftByte};
// The help texts are stored apart from the name's string id: that one is at 160, while these two
// close the record at 192 and 196, which gives the size of 200.
inline constexpr KDFieldLayout kHelpStringID{"HelpStringID", 192, kkdftInt32};
inline constexpr KDFieldLayout kAdvancedHelpStringID{"AdvancedHelpStringID", 196, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDAreaEffectLayout

namespace KDToHitLayout {
inline constexpr uint32_t kRows = 6;
// Six percentages in a record, bytes 108 to 131. The count is written out and not taken from
// kRows, so changing the number of rows does not change the width of a row.
inline constexpr KDFieldLayout kPercent{"Percent", 108, kkdftInt32, 6};
extern const KDTableLayout kTable;
}  // namespace KDToHitLayout

namespace KDCalamityLayout {
// The last field, four integers at 248, ends at 264. Unnamed words lie in between at 124, 136, 144
// and 168, so the offsets must be taken as written and not summed from the fields.
inline constexpr uint32_t kRecordSize = 264;
/// Kind parameters 1 to 5: floats for most kinds; a kind that reads one as
/// an integer takes its word (the data writes it as raw bytes).
inline constexpr KDFieldLayout kKindParameters{"KindParameters", 100, kkdftFloat, 5};
// Comes directly after the five kind parameters (100 + 5 * 4 = 120) and is not a sixth one.
inline constexpr KDFieldLayout kCastRange{"CastRange", 120, kkdftFloat};
inline constexpr KDFieldLayout kType{"Type", 128, kkdftInt32};
inline constexpr KDFieldLayout kKind{"Kind", 132, kkdftInt32};
inline constexpr KDFieldLayout kDuration{"Duration", 140, kkdftInt32};
inline constexpr KDFieldLayout kEffects{"Effects", 148, kkdftInt32, 3};
/// The power's help text and its advanced help text: string ids (0: none).
inline constexpr KDFieldLayout kHelpStringIDs{"HelpStringIDs", 160, kkdftInt32, 2};
inline constexpr KDFieldLayout kAreaRadius{"AreaRadius", 172, kkdftFloat};
inline constexpr KDFieldLayout kUnitClass{"UnitClass", 176, kkdftInt32};
// Declared as integers, unlike the five words at 100. An integer held there has to be taken bit
// for bit: the bits of integer 3 read as a float give about 4.2e-45, and converting that float to
// an integer gives 0.
inline constexpr KDFieldLayout kKindIntegers{"KindIntegers", 180, kkdftInt32, 5};
inline constexpr KDFieldLayout kTargetRelation{"TargetRelation", 200, kkdftInt32};
// Four bytes, 204 to 207. The five flags after them, 208 to 212, have names of their own, and the
// sounds start at 216 after three unnamed bytes.
inline constexpr KDFieldLayout kKindFlags{"KindFlags", 204, kkdftByte, 4};
inline constexpr KDFieldLayout kAnnounce{"Announce", 208, kkdftByte};
inline constexpr KDFieldLayout kBlockedByImmunity{"BlockedByImmunity", 209, kkdftByte};
inline constexpr KDFieldLayout kTargetExploredTiles{"TargetExploredTiles", 210, kkdftByte};
inline constexpr KDFieldLayout kTargetIsCaster{"TargetIsCaster", 211, kkdftByte};
inline constexpr KDFieldLayout kLocatedAtCaster{"LocatedAtCaster", 212, kkdftByte};
inline constexpr KDFieldLayout kSounds{"Sounds", 216, kkdftInt32, 2};
inline constexpr KDFieldLayout kManaCost{"ManaCost", 224, kkdftInt32};
inline constexpr KDFieldLayout kTargetUnitSet{"TargetUnitSet", 228, kkdftInt32};
inline constexpr KDFieldLayout kNameStringID{"NameStringID", 232, kkdftInt32};
inline constexpr KDFieldLayout kListedInEditor{"ListedInEditor", 236, kkdftByte};
inline constexpr KDFieldLayout kAttackerClass{"AttackerClass", 240, kkdftInt32};
inline constexpr KDFieldLayout kButton{"Button", 244, kkdftInt32};
// A third group of parameters, separate from the floats at 100 and the integers at 180. It fills
// bytes 248 to 263 and so ends the record.
inline constexpr KDFieldLayout kParameters{"Parameters", 248, kkdftInt32, 4};
extern const KDTableLayout kTable;
}  // namespace KDCalamityLayout

namespace KDUpgradeLayout {
/// 100 to 152: the pairs' value words, which hold the improvement step
/// fractions as floats.
inline constexpr KDFieldLayout kValues{"Values", 100, kkdftFloat, 14};
// One more factor than there are values: values have indexes 0 to 13, factors 0 to 14. A loop over
// both must not use index 14 for the values, because 100 + 14 * 4 = 156 is already the first
// factor.
inline constexpr KDFieldLayout kFactors{"Factors", 156, kkdftFloat, 15};  ///< 156 to 212
inline constexpr KDFieldLayout kExtraValue{"ExtraValue", 216, kkdftInt32};
inline constexpr KDFieldLayout kID{"ID", 224, kkdftInt32};
// Bytes 228 to 235 between the ID and this word have no named field.
inline constexpr KDFieldLayout kPair12Switch{"Pair12Switch", 236, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDUpgradeLayout

namespace KDComputerPlayerBehaviorLayout {
// The flag at 52 is a single byte; the record is filled up to 56 to stay a multiple of four.
inline constexpr uint32_t kRecordSize = 56;
inline constexpr uint32_t kEntries = 149;
inline constexpr KDFieldLayout kKeptValue0{"KeptValue0", 0, kkdftInt32};
inline constexpr KDFieldLayout kID{"ID", 4, kkdftInt32};
// Ten integers from 8 to 47. The next four bytes hold a float, so extending this run by one would
// read float bits as an integer.
inline constexpr KDFieldLayout kValues{"Values", 8, kkdftInt32, 10};
inline constexpr KDFieldLayout kValue48{"Value48", 48, kkdftFloat};
inline constexpr KDFieldLayout kFlag52{"Flag52", 52, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDComputerPlayerBehaviorLayout

namespace KDAnimalLayout {
inline constexpr KDFieldLayout kKind{"Kind", 104, kkdftInt32};
// An integer class id directly before the herd's sizes at 112; the named part of the record starts
// only at 104.
inline constexpr KDFieldLayout kClassID{"ClassID", 108, kkdftInt32};
// The herd's values: sizes, intervals (game ms) and their ranges.
inline constexpr KDFieldLayout kHerdSize{"HerdSize", 112, kkdftInt32, 2};
// A one-byte flag between integers. Bytes 121 to 123 are unnamed, which brings the interval after
// it to 124.
inline constexpr KDFieldLayout kReproduces{"Reproduces", 120, kkdftByte};
// In game milliseconds, so 30000 is half a minute of game time. The two integers fill 124 to 131.
inline constexpr KDFieldLayout kBirthInterval{"BirthInterval", 124, kkdftInt32, 2};
inline constexpr KDFieldLayout kHunts{"Hunts", 132, kkdftByte};
inline constexpr KDFieldLayout kHasLeader{"HasLeader", 133, kkdftByte};
// Four integers from 136 to 151, after the two flag bytes at 132 and 133 and two unnamed ones.
inline constexpr KDFieldLayout kIDs{"IDs", 136, kkdftInt32, 4};
inline constexpr KDFieldLayout kBehaviour{"Behaviour", 152, kkdftByte};
inline constexpr KDFieldLayout kHabitat{"Habitat", 156, kkdftInt32};
inline constexpr KDFieldLayout kHerdsPerPlayer{"HerdsPerPlayer", 160, kkdftInt32};
inline constexpr KDFieldLayout kBoatInterval{"BoatInterval", 164, kkdftInt32, 2};
inline constexpr KDFieldLayout kMargin{"Margin", 172, kkdftInt32, 2};
inline constexpr KDFieldLayout kAcceptableDistance{"AcceptableDistance", 180, kkdftInt32};
// First of six flag bytes in a row, 184 to 189. They are addressed one by one; reading a four-byte
// integer here would merge this flag with the three group flags after it.
inline constexpr KDFieldLayout kRoams{"Roams", 184, kkdftByte};
/// Script tests of a herd's animals: the herd attacks together, flees
/// together, and parents avenge their young.
inline constexpr KDFieldLayout kGroupAttack{"GroupAttack", 185, kkdftByte};
inline constexpr KDFieldLayout kGroupFlee{"GroupFlee", 186, kkdftByte};
inline constexpr KDFieldLayout kParentalVengeance{"ParentalVengeance", 187, kkdftByte};
inline constexpr KDFieldLayout kFlags188{"Flags188", 188, kkdftByte, 2};
// Three intervals of two integers follow one another at 192, 200 and 208, and the growth interval
// at 216 is a single integer.
inline constexpr KDFieldLayout kMoveInterval{"MoveInterval", 192, kkdftInt32, 2};
inline constexpr KDFieldLayout kAttackDelay{"AttackDelay", 200, kkdftInt32, 2};
inline constexpr KDFieldLayout kHuntInterval{"HuntInterval", 208, kkdftInt32, 2};
inline constexpr KDFieldLayout kGrowthInterval{"GrowthInterval", 216, kkdftInt32};
/// Whole percentages of the full size.
inline constexpr KDFieldLayout kStartSize{"StartSize", 220, kkdftInt32};
// In percent of the full size like the start size, not of the current size: 10 stands for a tenth
// of the full-grown animal.
inline constexpr KDFieldLayout kGrowthStep{"GrowthStep", 224, kkdftInt32};
inline constexpr KDFieldLayout kGraphicObject{"GraphicObject", 228, kkdftInt32};
// Continues straight after the first graphic object: 228, 232, 236 and 240 are four ids in a row,
// stored as one field and an array of three.
inline constexpr KDFieldLayout kMoreGraphicObjects{"MoreGraphicObjects", 232, kkdftInt32, 3};
inline constexpr KDFieldLayout kValues244{"Values244", 244, kkdftInt32, 2};
extern const KDTableLayout kTable;
}  // namespace KDAnimalLayout

namespace KDUnitBehaviorLayout {
inline constexpr KDFieldLayout kMarker{"Marker", 104, kkdftInt32};
inline constexpr KDFieldLayout kAllUnits{"AllUnits", 108, kkdftByte};
// Four bytes, 109 to 112, between the flag for all units and the two class-flag conditions. With
// those the record has seven single-byte flags in a row, 108 to 114.
inline constexpr KDFieldLayout kFlags{"Flags", 109, kkdftByte, 4};
inline constexpr KDFieldLayout kWhenClassFlagSet{"WhenClassFlagSet", 113, kkdftByte};
inline constexpr KDFieldLayout kWhenClassFlagClear{"WhenClassFlagClear", 114, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDUnitBehaviorLayout

namespace KDStartingResourcesLayout {
inline constexpr KDFieldLayout kMarker{"Marker", 104, kkdftInt32};
/// Amounts at 108 to 128; resource types 2 to 7 read them at 112, 116, 120,
/// 124, 128 and 108.
inline constexpr KDFieldLayout kAmounts{"Amounts", 108, kkdftInt32, 6};
// First byte after the six amounts, 108 + 24 = 132. In element numbers, resource type t uses
// amount (t - 1) % 6: type 2 is element 1, type 6 is element 5, and type 7 wraps round to element
// 0 at byte 108.
inline constexpr KDFieldLayout kScale{"Scale", 132, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDStartingResourcesLayout

namespace KDGameVariantLayout {
// Ten pairs of eight bytes fill 112 to 191, which is why the floats after them start at 192.
// Another number of pairs would run over or fall short of that offset.
inline constexpr uint32_t kPairs = 10;
inline constexpr KDFieldLayout kID{"ID", 104, kkdftInt32};
inline constexpr KDFieldLayout kKeptValue108{"KeptValue108", 108, kkdftInt32};
// The stride of 8 steps over the factor stored after each set: pair p has its set at 112 + 8p and
// its factor at 116 + 8p. For the last pair, p = 9, that is 184 and 188.
inline constexpr KDFieldLayout kPairSets{"PairSets", 112, kkdftInt32, kPairs, 8};
inline constexpr KDFieldLayout kPairFactors{"PairFactors", 116, kkdftFloat, kPairs, 8};
// Five floats up to byte 211; the word at 212 has no name, so the integers continue at 216.
inline constexpr KDFieldLayout kFloats192{"Floats192", 192, kkdftFloat, 5};
inline constexpr KDFieldLayout kValues216{"Values216", 216, kkdftInt32, 2};
inline constexpr KDFieldLayout kFloats224{"Floats224", 224, kkdftFloat, 3};
inline constexpr KDFieldLayout kValue236{"Value236", 236, kkdftInt32};
inline constexpr KDFieldLayout kFloats240{"Floats240", 240, kkdftFloat, 9};
// The two extra pairs store the factor first and the set second, the reverse of the ten pairs
// above. They cannot be read as pairs 11 and 12 with the same code.
inline constexpr KDFieldLayout kExtra1Factor{"Extra1Factor", 276, kkdftFloat};
inline constexpr KDFieldLayout kExtra1Set{"Extra1Set", 280, kkdftInt32};
inline constexpr KDFieldLayout kExtra2Factor{"Extra2Factor", 284, kkdftFloat};
inline constexpr KDFieldLayout kExtra2Set{"Extra2Set", 288, kkdftInt32};
inline constexpr KDFieldLayout kValue292{"Value292", 292, kkdftInt32};
inline constexpr KDFieldLayout kFloats296{"Floats296", 296, kkdftFloat, 2};
inline constexpr KDFieldLayout kValues304{"Values304", 304, kkdftInt32, 2};
// Bytes 312 to 323 before this flag have no named field.
inline constexpr KDFieldLayout kFlag324{"Flag324", 324, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDGameVariantLayout

namespace KDTerrainEffectLayout {
/// Eight (key, graphic-effect index) pairs after 8 bytes the game does not read.
inline constexpr KDFieldLayout kPairs{"Pairs", 8, kkdftInt32, 16};
// The pairs above are one plain run of 16 integers, not two strided arrays: pair p is elements 2p
// and 2p + 1. Pair 3 has its key at 8 + 24 = 32 and its effect index at 36.
extern const KDTableLayout kTable;
}  // namespace KDTerrainEffectLayout

namespace KDCliffTerrainLayout {
inline constexpr KDFieldLayout kName{"Name", 0, kkdftText, 104};
inline constexpr KDFieldLayout kID{"ID", 104, kkdftInt32};
// Three integers, 108 to 119, between the ID and the flag byte at 120.
inline constexpr KDFieldLayout kValues{"Values", 108, kkdftInt32, 3};
inline constexpr KDFieldLayout kFlag{"Flag", 120, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDCliffTerrainLayout

namespace KDCivilizationLayout {
inline constexpr KDFieldLayout kKeptValue0{"KeptValue0", 0, kkdftInt32};
inline constexpr KDFieldLayout kID{"ID", 4, kkdftInt32};
// Starts at 108, although the ID ends at 8: the hundred bytes between them have no named field.
// The text ends at 208, where its string id begins.
inline constexpr KDFieldLayout kName{"Name", 108, kkdftText, 100};
inline constexpr KDFieldLayout kNameStringID{"NameStringID", 208, kkdftInt32};
inline constexpr KDFieldLayout kFirstEpoch{"FirstEpoch", 212, kkdftInt32};
inline constexpr KDFieldLayout kLastEpoch{"LastEpoch", 216, kkdftInt32};
/// Power numbers n of the civilization (power n + 38); negative ones are no entry.
inline constexpr KDFieldLayout kPowers{"Powers", 220, kkdftInt32, 20};
/// The civilization technology; 100000 names none.
inline constexpr KDFieldLayout kTechnology{"Technology", 300, kkdftInt32};
// The word before, the technology, has its own mark for none, 100000, whereas a power number is
// empty when negative. A power number of 0 is therefore a real entry and means power 38.
inline constexpr KDFieldLayout kKeptValues304{"KeptValues304", 304, kkdftInt32, 2};
/// Starting factors of resource types 2, 3, 5, 6, 4 (in file order 312 to 328).
inline constexpr KDFieldLayout kFactors{"Factors", 312, kkdftFloat, 5};
// The factors before it are not in type order: type 4 comes last, at 328, and type 5 is the third,
// at 320. Index them by the listed order and not by type minus 2.
inline constexpr KDFieldLayout kRandomMapValue{"RandomMapValue", 332, kkdftInt32};
inline constexpr KDFieldLayout kKeptValue336{"KeptValue336", 336, kkdftInt32};
inline constexpr KDFieldLayout kKeptFlag{"KeptFlag", 340, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDCivilizationLayout

namespace KDCivCategoryLayout {
// A head of 120 bytes and 97 pairs of eight: 120 + 97 * 8 = 896. The size depends on kTypes, so
// the two have to change together.
inline constexpr uint32_t kRecordSize = 896;
// Types count from 1. Type 0 would come out at bytes 112 and 116, which hold the surcharge and the
// unit set, so it must be ruled out before an offset is worked out.
inline constexpr uint32_t kTypes = 97;  ///< attribute types 1..97
inline constexpr KDFieldLayout kNumberA{"NumberA", 0, kkdftInt32};
/// A record whose number B is 0 or less is not loaded.
inline constexpr KDFieldLayout kNumberB{"NumberB", 4, kkdftInt32};
inline constexpr KDFieldLayout kName{"Name", 8, kkdftText, 100};  ///< not read by the game
inline constexpr KDFieldLayout kCarried{"Carried", 108, kkdftInt32};
inline constexpr KDFieldLayout kSurcharge{"Surcharge", 112, kkdftInt32};
inline constexpr KDFieldLayout kUnitSet{"UnitSet", 116, kkdftInt32};
/// Value and price fraction of attribute type t (1..97) at 112 + 8t and
/// 116 + 8t: element t - 1 of these arrays.
inline constexpr KDFieldLayout kValues{"Values", 120, kkdftFloat, kTypes, 8};
// Interleaved with the values, hence the same stride of 8. Type 5 is element 4 of both: value at
// 120 + 32 = 152, price at 124 + 32 = 156. The last price, type 97, is at 892.
inline constexpr KDFieldLayout kPrices{"Prices", 124, kkdftFloat, kTypes, 8};
extern const KDTableLayout kTable;
}  // namespace KDCivCategoryLayout

namespace KDPremadeCivilizationLayout {
// The named fields cover the record without a gap. The name and the attributes are not read by the
// game, but they still take up bytes 8 to 115 and cannot be left out.
inline constexpr uint32_t kRecordSize = 124;
inline constexpr KDFieldLayout kCarried{"Carried", 0, kkdftInt32};
inline constexpr KDFieldLayout kSortKey{"SortKey", 4, kkdftInt32};
inline constexpr KDFieldLayout kName{"Name", 8, kkdftText, 100};  ///< not read by the game
inline constexpr KDFieldLayout kAttributes{"Attributes", 108, kkdftInt32, 2};  ///< not read by the game
inline constexpr KDFieldLayout kGroup{"Group", 116, kkdftInt32};
inline constexpr KDFieldLayout kKept{"Kept", 120, kkdftInt32};
extern const KDTableLayout kTable;
}  // namespace KDPremadeCivilizationLayout

namespace KDCivPowerLayout {
// Fourteen words with no gap: nine integers, one float at 36 and four kept integers up to 55.
inline constexpr uint32_t kRecordSize = 56;
inline constexpr KDFieldLayout kCarried{"Carried", 0, kkdftInt32};
inline constexpr KDFieldLayout kID{"ID", 4, kkdftInt32};
inline constexpr KDFieldLayout kNameStringID{"NameStringID", 8, kkdftInt32};
inline constexpr KDFieldLayout kUnitSet{"UnitSet", 12, kkdftInt32};
inline constexpr KDFieldLayout kSecondUnitSet{"SecondUnitSet", 16, kkdftInt32};
inline constexpr KDFieldLayout kTechnology{"Technology", 20, kkdftInt32};
inline constexpr KDFieldLayout kAmountA{"AmountA", 24, kkdftInt32};
inline constexpr KDFieldLayout kAmountB{"AmountB", 28, kkdftInt32};
inline constexpr KDFieldLayout kSound{"Sound", 32, kkdftInt32};
inline constexpr KDFieldLayout kValue{"Value", 36, kkdftFloat};
inline constexpr KDFieldLayout kKept{"Kept", 40, kkdftInt32, 4};
extern const KDTableLayout kTable;
}  // namespace KDCivPowerLayout

namespace KDCivSpecificUnitDefineLayout {
inline constexpr KDFieldLayout kID{"ID", 4, kkdftInt32};
/// Slots 1 to 9: class id and unit-set id interleaved.
inline constexpr KDFieldLayout kSlotClasses{"SlotClasses", 108, kkdftInt32, 9, 8};
// Slot s from 1 to 9 has its class at 100 + 8s and its set at 104 + 8s; slot 9 is at 172 and 176.
inline constexpr KDFieldLayout kSlotSets{"SlotSets", 112, kkdftInt32, 9, 8};
// Slot 11 is stored before slot 10. Carrying the rule for slots 1 to 9 on to slot 10 gives 180,
// which is this slot, so the last two need their own constants.
inline constexpr KDFieldLayout kSlot11Class{"Slot11Class", 180, kkdftInt32};
inline constexpr KDFieldLayout kSlot11Set{"Slot11Set", 184, kkdftInt32};
inline constexpr KDFieldLayout kSlot10Class{"Slot10Class", 188, kkdftInt32};
inline constexpr KDFieldLayout kSlot10Set{"Slot10Set", 192, kkdftInt32};
inline constexpr KDFieldLayout kCopySets{"CopySets", 196, kkdftByte};
inline constexpr KDFieldLayout kKeptFlag{"KeptFlag", 212, kkdftByte};
extern const KDTableLayout kTable;
}  // namespace KDCivSpecificUnitDefineLayout

namespace KDCivSpecificAILayout {
inline constexpr uint32_t kEntries = 149;
inline constexpr KDFieldLayout kValue104{"Value104", 104, kkdftInt32};
inline constexpr KDFieldLayout kIndex{"Index", 108, kkdftInt32};
// Sixteen floats one after another with no stride, so element i is at 112 + 4i and the last at 112
// + 60 = 172.
inline constexpr KDFieldLayout kPairs{"Pairs", 112, kkdftFloat, 16};  ///< 112 to 172
extern const KDTableLayout kTable;
}  // namespace KDCivSpecificAILayout

/// Table 41: the default hot keys. The first four bytes are not used.
namespace KDHotKeyLayout {
// The last field is one byte at 132; the size goes on to 136.
inline constexpr uint32_t kRecordSize = 136;
inline constexpr KDFieldLayout kOrder{"Order", 4, kkdftInt32};
inline constexpr KDFieldLayout kName{"Name", 8, kkdftText, 100};
inline constexpr KDFieldLayout kModifierKeys{"ModifierKeys", 108, kkdftInt32, 3};  ///< engine key codes, 0 for none
// Zero and negative differ here: a negative key drops the record, whereas in the modifier keys 0
// means that none is set.
inline constexpr KDFieldLayout kKey{"Key", 120, kkdftInt32};  ///< negative: the record is skipped
inline constexpr KDFieldLayout kDescription{"Description", 124, kkdftInt32};
inline constexpr KDFieldLayout kGroup{"Group", 128, kkdftInt32};
inline constexpr KDFieldLayout kFixed{"Fixed", 132, kkdftByte};  ///< the player may not reassign it
extern const KDTableLayout kTable;
}  // namespace KDHotKeyLayout

/// Table 51: the mouse pointers by position. The first 100 bytes are not used.
namespace KDMousePointerLayout {
inline constexpr uint32_t kRecordSize = 224;
// Ends at 200, and the index is at 204. The four bytes between have no name, so a length of 104 as
// in other tables would describe this field differently from the data.
inline constexpr KDFieldLayout kFileName{"FileName", 100, kkdftText, 100};
inline constexpr KDFieldLayout kIndex{"Index", 204, kkdftInt32};  ///< negative: no pointer at this position
inline constexpr KDFieldLayout kHotSpot{"HotSpot", 208, kkdftInt32, 2};  ///< the two registration values
// Two integers that close the record: 216 + 8 = 224.
inline constexpr KDFieldLayout kHelpStrings{"HelpStrings", 216, kkdftInt32, 2};
extern const KDTableLayout kTable;
}  // namespace KDMousePointerLayout
