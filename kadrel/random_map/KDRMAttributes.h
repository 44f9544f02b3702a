/* The record a random map is built on, shared by the game and the generator
 * module (a shared library loaded at run time). Plain C layout of fixed-width
 * fields so that both sides agree on it whatever compiled them: grids are
 * {cells, width, height}, lists one C list type, names fixed UTF-8 arrays.
 * The record opens with a layout version and its size, which the module
 * checks before it touches anything else. The module keeps its own working
 * state behind mModuleData and frees it through mReleaseModuleData.
 *
 * Lists grow with the C library's allocator on both sides (the game and the
 * module share one process and one C library); whoever empties a list frees
 * it with KDRMListFree. Every grid cell (x, y) lies at x * width + y. */
#ifndef KDRM_ATTRIBUTES_H
#define KDRM_ATTRIBUTES_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a field is added, moved or resized. */
#define KDRM_LAYOUT_VERSION 1u
#define KDRM_NAME_SIZE 64
#define KDRM_PATH_SIZE 1024
#define KDRM_TERRAIN_BANDS 31
#define KDRM_NEUTRAL_KINDS 7
/* A resource's mChoice for "any forest". */
#define KDRM_ANY_FOREST 500

/* The module's type code for the module service, and the names of its
 * stage entry points (all: int32_t (KDRMAttributes*), 0 for success;
 * KDRMPIMSetRandomMapValues also takes the type's name). */
#define KDRM_MODULE_TYPE 0x726D6170u

typedef struct KDRMGenerator { /* the engine's generator: four words in this order */
  uint32_t mState;
  uint32_t mMultiplier;
  uint32_t mModulus; /* 0 stands for 2^32 */
  uint32_t mIncrement;
} KDRMGenerator;

typedef struct KDRMByteGrid {
  uint8_t* mCells;
  int32_t mWidth;
  int32_t mHeight;
} KDRMByteGrid;

typedef struct KDRMFloatGrid {
  float* mCells;
  int32_t mWidth;
  int32_t mHeight;
} KDRMFloatGrid;

typedef struct KDRMIntGrid {
  int32_t* mCells;
  int32_t mWidth;
  int32_t mHeight;
} KDRMIntGrid;

typedef struct KDRMList {
  void* mData;
  uint32_t mCount;
  uint32_t mCapacity;
  uint32_t mElementSize;
  uint32_t mReserved;
} KDRMList;

typedef struct KDRMPoint {
  int32_t mX;
  int32_t mY;
} KDRMPoint;

typedef struct KDRMDisk {
  float mX, mY, mInner, mOuter;
} KDRMDisk;

typedef struct KDRMPlayer { /* one start position */
  float mX, mY;            /* tile units */
  int32_t mTileX, mTileY;
  int32_t mPlayerIndex;    /* index into the game's player list */
  uint8_t mUnused;         /* non-zero: ignored by every program stage */
  uint8_t mPad[3];
} KDRMPlayer;

typedef struct KDRMResource { /* a neutral object to place */
  float mX, mY;
  int32_t mKind;   /* 0 to 5 */
  int32_t mChoice; /* forest index, or KDRM_ANY_FOREST; kind 2 only */
} KDRMResource;

typedef struct KDRMInitialUnit { /* a unit of the start layout */
  float mYaw;      /* radians */
  float mA, mB;    /* offset from the position; or distance range when scattered; or map point when absolute */
  int32_t mUnitName; /* index into mUnitData */
  uint8_t mOwnedByNature;
  uint8_t mScatter;
  uint8_t mAbsolute;
  uint8_t mPad;
} KDRMInitialUnit;

typedef struct KDRMWall { /* a wall line of the start layout, relative to the position */
  int32_t mFromX, mFromY, mToX, mToY;
  int32_t mUnitName; /* index into mUnitData */
} KDRMWall;

typedef struct KDRMUnitData {
  char mName[KDRM_NAME_SIZE]; /* the class name without spaces and parentheses */
  int32_t mClassID;
  int32_t mFootprintSize; /* at least 1 */
} KDRMUnitData;

typedef struct KDRMNamedIndex { /* a terrain or cliff terrain by name */
  char mName[KDRM_NAME_SIZE];
  int32_t mIndex;
} KDRMNamedIndex;

typedef struct KDRMTeam {
  KDRMList mPlayers; /* int32_t player-list indexes */
  KDRMList mPairs;   /* KDRMPoint, one zero pair per member */
} KDRMTeam;

typedef struct KDRMTerrain { /* terrains by height band */
  int32_t mBands[KDRM_TERRAIN_BANDS];
} KDRMTerrain;

typedef struct KDRMTerrainRegion {
  float mLow, mHigh;
  int32_t mTerrainSet; /* index into mTerrains */
} KDRMTerrainRegion;

typedef struct KDRMForest {
  KDRMList mMembers; /* int32_t indexes into mUnitData */
  int32_t mTerrain;
  int32_t mPad;
} KDRMForest;

typedef struct KDRMAttributes KDRMAttributes;
typedef void (*KDRMReleaseFunction)(void* inModuleData);

struct KDRMAttributes {
  uint32_t mLayoutVersion; /* KDRM_LAYOUT_VERSION */
  uint32_t mLayoutSize;    /* sizeof(KDRMAttributes) */

  KDRMGenerator mRandom;
  KDRMGenerator mRandomIntegers;
  char mScriptDirectory[KDRM_PATH_SIZE]; /* host folder of the scripts, ending in '/' */

