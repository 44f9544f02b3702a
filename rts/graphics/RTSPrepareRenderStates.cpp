// The render-state steps of the unit and tree techniques, and the shared
// animated values they read (tree wind, cloak sweep, fire and caustics).
#include <algorithm>
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/um/UMFastMath.h"
#include "rts/graphics/RTSPrepareSteps.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

// Puts the rasterizer into the state that each unit or tree technique draws with.
// RTSMakeRenderStates picks an object by technique id; its Apply sets blending, depth, shaders and
// constants from the record, and some classes put changed state back in Restore. What Restore
// needs is kept in the object itself, so each Apply of those classes must be followed by its
// Restore before the next Apply. Tree wind and cloak sweep are kept in file-wide variables without
// a lock and are worked out again when the frame time changes. The functions at the end turn times
// and ratios into the animated values.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kSweepPi = 3.14159265f;
constexpr float kCausticTurn = 6.28318531f;

// Graphics thread only: the wind of every tree and the sweep of every
// cloaked unit, recomputed once per frame time.
UMVector4 sTreeWind{0.0f, 0.0f, 0.25f, 0.0f};
uint32_t sTreeWindTime = 0;
// Needed because 0 is a possible frame time: without it a first call at time 0 would match
// sTreeWindTime and return the starting value.
bool sTreeWindSet = false;
UMVector3 sCloakSweep{0.0f, 1.0f, 0.0f};
uint32_t sCloakSweepTime = 0;
// Does for the sweep what sTreeWindSet does for the wind.
bool sCloakSweepSet = false;

/// The first shader of a pair serves records that blend two frames.
const char* Pick(const RTSUnitParameters& inRecord, const char* inBlended, const char* inPlain) {
  return inRecord.mAnimationBlend != 0.0f ? inBlended : inPlain;
}
// Makes the same choice as Pick for the built-in shader codes, which go to SetVertexShader just
// like the handles that Vertex looks up by name.
uint32_t PickCode(const RTSUnitParameters& inRecord, uint32_t inBlended, uint32_t inPlain) {
  return inRecord.mAnimationBlend != 0.0f ? inBlended : inPlain;
}
uint32_t Vertex(GERasterizer& inRasterizer, const RTSUnitParameters& inRecord, const char* inBlended,
                const char* inPlain) {
  return inRasterizer.FindVertexShader(Pick(inRecord, inBlended, inPlain));
}

void SetConstant(GERasterizer& ioRasterizer, uint32_t inRegister, float inX, float inY, float inZ, float inW,
                 uint32_t inScreen) {
  const UMVector4 theValue{inX, inY, inZ, inW};
  ioRasterizer.SetShaderConstants(inRegister, &theValue, 1, inScreen);
}

/// Translucent when the record or its variant asks for it, else opaque.
void SetRecordBlend(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  // Both opacities must be exactly 1 for the opaque setting; 0.99 in either one already blends.
  const bool theBlended = inRecord.mOpacity != 1.0f || inRecord.mStealthOpacity != 1.0f || inRecord.mLook.mAlwaysBlended;
  if (theBlended) {
    ioRasterizer.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, inScreen);
  } else {
    ioRasterizer.SetBlendFactors(kgeBlendOne, kgeBlendZero, inScreen);
  }
}

uint32_t RecordDepthMode(const RTSUnitParameters& inRecord) {
  // Looks at mOpacity alone, while SetRecordBlend also looks at the stealth opacity and the
  // variant. A record with opacity 1 and stealth opacity 0.5 is therefore blended but still writes
  // depth.
  return inRecord.mOpacity >= 1.0f ? kgeDepthTestAndWrite : kgeDepthTestOnly;
}

/// The settings every unit family's Apply makes, in their order; inConstants
/// sets the family's registers between the vertex shader and the depth mode.
template <class Constants>
void ApplyCommon(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inPixel,
                 uint32_t inVertex, Constants inConstants) {
  ioRasterizer.SetDrawParameter(inRecord.mLook.mDrawFactor * inRecord.mOpacity, inScreen);
  SetRecordBlend(inRecord, ioRasterizer, inScreen);
  ioRasterizer.SetPixelShader(inPixel, inScreen);
  ioRasterizer.SetExtraState(0, inScreen);
  ioRasterizer.SetVisibilityAlpha(inRecord.mVisibilityAlpha, inScreen);
  ioRasterizer.SetVertexShader(inVertex, inScreen);
  inConstants();
  ioRasterizer.SetDepthMode(RecordDepthMode(inRecord), inScreen);
}

