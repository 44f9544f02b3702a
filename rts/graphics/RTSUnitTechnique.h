// The game's unit and tree techniques (ids 64 to 82): each made with its id,
// its quality level and how many stage modes its validation may try. Their
// render-state and texture recipes and their drawing come with the unit and
// water layers; until then they are registered, validated and chosen per
// record like the full techniques. Graphics thread, except construction.
#pragma once

#include "engine/ge/GETechnique.h"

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

class RTSUnitTechnique : public GETechnique {
 public:
  RTSUnitTechnique(uint32_t inID, uint32_t inLevel, uint32_t inModeCount = 1)
      : GETechnique(inID, inLevel, inModeCount) {}
};

/// Trees: one mode, no second pass.
class RTSTreeTechnique : public RTSUnitTechnique {
 public:
  RTSTreeTechnique(uint32_t inID, uint32_t inLevel) : RTSUnitTechnique(inID, inLevel, 1) {}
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
  explicit RTSBumpmappedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsBumpmappedUnitTechnique, inLevel) {}
};
class RTSAlphaDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSAlphaDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsAlphaDamagedBMUnitTechnique, inLevel) {}
};
class RTSDecalDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSDecalDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsDecalDamagedBMUnitTechnique, inLevel) {}
};
class RTSComplexDamagedBMUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSComplexDamagedBMUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsComplexDamagedBMUnitTechnique, inLevel) {}
};
class RTSBurningUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSBurningUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsBurningUnitTechnique, inLevel, 2) {}
};
class RTSCloakedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSCloakedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsCloakedUnitTechnique, inLevel, 2) {}
};
class RTSWaterCausticUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSWaterCausticUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsWaterCausticUnitTechnique, inLevel) {}
};
class RTSHighlightedUnitTechnique : public RTSUnitTechnique {
 public:
  explicit RTSHighlightedUnitTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsHighlightedUnitTechnique, inLevel) {}
};
class RTSUnitReflectionTechnique : public RTSUnitTechnique {
 public:
  explicit RTSUnitReflectionTechnique(uint32_t inLevel) : RTSUnitTechnique(krtsUnitReflectionTechnique, inLevel) {}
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
