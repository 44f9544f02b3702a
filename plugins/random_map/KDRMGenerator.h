// The generator module's own state and helpers. One parameterised generator
// serves every map style: a script chooses the style (where water lies), the
// share of land, the hills, the terrains by height and the start layout.
// Every draw comes from the record's two generators, so every machine makes
// the same map from the same seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/random_map/KDRMAttributes.h"

/// Where the water lies.
enum class KDRMStyle { kPlains, kContinent, kInlandSea, kCoast, kChannels, kRivers, kIslands, kTeamIslands };

/// A start unit of the script, by class name.
struct KDRMStartUnit {
  std::string mName;
  int32_t mCount = 1;
  float mMin = 0.0f;  ///< distance range when scattered, else the offset
  float mMax = 0.0f;
  bool mScatter = false;
  bool mNature = false;
};

/// What a script sets; defaults make a plain grassland.
struct KDRMScript {
  KDRMStyle mStyle = KDRMStyle::kPlains;
  float mLandShare = 0.8f;   ///< continent and inland sea: how far land reaches
  float mHills = 0.15f;      ///< normalised height of the highest hills
  float mWaterDepth = 3.0f;  ///< height steps below sea level
  int32_t mWaterLines = 2;   ///< rivers and channels
  int32_t mWantedTeams = -1;
  int32_t mForestsPerPlayer = 2;
  int32_t mNeutralForests = 4;
  std::vector<int32_t> mResourcesPerPlayer = std::vector<int32_t>(6, 0);  ///< by kind
  int32_t mNeutralResources = 6;
  std::string mEnvironment = "temperate";
  std::vector<std::string> mTerrains;  ///< by band group: deep, shallow, beach, low, high, peak
  std::vector<KDRMStartUnit> mStartUnits;
  std::vector<std::string> mForestClasses;
  std::vector<std::string> mRandomChoices;
};

/// Reads the script's text into outScript; false on a line it cannot read.
bool KDRMReadScript(const std::string& inText, KDRMScript& outScript);

/// The module's working state, behind the record's mModuleData.
struct KDRMModuleState {
  KDRMScript mScript;
  std::vector<uint8_t> mLand;            ///< (N + 1) squared: 1 land
  std::vector<KDRMPoint> mNeutralPoints;
  std::vector<float> mNoise;             ///< coarse lattice for value noise
  int32_t mNoiseSide = 0;
};

KDRMModuleState* KDRMGetState(KDRMAttributes* ioAttributes);

// The engine's generators, from their four stored words.
uint32_t KDRMNextRaw(KDRMGenerator& ioGenerator);
float KDRMFraction(KDRMGenerator& ioGenerator);
int32_t KDRMInteger(KDRMGenerator& ioGenerator, int32_t inLow, int32_t inHigh);