void ApplyNormal(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  // Uses built-in vertex shaders, no pixel shader and no constants of its own. The cloaked and
  // highlighted units call this first and then replace single settings, so their own calls must
  // come after it.
  ApplyCommon(inRecord, ioRasterizer, inScreen, 0, PickCode(inRecord, kgeVertexUnitBlended, kgeVertexUnit), [] {});
}

/// The normal, damaged and bump-mapped families (ids 64 to 71).
class RTSModelPrepareRenderStates : public RTSPrepareRenderStates {
 public:
  explicit RTSModelPrepareRenderStates(uint32_t inID) : mID(inID) {}
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t /*inPassMode*/,
             bool inSecondPass, uint32_t inMode) override {
    // One value for the whole model: 0.5 at a hit point ratio of 0.33 or less, otherwise 0. It
    // goes into the fourth component of every damage register below.
    const float d = RTSDamageConstant(ioRecord.mHitPointRatio);
    // The inner function runs inside ApplyCommon, after Simple has returned, so it holds its own
    // copy of inZ; a reference would dangle. The other captures belong to Apply and outlive the
    // call.
    const auto Simple = [&](float inZ) { return [&, inZ] { SetConstant(ioRasterizer, 63, 0.5f, 0.5f, inZ, d, inScreen); }; };
    // Fills register 63 as the decal family does and register 64 as the alpha family fills its 63,
    // so the complex shader gets both kinds of damage.
    const auto Complex = [&] {
      SetConstant(ioRasterizer, 63, 0.5f, 0.5f, 0.0f, d, inScreen);
      SetConstant(ioRasterizer, 64, 0.5f, 0.5f, 0.5f, d, inScreen);
    };
    // The two light shaders serve the plain damaged families and also the second pass of the
    // damaged bump-mapped ones, so they are looked up before the switch.
    const uint32_t theSimpleLight = Vertex(ioRasterizer, ioRecord, "Smoothed Simple Damage 1 Light", "Simple Damage 1 Light");
    const uint32_t theComplexLight =
        Vertex(ioRasterizer, ioRecord, "Smoothed Complex Damage 1 Light", "Complex Damage 1 Light");
    switch (mID) {
      case krtsNormalUnitTechnique:
        ApplyNormal(ioRecord, ioRasterizer, inScreen);
        return;
      case krtsAlphaDamagedUnitTechnique:
        ApplyCommon(ioRecord, ioRasterizer, inScreen, 0, theSimpleLight, Simple(0.5f));
        return;
      case krtsDecalDamagedUnitTechnique:
        ApplyCommon(ioRecord, ioRasterizer, inScreen, 0, theSimpleLight, Simple(0.0f));
        return;
      case krtsComplexDamagedUnitTechnique:
        ApplyCommon(ioRecord, ioRasterizer, inScreen, 0, theComplexLight, Complex);
        return;
      case krtsBumpmappedUnitTechnique:
        // The second pass goes without a pixel shader and uses the plain vertex codes; the bump
        // work is all in the first pass.
        if (inSecondPass) {
          ApplyCommon(ioRecord, ioRasterizer, inScreen, 0,
                      PickCode(ioRecord, kgeVertexPlainBlended, kgeVertexPlain), [] {});
        } else {
          const uint32_t thePixel =
              inMode == 1 ? kgePixelFixedBump : ioRasterizer.FindPixelShader("Bumpmapped Model Player Color Alpha");
          ApplyCommon(ioRecord, ioRasterizer, inScreen, thePixel,
                      PickCode(ioRecord, kgeVertexBumpmappedBlended, kgeVertexBumpmapped), [] {});
        }
        return;
      // The three damaged bump-mapped ids leave the switch here and are handled below; the cases
      // above have all returned.
      default:
        break;
    }
    // Damaged and bump-mapped: the first pass lights the bumps, the second
    // pass is the damaged model's own lighting.
    const bool theComplex = mID == krtsComplexDamagedBMUnitTechnique;
    const char* const theName = mID == krtsAlphaDamagedBMUnitTechnique  ? "Alpha Damage Bumpmapped Model"
                                : mID == krtsDecalDamagedBMUnitTechnique ? "Decal Damage Bumpmapped Model"
                                                                          : "Complex Damage Bumpmapped Model";
    // These starting values are the second pass as it stands; the first pass replaces both.
    uint32_t thePixel = 0;
    uint32_t theVertex = theComplex ? theComplexLight : theSimpleLight;
    if (!inSecondPass) {
      // The mode decides the ending of the name: the alpha family looks up "Alpha Damage
      // Bumpmapped Model" in mode 1 and "Alpha Damage Bumpmapped Model Player Color Alpha" in
      // other modes.
      thePixel = ioRasterizer.FindPixelShader(inMode == 1 ? std::string(theName) : std::string(theName) + " Player Color Alpha");
      theVertex = theComplex ? Vertex(ioRasterizer, ioRecord, "Smoothed Complex Damage Bumpmapped", "Complex Damage Bumpmapped")
                             : Vertex(ioRasterizer, ioRecord, "Smoothed Simple Damage Bumpmapped", "Simple Damage Bumpmapped");
    }
    // Complex and the result of Simple are different closure types, so they can't be chosen with a
    // conditional expression inside one call.
    if (theComplex) {
      ApplyCommon(ioRecord, ioRasterizer, inScreen, thePixel, theVertex, Complex);
    } else {
      ApplyCommon(ioRecord, ioRasterizer, inScreen, thePixel, theVertex,
                  Simple(mID == krtsAlphaDamagedBMUnitTechnique ? 0.5f : 0.0f));
    }
  }

 private:
  uint32_t mID;
};

