// Media tables: graphic objects, graphic effects, sounds, music and buttons.
// Records are looked up by index; their media are loaded on first use through
// the engine's managers (gUnitDescriptorManager, gModelManager,
// gTextureManager, gSoundManager, gConductor) and released at the last use.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <set>
#include <vector>

#include "engine/ge/GETexture.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/database/KDMedia.h"
#include "kadrel/database/KDRecordTable.h"

class FSBasicFile;
class KDRecord;
class KDGraphicObject;
class KDSoundObject;
class KDMusicObject;
class KDButtonObject;
class KDTerrainEntry;
class GERasterizer;
class GETexture;
class RTSPreferences;
class RTSSound;
class SESMInstanceNode;
class RTSUnitDescriptor;
class RTSUnitEffectSource;
class RTSUnitSoundSource;

/// The terrain textures fill the map's texture sets, which the map component
/// owns: it installs this to load them. While none is installed, terrain
/// media load as nothing (headless runs and tests).
class KDMediaServices {
 public:
  virtual ~KDMediaServices() = default;
  virtual ESResult LoadTerrain(KDTerrainEntry& ioEntry) = 0;
  virtual void UnloadTerrain(KDTerrainEntry& ioEntry) = 0;
};
/// Installs the services (null: none). Not owned.
void KDSetMediaServices(KDMediaServices* inServices);
KDMediaServices* KDGetMediaServices();

/// The preferences that media loading reads, as the stored preferences hold
/// them ("Show Blood", "Is Blood Allowed", "High Resolution Animations").
struct KDMediaPreferences {
  bool mShowBlood = true;
  bool mIsBloodAllowed = true;
  bool mHighResolutionAnimations = false;
};

/// What media loading needs of the game above the database. Start-up
/// installs it before any media are used; a member left null means none:
/// no effect classes or sound definitions are loaded, the graphics
/// preferences are the unit descriptors' defaults, the preferences are those
/// of KDMediaPreferences and textures are loaded at full size.
struct KDMediaSources {
  RTSUnitEffectSource* mEffectClasses = nullptr;    ///< the effect-class manager
  RTSUnitSoundSource* mSoundDefinitions = nullptr;  ///< the sound-definition manager (".sdf")
  const RTSPreferences* mGraphicsPreferences = nullptr;
  KDMediaPreferences (*mPreferences)() = nullptr;    ///< asked at each load
  const GERasterizer* mRasterizer = nullptr;         ///< its display mode picks reduced textures
};
/// Not thread-safe: set while no media are being loaded.
void KDSetMediaSources(const KDMediaSources& inSources);
const KDMediaSources& KDGetMediaSources();

/// Writes the media report of the media tables (effects used without being
/// preloaded, graphic objects, sounds, buttons, terrain) to inFile.
void KDDumpMediaTables(std::FILE* inFile);

// ---------------------------------------------------------------- graphics
class KDGraphicObject : public KDMedia {
 public:
  explicit KDGraphicObject(const KDRecord& inRecord);
  ~KDGraphicObject() override;

  const UWideString& GetDescriptorName() const { return mDescriptorName; }
  int32_t GetGroup() const { return mGroup; }
  int32_t GetPresent() const { return mPresent; }
  uint8_t GetKeptFlag() const { return mKeptFlag; }
  /// How many times the media were loaded from disk.
  int32_t GetLoadCount() const { return mLoadCount.load(); }
  /// The unit descriptor while the media are loaded, else null.
  RTSUnitDescriptor* GetUnitDescriptor() const { return mUnitDescriptor; }
  /// The unit descriptor for the simulation. The tick reads animation
  /// timings, turrets and model data from it, and every machine must read the
  /// same whether or not its pre-loader has reached this object yet: the
  /// first call loads the media on the calling thread and holds them until
  /// KDReleaseSimulationMedia. Null when the media do not load (not tried
  /// again until then, so that every turn answers alike).
  RTSUnitDescriptor* GetSimulationDescriptor();
  /// Gives back the simulation's hold; true when there was one.
  bool ReleaseSimulationHold();

 protected:
  ESResult LoadMedia() override;
  ESResult UnloadMedia() override;

