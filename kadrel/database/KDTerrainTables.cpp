// Terrain and world tables.
#include "kadrel/database/KDTerrainTables.h"

#include <bit>
#include <cmath>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/UResourceFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDRecordTable.h"

namespace {
/// The picture a terrain without a preview of its own shows.
constexpr const char* kkdPreviewStandIn = "textures\\StandinSmile";
// One lock for all terrain entries: each constructor hands it to its KDMedia base.
TSCriticalSection sTerrainLock;
KDRecordTable<KDTerrainEntry> sTerrainEntries;
int32_t sDefaultTerrainSlot = -1;
KDRecordTable<KDCliffTerrainEntry> sCliffEntries;
int32_t sFirstCliffIndex = -1;
KDRecordTable<KDTerrainTypeEntry> sTerrainTypes;
std::vector<KDWorldEntry> sWorldEntries;
// GetRule returns a reference, so the entry it gives for a bad index has to outlive the call.
const KDWorldEntry kNoWorldEntry{};
int32_t sMapSetting = 0;
uint32_t sRandomMapCount = 0;

// Drops the old records, sizes the table from the file's count, then stores each record at its
// file index. A record that inKeep refuses is not stored and its slot is not closed up, so later
// records keep their numbers.
template <class T>
ESResult LoadAll(FSBasicFile& inFile, const KDTableLayout& inLayout, KDRecordTable<T>& ioTable,
                 bool (*inKeep)(const KDRecord&) = nullptr) {
  ioTable.Release();
  return KDReadTable(
      inFile, inLayout, [&](uint32_t inCount) { ioTable.Resize(inCount); },
      [&](uint32_t inIndex, const KDRecord& inRecord) {
        if (inKeep == nullptr || inKeep(inRecord)) ioTable.Set(inIndex, std::make_unique<T>(inRecord));
      });
}
}  // namespace

// ------------------------------------------------------------------ terrain
KDTerrainEntry::KDTerrainEntry(const KDRecord& inRecord)
    : KDMedia(sTerrainLock),
      mBaseTexture(inRecord.GetWideText(KDTerrainLayout::kBaseTexture)),
      mSecondTexture(inRecord.mStrings.empty() ? UWideString() : inRecord.mStrings[0]),
      mThirdTexture(inRecord.GetWideText(KDTerrainLayout::kThirdTexture)),
      mTextureSetSlot(inRecord.GetInt32(KDTerrainLayout::kTextureSetSlot)),
      mNameStringID(inRecord.GetInt32(KDTerrainLayout::kNameStringID)),
      mID(inRecord.GetInt32(KDTerrainLayout::kID)),
      mTerrainKind(inRecord.GetInt32(KDTerrainLayout::kTerrainKind)),
      mKeptValue236(inRecord.GetInt32(KDTerrainLayout::kKeptValue236)),
      mShowInEditor(inRecord.GetByte(KDTerrainLayout::kShowInEditor)),
      mDecorationOnly(inRecord.GetByte(KDTerrainLayout::kDecorationOnly)),
      mKeptFlag234(inRecord.GetByte(KDTerrainLayout::kKeptFlag234)),
      mKeptFlag303(inRecord.GetByte(KDTerrainLayout::kKeptFlag303)) {
  // Colour parts go from 0..255 to 0..1, so 51 becomes 0.2. Each pass also adds one id range; the
  // checks that skip a range come last, because the colour and kept value of the same pass must be
  // set either way.
  for (uint32_t i = 0; i < 3; ++i) {
    mColor[i] = static_cast<float>(inRecord.GetInt32(KDTerrainLayout::kColor, i)) / 255.0f;
    mKeptValues264[i] = inRecord.GetInt32(KDTerrainLayout::kKeptValues264, i);
    const int32_t theStart = inRecord.GetInt32(KDTerrainLayout::kRangeStarts, i);
    const int32_t theEnd = inRecord.GetInt32(KDTerrainLayout::kRangeEnds, i);
    // Zero at either end means that the range is not used. Both ends are included: 5 to 7 adds 5,
    // 6 and 7, and 5 to 5 adds just 5. The three ranges are joined in order, and an id found in
    // two of them is listed twice.
    if (theStart == 0 || theEnd == 0 || theEnd < theStart) continue;
    // A range is data: bound it so that a damaged record cannot ask for
    // billions of ids.
    if (static_cast<int64_t>(theEnd) - theStart >= static_cast<int64_t>(kkdMaxTableRecords)) continue;
    for (int32_t theID = theStart; theID <= theEnd; ++theID) mIDList.push_back(theID);
  }
  const float theWhole = std::fabs(inRecord.GetFloat(KDTerrainLayout::kWholeValue));
  // Converting a float beyond the int32_t range is undefined, so large values become INT32_MAX.
  // 2147483520 is the largest float below 2^31. A NaN fails the comparison and ends as INT32_MAX
  // too. In the normal case the fraction is cut off: −12.7 gives 12.
  mWholeValue = theWhole < 2147483520.0f ? static_cast<int32_t>(theWhole) : INT32_MAX;
}

