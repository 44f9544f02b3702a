// A fog-of-war image: what a player last saw of a unit, kept on the tiles
// the unit covered until the player sees one of them again. A simple image
// shows the live unit's class; a complex one freezes the unit's
// transformation, animation, frame, hit points and facing. Images are made,
// placed and released by gDoppelgangerManager, which owns their pools; they
// run on the simulation thread under the world lock and are saved with the
// tiles.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/um/UMTypes.h"
#include "engine/u/UReferenceCounter.h"
#include "rts/units/RTSUnit.h"

class FSBasicFile;
class KDPlayer;
class KDTile;
class KDUnit;

class KDDoppelganger : public UReferenceCounter {
 public:
  /// The tile position of an image without one.
  static constexpr int32_t kNoTile = -10000;

  KDDoppelganger() = default;
  KDDoppelganger(const KDDoppelganger&) = delete;
  KDDoppelganger& operator=(const KDDoppelganger&) = delete;
  ~KDDoppelganger() override = default;

  // Virtual operations, in slot order.
  /// Reads the record that Save writes; a field that cannot be read fails
  /// the record with its error.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// After loading: finds the unit and the viewer and joins the tiles; an
  /// image whose unit or viewer is gone is released (the answer is then
  /// keseOK: it simply disappears).
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Save(FSBasicFile& outFile) const;
  virtual void InitFromUnit(KDUnit* inUnit, KDPlayer* inViewer, KDTile* inTile);
  virtual void InitFromDoppelganger(const KDDoppelganger& inOther);
  virtual int32_t GetAnimation() const { return 0; }
  virtual const class KDComplexDoppelganger* GetComplexImage() const { return nullptr; }
  virtual bool IsComplete() const { return true; }
  virtual int32_t GetFrame() const { return 0; }
  virtual bool IsHidden() const { return false; }
  virtual bool IsComplex() const { return false; }
  /// Writes the image's position into the transformation: the live unit's
  /// for a simple image, the frozen one for a complex image.
  virtual void GetPosition(UMMatrix& ioTransformation) const;
  virtual float GetScale() const;
  /// -1: not kept.
  virtual int32_t GetHitPoints() const { return -1; }
  KDTile* GetTile() const { return mTile; }
  virtual int32_t GetTileX() const;
  virtual int32_t GetTileY() const;
  virtual float GetYaw() const { return 0.0f; }
  /// Drops the unit reference and returns the fields to their start.
  virtual void Release();
  /// Release, then back to the manager's pool.
  virtual void RemoveFromManager();

  KDUnit* GetUnit() const { return mUnit; }
  KDPlayer* GetViewer() const { return mViewer; }
  /// The viewer's player number (the saved one before repair); 0 without.
  uint32_t GetViewerNumber() const;
  uint32_t GetUnitID() const;
  bool IsUnitValid() const;

  // Saved (by id and number), checksummed through the tile.
  KDTile* mTile = nullptr;      ///< the anchor tile: the one whose record saves the image
  KDUnit* mUnit = nullptr;      ///< one reference held
  KDPlayer* mViewer = nullptr;  ///< the player shown the image
  int16_t mTag = -1;
  // Read from a record until RepairPointers resolves them.
  uint32_t mSavedUnitID = 0;
  uint32_t mSavedViewer = 0;
};

class KDComplexDoppelganger final : public KDDoppelganger {
 public:
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  ESResult Save(FSBasicFile& outFile) const override;
  void InitFromUnit(KDUnit* inUnit, KDPlayer* inViewer, KDTile* inTile) override;
  void InitFromDoppelganger(const KDDoppelganger& inOther) override;
  int32_t GetAnimation() const override { return mAnimation; }
  const KDComplexDoppelganger* GetComplexImage() const override { return this; }
  bool IsComplete() const override { return (static_cast<uint32_t>(mHitPoints) & kCompleteBit) != 0; }
  int32_t GetFrame() const override { return mFrame; }
  bool IsHidden() const override { return mIsHidden != 0; }
  bool IsComplex() const override { return true; }
  void GetPosition(UMMatrix& ioTransformation) const override { ioTransformation = mTransformation; }
  float GetScale() const override { return mScale; }
  int32_t GetHitPoints() const override { return static_cast<int32_t>(static_cast<uint32_t>(mHitPoints) & ~kCompleteBit); }
  int32_t GetTileX() const override { return mTileX; }
  int32_t GetTileY() const override { return mTileY; }
  float GetYaw() const override { return mYaw; }
  void Release() override;
  void RemoveFromManager() override;
  const UMMatrix* GetTransformation() const { return &mTransformation; }

  static constexpr uint32_t kCompleteBit = 0x80000000u;

  // Saved.
  UMMatrix mTransformation;
  int32_t mGraphicObject = -1;  ///< the graphics-table number drawn; -1 = the unit's own
  int32_t mAnimation = 0;
  int32_t mEffectInstanceA = -1;
  int32_t mEffectInstanceB = -1;
  float mYaw = 0.0f;            ///< derived from mTransformation
  float mScale = 1.0f;
  int32_t mHitPoints = 0;       ///< bits 0-30: hit points (resources: the amount); bit 31: complete
  int32_t mTileX = kNoTile;
  int32_t mTileY = kNoTile;
  int32_t mFrame = 0;
  uint8_t mIsHidden = 0;

 private:
  void ResetLook();
  void UpdateYaw();
};
