// The kind table's entries for the game's own kinds.
#include "kadrel/calamities/KDCalamityKinds.h"

#include <memory>

#include "kadrel/calamities/KDCCApplyAreaEffect.h"
#include "kadrel/calamities/KDCCArtilleryBarage.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCFire.h"
#include "kadrel/calamities/KDCCLeprosy.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"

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
}
