// The shared visual description of one kind of unit, read from a ".udf"
// file: per animation slot the model, textures and timing; the graphic and
// sound effects started on unit events or animation frames; the drawing
// values; and, while media users exist, the loaded models, textures, effect
// and sound definitions with the model sub-parts. Made and cached by
// RTSUnitManager; users hold references and give them back with Release.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"
#include "engine/um/UMTypes.h"

class FSBasicFile;
class FSFile;
class GEModel;
class GEModelManager;
class GEModelNode;
class GERasterizer;
class GETransformation;
class GEViewport;
class GETexture;
class GETextureManager;
class RTSEffect;
class RTSOrbital;
class RTSPreferences;
class RTSSound;
class RTSTread;
class RTSTurret;
class RTSUnitEffectSource;
class RTSUnitSoundSource;
class RTSWheel;

/// Result of a descriptor file that is not one: bad magic, an unknown
/// version, a slot count past the slots, or a file not open for reading.
inline constexpr ESResult kertsudfMalformed = keseNotFound;
static_assert(kertsudfMalformed == 9, "descriptor readers answer 9 for a malformed file");

class RTSUnitDescriptor : public UReferenceCounter {
 public:
  static constexpr uint32_t kSlotCount = 34;
  static constexpr uint32_t kDetailSlots = 3;
  static constexpr uint32_t kMountTypes = 11;
  static constexpr uint32_t kNewestVersion = 22;
  static constexpr uint32_t kMagic = 0x52545355;  ///< the bytes "USTR"
  /// Frame numbers a file may name (those of the largest model); the
  /// per-frame lists are sized by them.
  static constexpr uint32_t kMaxFrames = 4096;
  /// "any animation" / "no condition" in the graphic effect entries.
  static constexpr uint32_t kAny = 2147483647;

  struct AnimationTiming {
    uint32_t mFirstFrame = 0;
    uint32_t mLastFrame = 0;  ///< inclusive
    uint32_t mFrameTime = 100;  ///< ms per frame
    uint32_t mLoopPause = 0;    ///< ms at the end of a cycle
    uint32_t mTransitionTime = 300;  ///< ms of blend from the previous animation
    uint8_t mLoops = 1;
    uint8_t mHalvable = 1;
    uint8_t mSpeedScaled = 0;
    uint8_t mInterpolated = 1;
    bool operator==(const AnimationTiming&) const = default;
  };

  class UnitDescModelData;

  struct AnimationMedia {
    UWideString mModelName;
    UWideString mTextureName;
    UWideString mTexture2Name;
    UWideString mTexture3Name;
    UWideString mTexture4Name;
    UWideString mTexture5Name;
    uint8_t mTextureOption = 0;
    // Loaded media (presentation; while media users exist).
    UnitDescModelData* mModelData = nullptr;  ///< one reference per slot
    GETexture* mTexture = nullptr;
    GETexture* mTexture2 = nullptr;
    GETexture* mTexture3 = nullptr;
    GETexture* mTexture4 = nullptr;
    GETexture* mTexture5 = nullptr;
  };

  /// Where a graphic effect sits on the model of one animation slot.
  struct Attachment {
    GEModelNode* mNode = nullptr;  ///< belongs to the slot's detail-slot-2 model
    uint32_t mPointIndex = 0;
    uint32_t mSubPartKind = 0;  ///< 0 none, 1 orbital, 2 turret, 3 wheel
    uint32_t mSubPartIndex = 0;
  };

  struct GraphicEffect {
    UWideString mEffectName;
    UWideString mAttachPointName;
    uint32_t mRequiredAnimation = kAny;
    uint32_t mEvent = 0;
    uint32_t mParameter = 0;
    uint32_t mChoice = 1;
    uint32_t mRequiredValue = kAny;
    uint32_t mFrame = 0;
    float mScale = 1.0f;
    RTSEffect* mEffect = nullptr;  ///< one reference while media are loaded
    std::map<uint32_t, Attachment> mAttachPoints;  ///< by animation slot
  };

  struct SoundEffect {
    UWideString mSoundName;
    uint32_t mEvent = 0;
    uint32_t mChoice = 1;
    uint32_t mFrame = 0;
    RTSSound* mSound = nullptr;  ///< one reference while media are loaded
  };

  /// The loaded model of the slots that name one model: three detail slots
  /// (0 drawn, 1 drawn when small on screen, 2 the reference for size,
  /// attach points and sub-parts) and what walking them found.
  class UnitDescModelData : public UReferenceCounter {
   public:
    using MountList = std::vector<std::pair<GEModelNode*, uint32_t>>;  ///< (node, point index)
    ~UnitDescModelData() override;
    GEModel* mModels[kDetailSlots] = {nullptr, nullptr, nullptr};  ///< one reference each
    std::map<uint32_t, int32_t> mFrameMap;  ///< frames dropped at load → -1
    std::map<uint32_t, MountList> mMountPoints[kDetailSlots];  ///< by mount type 0..10, sorted
    UMVector3 mMountPositions[kDetailSlots][kMountTypes];
    std::vector<std::pair<GEModelNode*, uint32_t>> mPlayerColorMaterials[kDetailSlots];  ///< (node, material)
    std::vector<GEModelNode*> mNoBurnNodes;
  };