 private:
  UWideString mDescriptorName;  ///< "StandIn" when the record names none
  RTSUnitDescriptor* mUnitDescriptor = nullptr;  ///< one reference while loaded
  int32_t mGroup = -1;
  int32_t mPresent = -1;
  uint8_t mKeptFlag = 1;
  std::atomic<int32_t> mLoadCount{0};
  std::atomic<bool> mSimulationAsked{false};  ///< GetSimulationDescriptor has loaded or failed
  bool mSimulationHeld = false;               ///< the simulation holds one use
};

/// Gives back every graphic object's simulation hold (the game is over).
void KDReleaseSimulationMedia();

inline constexpr uint32_t kkdGraphicObjectGroups = 72;

ESResult KDLoadDBGraphics(FSBasicFile& inFile);
void KDReleaseDBGraphics();
uint32_t KDGetGraphicObjectCount();
KDGraphicObject* KDFindGraphicObject(int64_t inIndex);
/// The graphic objects of group inGroup (0..71) in table order; filled by
/// KDBuildGraphicObjectGroups once the graphics table is loaded.
const std::vector<KDGraphicObject*>& KDGetGraphicObjectGroup(uint32_t inGroup);
void KDBuildGraphicObjectGroups();

// ---------------------------------------------------------- graphic effects
class KDGraphicEffect : public KDMedia {
 public:
  explicit KDGraphicEffect(const KDRecord& inRecord);
  ~KDGraphicEffect() override = default;

  /// Counts a use of this effect, its two linked effects and its chain, and
  /// acquires their graphic objects. With inCheckPreloaded, an effect whose
  /// graphic object was not in use yet is noted as used without preloading.
  /// An effect already being acquired further up the same walk (a cycle in
  /// the links) is skipped; two links to one effect count it twice.
  ESResult AcquireEffect(bool inCheckPreloaded);
  /// Mirrors AcquireEffect.
  ESResult ReleaseEffect();
  ESResult AcquireMedia() override { return AcquireEffect(false); }
  ESResult ReleaseMedia() override { return ReleaseEffect(); }

  int32_t GetID() const { return mID; }
  int32_t GetGroup() const { return mGroup; }
  int32_t GetEffectUseCount() const { return mEffectUseCount.load(); }
  KDGraphicObject* GetGraphicObject() const { return mGraphicObject; }
  KDGraphicEffect* GetFirstLink() const { return mFirstLink; }
  KDGraphicEffect* GetSecondLink() const { return mSecondLink; }
  KDGraphicEffect* GetNextEffect() const { return mNextEffect; }
  int32_t GetKeptValue(uint32_t inIndex) const;  ///< 0..23, in record order
  uint8_t GetKeptFlag(uint32_t inIndex) const;   ///< 0..4

  /// Turns the stored indexes into pointers (after the table is loaded).
  void ResolveLinks();

 protected:
  ESResult LoadMedia() override { return keseOK; }
  ESResult UnloadMedia() override { return keseOK; }

 private:
  template <class Step>
  void Walk(std::vector<const KDGraphicEffect*>& ioPath, Step&& inStep);

  int32_t mID = 0;
  int32_t mGroup = 0;
  int32_t mGraphicObjectIndex = -1;
  int32_t mLinkIndexes[3] = {-1, -1, -1};
  std::array<int32_t, 24> mKeptValues{};
  std::array<uint8_t, 5> mKeptFlags{};
  KDGraphicObject* mGraphicObject = nullptr;
  KDGraphicEffect* mFirstLink = nullptr;
  KDGraphicEffect* mSecondLink = nullptr;
  KDGraphicEffect* mNextEffect = nullptr;
  /// Changed by every thread that shows effects, hence atomic.
  std::atomic<int32_t> mEffectUseCount{0};
};

ESResult KDLoadDBGfxEffects(FSBasicFile& inFile);
void KDReleaseDBGfxEffects();
uint32_t KDGetGraphicEffectCount();
KDGraphicEffect* KDGetGraphicEffect(int64_t inIndex);
/// Ids of effects that were acquired before their graphics were preloaded.
std::set<int32_t> KDGetUnpreloadedGraphicEffects();

// ------------------------------------------------------------------ sounds
class KDSoundObject : public KDMedia {
 public:
  explicit KDSoundObject(const KDRecord& inRecord);
  ~KDSoundObject() override;

