// Tile visibility counts, unit list, save, checksum and dump.
#include "rts/map/RTSTile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"

// Keeps one tile's state: visibility counts packed two players to a 32-bit word, and a singly
// linked unit list with the newest unit at the head. The words lie outside the tile, so
// SetVisibilityWords must come before a count is read, changed, saved or restored. List nodes are
// made and freed through virtual calls, so a derived tile can use its own node type. The dump text
// passes through RTSDumpPrintf, which formats once to measure and once to write; empty text writes
// nothing and returns keseOK.
ESResult RTSDumpPrintf(FSBasicFile& outFile, const char* inFormat, ...) {
  va_list theArguments;
  va_start(theArguments, inFormat);
  va_list theCopy;
  va_copy(theCopy, theArguments);
  const int theLength = std::vsnprintf(nullptr, 0, inFormat, theCopy);
  va_end(theCopy);
  std::string theText(theLength > 0 ? static_cast<size_t>(theLength) : 0, '\0');
  if (theLength > 0) std::vsnprintf(theText.data(), theText.size() + 1, inFormat, theArguments);
  va_end(theArguments);
  return theText.empty() ? keseOK : outFile.Write(theText.data(), static_cast<uint32_t>(theText.size()));
}

RTSTile::~RTSTile() {
  // A derived tile clears its list in its own destructor, while its node
  // release still works; nothing may be left here.
  ESVerify(mUnitList == nullptr);
}

// Player 5 is odd, so its count lies in word 5 / 2 = 2, shifted up by 16; player 4 has the low
// half of the same word.
uint32_t RTSTile::GetPlayerValue(uint32_t inPlayer) const {
  const uint32_t theShift = (inPlayer & 1u) * 16u;
  return (mVisibility[inPlayer / 2] >> theShift) & kRTSVisibilityCountMask;
}

void RTSTile::SetPlayerValue(uint32_t inValue, uint32_t inPlayer) {
  const uint32_t theShift = (inPlayer & 1u) * 16u;
  uint32_t& theWord = mVisibility[inPlayer / 2];
  // Only the player's 12 bits are cleared before the new ones go in: in 0x00030002, value 5 for
  // player 1 gives 0x00050002. Higher bits of the value are dropped, so 0x1000 would store 0.
  theWord = (theWord & ~(kRTSVisibilityCountMask << theShift)) | ((inValue & kRTSVisibilityCountMask) << theShift);
}

void RTSTile::IncrementVisibilityCount(uint32_t inPlayer) {
  const uint32_t theCount = GetPlayerValue(inPlayer);
  if (theCount == 0) {
    SetPlayerValue(2, inPlayer);
  } else if (ESVerify(theCount < kRTSVisibilityCountMax)) {
    // At the maximum the count stays: wrapping to 0 would un-explore it.
    SetPlayerValue(theCount + 1, inPlayer);
  }
}

void RTSTile::DecrementVisibilityCount(uint32_t inPlayer) {
  const uint32_t theCount = GetPlayerValue(inPlayer);
  // Stopping at 1 keeps an explored tile explored when its last viewer leaves.
  if (theCount > 1) SetPlayerValue(theCount - 1, inPlayer);
}

// Type 9 with counts 2, 1 and 0 gives 12; which player holds which count makes no difference to
// the sum.
uint32_t RTSTile::GetChecksumValue(uint32_t inPlayerSlots) const {
  uint32_t theSum = static_cast<uint32_t>(mTerrainType);
  for (uint32_t thePlayer = 0; thePlayer < inPlayerSlots; ++thePlayer) theSum += GetPlayerValue(thePlayer);
  return theSum;
}

// inPlayerSlots must equal the number given to Save, since it sets how many words are read: 5
// slots take 3. Words read before a failure stay changed.
ESResult RTSTile::Restore(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& inFile, uint32_t inPlayerSlots) {
  float theElevation = 0.0f;
  ESResult theResult = inFile.Read(theElevation);
  if (theResult != keseOK) return theResult;
  mElevation = theElevation;
  for (uint32_t i = 0; i < RTSVisibilityWords(inPlayerSlots) && theResult == keseOK; ++i) {
    theResult = inFile.Read(mVisibility[i]);
  }
  return theResult;
}

ESResult RTSTile::Save(FSBasicFile& outFile, uint32_t inPlayerSlots) const {
  ESResult theResult = outFile.Write(mElevation);
  for (uint32_t i = 0; i < RTSVisibilityWords(inPlayerSlots) && theResult == keseOK; ++i) {
    theResult = outFile.Write(mVisibility[i]);
  }
  return theResult;
}

ESResult RTSTile::DumpOOSInformation(FSBasicFile& outFile, uint32_t inPlayerSlots) const {
  ESResult theResult = keseOK;
  for (uint32_t thePlayer = 0; thePlayer < inPlayerSlots && theResult == keseOK; ++thePlayer) {
    theResult = RTSDumpPrintf(outFile, "Tile Vis Count For Player %u has a value of %u\n", thePlayer,
                              GetPlayerValue(thePlayer));
  }
  if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, "Tile Terrain Type has value %d\n", mTerrainType);
  return theResult;
}

void RTSTile::SetTerrainType(int32_t inType, int32_t /*inColumn*/, int32_t /*inRow*/, const RTSMap& /*inMap*/) {
  mTerrainType = inType;
}

void RTSTile::ReleaseUnitListNode(RTSTUnitList* inNode) { delete inNode; }

void RTSTile::AddUnit(RTSUnit* inUnit) { mUnitList = CreateUnitListNode(inUnit, mUnitList); }

bool RTSTile::SetUnitOrder(const std::vector<RTSUnit*>& inUnits) {
  std::vector<RTSTUnitList*> theNodes;
  std::vector<RTSUnit*> theUnits;
  for (RTSTUnitList* theNode = mUnitList; theNode != nullptr; theNode = theNode->mNext) {
    theNodes.push_back(theNode);
    theUnits.push_back(theNode->mUnit);
  }
  // The sizes are compared first because this form of is_permutation reads as many items from
  // inUnits as theUnits holds.
  if (theUnits.size() != inUnits.size() || !std::is_permutation(theUnits.begin(), theUnits.end(), inUnits.begin())) {
    return false;
  }
  // Each node holds one reference to its unit: the same units in other
  // nodes keep every count.
  for (size_t i = 0; i < theNodes.size(); ++i) theNodes[i]->mUnit = inUnits[i];
  return true;
}

void RTSTile::RemoveUnit(RTSUnit* inUnit) {
  // theLink points at the pointer that leads to the node, so removing the head needs no case of
  // its own. Only the first match goes: a unit listed twice stays once.
  for (RTSTUnitList** theLink = &mUnitList; *theLink != nullptr; theLink = &(*theLink)->mNext) {
    if ((*theLink)->mUnit == inUnit) {
      RTSTUnitList* theNode = *theLink;
      *theLink = theNode->mNext;
      ReleaseUnitListNode(theNode);
      return;
    }
  }
}

bool RTSTile::ContainsUnit(const RTSUnit* inUnit) const {
  for (const RTSTUnitList* theNode = mUnitList; theNode != nullptr; theNode = theNode->mNext) {
    if (theNode->mUnit == inUnit) return true;
  }
  return false;
}

void RTSTile::ClearUnitList() {
  while (mUnitList != nullptr) {
    RTSTUnitList* theNode = mUnitList;
    // The next node is read before the release, which frees this one.
    mUnitList = theNode->mNext;
    ReleaseUnitListNode(theNode);
  }
}
