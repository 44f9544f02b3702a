// Terrain and world tables: terrain kinds, cliff terrain, terrain types, the
// world's numbered rule constants and the random-map table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/database/KDMedia.h"

class FSBasicFile;
class GETexture;
class KDRecord;
class UResourceFile;

// ------------------------------------------------------------------ terrain
class KDTerrainEntry : public KDMedia {
 public:
  explicit KDTerrainEntry(const KDRecord& inRecord);
  ~KDTerrainEntry() override;
  KDTerrainEntry(const KDTerrainEntry&) = delete;
  KDTerrainEntry& operator=(const KDTerrainEntry&) = delete;

  int32_t GetID() const { return mID; }
  const UWideString& GetBaseTexture() const { return mBaseTexture; }
  const UWideString& GetSecondTexture() const { return mSecondTexture; }
  const UWideString& GetThirdTexture() const { return mThirdTexture; }
  int32_t GetTextureSetSlot() const { return mTextureSetSlot; }
  int32_t GetNameStringID() const { return mNameStringID; }
  /// The display name from the database string table ("" when it has none).
  UWideString GetName(const UResourceFile& inDBStrings) const;
  const std::array<float, 3>& GetColor() const { return mColor; }
  const std::vector<int32_t>& GetIDList() const { return mIDList; }
  int32_t GetWholeValue() const { return mWholeValue; }
  /// The editor's Map and Terrain tabs offer the terrain.
  bool GetShowInEditor() const { return mShowInEditor != 0; }
  /// Painting it adds decorations and leaves the tiles' terrain.
  bool GetDecorationOnly() const { return mDecorationOnly != 0; }
  int32_t GetTerrainKind() const { return mTerrainKind; }
  /// The decoration units are the id list's classes, scattered on this
  /// percentage of the tiles (the whole value), by random maps and painting.
  int32_t GetDecorationDensity() const { return mWholeValue; }
  const std::vector<int32_t>& GetDecorationClasses() const { return mIDList; }
  ESResult AcquireTextures() { return AcquireMedia(); }
  ESResult ReleaseTextures() { return ReleaseMedia(); }
  /// The picture the editor shows for the terrain (null until loaded, or
  /// when neither it nor the stand-in exists); the entry holds one reference.
  GETexture* GetPreviewTexture() const { return mPreviewTexture; }
  /// Loads the preview from the base texture's name, or the stand-in.
  void LoadPreviewTexture();

 protected:
  ESResult LoadMedia() override;
  ESResult UnloadMedia() override;

 private:
  UWideString mBaseTexture;
  UWideString mSecondTexture;
  UWideString mThirdTexture;
  std::array<float, 3> mColor{1.0f, 1.0f, 1.0f};
  int32_t mTextureSetSlot = -1;
  int32_t mNameStringID = 0;
  int32_t mID = 0;
  int32_t mTerrainKind = 0;
  int32_t mKeptValue236 = 0;
  uint8_t mShowInEditor = 0;
  uint8_t mDecorationOnly = 0;
  uint8_t mKeptFlag234 = 0;
  std::array<int32_t, 3> mKeptValues264{};
  int32_t mWholeValue = 0;  ///< whole part of the absolute value of the float at 288
  uint8_t mKeptFlag303 = 0;
  std::vector<int32_t> mIDList;
  GETexture* mPreviewTexture = nullptr;
};

class KDTerrainTable {
 public:
  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDTerrainEntry* Get(int64_t inIndex);
  /// The last entry with that id, or null.
  static KDTerrainEntry* FindByID(int32_t inID);
  /// The texture-set slot of the first entry with a base texture and a slot.
  static int32_t GetDefaultSlot();
  /// Gives every entry its preview picture (those loaded already keep theirs).
  static void LoadPreviewTextures();
};

// ------------------------------------------------------------ cliff terrain
struct KDCliffTerrainEntry {
  explicit KDCliffTerrainEntry(const KDRecord& inRecord);
  int32_t GetID() const { return mID; }
  UWideString mName;
  int32_t mID = 0;
  std::array<int32_t, 3> mValues{};
  uint8_t mFlag = 0;
};

class KDCliffTerrainTable {
 public:
  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDCliffTerrainEntry* Get(int64_t inIndex);
  /// Index of the first present record, −1 when none.
  static int32_t GetFirstIndex();
};

// ------------------------------------------------------------ terrain types
struct KDTerrainTypeEntry {
  explicit KDTerrainTypeEntry(const KDRecord& inRecord);
  std::array<int32_t, 5> mValues{};
  uint8_t mFlag = 0;
};

class KDTerrainTypeTable {
 public:
  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDTerrainTypeEntry* Get(int64_t inIndex);
};

// -------------------------------------------------------------------- world
/// One 32-byte world-table entry: word 0 is the value as a float, words 5 and
/// 6 integer bounds that some entries use.
struct KDWorldEntry {
  float mValue = 0.0f;
  std::array<int32_t, 4> mWords{};
  int32_t mIntValue = 0;
  int32_t mSecondIntValue = 0;
  int32_t mLastWord = 0;
};

class KDWorldTable {
 public:
  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  /// The entry's float value. Every accessor is range-checked: an entry the
  /// file did not hold reads as zero.
  static float GetValue(int64_t inIndex);
  static int32_t GetIntValue(int64_t inIndex);
  static int32_t GetSecondIntValue(int64_t inIndex);
  /// The whole entry (all zero when out of range).
  static const KDWorldEntry& GetRule(int64_t inIndex);
  /// The first word of entry 42 as an integer, which the map code uses.
  static int32_t GetMapSetting();
  /// The entry's second value: the float whose bits its first word holds.
  static float GetSecondValue(int64_t inIndex);

  /// The four game speeds a player chooses from (lines 0..3 of the speed
  /// choice): the two values of entry 81, then the two of entry 82. Any
  /// other line is line 1, the normal speed.
  static constexpr int32_t kGameSpeedLines = 4;
  static float GetGameSpeed(int32_t inLine);
  /// The first line whose speed is at least inSpeed; the last line above them all.
  static int32_t GetGameSpeedLine(float inSpeed);
};

// --------------------------------------------------------------- random map
class KDRandomMapTable {
 public:
  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  /// One empty object per record: the records carry nothing the game reads.
  static uint32_t GetCount();
};