  RTSUnitDescriptor();
  ~RTSUnitDescriptor() override;
  RTSUnitDescriptor(const RTSUnitDescriptor&) = delete;
  RTSUnitDescriptor& operator=(const RTSUnitDescriptor&) = delete;

  // --- The file (RTSUnitDescriptorReader.cpp, RTSUnitDescriptorWriter.cpp)
  /// Reads a descriptor file, opening (and closing) it when it is closed.
  /// A file open in another mode than reading is kertsudfMalformed.
  ESResult Load(FSFile& inFile);
  /// Reads from an open stream at its position.
  ESResult Load(FSBasicFile& inStream);
  /// Writes the descriptor's values in the layout of inVersion (0..22);
  /// the data compiler writes kNewestVersion.
  ESResult Save(FSBasicFile& inStream, uint32_t inVersion = kNewestVersion) const;

  /// Back to the reset values (deletes every entry and list).
  void Reset();

  // --- Users
  /// Gives back a user's reference; the last user's release takes the
  /// descriptor out of the cache, which destroys it.
  void Release();

  /// One more media user; the first loads the media (models, textures,
  /// effects, sounds). Every caller returns with the media complete.
  ESResult AcquireMedia(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                        RTSUnitEffectSource* inEffects, RTSUnitSoundSource* inSounds,
                        const RTSPreferences* inPreferences, bool inHalveFrames);
  /// One media user less; the last unloads them.
  ESResult ReleaseMedia(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                        RTSUnitEffectSource* inEffects, RTSUnitSoundSource* inSounds);
  uint32_t GetMediaUseCount() const;

  // --- Event lists: entry numbers, or null (event 0 picks the frame's list)
  const std::vector<uint32_t>* GetRandomEffectList(uint32_t inEvent, uint32_t inFrame) const;
  const std::vector<uint32_t>* GetEffectList(uint32_t inEvent, uint32_t inFrame) const;
  const std::vector<uint32_t>* GetRandomSoundList(uint32_t inEvent, uint32_t inFrame) const;
  const std::vector<uint32_t>* GetSoundList(uint32_t inEvent, uint32_t inFrame) const;

  // --- Drawing queries (RTSUnitDescriptorMedia.cpp)
  /// The frame inside the slot's model: frame, or frame - 1 when dropped.
  uint32_t GetModelFrame(uint32_t inSlot, uint32_t inFrame) const;
  /// 0 draw detail slot 0, 1 draw detail slot 1. inPixelSize measures the
  /// detail-slot-2 model on screen (the rasterizer's pixel size at the
  /// draw's transformation and scale).
  uint32_t ChooseDrawLod(const RTSPreferences* inPreferences, uint32_t inSlot,
                         const std::function<float(const GEModel&)>& inPixelSize) const;
  /// The same, measuring the model with the rasterizer's pixel size through
  /// inViewport at the draw's placement and scale.
  uint32_t ChooseDrawLod(const RTSPreferences* inPreferences, uint32_t inSlot, const GERasterizer& inRasterizer,
                         const GEViewport& inViewport, const GETransformation& inPlacement, float inScale) const;
  /// True and the index of the first turret (detail slots 0, 1, 2) on
  /// inNode; false when none.
  bool FindTurret(const GEModelNode* inNode, uint32_t& outIndex) const;
  void ApplyPlayerColor(const UMVector4& inColor, uint32_t inSlot, uint32_t inDetailSlot, float inValue);
  void ApplyPlayerColorAlpha(const UMVector4& inColor, uint32_t inSlot, uint32_t inDetailSlot, float inValue);
  void ClearPlayerColorAlpha(uint32_t inSlot, uint32_t inDetailSlot);
  void SetNoBurnNodesMarked(uint32_t inSlot, bool inMarked);
  /// The world position of graphic entry inEntry's attach point; the
  /// transformation's translation when it has none.
  UMVector3 GetAttachPoint(uint32_t inEntry, uint32_t inSlot, uint32_t inFrame, uint32_t inNextFrame, float inBlend,
                           float inScale, const UMMatrix& inTransformation) const;
  /// The same, with the attach node's world transformation.
  UMVector3 GetAttachTransform(uint32_t inEntry, uint32_t inSlot, uint32_t inFrame, uint32_t inNextFrame, float inBlend,
                               float inScale, const UMMatrix& inTransformation, UMMatrix& outTransformation) const;
  void GetAttachInfo(uint32_t inEntry, uint32_t inSlot, uint32_t& outKind, uint32_t& outIndex) const;
  RTSEffect* GetEffectEntryEffect(uint32_t inEntry) const;
  float GetEffectEntryScale(uint32_t inEntry) const;
  RTSSound* GetSoundEntrySound(uint32_t inEntry) const;

