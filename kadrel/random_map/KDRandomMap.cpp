// The random-map type list and its look-ups.
#include "kadrel/random_map/KDRandomMap.h"

#include "engine/es/ESVerify.h"

std::vector<KDRandomMap::MapTypes> KDRandomMap::sRandomMapGenerators;
UWideString KDRandomMap::sPlugInFolder;
KDRandomMap::StringLookup KDRandomMap::sStringLookup = nullptr;

namespace {

const KDRandomMap::MapTypes* GetEntry(uint32_t inIndex) {
  if (!ESVerify(inIndex < KDRandomMap::sRandomMapGenerators.size())) return nullptr;
  return &KDRandomMap::sRandomMapGenerators[inIndex];
}

}  // namespace

int32_t KDRandomMap::LoadTypes(const UWideString& inPlugInFolder) {
  sRandomMapGenerators.clear();
  sPlugInFolder = inPlugInFolder;
  // The scripts of "Data\Random Map Scripts\" become types here once the
  // generator modules can be enumerated; until then only the built-in
  // entries exist.
  AppendBuiltInTypes();
  return 0;
}

void KDRandomMap::ClearTypes() { sRandomMapGenerators.clear(); }

void KDRandomMap::AppendBuiltInTypes() {
  const auto theText = [](int32_t inStringID, const char* inFallback) {
    return sStringLookup != nullptr ? sStringLookup(inStringID) : UWideString(inFallback);
  };
  MapTypes theRandom;
  theRandom.mName = "Random";
  theRandom.mDisplayName = theText(kkdrmRandomNameID, "Random");
  theRandom.mHelpText = theText(kkdrmRandomHelpID, "Random");
  theRandom.mStringID = kkdrmRandomNameID;
  sRandomMapGenerators.push_back(theRandom);

  MapTypes theTourney;
  theTourney.mName = "Tourney";
  theTourney.mDisplayName = theText(kkdrmTourneyNameID, "Tourney");
  theTourney.mHelpText = theText(kkdrmTourneyHelpID, "Tourney");
  theTourney.mStringID = kkdrmTourneyNameID;
  sRandomMapGenerators.push_back(theTourney);
}

void KDRandomMap::SetStringLookup(StringLookup inLookup) { sStringLookup = inLookup; }

uint32_t KDRandomMap::GetNumberOfTypes() {
  return static_cast<uint32_t>(sRandomMapGenerators.size());
}

UWideString KDRandomMap::GetTypeName(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mName : UWideString();
}

UWideString KDRandomMap::GetTypeDisplayName(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mDisplayName : UWideString();
}

UWideString KDRandomMap::GetTypeHelpText(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mHelpText : UWideString();
}

int32_t KDRandomMap::GetTypeStringID(uint32_t inIndex) {
  const MapTypes* theEntry = GetEntry(inIndex);
  return theEntry != nullptr ? theEntry->mStringID : 0;
}

int32_t KDRandomMap::FindType(const UWideString& inName, uint32_t& outIndex) {
  for (uint32_t i = 0; i < sRandomMapGenerators.size(); ++i) {
    if (sRandomMapGenerators[i].mName == inName) {
      outIndex = i;
      return 0;
    }
  }
  return kkdrmTypeNotFound;
}

UWideString KDRandomMap::GetDisplayNameForType(const UWideString& inName) {
  uint32_t theIndex = 0;
  if (FindType(inName, theIndex) != 0) return inName;
  return sRandomMapGenerators[theIndex].mDisplayName;
}

const std::vector<UWideString>& KDRandomMap::GetRandomTypeNames() {
  // "Coastal" is listed twice, so a draw from this list picks it twice as often.
  static const std::vector<UWideString> kNames = {
      "Caspian Sea", "Channels", "Coastal",       "Continental", "Highlands",
      "Large Islands", "Mediterranean", "Oceania", "Peloponnese", "Plains",
      "Rivers", "Small Islands", "Team Islands", "Coastal"};
  return kNames;
}

const std::vector<UWideString>& KDRandomMap::GetTourneyTypeNames() {
  static const std::vector<UWideString> kNames = {"Coastal", "Continental", "Mediterranean",
                                                  "Plains", "Rivers"};
  return kNames;
}
