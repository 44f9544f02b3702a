// Stream form of one player slot's settings.
#include "kadrel/core/KDPlayerSlotOptions.h"

#include "engine/fs/FSBasicFile.h"

// The extern declaration in the header gives this const external linkage; without it the object
// would be local to this file.
const KDPlayerSlotOptions gDefaultPlayerSlotOptions;

namespace {

// mValueB and mValueC joined the stream with 2.25.
constexpr int32_t kkdsvSlotValuesMajor = 2;
// Compared as a pair with the major number: 2.24 lacks the two values, while 2.25 and 3.0 have
// them.
constexpr int32_t kkdsvSlotValuesMinor = 25;

// One walk over the streamed items, in stream order, for both directions.
template <class Slot, class Visit>
ESResult WalkSlot(Slot& ioSlot, bool inWithValuesBC, Visit&& inVisit) {
  ESResult theResult = keseOK;
  const auto theStep = [&](auto& ioField) {
    // After the first failure the remaining steps do nothing, so that first result is the one
    // returned.
    if (theResult == keseOK) theResult = inVisit(ioField);
  };
  // The order of these steps is the stream layout, shared by Save and Restore. Moving one would
  // make existing streams read into the wrong fields.
  theStep(ioSlot.mState);
  theStep(ioSlot.mName);
  theStep(ioSlot.mValueA);
  theStep(ioSlot.mPosition);
  theStep(ioSlot.mValueD);
  theStep(ioSlot.mTeam);
  theStep(ioSlot.mValueE);
  theStep(ioSlot.mFlag1);
  theStep(ioSlot.mFlag2);
  theStep(ioSlot.mFlag3);
  theStep(ioSlot.mCivilization);
  // The later items come last, so an older stream is simply the first eleven of the thirteen.
  if (inWithValuesBC) {
    theStep(ioSlot.mValueB);
    theStep(ioSlot.mValueC);
  }
  return theResult;
}

}  // namespace

ESResult KDPlayerSlotOptions::Save(FSBasicFile& inFile) const {
  // Both late values are written regardless of version, so the stream must be restored as 2.25 or
  // later, or their bytes stay unread.
  return WalkSlot(*this, true, [&inFile](const auto& inField) -> ESResult {
    if constexpr (std::is_same_v<std::decay_t<decltype(inField)>, UWideString>) {
      return inField.Save(inFile);
    } else {
      return inFile.Write(inField);
    }
  });
}

ESResult KDPlayerSlotOptions::Restore(int32_t inMajor, int32_t inMinor, FSBasicFile& inFile) {
  // Reading into a copy leaves this slot untouched on failure. Starting from the current values
  // also keeps mValueF, and mValueB and mValueC when the stream predates them.
  KDPlayerSlotOptions theRead = *this;
  const bool theWithValuesBC =
      KDIsVersionAtLeast(inMajor, inMinor, kkdsvSlotValuesMajor, kkdsvSlotValuesMinor);
  const ESResult theResult =
      WalkSlot(theRead, theWithValuesBC, [&inFile](auto& ioField) -> ESResult {
        if constexpr (std::is_same_v<std::decay_t<decltype(ioField)>, UWideString>) {
          return ioField.Load(inFile);
        } else {
          return inFile.Read(ioField);
        }
      });
  if (theResult != keseOK) return theResult;
  theRead.mPreviousState = theRead.mState;
  *this = theRead;
  return keseOK;
}
