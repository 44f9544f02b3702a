// The game's unit and tree techniques (ids 64 to 82): each made with its id,
// its quality level, how many stage modes its validation may try and
// whether it draws a second, blended player-colour pass. Each owns the
// render-state and texture steps of its level and draws one record's model
// in the pose of the frame. Graphics thread, except construction.
#pragma once

#include <memory>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GETechnique.h"
#include "rts/graphics/RTSPrepareSteps.h"

class GEModel;
struct RTSUnitParameters;

enum RTSUnitTechniqueID : uint32_t {
  krtsNormalUnitTechnique = 64,
  krtsAlphaDamagedUnitTechnique = 65,
  krtsDecalDamagedUnitTechnique = 66,
  krtsComplexDamagedUnitTechnique = 67,
  krtsBumpmappedUnitTechnique = 68,
  krtsAlphaDamagedBMUnitTechnique = 69,
  krtsDecalDamagedBMUnitTechnique = 70,
  krtsComplexDamagedBMUnitTechnique = 71,
  krtsBurningUnitTechnique = 72,
  krtsCloakedUnitTechnique = 73,
  krtsWaterCausticUnitTechnique = 74,
  krtsHighlightedUnitTechnique = 75,
  krtsUnitReflectionTechnique = 76,
  krtsNormalTreeTechnique = 77,
  krtsGrowingTreeTechnique = 78,
  krtsWaterCausticTreeTechnique = 79,
  krtsBurningTreeTechnique = 80,
  krtsTreeReflectionTechnique = 81,
  krtsHighlightedTreeTechnique = 82,
  krtsFirstUnitTechnique = 64,
  krtsLastUnitTechnique = 82,
  krtsUnitTechniqueCount = 19,
};

/// The record's technique value that holds the caustic frame's texture.
inline constexpr uint32_t kRTSCausticTextureValue = 1;

class RTSUnitTechnique : public GETechnique {
 public:
  RTSUnitTechnique(uint32_t inID, uint32_t inLevel, uint32_t inModeCount = 1, bool inSecondPass = false);
  ~RTSUnitTechnique() override;

  /// Draws the record (nothing without a model, or with no scale or
  /// opacity); 0.
  virtual ESResult Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen);
  /// 0 when a stage mode passes the device's validation for both passes,
  /// else 9; the first passing mode (or the last tried) is kept.
  ESResult Validate(GERasterizer* inRasterizer, uint32_t inScreen) override;
  /// The model's base colour as the fixed programs' colour constant.
  virtual void BeginDraw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen);
  virtual void EndDraw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen);
  bool GetSecondPass() const { return mSecondPass; }

 protected:
  /// The record's model: its override, else its variant's.
  static GEModel* RecordModel(const RTSUnitParameters& inRecord);
  /// The draw state of the record's frames, opacity and texture.
  static GEModelDrawState MakeState(const RTSUnitParameters& inRecord, float inOpacity, float inBlend);
  /// The record's placement, from its cached copy when that is filled;
  /// fills a copy that may be filled this frame.
  static UMMatrix Placement(RTSUnitParameters& ioRecord, bool inUseCopy, GEModelDrawState& ioState);
  /// Draws the model and the record's connection pieces.
  static void DrawWithPieces(RTSUnitParameters& ioRecord, GEModel& ioModel, const UMMatrix& inPlacement,
                             const GEModelDrawState& inState, GERasterizer& ioRasterizer, uint32_t inScreen);

  std::unique_ptr<RTSPrepareRenderStates> mRenderStates;
  std::unique_ptr<RTSPrepareTextures> mTextures;

 private:
  bool mSecondPass;
  bool mColorConstantOn = false;
};

/// The nodes of a wall or gate model's six connection pieces, hidden while
/// the central model draws (none for other models or records).
uint64_t RTSConnectionPieceMask(const RTSUnitParameters& inRecord, const GEModel& inModel);
/// Draws the wall connection pieces of the record's connection mask: even
/// directions first, each piece turned to its direction.
void RTSDrawConnectionPieces(const RTSUnitParameters& inRecord, GEModel& ioModel, const GEModelDrawState& inState,
                             GERasterizer& ioRasterizer, uint32_t inScreen);
/// Calls inVisit(piece 0..5, yaw in radians) for each connection of the
/// mask (eight 2-bit counts, direction k at (8 - k) × 45°), even
/// directions first.
template <class Visit>
void RTSForEachConnection(uint32_t inMask, Visit inVisit);

