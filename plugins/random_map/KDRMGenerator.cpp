// The generator module's exports: its type and name for the module service,
// the record check and KDRMPIMSetRandomMapValues, which reads the type's
// script and fills the record's module fields.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/random_map/KDRMGenerator.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the module is built with hidden symbols.
#define KDRM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kModuleName = "Standard Generator";
constexpr int32_t kRefused = 1;
constexpr size_t kLargestScript = 1u << 20;
constexpr int32_t kLowestLevel = -4;
constexpr int32_t kHighestLevel = 12;

// Stored in the record as its release function. The cast back matters: deleting through void*
// would not run the state's destructor.
void ReleaseState(void* inState) { delete static_cast<KDRMModuleState*>(inState); }

/// A type name that stays inside the script folder.
bool IsPlainName(const char* inName) {
  // With no separator and no ".." a name cannot lead out of the folder. The ".." test is a plain
  // substring search, so "a..b" is refused too.
  if (inName == nullptr || inName[0] == '\0' || std::strlen(inName) > 200) return false;
  return std::strchr(inName, '/') == nullptr && std::strchr(inName, '\\') == nullptr &&
         std::strstr(inName, "..") == nullptr;
}

// Appends to outText, which must be empty on entry. Reading stops once kLargestScript is reached,
// and a text of exactly that size is already refused.
bool ReadFile(const std::string& inPath, std::string& outText) {
  FILE* theFile = std::fopen(inPath.c_str(), "rb");
  if (theFile == nullptr) return false;
  char theBuffer[4096];
  size_t theRead = 0;
  while ((theRead = std::fread(theBuffer, 1, sizeof(theBuffer), theFile)) > 0 && outText.size() < kLargestScript)
    outText.append(theBuffer, theRead);
  std::fclose(theFile);
  return outText.size() < kLargestScript;
}

// Returns the index stored in the matching entry, not its position in the list; -1 when no entry
// has the name.
int32_t FindTerrain(const KDRMAttributes& inAttributes, const std::string& inName) {
  for (uint32_t i = 0; i < inAttributes.mTerrainInfo.mCount; ++i) {
    const auto* theInfo = static_cast<const KDRMNamedIndex*>(KDRMListAt(&inAttributes.mTerrainInfo, i));
    if (inName == theInfo->mName) return theInfo->mIndex;
  }
  return -1;
}

// Unlike FindTerrain this returns the position in mUnitData, which is what the unit records below
// hold.
int32_t FindUnit(const KDRMAttributes& inAttributes, const std::string& inName) {
  for (uint32_t i = 0; i < inAttributes.mUnitData.mCount; ++i) {
    const auto* theData = static_cast<const KDRMUnitData*>(KDRMListAt(&inAttributes.mUnitData, i));
    if (inName == theData->mName) return static_cast<int32_t>(i);
  }
  return -1;
}

/// Terrains by height band: bands 0 to 8 deep water, 9 shallow, 10 and 11
/// beach, 12 to 17 low land, 18 to 23 high land, 24 and up peaks.
void SetTerrainBands(KDRMAttributes& ioAttributes, const KDRMScript& inScript) {
  // One terrain per height group, in the order the script names them. A name left out or not found
  // gives -1, which is passed on to the bands and fields below.
  int32_t theGroups[6];
  for (int32_t i = 0; i < 6; ++i) {
    theGroups[i] = i < static_cast<int32_t>(inScript.mTerrains.size())
                       ? FindTerrain(ioAttributes, inScript.mTerrains[static_cast<size_t>(i)])
                       : -1;
  }
  KDRMTerrain theTerrain{};
  for (int32_t b = 0; b < KDRM_TERRAIN_BANDS; ++b) {
    const int32_t theGroup = b <= 8 ? 0 : b == 9 ? 1 : b <= 11 ? 2 : b <= 17 ? 3 : b <= 23 ? 4 : 5;
    theTerrain.mBands[b] = theGroups[theGroup];
  }
  KDRMListAppend(&ioAttributes.mTerrains, &theTerrain);
  const KDRMTerrainRegion theRegion{0.0f, 1.0f, 0};
  KDRMListAppend(&ioAttributes.mTerrainRegions, &theRegion);
  ioAttributes.mDefaultTerrain = theGroups[3];
  ioAttributes.mSecondTerrain = theGroups[2];
  ioAttributes.mBeachInnerTerrain = theGroups[2];
  ioAttributes.mBeachOuterTerrain = theGroups[2];
  ioAttributes.mShoreBandATerrain = theGroups[4];
  ioAttributes.mShoreBandBTerrain = theGroups[3];
  ioAttributes.mFixedWaterTerrain = theGroups[1];
  // Beaches are painted only if the third terrain of the script was found.
  ioAttributes.mPaintBeaches = theGroups[2] >= 0 ? 1 : 0;
}