KDTerrainEntry::~KDTerrainEntry() {
  // Done here and not left to the base: a virtual call made during this destructor still reaches
  // this class's UnloadMedia, while one made from KDMedia's destructor would not.
  ReleaseAllUses();
  // Gives back the one reference that LoadPreviewTexture obtained.
  if (mPreviewTexture != nullptr) mPreviewTexture->Dereference();
}

// A call before the texture manager exists does nothing and can be repeated later. The same holds
// when neither picture loads: the pointer stays null, so the next call tries again.
void KDTerrainEntry::LoadPreviewTexture() {
  if (mPreviewTexture != nullptr || gTextureManager == nullptr) return;
  const GETextureDescription theDescription;
  mPreviewTexture = gTextureManager->LoadTexture(mBaseTexture, theDescription);
  if (mPreviewTexture == nullptr) mPreviewTexture = gTextureManager->LoadTexture(UWideString(kkdPreviewStandIn), theDescription);
  if (mPreviewTexture == nullptr) return;
  // Stretched over the preview square, smoothed, never repeated.
  mPreviewTexture->SetStageMinFilterMode(0, 2);
  mPreviewTexture->SetStageMagFilterMode(0, 2);
  mPreviewTexture->SetStageTextureAddressingMode(0, 0);
}

UWideString KDTerrainEntry::GetName(const UResourceFile& inDBStrings) const {
  UWideString theName;
  // The id is passed as unsigned, so a negative one such as −1 asks for string 4294967295.
  inDBStrings.GetString(static_cast<uint32_t>(mNameStringID), theName);
  return theName;
}

// The work belongs to the installed KDMediaServices. Without one, loading counts as a success and
// UnloadMedia has nothing to do, so neither reports an error.
ESResult KDTerrainEntry::LoadMedia() {
  KDMediaServices* theServices = KDGetMediaServices();
  return theServices != nullptr ? theServices->LoadTerrain(*this) : keseOK;
}

ESResult KDTerrainEntry::UnloadMedia() {
  if (KDMediaServices* theServices = KDGetMediaServices()) theServices->UnloadTerrain(*this);
  return keseOK;
}

ESResult KDTerrainTable::Load(FSBasicFile& inFile) {
  const ESResult theResult = LoadAll(inFile, KDTerrainLayout::kTable, sTerrainEntries);
  // Searched again on each load, even one that failed, from whatever entries the table then holds.
  // An entry needs both a base texture and a slot other than −1: if three textured entries have
  // slots −1, 7 and 3, the default is 7. With no match it stays −1.
  sDefaultTerrainSlot = -1;
  for (uint32_t theIndex = 0; theIndex < sTerrainEntries.GetCount(); ++theIndex) {
    const KDTerrainEntry* theEntry = sTerrainEntries.Get(theIndex);
    if (theEntry != nullptr && !theEntry->GetBaseTexture().IsEmpty() && theEntry->GetTextureSetSlot() != -1) {
      sDefaultTerrainSlot = theEntry->GetTextureSetSlot();
      break;
    }
  }
  return theResult;
}
void KDTerrainTable::Release() { sTerrainEntries.Release(); }
uint32_t KDTerrainTable::GetCount() { return sTerrainEntries.GetCount(); }
KDTerrainEntry* KDTerrainTable::Get(int64_t inIndex) { return sTerrainEntries.Get(inIndex); }
KDTerrainEntry* KDTerrainTable::FindByID(int32_t inID) { return sTerrainEntries.FindByID(inID); }
int32_t KDTerrainTable::GetDefaultSlot() { return sDefaultTerrainSlot; }
// Has to run after both the table load and the creation of gTextureManager, since entries skip the
// work without a manager. Slots without an entry are passed over.
void KDTerrainTable::LoadPreviewTextures() {
  for (uint32_t theIndex = 0; theIndex < sTerrainEntries.GetCount(); ++theIndex) {
    if (KDTerrainEntry* theEntry = sTerrainEntries.Get(theIndex)) theEntry->LoadPreviewTexture();
  }
}