// Draws a cloaked unit: the normal unit's state with its own draw parameter and vertex shader,
// plus the stealth opacity and the sweep direction as shader constants.
class RTSCUTPrepareRenderStates : public RTSPrepareRenderStates {
 public:
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    ApplyNormal(ioRecord, ioRasterizer, inScreen);
    // Replaces the value that ApplyNormal worked out from the draw factor and opacity.
    ioRasterizer.SetDrawParameter(0.01f, inScreen);
    ioRasterizer.SetVertexShader(Vertex(ioRasterizer, ioRecord, "Cloaked Smoothed Model", "Cloaked Model"), inScreen);
    const float s = ioRecord.mStealthOpacity;
    // The shader gets the stealth opacity and its complement: 0.25 gives (0.25, 0.75, 0, 0).
    SetConstant(ioRasterizer, 66, s, 1.0f - s, 0.0f, 0.0f, inScreen);
    // The shared sweep is turned by the unit's own matrix, then normalized because a scaled matrix
    // would change its length.
    const UMVector3 theSweep = UMVec3Normalize(
        UMVec3TransformNormal(RTSUpdateCloakSweep(ioRecord.mFrameTime), ioRecord.mTransformation.GetMatrix()));
    SetConstant(ioRasterizer, 67, theSweep.x, theSweep.y, theSweep.z, 0.0f, inScreen);
  }
};

/// Remembers the rasterizer's intensity and the record's team colour, lights
/// the record additively by the highlight and puts both back in Restore.
class RTSHighlight {
 protected:
  void Light(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
    // Here mUnitValue serves as the time the highlight began, in the same clock as mFrameTime.
    const float f = RTSHighlightIntensity(ioRecord.mFrameTime - ioRecord.mUnitValue);
    // Both old values must be saved before the calls below overwrite them.
    mIntensity = ioRasterizer.mIntensity;
    std::copy(ioRecord.mTeamColor, ioRecord.mTeamColor + 3, mTeamColor);
    ioRasterizer.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendOne, inScreen);
    ioRasterizer.SetIntensity(f, inScreen);
    // This changes the record itself. Without Unlight the next pass would dim a colour that is
    // already dimmed: two passes at 0.75 would leave 0.5625 of it.
    for (float& theChannel : ioRecord.mTeamColor) theChannel *= f;
  }
  // Blend factors aren't put back; they stay additive until the next technique sets its own.
  void Unlight(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
    std::copy(mTeamColor, mTeamColor + 3, ioRecord.mTeamColor);
    ioRasterizer.SetIntensity(mIntensity, inScreen);
  }

 private:
  // Until Light has run these hold full intensity and black, which Unlight would write into the
  // rasterizer and the record, so Light must come first.
  float mIntensity = 1.0f;
  float mTeamColor[3] = {0.0f, 0.0f, 0.0f};
};

