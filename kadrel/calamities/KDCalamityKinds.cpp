// The kind table's entries for the game's own kinds.
#include "kadrel/calamities/KDCalamityKinds.h"

#include <memory>

#include "kadrel/calamities/KDCCApplyAreaEffect.h"
#include "kadrel/calamities/KDCCArtilleryBarage.h"
#include "kadrel/calamities/KDCCBuildingEspionage.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCCreateUnit.h"
#include "kadrel/calamities/KDCCEarthquake.h"
#include "kadrel/calamities/KDCCFire.h"
#include "kadrel/calamities/KDCCHurricane.h"
#include "kadrel/calamities/KDCCInfiltration.h"
#include "kadrel/calamities/KDCCLeprosy.h"
#include "kadrel/calamities/KDCCNightFall.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCCResourceRubble.h"
#include "kadrel/calamities/KDCCVolcano.h"

namespace {

template <class T>
std::unique_ptr<KDCalamityClass> Make() {
  return std::make_unique<T>();
}

}  // namespace

void KDRegisterGameCalamityKinds() {
  KDRegisterCalamityKind(7, &Make<KDCCPlague>);
  KDRegisterCalamityKind(8, &Make<KDCCLeprosy>);
  KDRegisterCalamityKind(10, &Make<KDCCFire>);
  KDRegisterCalamityKind(16, &Make<KDCCContinuousAreaOfEffect>);
  KDRegisterCalamityKind(17, &Make<KDCCOneTimeAreaOfEffect>);
  KDRegisterCalamityKind(18, &Make<KDCCApplyAreaEffect>);
  KDRegisterCalamityKind(28, &Make<KDCCPlayerEffect>);
  KDRegisterCalamityKind(32, &Make<KDCCArtilleryBarage>);
  KDRegisterCalamityKind(3, &Make<KDCCEarthquake>);
  KDRegisterCalamityKind(4, &Make<KDCCHurricane>);
  KDRegisterCalamityKind(9, &Make<KDCCVolcano>);
  KDRegisterCalamityKind(11, &Make<KDCCCreateUnit>);
  KDRegisterCalamityKind(20, &Make<KDCCInfiltration>);
  KDRegisterCalamityKind(23, &Make<KDCCResourceRubble>);
  KDRegisterCalamityKind(24, &Make<KDCCMeteorology>);
  KDRegisterCalamityKind(26, &Make<KDCCBuildingEspionage>);
  KDRegisterCalamityKind(27, &Make<KDCCUnitEspionage>);
  KDRegisterCalamityKind(29, &Make<KDCCBlackout>);
  KDRegisterCalamityKind(30, &Make<KDCCNightFall>);
}
