// Technique registration, shader names, the quality selection and the
// choice per record.
#include "rts/graphics/RTSTechniques.h"

#include <array>
#include <atomic>
#include <memory>

#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETerrainParameters.h"
#include "rts/graphics/RTSUnitParameters.h"
#include "rts/graphics/RTSUnitTechnique.h"

// Decides which techniques draw a unit or tree, in three steps that must run in order.
// Registration gives the manager one technique object per family and level, along with the shader
// names. RTSSelectUnitTechniques then resolves each family for the current quality, with
// fallbacks, into the shared table sUnitTechniques. RTSChooseUnitTechniques reads that table for
// each record and appends what its state calls for, main technique first and overlays after. Until
// a selection has run the table holds nulls, and no technique is appended.
GETechniqueManager gTechniqueManager;
GETerrainParameters gTerrainParameters;

namespace {

struct ShaderName {
  const char* mName;
  uint32_t mKind;  ///< 1 plain, 2 blended frames, 3 bump-mapped, 4 both
};

// The position in this table is the shader index that the getters take, so entries must keep their
// order. Where a blended-frames form exists it directly follows its plain form, as 1 follows 0 and
// 19 follows 18; the tree shaders at 10 to 17 have none. A row too few would leave a null name at
// the end.
constexpr ShaderName kVertexShaders[krtsVertexShaderCount] = {
    {"Simple Damage 1 Light", 1},      {"Smoothed Simple Damage 1 Light", 2},
    {"Complex Damage 1 Light", 1},     {"Smoothed Complex Damage 1 Light", 2},
    {"Cloaked Model", 1},              {"Cloaked Smoothed Model", 2},
    {"Burning Model", 1},              {"Burning Smoothed Model", 2},
    {"Water Caustic Model", 1},        {"Water Caustic Smoothed Model", 2},
    {"Tree", 1},                       {"Tree Ambient", 1},
    {"Tree 1 Light", 1},               {"Tree Growth", 1},
    {"Tree Growth Ambient", 1},        {"Tree Growth 1 Light", 1},
    {"Water Caustic Tree", 1},         {"Burning Tree", 1},
    {"Simple Damage Bumpmapped", 3},   {"Smoothed Simple Damage Bumpmapped", 4},
    {"Complex Damage Bumpmapped", 3},  {"Smoothed Complex Damage Bumpmapped", 4},
};

constexpr const char* kPixelShaders[krtsPixelShaderCount] = {
    "Bumpmapped Model Player Color Alpha",
    "Alpha Damage Bumpmapped Model",
    "Decal Damage Bumpmapped Model",
    "Complex Damage Bumpmapped Model",
    "Alpha Damage Bumpmapped Model Player Color Alpha",
    "Decal Damage Bumpmapped Model Player Color Alpha",
    "Complex Damage Bumpmapped Model Player Color Alpha",
};

/// The chosen techniques; replaced whole pointers while the graphics thread
/// reads them.
std::array<std::atomic<GETechnique*>, krtsUnitTechniqueCount> sUnitTechniques{};
std::atomic<RTSCinematicViewQuery> sCinematicView{nullptr};

// Does no range check: the identifier must lie between krtsFirstUnitTechnique and
// krtsLastUnitTechnique, or the index leaves the table.
GETechnique* Chosen(uint32_t inID) { return sUnitTechniques[inID - krtsFirstUnitTechnique].load(); }
void Choose(uint32_t inID, GETechnique* inTechnique) {
  sUnitTechniques[inID - krtsFirstUnitTechnique].store(inTechnique);
}

// Makes one object per listed level and hands it to the manager, keeping no pointer here.
template <class T>
void RegisterLevels(GETechniqueManager& ioManager, std::initializer_list<uint32_t> inLevels) {
  for (const uint32_t theLevel : inLevels) ioManager.RegisterTechnique(new T(theLevel));
}

}  // namespace