// Draws a highlighted unit by putting the fading additive light on top of the normal unit's state.
class RTSHUTPrepareRenderStates : public RTSPrepareRenderStates, RTSHighlight {
 public:
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    ApplyNormal(ioRecord, ioRasterizer, inScreen);
    ioRasterizer.SetVertexShader(PickCode(ioRecord, kgeVertexHighlightBlended, kgeVertexHighlight), inScreen);
    // Comes last because ApplyNormal sets the blend factors, which would undo the additive ones.
    Light(ioRecord, ioRasterizer, inScreen);
  }
  void Restore(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) override {
    Unlight(ioRecord, ioRasterizer, inScreen);
  }
};

// Loads register 62 for the burning shaders: the variant's fire factor first, the phase of the
// fire cycle last.
void SetFire(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  SetConstant(ioRasterizer, 62, inRecord.mLook.mFireFactor, 1.0f, 1.0f,
              RTSFirePhase(inRecord.mLook.mFireFrames, inRecord.mGameSpeed, inRecord.mFrameTime), inScreen);
}

// Draws the fire on a unit. It makes its own settings instead of using ApplyCommon, because fire
// tests depth without writing it even when the unit is fully opaque.
class RTSBurningUnitPrepareRenderStates : public RTSPrepareRenderStates {
 public:
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    ioRasterizer.SetDrawParameter(ioRecord.mLook.mDrawFactor * ioRecord.mOpacity, inScreen);
    SetRecordBlend(ioRecord, ioRasterizer, inScreen);
    ioRasterizer.SetPixelShader(0, inScreen);
    ioRasterizer.SetExtraState(0, inScreen);
    ioRasterizer.SetDepthMode(kgeDepthTestOnly, inScreen);
    ioRasterizer.SetVertexShader(Vertex(ioRasterizer, ioRecord, "Burning Smoothed Model", "Burning Model"), inScreen);
    SetFire(ioRecord, ioRasterizer, inScreen);
  }
};

/// The water-caustic pass of units and trees: additive, unfogged, the
/// caustic picture moved by the record's tile and the time.
class RTSCausticPrepareRenderStates : public RTSPrepareRenderStates {
 public:
  explicit RTSCausticPrepareRenderStates(bool inTree) : mTree(inTree) {}
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    // Runs from -pi up to pi once every 2000 ms: at 500 ms it is (0.25 - 0.5) * 2 pi, or -pi / 2.
    const float c = ((static_cast<float>(ioRecord.mFrameTime % 2000) * 0.0005f) - 0.5f) * kCausticTurn;
    // Must be read before the next line replaces the fog, or Restore would put back the empty
    // attributes.
    mFog = ioRasterizer.GetFogAttributes();
    ioRasterizer.SetFogAttributes(GEFogAttributes{}, inScreen);
    ioRasterizer.SetDrawParameter(0.0f, inScreen);
    ioRasterizer.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendOne, inScreen);
    ioRasterizer.SetPixelShader(0, inScreen);
    ioRasterizer.SetExtraState(0, inScreen);
    ioRasterizer.SetDepthMode(kgeDepthTestOnly, inScreen);
    // The visibility alpha is set once either way: before the vertex shader for units, after it
    // for trees.
    if (!mTree) ioRasterizer.SetVisibilityAlpha(ioRecord.mVisibilityAlpha, inScreen);
    ioRasterizer.SetVertexShader(mTree ? ioRasterizer.FindVertexShader("Water Caustic Tree")
                                       : Vertex(ioRasterizer, ioRecord, "Water Caustic Smoothed Model", "Water Caustic Model"),
                                 inScreen);
    if (mTree) ioRasterizer.SetVisibilityAlpha(ioRecord.mVisibilityAlpha, inScreen);
    const GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
    // The whole tile is taken off the position, so the shader can work with small numbers: x =
    // 12.7 gives -12. Floor rounds down below zero too, so x = -0.5 gives 1.
    SetConstant(ioRasterizer, 65, -std::floor(thePosition.x), -std::floor(thePosition.y), 0.0f, 0.0f, inScreen);
    // An angle of exactly 0 takes the exact cosine instead of the fast one.
    const float theCos = c == 0.0f ? 1.0f : UMFastCosFullFunction(c);
    // The first two values scale the picture; the last two move round a circle of radius 0.03,
    // once per 2000 ms. At 500 ms they are about -0.03 and 0.
    SetConstant(ioRasterizer, 26, 0.05f, 0.05f, 0.03f * UMFastSinFullFunction(c), 0.03f * theCos, inScreen);
  }
  void Restore(RTSUnitParameters&, GERasterizer& ioRasterizer, uint32_t inScreen) override {
    ioRasterizer.SetFogAttributes(mFog, inScreen);
  }

 private:
  bool mTree;
  GEFogAttributes mFog;
};