// Unit names that mUnitData does not hold are skipped silently, so a script may name units the
// host lacks and still load.
void SetStartLayout(KDRMAttributes& ioAttributes, const KDRMScript& inScript) {
  for (const KDRMStartUnit& theUnit : inScript.mStartUnits) {
    const int32_t theIndex = FindUnit(ioAttributes, theUnit.mName);
    if (theIndex < 0) continue;
    // One record per unit: a count of 3 appends three equal records, and a count of 0 none.
    for (int32_t i = 0; i < theUnit.mCount; ++i) {
      KDRMInitialUnit theRecord{};
      theRecord.mUnitName = theIndex;
      theRecord.mA = theUnit.mMin;
      theRecord.mB = theUnit.mMax;
      theRecord.mScatter = theUnit.mScatter ? 1 : 0;
      theRecord.mOwnedByNature = theUnit.mNature ? 1 : 0;
      KDRMListAppend(&ioAttributes.mInitialUnits, &theRecord);
    }
  }
  if (!inScript.mForestClasses.empty()) {
    KDRMForest theForest{};
    KDRMListInit(&theForest.mMembers, sizeof(int32_t));
    for (const std::string& theName : inScript.mForestClasses) {
      const int32_t theIndex = FindUnit(ioAttributes, theName);
      if (theIndex >= 0) KDRMListAppend(&theForest.mMembers, &theIndex);
    }
    theForest.mTerrain = -1;
    // A forest is appended only if at least one of its names was found. Otherwise its member list
    // is freed here, as no record refers to it.
    if (theForest.mMembers.mCount > 0) {
      KDRMListAppend(&ioAttributes.mForests, &theForest);
    } else {
      KDRMListFree(&theForest.mMembers);
    }
  }
  for (const std::string& theName : inScript.mRandomChoices) {
    const int32_t theIndex = FindUnit(ioAttributes, theName);
    if (theIndex >= 0) KDRMListAppend(&ioAttributes.mRandomResourceChoices, &theIndex);
  }
}

}  // namespace

// Only valid once KDRMPIMSetRandomMapValues has returned 0 for this record, as that call stores
// the state. A later successful call replaces it, so do not keep the pointer across calls.
KDRMModuleState* KDRMGetState(KDRMAttributes* ioAttributes) {
  return static_cast<KDRMModuleState*>(ioAttributes->mModuleData);
}

// One step of a linear congruential generator; modulus 0 stands for 2^32, which 32 bits cannot
// hold. The product is formed in 64 bits before the remainder. State 5, multiplier 3, increment 4
// and modulus 16 give 19 % 16 = 3.
uint32_t KDRMNextRaw(KDRMGenerator& ioGenerator) {
  const uint64_t theModulus = ioGenerator.mModulus == 0 ? (uint64_t{1} << 32) : ioGenerator.mModulus;
  ioGenerator.mState = static_cast<uint32_t>(
      (static_cast<uint64_t>(ioGenerator.mState) * ioGenerator.mMultiplier + ioGenerator.mIncrement) % theModulus);
  return ioGenerator.mState;
}

float KDRMFraction(KDRMGenerator& ioGenerator) {
  const uint64_t theModulus = ioGenerator.mModulus == 0 ? (uint64_t{1} << 32) : ioGenerator.mModulus;
  const uint64_t theRaw = KDRMNextRaw(ioGenerator);
  // Scales to 24 bits in integers first, which a float holds exactly, so the result stays below 1;
  // dividing the raw value as a float could round up to 1. With modulus 2^32 a raw 2^31 gives
  // 8388608 / 16777216 = 0.5.
  return static_cast<float>((theRaw << 24) / theModulus) / 16777216.0f;
}

// Both ends are included. An inverted range returns inLow without drawing, so the generator's
// sequence does not advance.
int32_t KDRMInteger(KDRMGenerator& ioGenerator, int32_t inLow, int32_t inHigh) {
  if (inHigh < inLow) return inLow;
  const uint64_t theModulus = ioGenerator.mModulus == 0 ? (uint64_t{1} << 32) : ioGenerator.mModulus;
  const uint64_t theRaw = KDRMNextRaw(ioGenerator);
  // Widened before subtracting, since the full int32_t range would overflow. For 3 to 6 the span
  // is 4; a raw value halfway through the modulus gives 4 / 2 = 2, so the result is 5.
  const uint64_t theSpan = static_cast<uint64_t>(static_cast<int64_t>(inHigh) - inLow + 1);
  return static_cast<int32_t>(inLow + static_cast<int64_t>(theRaw * theSpan / theModulus));
}