void RTSRegisterTechniques(GETechniqueManager& ioManager) {
  RegisterLevels<GETerrainTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<GEFogOfWarTechnique>(ioManager, {80, 100});
  RegisterLevels<GEShoreWaveTechnique>(ioManager, {25, 100});
  RegisterLevels<GESkyTechnique>(ioManager, {100});
  RegisterLevels<GEWaterTechnique>(ioManager, {75, 90, 100});
  RegisterLevels<GEWaterCausticTechnique>(ioManager, {35, 100});
  RegisterLevels<RTSNormalUnitTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<RTSAlphaDamagedUnitTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<RTSComplexDamagedUnitTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<RTSDecalDamagedUnitTechnique>(ioManager, {25, 50, 75, 100});
  // The bump-mapped families stop at level 50, so at quality 75 or 100 they count as short and the
  // selection falls back to techniques without a bump map.
  RegisterLevels<RTSBumpmappedUnitTechnique>(ioManager, {25, 50});
  RegisterLevels<RTSAlphaDamagedBMUnitTechnique>(ioManager, {25, 50});
  RegisterLevels<RTSComplexDamagedBMUnitTechnique>(ioManager, {25, 50});
  RegisterLevels<RTSDecalDamagedBMUnitTechnique>(ioManager, {25, 50});
  RegisterLevels<RTSBurningUnitTechnique>(ioManager, {75});
  RegisterLevels<RTSCloakedUnitTechnique>(ioManager, {100});
  RegisterLevels<RTSWaterCausticUnitTechnique>(ioManager, {35});
  RegisterLevels<RTSHighlightedUnitTechnique>(ioManager, {100});
  RegisterLevels<RTSUnitReflectionTechnique>(ioManager, {100});
  RegisterLevels<RTSNormalTreeTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<RTSGrowingTreeTechnique>(ioManager, {25, 50, 75, 100});
  RegisterLevels<RTSBurningTreeTechnique>(ioManager, {75});
  RegisterLevels<RTSWaterCausticTreeTechnique>(ioManager, {35});
  RegisterLevels<RTSHighlightedTreeTechnique>(ioManager, {100});
  RegisterLevels<RTSTreeReflectionTechnique>(ioManager, {100});
}

void RTSRegisterVertexShaders(GERasterizer& ioRasterizer) {
  for (const ShaderName& theShader : kVertexShaders) ioRasterizer.RegisterVertexShader(theShader.mName, theShader.mKind);
}

void RTSRegisterPixelShaders(GERasterizer& ioRasterizer) {
  for (const char* theName : kPixelShaders) ioRasterizer.RegisterPixelShader(theName, 0);
}

const char* RTSGetVertexShaderName(uint32_t inIndex) {
  return inIndex < krtsVertexShaderCount ? kVertexShaders[inIndex].mName : nullptr;
}
uint32_t RTSGetVertexShaderKind(uint32_t inIndex) {
  return inIndex < krtsVertexShaderCount ? kVertexShaders[inIndex].mKind : 0;
}
const char* RTSGetPixelShaderName(uint32_t inIndex) {
  return inIndex < krtsPixelShaderCount ? kPixelShaders[inIndex] : nullptr;
}

void RTSSelectUnitTechniques(GETechniqueManager& inManager, GERasterizer* inRasterizer, uint32_t inScreen,
                             uint32_t inQuality) {
  const auto Get = [&](uint32_t inID) { return inManager.GetTechnique(inRasterizer, inScreen, inID, inQuality); };
  // "Short": missing, or found only as a lesser substitute below the setting.
  const auto Short = [&](const GETechnique* inTechnique) {
    return inTechnique == nullptr || inTechnique->GetLevel() < inQuality;
  };
  // The fallback is returned untested, so it may itself be null or below the setting. That is why
  // the normal technique, the last resort of these chains, is taken as found.
  const auto Or = [&](GETechnique* inTechnique, GETechnique* inFallback) {
    return Short(inTechnique) ? inFallback : inTechnique;
  };
  const auto Serving = [&](uint32_t inID) {
    GETechnique* const theTechnique = Get(inID);
    return Short(theTechnique) ? nullptr : theTechnique;
  };
  GETechnique* const t64 = Get(krtsNormalUnitTechnique);
  GETechnique* const t65 = Or(Get(krtsAlphaDamagedUnitTechnique), t64);
  GETechnique* const t66 = Or(Get(krtsDecalDamagedUnitTechnique), t64);
  GETechnique* const t67 = Or(Get(krtsComplexDamagedUnitTechnique), t66);
  GETechnique* const t68 = Or(Get(krtsBumpmappedUnitTechnique), t64);
  // When the damaged form is short, the plain bump-mapped technique comes before the damaged one
  // without bumps: the unit keeps its relief and loses its damage look.
  GETechnique* const t69 = Or(Get(krtsAlphaDamagedBMUnitTechnique), Or(Get(krtsBumpmappedUnitTechnique), t65));
  GETechnique* const t70 = Or(Get(krtsDecalDamagedBMUnitTechnique), Or(Get(krtsBumpmappedUnitTechnique), t66));
  // Falls back through the decal form, so t70 must be settled first. At quality 75 both
  // bump-mapped candidates behind t70 are short too, and a complex damaged bump-mapped unit ends
  // up with t66.
  GETechnique* const t71 = Or(Get(krtsComplexDamagedBMUnitTechnique), t70);
  Choose(krtsNormalUnitTechnique, t64);
  Choose(krtsAlphaDamagedUnitTechnique, t65);
  Choose(krtsDecalDamagedUnitTechnique, t66);
  Choose(krtsComplexDamagedUnitTechnique, t67);
  Choose(krtsBumpmappedUnitTechnique, t68);
  Choose(krtsAlphaDamagedBMUnitTechnique, t69);
  Choose(krtsDecalDamagedBMUnitTechnique, t70);
  Choose(krtsComplexDamagedBMUnitTechnique, t71);
  Choose(krtsBurningUnitTechnique, Serving(krtsBurningUnitTechnique));
  Choose(krtsCloakedUnitTechnique, Get(krtsCloakedUnitTechnique));
  Choose(krtsWaterCausticUnitTechnique, Serving(krtsWaterCausticUnitTechnique));
  // Relies on the identifiers running without gaps from highlighted unit to growing tree; one
  // added inside that range is selected too, even when found below the setting.
  for (uint32_t theID = krtsHighlightedUnitTechnique; theID <= krtsGrowingTreeTechnique; ++theID) Choose(theID, Get(theID));
  Choose(krtsWaterCausticTreeTechnique, Serving(krtsWaterCausticTreeTechnique));
  Choose(krtsBurningTreeTechnique, Serving(krtsBurningTreeTechnique));
  Choose(krtsHighlightedTreeTechnique, Get(krtsHighlightedTreeTechnique));
  Choose(krtsTreeReflectionTechnique, Get(krtsTreeReflectionTechnique));
}