/// Register 60 of the growing tree: how far the growth has come.
void SetGrowth(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
  float x = 0.0f;
  if (inRecord.mMotion == krtsMotionGrowingTimed) {
    // Counts down, from 1 at the start to 0 when the elapsed time reaches the duration. A duration
    // of 0 gives 1 rather than a division by zero, and motions other than the timed growth keep 0.
    x = inRecord.mDuration == 0 ? 1.0f
                                : 1.0f - static_cast<float>(inRecord.mElapsedTime) / static_cast<float>(inRecord.mDuration);
  }
  const float theSize = inRecord.mLook.mModelHeight * inRecord.mScale;
  // With 750 of 1000 ms gone, x is 0.25, the second value 0.5375 and the last 0.4625 - 0.25 =
  // 0.2125. The third is one over the scaled height, or 0 for a model without height.
  SetConstant(ioRasterizer, 60, x, std::min(2.15f * x, 1.0f), theSize > 0.0f ? 1.0f / theSize : 0.0f,
              std::min(1.85f * x, 1.0f) - x, inScreen);
}

/// Trees: wind, and the switch state that keeps still trees lit as rigid.
class RTSTreePrepareRenderStates : public RTSPrepareRenderStates {
 public:
  // inGrowing picks the growth shaders and adds register 60. inFull picks the shaders without "1
  // Light" in their names and sets the switch state before the blend factors instead of after.
  RTSTreePrepareRenderStates(bool inGrowing, bool inFull) : mGrowing(inGrowing), mFull(inFull) {}
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    // Refers to the shared vector, whose last component was just set for this tree's height. It
    // has to be sent before another tree asks for the wind.
    const UMVector4& theWind = RTSUpdateTreeWind(ioRecord.mFrameTime, ioRecord.mLook.mModelHeight);
    ioRasterizer.SetDrawParameter(ioRecord.mLook.mDrawFactor * ioRecord.mOpacity, inScreen);
    // This line and its counterpart below exclude each other, so SetSwitch runs once per Apply. A
    // second run would save the new state over the old one.
    if (mFull) SetSwitch(ioRecord, ioRasterizer, inScreen);
    SetRecordBlend(ioRecord, ioRasterizer, inScreen);
    if (!mFull) SetSwitch(ioRecord, ioRasterizer, inScreen);
    ioRasterizer.SetPixelShader(0, inScreen);
    ioRasterizer.SetExtraState(0, inScreen);
    ioRasterizer.SetVisibilityAlpha(ioRecord.mVisibilityAlpha, inScreen);
    ioRasterizer.SetDepthMode(RecordDepthMode(ioRecord), inScreen);
    const char* const theName = mGrowing ? (mFull ? "Tree Growth" : "Tree Growth 1 Light") : (mFull ? "Tree" : "Tree 1 Light");
    ioRasterizer.SetVertexShader(ioRasterizer.FindVertexShader(theName), inScreen);
    ioRasterizer.SetShaderConstants(61, &theWind, 1, inScreen);
    if (mGrowing) SetGrowth(ioRecord, ioRasterizer, inScreen);
  }
  void Restore(RTSUnitParameters&, GERasterizer& ioRasterizer, uint32_t inScreen) override {
    ioRasterizer.SetSwitchState(mSwitch, inScreen);
  }

 protected:
  void SetSwitch(const RTSUnitParameters& inRecord, GERasterizer& ioRasterizer, uint32_t inScreen) {
    mSwitch = ioRasterizer.mSwitchState;
    // Motions numbered below krtsMotionFalling turn the switch on, that one and later ones turn it
    // off, so this depends on the order of the motion values.
    ioRasterizer.SetSwitchState(inRecord.mMotion < krtsMotionFalling, inScreen);
  }

 private:
  bool mGrowing;
  bool mFull;
  bool mSwitch = false;
};

