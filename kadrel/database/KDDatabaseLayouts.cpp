// Table definitions: type, file, record size, read policy and field list.
#include "kadrel/database/KDDatabaseLayouts.h"

#include <array>
#include <cctype>

namespace {
// Describes the binary game tables as constant data: one descriptor per table with its type,
// names, record size, field list and the policy for records that cannot be read. Each descriptor
// sits in a namespace of its own beside a private field list, which is why they can all be called
// kTable. A loader that knows its table uses the descriptor directly, as KDDatabase::LoadDBUnits
// does; code that has just a type name or a file name goes through kLayouts with the find
// functions at the end. Nothing here opens a file, and the descriptors live as long as the
// program.
const char* const kNoStrings[] = {nullptr};
}  // namespace

namespace KDMusicLayout {
namespace {
// The entries are constants of KDMusicLayout, found by plain name because this unnamed namespace
// lies inside it. Other layouts use names such as kID and kName for fields of their own, so a list
// moved to another namespace either fails to compile or silently picks up that layout's fields.
constexpr KDFieldLayout kFields[] = {kID, kScriptName, kSecondName, kKeptValues, kEpochs, kKeptFlags, kAllCivilizations, kCivilizations};
}  // namespace
// A C++ array cannot have zero elements, so kNoStrings holds one null pointer and the span is
// given the length 0. Whoever walks the span sees an empty list and does not reach the null; a
// span made from the whole array would have length 1 and contain it.
const KDTableLayout kTable{kkdttMusicObjects, "DBMusicObjects", "db\\dbmusic.dat", 208, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDMusicLayout

namespace KDAmbientSoundLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kIndex, kSoundObject, kMaximumVolume, kStartVolume, kFadeUp, kFadeDown, kChance, kInterval};
}  // namespace
// kRecordSize belongs to this layout's namespace, so code that sizes a buffer with the same
// constant stays in step with the descriptor. Where a number is written out instead, as in the
// music table, a change of size has to be made in the descriptor itself.
const KDTableLayout kTable{kkdttAmbientSounds, "DBAmbientSounds", "db\\dbambientsounds.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDAmbientSoundLayout

namespace KDObjectLayout {
namespace {
// An entry holds the field's name, its byte offset, its type and a count. For text the count is in
// bytes: Name takes 104 from offset 0, so Family starts at 104. For other types it counts
// elements: StatusAttributes is six 4-byte integers from 200 and ends at 224, where
// ProjectileClassID starts. Offsets are absolute, so the order of entries carries no meaning;
// PatientUnitSet at 404 stands between fields at 464 and 468. TechIDs takes 200 * 4 = 800 bytes
// from 1136 and ends at 1936, exactly the record size, so nothing fits behind it.
constexpr KDFieldLayout kFields[] = {
    {"Name", 0, kkdftText, 104},
    {"Family", 104, kkdftInt32, 1},
    {"RecordWord108", 108, kkdftInt32, 1},
    {"Epoch", 112, kkdftInt32, 1},
    {"ClassID", 116, kkdftInt32, 1},
    {"BaseHitPoints", 120, kkdftInt32, 1},
    {"HullClass", 124, kkdftInt32, 1},
    {"MinRange", 128, kkdftFloat, 1},
    {"BaseRange", 132, kkdftFloat, 1},
    {"LineOfSight", 136, kkdftFloat, 1},
    {"BaseReloadTime", 140, kkdftFloat, 1},
    {"BaseAreaEffect", 144, kkdftFloat, 1},
    {"MaxVelocity", 148, kkdftFloat, 1},
    {"BaseAcceleration", 152, kkdftFloat, 1},
    {"AngularAcceleration", 156, kkdftFloat, 1},
    {"MaxAngularVelocity", 160, kkdftFloat, 1},
    {"TurretMaxAngularVelocity", 164, kkdftFloat, 1},
    {"InitialEnergyFraction", 168, kkdftFloat, 1},
    {"RecordByte172", 172, kkdftByte, 1},
    {"BaseFlightTime", 176, kkdftInt32, 1},
    {"FacingOffset", 180, kkdftFloat, 1},
    {"AngleLimit", 184, kkdftFloat, 1},
    {"AnimationFlag", 188, kkdftByte, 1},
    {"ToHitRow", 192, kkdftInt32, 1},
    {"BaseAttack", 196, kkdftInt32, 1},
    {"StatusAttributes", 200, kkdftInt32, 6},
    {"ProjectileClassID", 224, kkdftInt32, 1},
    {"AttackType", 228, kkdftInt32, 1},
    {"IsEnabled", 232, kkdftByte, 1},
    {"RecordFloat236", 236, kkdftFloat, 1},
    {"ScriptName", 240, kkdftText, 48},
    {"Kind", 292, kkdftInt32, 1},
    {"NameStringID", 296, kkdftInt32, 1},
    {"ButtonObjectIndex", 300, kkdftInt32, 1},
    {"GraphicObjectIndex", 304, kkdftInt32, 1},
    {"BaseWorkRate", 308, kkdftFloat, 1},
    {"Rate312", 312, kkdftFloat, 1},
    {"Rate316", 316, kkdftFloat, 1},
    {"Rate320", 320, kkdftFloat, 1},
    {"Rate324", 324, kkdftFloat, 1},
    {"Rate328", 328, kkdftFloat, 1},
    {"Rate332", 332, kkdftFloat, 1},
    {"Rate336", 336, kkdftFloat, 1},
    {"Population", 340, kkdftInt32, 1},
    {"Housing", 344, kkdftInt32, 1},
    {"BonusRate", 348, kkdftFloat, 1},
    {"BonusCap", 352, kkdftInt32, 1},
    {"BaseRepairRate", 364, kkdftInt32, 1},
    {"LinkedTechIDs", 368, kkdftInt32, 9},
    {"FootprintSize", 408, kkdftInt32, 1},
    {"ResourceType", 412, kkdftInt32, 1},
    {"ResourceAmount", 416, kkdftFloat, 1},
    {"RecordByte420", 420, kkdftByte, 1},
    {"RottingDuration", 428, kkdftFloat, 1},
    {"PassengerSize", 432, kkdftInt32, 1},
    {"Weight", 436, kkdftInt32, 1},
    {"ImprovementEligibility", 440, kkdftByte, 9},
    {"RecordWord452", 452, kkdftInt32, 1},
    {"RecordFloat456", 456, kkdftFloat, 1},
    {"TerrainPlacementA", 460, kkdftByte, 1},
    {"TerrainPlacementB", 461, kkdftByte, 1},
    {"RecordFloat464", 464, kkdftFloat, 1},
    {"PatientUnitSet", 404, kkdftInt32, 1},
    {"PassengerCapacity", 468, kkdftInt32, 1},
    {"CruiseAltitude", 472, kkdftFloat, 1},
    {"RecordWord476", 476, kkdftInt32, 1},
    {"TargetSearchInterval", 480, kkdftInt32, 1},
    {"BaseHealingPoints", 484, kkdftInt32, 1},
    {"RecordWord488", 488, kkdftInt32, 1},
    {"RecordByte492", 492, kkdftByte, 1},
    {"RecordByte493", 493, kkdftByte, 1},
    {"RecordByte494", 494, kkdftByte, 1},
    {"UpdatedOnlyWhileBusy", 495, kkdftByte, 1},
    {"RecordWord496", 496, kkdftInt32, 1},
    {"FireWhileMoving", 500, kkdftByte, 1},
    {"RecordWord504", 504, kkdftInt32, 1},
    {"Extent508", 508, kkdftFloat, 1},
    {"Extent512", 512, kkdftFloat, 1},
    {"Extent516", 516, kkdftFloat, 1},
    {"OuterCollisionSphere", 520, kkdftFloat, 1},
    {"Extent524", 524, kkdftFloat, 1},
    {"RecordByte528", 528, kkdftByte, 1},
    {"MissileDelayTime", 532, kkdftFloat, 1},
    {"RecordAngle536", 536, kkdftFloat, 1},
    {"Ammunition", 540, kkdftInt32, 1},
    {"UsesAmmunition", 544, kkdftByte, 1},
    {"HasLaunchPoint", 545, kkdftByte, 1},
    {"FlagBit42", 546, kkdftByte, 1},
    {"ShootsHigh", 547, kkdftByte, 1},
    {"RecordByte548", 548, kkdftByte, 1},
    {"BombsPerRun", 552, kkdftInt32, 1},
    {"RecordWord556", 556, kkdftInt32, 1},
    {"RecordWords560", 560, kkdftInt32, 4},
    {"RecordByte576", 576, kkdftByte, 1},
    {"UpgradeTableIndex", 580, kkdftInt32, 1},
    {"ConversionRate", 584, kkdftInt32, 1},
    {"ConversionResistance", 588, kkdftFloat, 1},
    {"RecordByte592", 592, kkdftByte, 1},
    {"RecordByte593", 593, kkdftByte, 1},
    {"RecordByte594", 594, kkdftByte, 1},
    {"RecordByte596", 596, kkdftByte, 1},
    {"RecordByte597", 597, kkdftByte, 1},
    {"RecordByte608", 608, kkdftByte, 1},
    {"RecordWord612", 612, kkdftInt32, 1},
    {"RecordWord616", 616, kkdftInt32, 1},
    {"RecordWord620", 620, kkdftInt32, 1},
    {"NameSuffixStringID", 624, kkdftInt32, 1},
    {"RecordWord632", 632, kkdftInt32, 1},
    {"RecordWord644", 644, kkdftInt32, 1},
    {"ZoneValue", 648, kkdftInt32, 1},
    {"HeroMoraleValue", 652, kkdftFloat, 1},
    {"EconomyLevel", 656, kkdftFloat, 1},
    {"DetectionRadius", 660, kkdftFloat, 1},
    {"SlowFactor", 664, kkdftFloat, 1},
    {"PushValue", 668, kkdftFloat, 1},
    {"RecordWord692", 692, kkdftInt32, 1},
    {"AnimationValueA", 704, kkdftInt32, 1},
    {"AnimationValueB", 708, kkdftInt32, 1},
    {"RandomYawRange", 712, kkdftInt32, 1},
    {"AttachedClassID", 716, kkdftInt32, 1},
    {"SwayAngle", 724, kkdftFloat, 1},
    {"RecordWord728", 728, kkdftInt32, 1},
    {"RecordWord732", 732, kkdftInt32, 1},
    {"FlingImpulse", 736, kkdftFloat, 1},
    {"ImpactImpulse", 740, kkdftInt32, 1},
    {"PassableTerrain0", 744, kkdftByte, 1},
    {"PassableTerrain1", 745, kkdftByte, 1},
    {"PassableTerrain2", 746, kkdftByte, 1},
    {"RecordByte747", 747, kkdftByte, 1},
    {"PassableTerrain4", 750, kkdftByte, 1},
    {"RecordByte751", 751, kkdftByte, 1},
    {"RecordByte752", 752, kkdftByte, 1},
    {"FlagBit51", 753, kkdftByte, 1},
    {"RecordByte754", 754, kkdftByte, 1},
    {"PassableTerrain9", 755, kkdftByte, 1},
    {"PassableTerrain10", 756, kkdftByte, 1},
    {"FlagBit39", 757, kkdftByte, 1},
    {"RecordByte758", 758, kkdftByte, 1},
    {"FlagBit5", 759, kkdftByte, 1},
    {"FlagBit6", 760, kkdftByte, 1},
    {"UpgradeEffectIDs", 764, kkdftInt32, 4},
    {"RecordWord780", 780, kkdftInt32, 1},
    {"RecordFloat784", 784, kkdftFloat, 1},
    {"RecordFloat788", 788, kkdftFloat, 1},
    {"BaseCarryAmount", 792, kkdftFloat, 1},
    {"RecordWord796", 796, kkdftInt32, 1},
    {"BaseMaxObjectCarry", 800, kkdftInt32, 1},
    {"FlagBit8", 804, kkdftByte, 1},
    {"RecordByte805", 805, kkdftByte, 1},
    {"BuildOnElevation", 806, kkdftByte, 1},
    {"RecordWord812", 812, kkdftInt32, 1},
    {"LinkedClassAID", 816, kkdftInt32, 1},
    {"DeathSpawnClassID", 820, kkdftInt32, 1},
    {"RecordWord824", 824, kkdftInt32, 1},
    {"DetectionRange", 828, kkdftInt32, 1},
    {"MinimapValue", 832, kkdftInt32, 1},
    {"ResourceCarryCapacity", 836, kkdftInt32, 1},
    {"RecordWord840", 840, kkdftInt32, 1},
    {"RecordWord844", 844, kkdftInt32, 1},
    {"PlayerListIndex", 848, kkdftInt32, 1},
    {"RecordWord852", 852, kkdftInt32, 1},
    {"RecordWord856", 856, kkdftInt32, 1},
    {"RecordWord860", 860, kkdftInt32, 1},
    {"RecordFloat864", 864, kkdftFloat, 1},
    {"RecordFloat868", 868, kkdftFloat, 1},
    {"FriendlySplashFactor", 872, kkdftFloat, 1},
    {"RecordWord876", 876, kkdftInt32, 1},
    {"RecordFloat880", 880, kkdftFloat, 1},
    {"RecordFloat884", 884, kkdftFloat, 1},
    {"RecordByte888", 888, kkdftByte, 1},
    {"RecordWord892", 892, kkdftInt32, 1},
    {"TechIDCount", 896, kkdftUInt32, 1},
    {"TechTreeID", 900, kkdftInt32, 1},
    {"RecordByte904", 904, kkdftByte, 1},
    {"FlagBit41", 905, kkdftByte, 1},
    {"RecordByte906", 906, kkdftByte, 1},
    {"RecordByte907", 907, kkdftByte, 1},
    {"RecordByte908", 908, kkdftByte, 1},
    {"RecordByte909", 909, kkdftByte, 1},
    {"LinkedClassBID", 912, kkdftInt32, 1},
    {"BaseMaxEnergy", 916, kkdftInt32, 1},
    {"RecordWord920", 920, kkdftInt32, 1},
    {"UnitBehaviorIndex", 924, kkdftInt32, 1},
    {"RecordWord928", 928, kkdftInt32, 1},
    {"HealSearchInterval", 932, kkdftFloat, 1},
    {"RecordWord936", 936, kkdftInt32, 1},
    {"HealThreshold", 940, kkdftFloat, 1},
    {"RecordWord944", 944, kkdftFloat, 1},
    {"RecordFloat948", 948, kkdftFloat, 1},
    {"PassableTerrain14", 952, kkdftByte, 1},
    {"PlacementScatter", 956, kkdftInt32, 1},
    {"PackedForm", 960, kkdftByte, 1},
    {"RecordByte961", 961, kkdftByte, 1},
    {"RecordByte962", 962, kkdftByte, 1},
    {"PackedClassID", 964, kkdftInt32, 1},
    {"LinkedClassListFirst", 968, kkdftInt32, 1},
    {"Depth", 972, kkdftFloat, 1},
    {"FlagBit4", 976, kkdftByte, 1},
    {"RecordWord980", 980, kkdftInt32, 1},
    {"RecordByte985", 985, kkdftByte, 1},
    {"ZoneValue0", 988, kkdftInt32, 1},
    {"ZoneValue100", 1088, kkdftInt32, 1},
    {"ZoneKind", 1092, kkdftInt32, 1},
    {"ZoneFloat108", 1096, kkdftFloat, 1},
    {"ZoneValue112", 1100, kkdftInt32, 1},
    {"ZoneValue116", 1104, kkdftInt32, 1},
    {"ZoneTechID", 1108, kkdftInt32, 1},
    {"ZoneValue124", 1112, kkdftInt32, 1},
    {"ZoneValue128", 1116, kkdftInt32, 1},
    {"ZoneUnitSetID", 1120, kkdftInt32, 1},
    {"ZoneValue136", 1124, kkdftInt32, 1},
    {"ZoneValue140", 1128, kkdftInt32, 1},
    {"ZoneHiddenUnderWater", 1132, kkdftByte, 1},
    {"ZoneFlags", 1133, kkdftByte, 2},
    {"TechIDs", 1136, kkdftInt32, 200},
};
}  // namespace
// The field list does not cover the whole record: nothing names bytes 173 to 175 behind the
// one-byte field at 172, or the 96 bytes from 992 to 1087. KDDbObject still keeps them, because it
// copies the record whole and not field by field. With kStop the first record that cannot be read
// ends the load, which is what LoadDBUnits promises its callers; another policy here would change
// that promise. The header has to declare kTable extern, since a namespace-scope const is
// otherwise private to its source file.
const KDTableLayout kTable{kkdttUnits, "DBUnits", "db\\dbobjects.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDObjectLayout

namespace KDGraphicLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kDescriptorName, kPresent, kKeptFlag, kGroup};
// The span in kTable takes its length from this array, here 33 for String0 to String32, so a name
// added or removed needs no second edit. Because the numbering starts at 0, the last number is one
// less than the count.
constexpr const char* kStrings[] = {"String0", "String1", "String2", "String3", "String4", "String5", "String6", "String7", "String8", "String9", "String10", "String11", "String12", "String13", "String14", "String15", "String16", "String17", "String18", "String19", "String20", "String21", "String22", "String23", "String24", "String25", "String26", "String27", "String28", "String29", "String30", "String31", "String32"};
}  // namespace
const KDTableLayout kTable{kkdttGraphics, "DBGraphics", "db\\dbgraphics.dat", 816, std::span<const char* const>(kStrings), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDGraphicLayout

namespace KDSoundLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kDefinitionName, kLoadParameter2, kLoadParameter1, kKeptValue, kPlayFlag, kVolume};
constexpr const char* kStrings[] = {"File"};
}  // namespace
const KDTableLayout kTable{kkdttSounds, "DBSounds", "db\\dbsounds.dat", 232, std::span<const char* const>(kStrings), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDSoundLayout

namespace KDButtonLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kTextureName, kKeptValues, kBorderStyle};
}  // namespace
// The policy is chosen per table. Only this one and KDCivSpecificUnitDefineLayout use
// kStopKeepPartial, so a change to how that policy is handled has to be checked against both.
const KDTableLayout kTable{kkdttButtons, "DBButtons", "db\\dbButtons.dat", 228, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStopKeepPartial};
}  // namespace KDButtonLayout