/// The special unit techniques draw on their own.
class RTSSpecialUnitTechnique : public RTSUnitTechnique {
 public:
  using RTSUnitTechnique::RTSUnitTechnique;
  ESResult Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) override;
};

/// Trees: one mode, no second pass.
class RTSTreeTechnique : public RTSUnitTechnique {
 public:
  RTSTreeTechnique(uint32_t inID, uint32_t inLevel) : RTSUnitTechnique(inID, inLevel, 1) {}
  ESResult Draw(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) override;
};

class RTSNormalUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSNormalUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsNormalUnitTechnique, inLevel) {}
};
class RTSAlphaDamagedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSAlphaDamagedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsAlphaDamagedUnitTechnique, inLevel) {}
};
class RTSDecalDamagedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSDecalDamagedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsDecalDamagedUnitTechnique, inLevel) {}
};
class RTSComplexDamagedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSComplexDamagedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsComplexDamagedUnitTechnique, inLevel) {}
};
class RTSBumpmappedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSBumpmappedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsBumpmappedUnitTechnique, inLevel, 1, true) {}
};
class RTSAlphaDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSAlphaDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsAlphaDamagedBMUnitTechnique, inLevel, 1, true) {}
};
class RTSDecalDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSDecalDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsDecalDamagedBMUnitTechnique, inLevel, 1, true) {}
};
class RTSComplexDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSComplexDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsComplexDamagedBMUnitTechnique, inLevel, 1, true) {}
};
class RTSBurningUnitTechnique : public RTSSpecialUnitTechnique {
 public:
  explicit RTSBurningUnitTechnique(uint32_t inLevel) : RTSSpecialUnitTechnique(krtsBurningUnitTechnique, inLevel, 2, true) {}
};
class RTSCloakedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSCloakedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsCloakedUnitTechnique, inLevel, 2, true) {}
};
class RTSWaterCausticUnitTechnique : public RTSSpecialUnitTechnique {
 public:
  explicit RTSWaterCausticUnitTechnique(uint32_t inLevel) : RTSSpecialUnitTechnique(krtsWaterCausticUnitTechnique, inLevel) {}
};
class RTSHighlightedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSHighlightedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsHighlightedUnitTechnique, inLevel) {}
};
class RTSUnitReflectionTechnique : public RTSSpecialUnitTechnique {
 public:
  explicit RTSUnitReflectionTechnique(uint32_t inLevel) : RTSSpecialUnitTechnique(krtsUnitReflectionTechnique, inLevel) {}
};
class RTSNormalTreeTechnique : public RTSTreeTechnique {
 public:
  explicit RTSNormalTreeTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsNormalTreeTechnique, inLevel) {}
};
class RTSGrowingTreeTechnique : public RTSTreeTechnique {
 public:
  explicit RTSGrowingTreeTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsGrowingTreeTechnique, inLevel) {}
};
class RTSWaterCausticTreeTechnique : public RTSTreeTechnique {
 public:
  explicit RTSWaterCausticTreeTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsWaterCausticTreeTechnique, inLevel) {}
};
class RTSBurningTreeTechnique : public RTSTreeTechnique {
 public:
  explicit RTSBurningTreeTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsBurningTreeTechnique, inLevel) {}
};
class RTSTreeReflectionTechnique : public RTSTreeTechnique {
 public:
  explicit RTSTreeReflectionTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsTreeReflectionTechnique, inLevel) {}
};
class RTSHighlightedTreeTechnique : public RTSTreeTechnique {
 public:
  explicit RTSHighlightedTreeTechnique(uint32_t inLevel) : RTSTreeTechnique(krtsHighlightedTreeTechnique, inLevel) {}
};

template <class Visit>
void RTSForEachConnection(uint32_t inMask, Visit inVisit) {
  constexpr float kRadiansPerStep = 0.785398163f;  // 45 degrees
  for (uint32_t theParity = 0; theParity < 2; ++theParity) {
    for (uint32_t k = theParity; k < 8; k += 2) {
      const uint32_t v = (inMask >> (2 * k)) & 3u;
      if (v == 0) continue;
      // Straight directions use pieces 0..2, diagonal ones 3..5.
      const uint32_t thePiece = theParity == 0 ? v - 1 : v + 2;
      inVisit(thePiece, static_cast<float>((8 - k) % 8) * kRadiansPerStep);
    }
  }
}