// Draws the fire on a tree. Apply is written out in full and doesn't call the base, so the two
// constructor flags have no effect; the base supplies SetSwitch and the Restore that undoes it.
class RTSBurningTreePrepareRenderStates : public RTSTreePrepareRenderStates {
 public:
  RTSBurningTreePrepareRenderStates() : RTSTreePrepareRenderStates(false, false) {}
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t, bool,
             uint32_t) override {
    const UMVector4& theWind = RTSUpdateTreeWind(ioRecord.mFrameTime, ioRecord.mLook.mModelHeight);
    ioRasterizer.SetDrawParameter(ioRecord.mLook.mDrawFactor * ioRecord.mOpacity, inScreen);
    SetRecordBlend(ioRecord, ioRasterizer, inScreen);
    SetSwitch(ioRecord, ioRasterizer, inScreen);
    ioRasterizer.SetPixelShader(0, inScreen);
    ioRasterizer.SetExtraState(0, inScreen);
    // As with burning units, fire doesn't write depth whatever the opacity.
    ioRasterizer.SetDepthMode(kgeDepthTestOnly, inScreen);
    ioRasterizer.SetVisibilityAlpha(ioRecord.mVisibilityAlpha, inScreen);
    ioRasterizer.SetVertexShader(ioRasterizer.FindVertexShader("Burning Tree"), inScreen);
    ioRasterizer.SetShaderConstants(61, &theWind, 1, inScreen);
    SetFire(ioRecord, ioRasterizer, inScreen);
  }
};

// Adds the fading highlight to the full tree state, so Apply and Restore each have two parts.
class RTSHighlightedTreePrepareRenderStates : public RTSTreePrepareRenderStates, RTSHighlight {
 public:
  RTSHighlightedTreePrepareRenderStates() : RTSTreePrepareRenderStates(false, true) {}
  void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inPassMode,
             bool inSecondPass, uint32_t inMode) override {
    RTSTreePrepareRenderStates::Apply(ioRecord, ioRasterizer, inScreen, inPassMode, inSecondPass, inMode);
    // Replaces the "Tree" shader that the base has just set; the wind constants sent by the base
    // stay in place.
    ioRasterizer.SetVertexShader(ioRasterizer.FindVertexShader("Tree Ambient"), inScreen);
    Light(ioRecord, ioRasterizer, inScreen);
  }
  void Restore(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen) override {
    // Undoes both halves: intensity and team colour here, the switch state in the base call.
    // Leaving either out would carry the highlight's state into later drawing.
    Unlight(ioRecord, ioRasterizer, inScreen);
    RTSTreePrepareRenderStates::Restore(ioRecord, ioRasterizer, inScreen);
  }
};

}  // namespace

float RTSDamageConstant(float inHitPointRatio) { return inHitPointRatio <= 0.33f ? 0.5f : 0.0f; }

// Falls along a parabola from 1 at the start to 0 at 350 ms; 175 ms gives 1 - 0.25 = 0.75. Nothing
// is clamped, so later times come out negative, -3 at 700 ms.
float RTSHighlightIntensity(uint32_t inElapsed) {
  const float t = static_cast<float>(inElapsed) * (1.0f / 350.0f);
  return 1.0f - t * t;
}

// The result lies above -1 and at most 0. With 3000 fire frames at speed 1.5 the cycle is 2000, so
// a frame time of 5000 leaves 1000 and gives -0.5.
float RTSFirePhase(float inFireFrames, float inGameSpeed, uint32_t inFrameTime) {
  // A fire cycle shorter than one frame, or a stopped game, has no phase
  // (the cycle would divide by zero).
  if (!(inGameSpeed > 0.0f)) return 0.0f;
  const float n = inFireFrames / inGameSpeed;
  // Written as a negated comparison so that a cycle that isn't a number also ends here. From 1
  // upwards the floor is at least 1, which the remainder below needs as its divisor.
  if (!(n >= 1.0f) || !std::isfinite(n)) return 0.0f;
  const uint32_t e = static_cast<uint32_t>(std::floor(n));
  return -(static_cast<float>(inFrameTime % e) / static_cast<float>(e));
}