  KDRMFloatGrid mHeightMap; /* normalised: 0 is mLowestLevel, 1 mHighestLevel */
  KDRMIntGrid mLandCodes;   /* 0 water; 1..1023 kind 0 (index code-1); 1024+ kind 1 (index code-1024) */
  KDRMByteGrid mOccupied;
  KDRMByteGrid mValidCells;
  KDRMByteGrid mCellFlags;  /* 0x01 keep, 0x02 near a cliff, 0x04 not, 0x08 water */

  KDRMList mPlayerPositions;      /* KDRMPlayer */
  KDRMList mUnitData;             /* KDRMUnitData */
  KDRMList mTeams;                /* KDRMTeam */
  KDRMList mResources;            /* KDRMResource */
  KDRMList mWaterCells;           /* KDRMPoint */
  KDRMList mFixedTerrainCells;    /* KDRMPoint */
  KDRMList mCliffInfo;            /* KDRMNamedIndex */
  KDRMList mTerrainInfo;          /* KDRMNamedIndex */
  KDRMList mInitialUnits;         /* KDRMInitialUnit */
  KDRMList mWalls;                /* KDRMWall */
  KDRMList mTerrains;             /* KDRMTerrain */
  KDRMList mTerrainRegions;       /* KDRMTerrainRegion */
  KDRMList mRandomResourceChoices;/* int32_t */
  KDRMList mForests;              /* KDRMForest */

  char mEnvironmentName[KDRM_NAME_SIZE];
  float mDiskMargins[4];
  int32_t mStartArea[4]; /* y from, x from, x to, y to */
  KDRMDisk mPlayerDisk;
  KDRMDisk mNeutralDisk;
  int32_t mMapSizeClass;
  int32_t mStartingEpoch;
  int32_t mLastPlayerIndex;
  int32_t mExtraSetting;

  float mHeightCompression;
  float mBaseHeight;
  float mMinSpreadHeight;
  float mNeutralDiskInner, mNeutralDiskOuter;
  float mPlayerDiskInner, mPlayerDiskOuter;
  float mFractalRoughness;
  float mSpikeThreshold; /* height steps */
  float mBeachInnerRadiusMin, mBeachInnerRadiusMax;
  float mBeachOuterRadiusMin, mBeachOuterRadiusMax;
  float mShoreBandARadiusMin, mShoreBandARadiusMax;
  float mShoreBandBRadiusMin, mShoreBandBRadiusMax;

  int32_t mHighestLevel; /* height steps */
  int32_t mLowestLevel;
  int32_t mRampsTrigger;
  int32_t mNeutralTerrains[KDRM_NEUTRAL_KINDS];
  int32_t mMapWidthTimes2;
  int32_t mGridSide;
  int32_t mMapHeightTimes2;
  int32_t mScatterTries;
  uint32_t mSeed;
  int32_t mMapSettingCopy;
  uint32_t mMapFlags;
  int32_t mCliffTerrain;
  int32_t mMapSetting;
  int32_t mDefaultTerrain;
  int32_t mBeachInnerTerrain;
  int32_t mBeachOuterTerrain;
  int32_t mSecondTerrain;
  int32_t mShoreBandATerrain;
  int32_t mShoreBandBTerrain;
  uint32_t mShallowsTrigger;
  int32_t mSpreadRadius;
  int32_t mWantedTeams;
  int32_t mTypeStringID;
  int32_t mFixedWaterTerrain;

  uint8_t mFilterHeights;
  uint8_t mRampsEnabled;
  uint8_t mBlockAroundCliffs;
  uint8_t mPaintBeaches;
  uint8_t mShoreBandA;
  uint8_t mShoreBandB;
  uint8_t mPad[2];

  void* mModuleData;
  KDRMReleaseFunction mReleaseModuleData;
};

typedef int32_t (*KDRMStageFunction)(KDRMAttributes* ioAttributes);
typedef int32_t (*KDRMSetValuesFunction)(KDRMAttributes* ioAttributes, const char* inTypeName);

/* Lists. */
static inline void KDRMListInit(KDRMList* outList, uint32_t inElementSize) {
  memset(outList, 0, sizeof(*outList));
  outList->mElementSize = inElementSize;
}

static inline void* KDRMListAt(const KDRMList* inList, uint32_t inIndex) {
  return (char*)inList->mData + (size_t)inIndex * inList->mElementSize;
}

/* Appends a copy of the element; 0, or -1 when memory runs out (the list is
 * left as it was). */
static inline int32_t KDRMListAppend(KDRMList* ioList, const void* inElement) {
  if (ioList->mElementSize == 0) return -1;
  if (ioList->mCount == ioList->mCapacity) {
    uint32_t theCapacity = ioList->mCapacity < 8 ? 8 : ioList->mCapacity * 2;
    void* theData = realloc(ioList->mData, (size_t)theCapacity * ioList->mElementSize);
    if (theData == NULL) return -1;
    ioList->mData = theData;
    ioList->mCapacity = theCapacity;
  }
  memcpy(KDRMListAt(ioList, ioList->mCount), inElement, ioList->mElementSize);
  ++ioList->mCount;
  return 0;
}

static inline void KDRMListFree(KDRMList* ioList) {
  free(ioList->mData);
  ioList->mData = NULL;
  ioList->mCount = 0;
  ioList->mCapacity = 0;
}

#ifdef __cplusplus
}
#endif

#endif /* KDRM_ATTRIBUTES_H */