// ------------------------------------------------------------ cliff terrain
KDCliffTerrainEntry::KDCliffTerrainEntry(const KDRecord& inRecord)
    : mName(inRecord.GetWideText(KDCliffTerrainLayout::kName)),
      mID(inRecord.GetInt32(KDCliffTerrainLayout::kID)),
      mFlag(inRecord.GetByte(KDCliffTerrainLayout::kFlag)) {
  for (uint32_t i = 0; i < 3; ++i) mValues[i] = inRecord.GetInt32(KDCliffTerrainLayout::kValues, i);
}

ESResult KDCliffTerrainTable::Load(FSBasicFile& inFile) {
  // Records with a negative id are left out, so Get can return null for an index inside the table
  // and callers have to check.
  const ESResult theResult = LoadAll(inFile, KDCliffTerrainLayout::kTable, sCliffEntries, [](const KDRecord& inRecord) {
    return inRecord.GetInt32(KDCliffTerrainLayout::kID) >= 0;
  });
  sFirstCliffIndex = -1;
  // Stops as soon as an index is found: for ids −1, −1 and 4 the result is 2.
  for (uint32_t theIndex = 0; theIndex < sCliffEntries.GetCount() && sFirstCliffIndex < 0; ++theIndex) {
    if (sCliffEntries.Get(theIndex) != nullptr) sFirstCliffIndex = static_cast<int32_t>(theIndex);
  }
  return theResult;
}
void KDCliffTerrainTable::Release() { sCliffEntries.Release(); }
uint32_t KDCliffTerrainTable::GetCount() { return sCliffEntries.GetCount(); }
KDCliffTerrainEntry* KDCliffTerrainTable::Get(int64_t inIndex) { return sCliffEntries.Get(inIndex); }
int32_t KDCliffTerrainTable::GetFirstIndex() { return sFirstCliffIndex; }

// ------------------------------------------------------------ terrain types
KDTerrainTypeEntry::KDTerrainTypeEntry(const KDRecord& inRecord)
    : mFlag(inRecord.GetByte(KDTerrainTypeLayout::kFlag)) {
  // The bound is the size of mValues, so changing that array also changes how many elements are
  // asked of the layout's field.
  for (uint32_t i = 0; i < mValues.size(); ++i) mValues[i] = inRecord.GetInt32(KDTerrainTypeLayout::kValues, i);
}

ESResult KDTerrainTypeTable::Load(FSBasicFile& inFile) { return LoadAll(inFile, KDTerrainTypeLayout::kTable, sTerrainTypes); }
void KDTerrainTypeTable::Release() { sTerrainTypes.Release(); }
uint32_t KDTerrainTypeTable::GetCount() { return sTerrainTypes.GetCount(); }
KDTerrainTypeEntry* KDTerrainTypeTable::Get(int64_t inIndex) { return sTerrainTypes.Get(inIndex); }

