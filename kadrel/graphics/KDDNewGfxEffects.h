// Database table 38 ("db\dbnewgfxeffecttable.dat"): effect definitions by
// name, which code that needs a fixed effect finds by its position in the
// table (the goal markers 25, the mouse-click marks 20 and 21, calamities
// by their records). Read once at start-up, released at shutdown, read-only
// in between.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class RTSEffect;

class KDDNewGfxEffects {
 public:
  KDDNewGfxEffects(int32_t inID, const UWideString& inName) : mID(inID), mName(inName) {}
  virtual ~KDDNewGfxEffects() = default;

  int32_t GetID() const { return mID; }
  const UWideString& GetName() const { return mName; }

  /// Reads the table (a count, then 208-byte records; a negative id skips a
  /// record, moving the later ones up). A record that cannot be read ends
  /// the table there with the records before it kept, and is the result.
  static ESResult LoadTable(FSBasicFile& inFile);
  static void ReleaseTable();
  static bool IsLoaded();
  static uint32_t GetCount();
  /// The entry at inPosition, or null past the end of the table.
  static const KDDNewGfxEffects* GetEntry(int64_t inPosition);
  /// The name at inPosition, or null past the end of the table.
  static const UWideString* GetEffectName(int64_t inPosition);
  /// The effect definition named at inPosition, through the effect cache
  /// (no reference added), or null.
  static RTSEffect* GetEffect(int64_t inPosition);

 private:
  int32_t mID = -1;
  UWideString mName;
};