  const UWideString& GetFileName() const { return mFileName; }
  const UWideString& GetDefinitionName() const { return mDefinitionName; }
  float GetOwnVolume() const { return mVolume; }
  void SetVolume(float inVolume) { mVolume = inVolume; }
  int32_t GetLoadParameter1() const { return mLoadParameter1; }
  int32_t GetLoadParameter2() const { return mLoadParameter2; }
  int32_t GetKeptValue() const { return mKeptValue; }
  uint8_t GetPlayFlag() const { return mPlayFlag; }
  /// The engine's id of the loaded sound, −1 when not loaded.
  int32_t GetSoundID() const { return mSoundID; }
  void SetSoundID(int32_t inID) { mSoundID = inID; }
  /// The sound definition while the media are loaded (null without one).
  RTSSound* GetSoundDefinition() const { return mSoundDefinition; }

  // Playing. A sound definition's own sound plays through the definition
  // manager that comes with the sound effects; the object's file is played
  // here through the sound manager.
  /// Loads the file afresh and plays it once at inFactor × the volume; the
  /// sound manager unloads it when it has played. keseOK, or keseNotFound
  /// when there is nothing to play or playing failed. outPlayID, when
  /// given, takes the sound's play id (-1 when nothing plays).
  ESResult PlayOneShot(float inFactor, int32_t inArgumentA, int32_t inArgumentB, int32_t* outPlayID = nullptr);
  ESResult PlayOneShotDefault() { return PlayOneShot(1.0f, 0, 0); }
  /// Starts the loaded sound as an instance at the volume, centred; the
  /// node carries one reference for the caller (null when nothing started).
  SESMInstanceNode* StartInstance();
  /// The play id of a started instance, or -1.
  int32_t StartInstanceID();
  /// Starts the loaded sound at inVolume (not scaled by the object's own),
  /// with a pan (−1 left .. 1 right), a frequency factor and the looping
  /// byte; the node carries one reference for the caller (null when nothing
  /// is loaded or nothing started).
  SESMInstanceNode* StartInstanceWithParameters(float inVolume, float inPan, float inFrequency, uint8_t inLooping);
  /// Whether the sound loops: its definition's flag when it has one, else
  /// its own play flag; false while nothing is loaded.
  bool IsLooping() const;
  /// Starts the loaded sound as heard from inPoint.
  SESMInstanceNode* StartInstanceAt(const GE3DPoint& inPoint);
  /// The volume (the object's volume × the listener's attenuation), pan and
  /// attenuation of the sound at inPoint.
  void ComputePositional(const GE3DPoint& inPoint, float& outVolume, float& outPan, float& outAttenuation) const;
  /// The object's volume while its sound is loaded, else 0.
  float GetVolume() const;

 protected:
  ESResult LoadMedia() override;
  ESResult UnloadMedia() override;

 private:
  UWideString mFileName;        ///< the part after the first backslash
  UWideString mDefinitionName;
  RTSSound* mSoundDefinition = nullptr;
  float mVolume = 1.0f;         ///< fraction
  int32_t mSoundID = -1;
  int32_t mLoadParameter1 = 0;
  int32_t mLoadParameter2 = 0;
  int32_t mKeptValue = 0;
  uint8_t mPlayFlag = 0;
};

ESResult KDLoadDBSounds(FSBasicFile& inFile);
void KDReleaseDBSounds();
uint32_t KDGetSoundObjectCount();
KDSoundObject* KDGetSoundObject(int64_t inIndex);

// ------------------------------------------------------------------- music
class KDMusicObject : public KDMedia {
 public:
  explicit KDMusicObject(const KDRecord& inRecord);
  ~KDMusicObject() override;

  int32_t GetID() const { return mID; }
  const UWideString& GetScriptName() const { return mScriptName; }
  const UWideString& GetSecondName() const { return mSecondName; }
  /// Whether the music suits epoch 0..11 and civilization 1..11.
  bool SuitsEpoch(int32_t inEpoch) const;
  bool SuitsCivilization(int32_t inCivilization) const;
  ESResult AcquireScript() { return AcquireMedia(); }
  /// keseInUse when the script is playing: it stays loaded and counted once.
  ESResult ReleaseScript() { return ReleaseMedia(); }

 protected:
  ESResult LoadMedia() override;
  ESResult UnloadMedia() override;