// Each picture lasts 38 ms: at 100 ms with 32 pictures it is number 2. inCount must not be 0.
uint32_t RTSCausticFrame(uint32_t inFrameTime, uint32_t inCount) { return (inFrameTime / 38) % inCount; }

const UMVector4& RTSUpdateTreeWind(uint32_t inTime, float inHeight) {
  // All trees of one frame share the direction, so it is worked out for the first of them and
  // reused.
  if (!sTreeWindSet || inTime != sTreeWindTime) {
    // One degree per 10 ms, so a full turn takes 3.6 seconds. At 900 ms the angle is 90 - 180 =
    // -90 degrees, which makes x about 0 and y about -1.
    const float a = (static_cast<float>((inTime / 10) % 360) - 180.0f) * kRadiansPerDegree;
    sTreeWind.x = a == 0.0f ? 1.0f : UMFastCosFullFunction(a);
    sTreeWind.y = UMFastSinFullFunction(a);
    sTreeWindTime = inTime;
    sTreeWindSet = true;
  }
  // A model without height has no sway to scale.
  sTreeWind.w = inHeight > 0.0f ? 0.5f / inHeight : 0.0f;
  // The last component is set on every call, outside the time check, because trees of different
  // height share a frame. The next call overwrites it for holders of this reference.
  return sTreeWind;
}

// Gives the sweep direction before any unit's own rotation, the same for all cloaked units of a
// frame.
const UMVector3& RTSUpdateCloakSweep(uint32_t inTime) {
  if (!sCloakSweepSet || inTime != sCloakSweepTime) {
    // One degree per 5 ms, a full turn in 1.8 seconds.
    const float a = (static_cast<float>((inTime / 5) % 360) - 180.0f) * kRadiansPerDegree;
    const float theYaw = kSweepPi * UMFastSinFullFunction(a);
    // Yaw and pitch each swing between -pi and pi, a quarter turn apart. At 900 ms the angle is 0,
    // so yaw is about 0 and pitch is pi, which turns (0, 1, 0) into about (0, -1, 0).
    const float thePitch = a == 0.0f ? kSweepPi : kSweepPi * UMFastCosFullFunction(a);
    sCloakSweep = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, UMMatrixRotationYawPitchRoll(theYaw, thePitch, 0.0f));
    sCloakSweepTime = inTime;
    sCloakSweepSet = true;
  }
  return sCloakSweep;
}

// The caller owns the new object, which carries the state saved between Apply and Restore.
std::unique_ptr<RTSPrepareRenderStates> RTSMakeRenderStates(uint32_t inID, uint32_t inLevel) {
  switch (inID) {
    case krtsBurningUnitTechnique:
      return std::make_unique<RTSBurningUnitPrepareRenderStates>();
    case krtsCloakedUnitTechnique:
      return std::make_unique<RTSCUTPrepareRenderStates>();
    case krtsWaterCausticUnitTechnique:
      return std::make_unique<RTSCausticPrepareRenderStates>(false);
    case krtsHighlightedUnitTechnique:
      return std::make_unique<RTSHUTPrepareRenderStates>();
    case krtsUnitReflectionTechnique:
    case krtsTreeReflectionTechnique:
      // The two reflection techniques have no such step, so callers must expect a null pointer.
      return nullptr;
    case krtsNormalTreeTechnique:
      // The level has to be above 75 for the full tree: 75 itself still gets the one-light shader.
      return std::make_unique<RTSTreePrepareRenderStates>(false, inLevel > 75);
    case krtsGrowingTreeTechnique:
      return std::make_unique<RTSTreePrepareRenderStates>(true, inLevel > 75);
    case krtsWaterCausticTreeTechnique:
      return std::make_unique<RTSCausticPrepareRenderStates>(true);
    case krtsBurningTreeTechnique:
      return std::make_unique<RTSBurningTreePrepareRenderStates>();
    case krtsHighlightedTreeTechnique:
      return std::make_unique<RTSHighlightedTreePrepareRenderStates>();
    default:
      // The id is handed on because one class serves several unit families and chooses between
      // them in Apply.
      return std::make_unique<RTSModelPrepareRenderStates>(inID);
  }
}