namespace KDFamilyLayout {
namespace {
// One entry does not mean one value: a field has a count, as TechIDs in the object table has 200.
// KDToHitLayout also lists a kPercent, but that is a separate constant for a 132-byte record,
// while this record has 412 bytes.
constexpr KDFieldLayout kFields[] = {kPercent};
}  // namespace
const KDTableLayout kTable{kkdttFamily, "DBFamily", "db\\dbfamily.dat", 412, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDFamilyLayout

namespace KDColorLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kFirst, kSecond, kFourth};
}  // namespace
const KDTableLayout kTable{kkdttColorTable, "DBColorTable", "db\\dbcolortable.dat", 168, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDColorLayout

namespace KDTargetingLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kWeights, kLastWeight};
}  // namespace
const KDTableLayout kTable{kkdttAIUnitTargeting, "DBAIUnitTargetingTable", "db\\dbaiunittargeting.dat", 160, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDTargetingLayout

namespace KDTerrainLayout {
namespace {
// The texture names are split over two lists: the base and third textures are fields, while the
// second is in kStrings below. Code that walks only the fields misses one of them.
constexpr KDFieldLayout kFields[] = {kBaseTexture, kThirdTexture, kTextureSetSlot, kTerrainKind, kNameStringID, kID, kShowInEditor, kDecorationOnly, kKeptFlag234, kKeptValue236, kRangeStarts, kRangeEnds, kKeptValues264, kColor, kWholeValue, kKeptFlag303};
constexpr const char* kStrings[] = {"SecondTexture"};
}  // namespace
const KDTableLayout kTable{kkdttTerrain, "DBTerrain", "db\\dbterrain.dat", 304, std::span<const char* const>(kStrings), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDTerrainLayout

namespace KDTerrainTypeLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kValues, kFlag};
}  // namespace
// The space at the end of the type name is part of the key. KDFindTableLayoutByName compares every
// character, so asking for the name without the space returns null; a lookup by file name is not
// affected.
const KDTableLayout kTable{kkdttTerrainType, "DBTerrainType ", "db\\dbterrainType.dat", 128, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDTerrainTypeLayout

namespace KDWorldLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kValue, kWords, kIntValue, kSecondIntValue, kLastWord};
}  // namespace
const KDTableLayout kTable{kkdttWorld, "DBWorld", "db\\dbworld.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDWorldLayout

namespace KDRandomMapLayout {
namespace {
}  // namespace
// This table has no named fields: the default-made span has length 0 and a null data pointer. It
// is still a full entry of kLayouts with a name, a file and 132-byte records, so both lookups can
// return it, and code that walks a layout's fields must accept an empty list.
const KDTableLayout kTable{kkdttRandomMap, "DBRandomMap", "db\\dbrandommap.dat", 132, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(), KDReadPolicy::kContinue};
}  // namespace KDRandomMapLayout

namespace KDGfxEffectLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kID, kGroup, kKeptValue112, kGraphicObject, kKeptValues120, kFirstLink, kSecondLink, kNextEffect, kKeptValue168, kKeptValues172, kKeptFlags, kKeptValue228};
}  // namespace
const KDTableLayout kTable{kkdttGfxEffects, "DBGfxEffects", "db\\dbgfxeffects.dat", 232, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDGfxEffectLayout

namespace KDNewGfxEffectLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kName, kID};
}  // namespace
// Not a variant of the DBGfxEffects table above but a table of its own, with its own type, file,
// record size and policy. The kID listed here is likewise not the kID listed there.
const KDTableLayout kTable{kkdttNewGfxEffects, "DBNewGfxEffectTable", "db\\dbnewgfxeffecttable.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDNewGfxEffectLayout

namespace KDUnitSetLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kName, kIndex, kFamilies, kClassIDs, kIncludedSets, kExcludedSets, kEditorListed};
}  // namespace
// Record size and policy are independent settings. This table and KDComputerPlayerBehaviorLayout
// take their size from kRecordSize and use kContinue, while the other tables sized by kRecordSize
// use kStop, so one cannot be inferred from the other.
const KDTableLayout kTable{kkdttUnitSet, "DBUnitSet", "db\\dbunitset.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDUnitSetLayout

namespace KDAreaEffectLayout {
namespace {
// The list is constexpr, so each constant in it must itself be known at compile time; a field
// built at run time would be rejected here and could not be read too early during start-up.
constexpr KDFieldLayout kFields[] = {kName,         kID,          kKind,   kShapeKind, kUnitSet,
                                     kRelation,     kButton,      kParams, kRadiusFactor, kNameStringID,
                                     kFloats,       kFlags,       kFlag189, kHelpStringID, kAdvancedHelpStringID};
}  // namespace
// The first record that cannot be read ends the table.
const KDTableLayout kTable{kkdttAreaEffect, "DBAreaEffect", "db\\dbareaeffect.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDAreaEffectLayout

namespace KDToHitLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kPercent};
}  // namespace
const KDTableLayout kTable{kkdttWeaponToHit, "DBWeaponToHit", "db\\dbweapontohit.dat", 132, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDToHitLayout

namespace KDCalamityLayout {
namespace {
// kKindParameters at the front and kParameters at the end are different fields. These are C++
// identifiers only; the text name a tool would show is the first member of each field, set where
// the constant is defined.
constexpr KDFieldLayout kFields[] = {kKindParameters, kCastRange, kType, kKind, kDuration, kEffects, kHelpStringIDs, kAreaRadius,
                                     kUnitClass, kKindIntegers, kTargetRelation, kKindFlags, kAnnounce,
                                     kBlockedByImmunity, kTargetExploredTiles, kTargetIsCaster, kLocatedAtCaster,
                                     kSounds, kManaCost, kTargetUnitSet, kNameStringID, kListedInEditor,
                                     kAttackerClass, kButton, kParameters};
}  // namespace
const KDTableLayout kTable{kkdttCalamity, "DBCalamity", "db\\dbcalamity.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDCalamityLayout

namespace KDUpgradeLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kValues, kFactors, kExtraValue, kID, kPair12Switch};
}  // namespace
const KDTableLayout kTable{kkdttUpgrade, "DBUpgrade", "db\\dbupgrade.dat", 240, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDUpgradeLayout

namespace KDComputerPlayerBehaviorLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kKeptValue0, kID, kValues, kValue48, kFlag52};
}  // namespace
// The file name cannot be derived from the type name or the namespace: here the file is called
// dbcpbehavior.dat. That is why each descriptor spells out both strings.
const KDTableLayout kTable{kkdttComputerPlayerBehavior, "DBComputerPlayerBehaviorTable", "db\\dbcpbehavior.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDComputerPlayerBehaviorLayout

namespace KDAnimalLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kKind, kClassID, kHerdSize, kReproduces, kBirthInterval, kHunts, kHasLeader, kIDs, kBehaviour, kHabitat, kHerdsPerPlayer, kBoatInterval, kMargin, kAcceptableDistance, kRoams, kGroupAttack, kGroupFlee, kParentalVengeance, kFlags188, kMoveInterval, kAttackDelay, kHuntInterval, kGrowthInterval, kStartSize, kGrowthStep, kGraphicObject, kMoreGraphicObjects, kValues244};
}  // namespace
const KDTableLayout kTable{kkdttAnimals, "DBAnimals", "db\\dbAnimals.dat", 272, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDAnimalLayout

namespace KDUnitBehaviorLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kMarker, kAllUnits, kFlags, kWhenClassFlagSet, kWhenClassFlagClear};
}  // namespace
const KDTableLayout kTable{kkdttUnitBehavior, "DBUnitBehavior", "db\\dbUnitBehavior.dat", 124, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDUnitBehaviorLayout

namespace KDStartingResourcesLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kMarker, kAmounts, kScale};
}  // namespace
const KDTableLayout kTable{kkdttStartingResources, "DBStartingResources", "db\\dbStartingResources.dat", 136, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDStartingResourcesLayout

namespace KDGameVariantLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kID, kKeptValue108, kPairSets, kPairFactors, kFloats192, kValues216, kFloats224, kValue236, kFloats240, kExtra1Factor, kExtra1Set, kExtra2Factor, kExtra2Set, kValue292, kFloats296, kValues304, kFlag324};
}  // namespace
const KDTableLayout kTable{kkdttGameVariant, "DBGameVariant", "db\\dbGameVariant.dat", 332, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDGameVariantLayout

namespace KDTerrainEffectLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kPairs};
}  // namespace
const KDTableLayout kTable{kkdttTerrainEffects, "DBTerrainEffects", "db\\dbterraineffects.dat", 72, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDTerrainEffectLayout

namespace KDCliffTerrainLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kName, kID, kValues, kFlag};
}  // namespace
const KDTableLayout kTable{kkdttCliffTerrain, "DBCliffTerrain", "db\\dbcliffterrain.dat", 124, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDCliffTerrainLayout

namespace KDCivilizationLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kKeptValue0, kID, kName, kNameStringID, kFirstEpoch, kLastEpoch, kPowers, kTechnology, kKeptValues304, kFactors, kRandomMapValue, kKeptValue336, kKeptFlag};
}  // namespace
// In spite of the namespace's name, this is not the table found under the type name
// "DBCivilization". That name, and the file db\dbcivilization.dat, belong to KDCivCategoryLayout
// below, so mixing up the two gives a valid pointer to the wrong layout instead of null.
const KDTableLayout kTable{kkdttDuvozerCiv, "DBDuvozerCivTable", "db\\dbduvozercivtable.dat", 344, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDCivilizationLayout

namespace KDCivCategoryLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kNumberA, kNumberB, kName, kCarried, kSurcharge, kUnitSet, kValues, kPrices};
}  // namespace
const KDTableLayout kTable{kkdttCivilizationCategories, "DBCivilization", "db\\dbcivilization.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDCivCategoryLayout

namespace KDPremadeCivilizationLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kCarried, kSortKey, kName, kAttributes, kGroup, kKept};
}  // namespace
const KDTableLayout kTable{kkdttPremadeCivilizations, "DBPremadeCivs", "db\\dbpremadecivs.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDPremadeCivilizationLayout

namespace KDCivPowerLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kCarried, kID, kNameStringID, kUnitSet, kSecondUnitSet, kTechnology, kAmountA, kAmountB, kSound, kValue, kKept};
}  // namespace
const KDTableLayout kTable{kkdttCivPowers, "DBCivPowers", "db\\dbcivpowers.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDCivPowerLayout

namespace KDCivSpecificUnitDefineLayout {
namespace {
// Slots 10 and 11 have entries of their own beside kSlotClasses and kSlotSets, and 11 stands
// before 10. Pick an entry by its name and not by its position in the list.
constexpr KDFieldLayout kFields[] = {kID, kSlotClasses, kSlotSets, kSlot11Class, kSlot11Set, kSlot10Class, kSlot10Set, kCopySets, kKeptFlag};
}  // namespace
// The ending "TableName" is part of the type name and has to be passed to the lookup as well.
const KDTableLayout kTable{kkdttCivSpecificUnitDefines, "DBCivSpecificUnitDefinesTableName", "db\\dbcivspecificunitdefines.dat", 216, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStopKeepPartial};
}  // namespace KDCivSpecificUnitDefineLayout

namespace KDCivSpecificAILayout {
namespace {
constexpr KDFieldLayout kFields[] = {kValue104, kIndex, kPairs};
}  // namespace
// The type name contains spaces, and a lookup by name needs them and the capitals exactly as here.
// The capital DB in the file name makes no difference to KDFindTableLayoutByFile, which also
// returns this table for "db\dbcivspecai.dat".
const KDTableLayout kTable{kkdttCivSpecificAI, "Civ Specific AI", "DB\\dbcivspecai.dat", 196, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kContinue};
}  // namespace KDCivSpecificAILayout

namespace KDHotKeyLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kOrder, kName, kModifierKeys, kKey, kDescription, kGroup, kFixed};
}  // namespace
const KDTableLayout kTable{kkdttHotKeys, "DBUIHotKey", "DB\\dbuihotkey.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDHotKeyLayout

namespace KDMousePointerLayout {
namespace {
constexpr KDFieldLayout kFields[] = {kFileName, kIndex, kHotSpot, kHelpStrings};
}  // namespace
const KDTableLayout kTable{kkdttMousePointers, "MousePointers", "db\\dbmousepointer.dat", kRecordSize, std::span<const char* const>(kNoStrings, 0), std::span<const KDFieldLayout>(kFields), KDReadPolicy::kStop};
}  // namespace KDMousePointerLayout

namespace {
// Both find functions search only this list, so a table defined above but not entered here can be
// used through its kTable but cannot be found by name or file. The order differs from the
// definitions: the ambient sound table is defined second and stands last. It does not affect a
// lookup, because no two entries share a type name, or a file name when case is ignored; a
// duplicate would be hidden by the earlier entry. The list stores addresses, so it copies no
// descriptor.
const KDTableLayout* const kLayouts[] = {
    &KDMusicLayout::kTable,
    &KDObjectLayout::kTable,
    &KDGraphicLayout::kTable,
    &KDSoundLayout::kTable,
    &KDButtonLayout::kTable,
    &KDFamilyLayout::kTable,
    &KDColorLayout::kTable,
    &KDTargetingLayout::kTable,
    &KDTerrainLayout::kTable,
    &KDTerrainTypeLayout::kTable,
    &KDWorldLayout::kTable,
    &KDRandomMapLayout::kTable,
    &KDGfxEffectLayout::kTable,
    &KDNewGfxEffectLayout::kTable,
    &KDUnitSetLayout::kTable,
    &KDAreaEffectLayout::kTable,
    &KDToHitLayout::kTable,
    &KDCalamityLayout::kTable,
    &KDUpgradeLayout::kTable,
    &KDComputerPlayerBehaviorLayout::kTable,
    &KDAnimalLayout::kTable,
    &KDUnitBehaviorLayout::kTable,
    &KDStartingResourcesLayout::kTable,
    &KDGameVariantLayout::kTable,
    &KDCliffTerrainLayout::kTable,
    &KDTerrainEffectLayout::kTable,
    &KDCivilizationLayout::kTable,
    &KDCivSpecificUnitDefineLayout::kTable,
    &KDCivSpecificAILayout::kTable,
    &KDCivCategoryLayout::kTable,
    &KDPremadeCivilizationLayout::kTable,
    &KDCivPowerLayout::kTable,
    &KDHotKeyLayout::kTable,
    &KDMousePointerLayout::kTable,
    &KDAmbientSoundLayout::kTable,
};

// Compares byte by byte after lowering both sides, so "DB\DBFAMILY.DAT" equals "db\dbfamily.dat".
// Nothing else is evened out: a forward slash does not match a backslash, and a leading directory
// or a space makes the names differ. Two empty names count as equal.
bool EqualsNoCase(std::string_view inLeft, std::string_view inRight) {
  // Besides being a quick way out, this keeps inRight[i] in range, since the loop below is bounded
  // by the left length alone.
  if (inLeft.size() != inRight.size()) return false;
  for (size_t i = 0; i < inLeft.size(); ++i) {
    // std::tolower takes an int that must be EOF or fit an unsigned char. Where char is signed, a
    // byte such as 0xE9 would arrive as -23, which is undefined behaviour, so both sides are cast
    // first.
    if (std::tolower(static_cast<unsigned char>(inLeft[i])) != std::tolower(static_cast<unsigned char>(inRight[i]))) {
      return false;
    }
  }
  return true;
}
}  // namespace

// The span looks straight into the static list, so the caller owns nothing and must free nothing,
// and its entries are never null. Its order is that of kLayouts.
std::span<const KDTableLayout* const> KDGetTableLayouts() { return kLayouts; }

// The argument is a string_view, so == compares the characters and not the addresses, and it is
// strict about case: "DBFamily" finds the family table, "dbfamily" finds none. An unknown or empty
// name runs through the whole list and gives null, which the caller has to check for.
const KDTableLayout* KDFindTableLayoutByName(std::string_view inTypeName) {
  for (const KDTableLayout* theLayout : kLayouts) {
    if (inTypeName == theLayout->mTypeName) return theLayout;
  }
  return nullptr;
}

// Unlike the lookup by type name this one ignores case, because the table files are spelled with
// mixed capitals, as in "db\dbButtons.dat" and "DB\dbuihotkey.dat". The directory is part of the
// stored name: "dbworld.dat" alone differs in length from "db\dbworld.dat" and gives null.
const KDTableLayout* KDFindTableLayoutByFile(std::string_view inFileName) {
  for (const KDTableLayout* theLayout : kLayouts) {
    if (EqualsNoCase(inFileName, theLayout->mFileName)) return theLayout;
  }
  return nullptr;
}
