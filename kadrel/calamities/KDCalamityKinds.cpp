// The kind table's entries for the game's own kinds.
#include "kadrel/calamities/KDCalamityKinds.h"

#include <memory>

#include "kadrel/calamities/KDCCApplyAreaEffect.h"
#include "kadrel/calamities/KDCCArtilleryBarage.h"
#include "kadrel/calamities/KDCCBanzai.h"
#include "kadrel/calamities/KDCCBoilingOil.h"
#include "kadrel/calamities/KDCCBuildingEspionage.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCConversion.h"
#include "kadrel/calamities/KDCCCreateUnit.h"
#include "kadrel/calamities/KDCCDirectDamage.h"
#include "kadrel/calamities/KDCCDirectUnitClass.h"
#include "kadrel/calamities/KDCCEarthquake.h"
#include "kadrel/calamities/KDCCEcology.h"
#include "kadrel/calamities/KDCCFire.h"
#include "kadrel/calamities/KDCCHurricane.h"
#include "kadrel/calamities/KDCCInfiltration.h"
#include "kadrel/calamities/KDCCLeprosy.h"
#include "kadrel/calamities/KDCCMorale.h"
#include "kadrel/calamities/KDCCNightFall.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCCRaiseDead.h"
#include "kadrel/calamities/KDCCResourceRubble.h"
#include "kadrel/calamities/KDCCTeleport.h"
#include "kadrel/calamities/KDCCTimeWarp.h"
#include "kadrel/calamities/KDCCUnitGoalAtLocation.h"
#include "kadrel/calamities/KDCCVolcano.h"

namespace {

// Ties the game's numeric calamity kind codes to the C++ classes that carry them out. Each entry
// hands the kind table a pointer to one instantiation of the factory template, so registering
// constructs no class object. The manager's LoadClasses later asks for an object by the kind code
// in a database record and skips the record when it gets null, which is why registration has to
// run before the calamity table is loaded.
template <class T>
std::unique_ptr<KDCalamityClass> Make() {
  // The new object is returned as a base pointer, so T must derive from KDCalamityClass and have a
  // default constructor. Its data comes later, through InitFromDatabaseRecord.
  return std::make_unique<T>();
}

}  // namespace

// The thirty codes are distinct, running from 2 to 32 without 12, so the order of the calls has no
// effect. A new entry needs an unused code, because a repeated one would replace the earlier
// class.
void KDRegisterGameCalamityKinds() {
  // The code must match the kind column of the database records: a record of kind 2 becomes a
  // KDCCEcology object.
  KDRegisterCalamityKind(2, &Make<KDCCEcology>);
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
  // This class, like KDCCUnitEspionage and KDCCBlackout below, has no header of its own name among
  // the includes; its declaration comes in through one of the others.
  KDRegisterCalamityKind(24, &Make<KDCCMeteorology>);
  KDRegisterCalamityKind(26, &Make<KDCCBuildingEspionage>);
  KDRegisterCalamityKind(27, &Make<KDCCUnitEspionage>);
  KDRegisterCalamityKind(29, &Make<KDCCBlackout>);
  KDRegisterCalamityKind(30, &Make<KDCCNightFall>);
  KDRegisterCalamityKind(5, &Make<KDCCRaiseDead>);
  KDRegisterCalamityKind(6, &Make<KDCCConversion>);
  KDRegisterCalamityKind(13, &Make<KDCCMorale>);
  KDRegisterCalamityKind(14, &Make<KDCCTimeWarp>);
  KDRegisterCalamityKind(15, &Make<KDCCTeleport>);
  KDRegisterCalamityKind(19, &Make<KDCCDirectDamage>);
  KDRegisterCalamityKind(21, &Make<KDCCBanzai>);
  KDRegisterCalamityKind(22, &Make<KDCCBoilingOil>);
  KDRegisterCalamityKind(25, &Make<KDCCDirectUnitClass>);
  KDRegisterCalamityKind(31, &Make<KDCCUnitGoalAtLocation>);
}