GETechnique* RTSGetUnitTechnique(uint32_t inID) {
  if (inID < krtsFirstUnitTechnique || inID > krtsLastUnitTechnique) return nullptr;
  return Chosen(inID);
}

void RTSSetCinematicViewQuery(RTSCinematicViewQuery inQuery) { sCinematicView.store(inQuery); }

// Appends without clearing, so techniques already in the list stay ahead of the new ones.
void RTSChooseUnitTechniques(const RTSUnitParameters& inRecord, std::vector<GETechnique*>& ioTechniques) {
  const RTSVariantLook& theLook = inRecord.mLook;
  const auto Append = [&](uint32_t inID) {
    if (GETechnique* const theTechnique = Chosen(inID); theTechnique != nullptr) ioTechniques.push_back(theTechnique);
  };
  const bool theBurnable = theLook.mFireTexture != nullptr;
  // Loaded once, so the null test and the call use the same pointer even if the query is replaced
  // meanwhile.
  const RTSCinematicViewQuery theCinematic = sCinematicView.load();
  const bool theCloaked = !(theCinematic != nullptr && theCinematic()) && inRecord.mStealthOpacity != 1.0f;
  // Unsigned: a stamp later than the frame never counts as recent.
  const bool theHighlighted = inRecord.mFrameTime - inRecord.mUnitValue <= krtsHighlightMilliseconds;
  if (theLook.mTree) {
    const bool theGrowing = inRecord.mMotion == krtsMotionGrowing || inRecord.mMotion == krtsMotionGrowingTimed;
    // A growing tree gets neither caustics nor fire, but it can still be highlighted.
    Append(theGrowing ? krtsGrowingTreeTechnique : krtsNormalTreeTechnique);
    if (inRecord.mInWater != 0 && !theGrowing) Append(krtsWaterCausticTreeTechnique);
    if (inRecord.mUnitFlag != 0 && !theGrowing && theBurnable) Append(krtsBurningTreeTechnique);
    if (theHighlighted) Append(krtsHighlightedTreeTechnique);
    return;
  }
  GETechnique* const theCloak = Chosen(krtsCloakedUnitTechnique);
  // A cloak of level 100 or less replaces the main technique; a higher one is added over it
  // further down. With no cloak technique chosen, a cloaked unit is drawn like any other.
  if (theCloaked && theCloak != nullptr && theCloak->GetLevel() <= 100) {
    ioTechniques.push_back(theCloak);
  } else {
    const bool theBump = theLook.mBumpMap != nullptr;
    // A ratio exactly at krtsDamagedRatio already counts as damaged. Requiring at least one damage
    // look here means the last branch below can only be the decal case.
    const bool theUndamaged = inRecord.mHitPointRatio > krtsDamagedRatio || inRecord.mModelFlag == 0 ||
                              (!theLook.mAlphaDamage && !theLook.mDecalDamage);
    uint32_t theMain = theBump ? krtsBumpmappedUnitTechnique : krtsNormalUnitTechnique;
    if (!theUndamaged) {
      if (theLook.mAlphaDamage && theLook.mDecalDamage) {
        theMain = theBump ? krtsComplexDamagedBMUnitTechnique : krtsComplexDamagedUnitTechnique;
      } else if (theLook.mAlphaDamage) {
        theMain = theBump ? krtsAlphaDamagedBMUnitTechnique : krtsAlphaDamagedUnitTechnique;
      } else {
        theMain = theBump ? krtsDecalDamagedBMUnitTechnique : krtsDecalDamagedUnitTechnique;
      }
    }
    Append(theMain);
  }
  // Comes after the main technique so that the cloak is listed over the finished unit, and before
  // the water, fire and highlight overlays.
  if (theCloaked && theCloak != nullptr && theCloak->GetLevel() > 100) ioTechniques.push_back(theCloak);
  if (inRecord.mInWater != 0) Append(krtsWaterCausticUnitTechnique);
  if (inRecord.mUnitFlag != 0 && theBurnable) Append(krtsBurningUnitTechnique);
  if (theHighlighted) Append(krtsHighlightedUnitTechnique);
}