// -------------------------------------------------------------------- world
ESResult KDWorldTable::Load(FSBasicFile& inFile) {
  sWorldEntries.clear();
  const ESResult theResult = KDReadTable(
      inFile, KDWorldLayout::kTable, [](uint32_t inCount) { sWorldEntries.reserve(inCount); },
      [](uint32_t, const KDRecord& inRecord) {
        KDWorldEntry theEntry;
        theEntry.mValue = inRecord.GetFloat(KDWorldLayout::kValue);
        for (uint32_t i = 0; i < theEntry.mWords.size(); ++i) theEntry.mWords[i] = inRecord.GetInt32(KDWorldLayout::kWords, i);
        theEntry.mIntValue = inRecord.GetInt32(KDWorldLayout::kIntValue);
        theEntry.mSecondIntValue = inRecord.GetInt32(KDWorldLayout::kSecondIntValue);
        theEntry.mLastWord = inRecord.GetInt32(KDWorldLayout::kLastWord);
        // Appended without looking at the index, so the entry numbers used by GetRule rest on the
        // records arriving in file order.
        sWorldEntries.push_back(theEntry);
      });
  // The map code takes the first word of entry 42 as an integer.
  const float theSetting = GetValue(42);
  int32_t theBits;
  static_assert(sizeof theBits == sizeof theSetting);
  // Copies the bits instead of converting the number: a file word of 3 reads as a tiny float but
  // comes back as 3, whereas 1.0f would give 1065353216. When the table has no entry 42, GetValue
  // returns 0.0f and the setting is 0.
  __builtin_memcpy(&theBits, &theSetting, sizeof theBits);
  sMapSetting = theBits;
  return theResult;
}
void KDWorldTable::Release() { sWorldEntries.clear(); }
uint32_t KDWorldTable::GetCount() { return static_cast<uint32_t>(sWorldEntries.size()); }
// The one place where world indexes are checked; the value accessors all go through it. The sign
// is tested before the cast, which would turn −1 into a huge index. The reference points into
// sWorldEntries, so it must not be kept across a Load or Release.
const KDWorldEntry& KDWorldTable::GetRule(int64_t inIndex) {
  if (inIndex < 0 || static_cast<uint64_t>(inIndex) >= sWorldEntries.size()) return kNoWorldEntry;
  return sWorldEntries[static_cast<size_t>(inIndex)];
}
float KDWorldTable::GetValue(int64_t inIndex) { return GetRule(inIndex).mValue; }
int32_t KDWorldTable::GetIntValue(int64_t inIndex) { return GetRule(inIndex).mIntValue; }
int32_t KDWorldTable::GetSecondIntValue(int64_t inIndex) { return GetRule(inIndex).mSecondIntValue; }
int32_t KDWorldTable::GetMapSetting() { return sMapSetting; }

// mWords holds raw integers, so the bits are reinterpreted, not converted: 1069547520 gives 1.5.
// An index out of range gives 0.
float KDWorldTable::GetSecondValue(int64_t inIndex) { return std::bit_cast<float>(GetRule(inIndex).mWords[0]); }

float KDWorldTable::GetGameSpeed(int32_t inLine) {
  constexpr int64_t kNormalSpeeds = 81, kFastSpeeds = 82;
  switch (inLine) {
    case 0: return GetValue(kNormalSpeeds);
    case 2: return GetValue(kFastSpeeds);
    case 3: return GetSecondValue(kFastSpeeds);
    default: return GetSecondValue(kNormalSpeeds);
  }
}

int32_t KDWorldTable::GetGameSpeedLine(float inSpeed) {
  for (int32_t theLine = 0; theLine < kGameSpeedLines - 1; ++theLine) {
    if (GetGameSpeed(theLine) >= inSpeed) return theLine;
  }
  return kGameSpeedLines - 1;
}

// --------------------------------------------------------------- random map
ESResult KDRandomMapTable::Load(FSBasicFile& inFile) {
  // Counts the records as they are handed over and ignores the count announced beforehand, so it
  // has to start from zero on each load.
  sRandomMapCount = 0;
  return KDReadTable(
      inFile, KDRandomMapLayout::kTable, [](uint32_t) {}, [](uint32_t, const KDRecord&) { ++sRandomMapCount; });
}
void KDRandomMapTable::Release() { sRandomMapCount = 0; }
uint32_t KDRandomMapTable::GetCount() { return sRandomMapCount; }