 private:
  int32_t mID = 0;
  UWideString mScriptName;
  UWideString mSecondName;
  std::array<int32_t, 4> mKeptValues{};
  std::array<uint8_t, 12> mEpochs{};
  std::array<uint8_t, 2> mKeptFlags{};
  std::array<uint8_t, 11> mCivilizations{};  ///< civilizations 1..11
};

ESResult KDLoadDBMusicObjects(FSBasicFile& inFile);
void KDReleaseDBMusicObjects();
uint32_t KDGetMusicObjectCount();
KDMusicObject* KDGetMusicObject(int64_t inIndex);

/// The order in which music is played. Used by the music thread only.
class KDMusicTable {
 public:
  /// The local player's civilization (1..11) and current epoch (0..11), or
  /// false when there is no local player. The world answers it.
  using LocalPlayerQuery = bool (*)(int32_t& outCivilization, int32_t& outEpoch);

  /// The next music to play. An empty playlist is refilled from the table:
  /// shuffled with the music generator, cut to the music that suits the
  /// local player's civilization and epoch (all music while there is no
  /// local player), inPreferred moved to the front when it is in it. The
  /// first music is taken out and returned; null when nothing is left.
  static KDMusicObject* GetNextMusic(KDMusicObject* inPreferred);
  /// Installs the local-player query (null: no local player).
  static void SetLocalPlayerQuery(LocalPlayerQuery inQuery);
  /// The music generator's seed: 1 at start-up, the clock's time whenever a
  /// music object is made (when it is not 0).
  static void SeedGenerator(uint32_t inSeed);
  /// Empties the playlist (when the table is released).
  static void ClearPlaylist();
  static const std::deque<KDMusicObject*>& GetPlaylist();
};

// ----------------------------------------------------------------- buttons
inline constexpr uint32_t kkdButtonBorderStyles = 7;
struct KDButtonBorder {
  const char* mTextureName;
  uint8_t mFlag;
};
extern const KDButtonBorder gButtonBorderTextures[kkdButtonBorderStyles];

class KDButtonObject : public KDMedia {
 public:
  explicit KDButtonObject(const KDRecord& inRecord);
  ~KDButtonObject() override;

  const UWideString& GetTextureName() const { return mTextureName; }
  int32_t GetBorderStyle() const { return mBorderStyle; }
  int32_t GetKeptValue(uint32_t inIndex) const { return inIndex < 4 ? mKeptValues[inIndex] : 0; }
  /// The flag of its border style; 0 for a style outside 0..6.
  uint8_t GetBorderFlag() const;
  /// keseOpenFailed when the main texture or one of the "_up", "_down",
  /// "_dither" and "_Embargo" border textures is missing; then no texture is
  /// held. A missing "_Autocast" texture is allowed.
  ESResult AcquireTextures() { return AcquireMedia(); }
  ESResult ReleaseTextures() { return ReleaseMedia(); }

  /// The textures while loaded, in this order (null when not loaded).
  enum Texture : uint32_t { kMain, kUp, kDown, kDither, kEmbargo, kAutocast, kTextureCount };
  GETexture* GetTexture(Texture inTexture) const { return inTexture < kTextureCount ? mTextures[inTexture] : nullptr; }

 protected:
  ESResult LoadMedia() override;
  ESResult UnloadMedia() override;

 private:
  friend ESResult KDReloadButtonTextures();
  void DropTextures();

  std::array<GETexture*, kTextureCount> mTextures{};  ///< one reference each
  UWideString mTextureName;
  std::array<int32_t, 4> mKeptValues{};
  int32_t mBorderStyle = 0;
};

ESResult KDLoadDBButtons(FSBasicFile& inFile);
void KDReleaseDBButtons();
uint32_t KDGetButtonObjectCount();
KDButtonObject* KDGetButtonObject(int64_t inIndex);
/// After the display device was lost: reloads the main and the four border
/// textures of every button in use; the first failure stops and is returned.
ESResult KDReloadButtonTextures();
/// The flag in a texture description that asks for a reduced-size texture
/// (a display mode 800 pixels wide or less).
inline constexpr uint32_t kkdReducedSizeSwitch = 3;
/// A texture description for the display the game shows on: reduced size
/// when the selected screen's mode is 800 pixels wide or less.
GETextureDescription KDDisplayTextureDescription();