  // --- Loaded from the file (read-only after loading)
  std::vector<GraphicEffect*> mGraphicEffects;  ///< owned; index = entry number
  std::vector<SoundEffect*> mSoundEffects;      ///< owned
  AnimationTiming mAnimationTimings[kSlotCount];
  AnimationMedia mAnimationMedia[kSlotCount];
  UWideString mNote;
  uint32_t mVersion = 0;
  float mLodPixelSize = 0.0f;
  float mRenderStateFactor = 0.0f;
  float mDrawScale = 1.0f;
  float mBurnTextureScale = 2.5f;
  float mSpareRate = 1.0f / 1500.0f;
  uint32_t mBurnCycleTime = 1500;  ///< ms
  uint32_t mDamageDrawMode = 1;
  uint32_t mLodScheme = 1;
  uint32_t mMaxTextureQuality = 2;
  uint8_t mDrawSwitch1 = 0, mDrawSwitch2 = 0, mDrawSwitch3 = 0, mDrawSwitch4 = 1, mDrawSwitch5 = 0,
          mDrawSwitch6 = 1, mDrawSwitch7 = 0;
  uint8_t mBloodFlag = 1;  ///< given by the cache; picks no-blood effect variants

  // Derived from the file at load
  uint32_t mFrameCount = 0;  ///< largest LastFrame + 1, at least 1 after a load
  std::vector<uint32_t> mAnimation0Variants, mExtraAnimations, mAnimation5Variants, mAnimation4Variants;

  // Media state (while media users exist)
  std::vector<RTSOrbital*> mOrbitals[kDetailSlots];
  std::vector<RTSTread*> mTreads[kDetailSlots];
  std::vector<RTSTurret*> mTurrets[kDetailSlots];
  std::vector<RTSWheel*> mWheels[kDetailSlots];
  uint32_t mPlayerColorMode = 0;  ///< 0 none yet, 1 "player color", 2 "player color alpha"
  uint8_t mHalvedFrames = 0;

 private:
  using EntryList = std::vector<uint32_t>;
  using FrameLists = std::vector<std::unique_ptr<EntryList>>;
  using EventLists = std::map<uint32_t, EntryList>;

  // Reader steps
  ESResult ReadBody(FSBasicFile& inStream);
  ESResult ReadAnimationMedia(FSBasicFile& inStream, uint32_t inSlot);
  ESResult ReadFlaggedString(FSBasicFile& inStream, uint32_t inSlot, UWideString AnimationMedia::*inField);
  ESResult ReadTiming(FSBasicFile& inStream, uint32_t inSlot);
  ESResult ReadTail(FSBasicFile& inStream);
  ESResult WriteAnimationMedia(FSBasicFile& inStream, uint32_t inVersion, uint32_t inSlot) const;
  ESResult WriteTail(FSBasicFile& inStream, uint32_t inVersion) const;
  void BuildEventLists();
  void BuildAnimationLists();
  void DeleteEntries();
  static const EntryList* FindList(const EventLists& inEvents, const FrameLists& inFrames, uint32_t inEvent,
                                   uint32_t inFrame);

  // Media steps (RTSUnitDescriptorMedia.cpp)
  ESResult LoadModels(GEModelManager* inModelManager, GETextureManager* inTextureManager,
                      const RTSPreferences* inPreferences, bool inHalveFrames);
  ESResult LoadTextures(GETextureManager* inTextureManager, const RTSPreferences* inPreferences);
  ESResult AcquireEffects(RTSUnitEffectSource* inEffects);
  ESResult AcquireSounds(RTSUnitSoundSource* inSounds);
  ESResult ReleaseModels(GEModelManager* inModelManager);
  ESResult ReleaseTextures(GETextureManager* inTextureManager);
  ESResult ReleaseEffects(RTSUnitEffectSource* inEffects);
  ESResult ReleaseSounds(RTSUnitSoundSource* inSounds);
  void WalkModel(UnitDescModelData& ioData, uint32_t inDetailSlot, const GEModelNode& inNode, uint32_t inFrame,
                 const UMMatrix& inParent, std::vector<UnitDescModelData::MountList>* ioCollect);
  void CreateSubParts(GEModelNode* inNode, const UMMatrix& inParent, uint32_t inDetailSlot);
  void DeleteSubParts();
  void ResolveAttachPoints();
  const Attachment* FindAttachment(uint32_t inEntry, uint32_t inSlot) const;
  UMVector3 ComputeAttachment(const Attachment& inAttachment, uint32_t inSlot, uint32_t inFrame,
                              uint32_t inNextFrame, float inBlend, float inScale, const UMMatrix& inTransformation,
                              UMMatrix* outTransformation) const;

  // Event lists (entry numbers per frame and per event)
  FrameLists mRandomEffectsByFrame, mEffectsByFrame, mRandomSoundsByFrame, mSoundsByFrame;
  EventLists mRandomEffectsByEvent, mEffectsByEvent, mRandomSoundsByEvent, mSoundsByEvent;

  // Guarded by the descriptor media lock (shared by all descriptors)
  uint32_t mMediaUseCount = 0;
  std::atomic<uint8_t> mMediaLoading{0};  ///< 1 while one thread loads the media
};