KDRM_EXPORT uint32_t PIMGetModuleType() { return KDRM_MODULE_TYPE; }
KDRM_EXPORT const char* PIMGetModuleName() { return kModuleName; }

KDRM_EXPORT int32_t KDRMPIMSetRandomMapValues(KDRMAttributes* ioAttributes, const char* inTypeName) {
  // A record of another layout is not touched at all.
  if (ioAttributes == nullptr || ioAttributes->mLayoutVersion != KDRM_LAYOUT_VERSION ||
      ioAttributes->mLayoutSize != sizeof(KDRMAttributes) || !IsPlainName(inTypeName)) {
    return kRefused;
  }
  KDRMAttributes& a = *ioAttributes;
  std::string theText;
  // The folder and the name are joined as they stand, so mScriptDirectory must end with its
  // separator.
  if (!ReadFile(std::string(a.mScriptDirectory) + inTypeName + ".rmv", theText)) return kRefused;
  auto* theState = new KDRMModuleState();
  // The script is parsed into a new state before the record is changed, so a refusal leaves the
  // record and its earlier state as they were.
  if (!KDRMReadScript(theText, theState->mScript)) {
    delete theState;
    return kRefused;
  }
  // The earlier state goes through the release function stored with it, and this must happen
  // before both fields are overwritten.
  if (a.mReleaseModuleData != nullptr && a.mModuleData != nullptr) a.mReleaseModuleData(a.mModuleData);
  a.mModuleData = theState;
  a.mReleaseModuleData = ReleaseState;
  const KDRMScript& s = theState->mScript;

  a.mLowestLevel = kLowestLevel;
  a.mHighestLevel = kHighestLevel;
  const float theRange = static_cast<float>(kHighestLevel - kLowestLevel);
  // The place of level 0 within the range, as a fraction: levels -4 to 12 span 16, so 4 / 16 =
  // 0.25. It follows the two constants when they change.
  const float theSea = -static_cast<float>(kLowestLevel) / theRange;
  a.mBaseHeight = theSea;
  a.mHeightCompression = 1.0f;
  a.mMinSpreadHeight = theSea;
  a.mSpikeThreshold = 3.0f;
  a.mFractalRoughness = 0.6f;
  for (float& theMargin : a.mDiskMargins) theMargin = 6.0f;
  a.mStartArea[0] = -3;
  a.mStartArea[1] = -3;
  a.mStartArea[2] = 3;
  a.mStartArea[3] = 3;
  a.mPlayerDiskInner = 0.72f;
  a.mPlayerDiskOuter = 0.86f;
  a.mNeutralDiskInner = 0.0f;
  a.mNeutralDiskOuter = 1.0f;
  a.mBeachInnerRadiusMin = 0.5f;
  a.mBeachInnerRadiusMax = 1.5f;
  a.mBeachOuterRadiusMin = 0.0f;
  a.mBeachOuterRadiusMax = 1.0f;
  a.mShoreBandARadiusMin = 1.0f;
  a.mShoreBandARadiusMax = 2.0f;
  a.mShoreBandBRadiusMin = 1.0f;
  a.mShoreBandBRadiusMax = 3.0f;
  a.mShoreBandA = 0;
  a.mShoreBandB = 0;
  a.mFilterHeights = 1;
  a.mRampsEnabled = 0;
  a.mRampsTrigger = 0;
  a.mShallowsTrigger = 0;
  a.mBlockAroundCliffs = 1;
  a.mSpreadRadius = 2;
  a.mScatterTries = 40;
  a.mWantedTeams = s.mWantedTeams;
  a.mCliffTerrain = a.mCliffInfo.mCount > 0 ? static_cast<const KDRMNamedIndex*>(a.mCliffInfo.mData)[0].mIndex : -1;
  a.mMapSetting = a.mMapSettingCopy;
  for (int32_t& theTerrain : a.mNeutralTerrains) theTerrain = -1;
  std::memset(a.mEnvironmentName, 0, sizeof(a.mEnvironmentName));
  // Copies at most one byte less than the field; the memset before it supplies the terminator when
  // a long name is cut.
  std::strncpy(a.mEnvironmentName, s.mEnvironment.c_str(), sizeof(a.mEnvironmentName) - 1);
  // Both helpers look names up in mTerrainInfo and mUnitData, so the host must have filled those
  // lists before the call.
  SetTerrainBands(a, s);
  SetStartLayout(a, s);
  return 0;
}
