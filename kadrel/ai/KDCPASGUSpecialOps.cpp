// The commandos' analyzer table and hurt test.
#include "kadrel/ai/KDCPASGUSpecialOps.h"

#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzers.h"
#include "kadrel/calamities/KDCalamityManager.h"

bool KDCPASGUSpecialOps::TestCondition(int32_t inCode, uint32_t inNow) {
  if (inCode == 6) return IsHurtAndThreatened(0.5f);
  return MagicianTestCondition(inCode, inNow);
}

KDCPASGUProphetCalamityAnalyzerBase* KDCPASGUSpecialOps::CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID) {
  if (inCalamityID == 1 || inCalamityID == 25) {
    if (KDCalamityManager::Instance().GetCalamityClass(inCalamityID) == nullptr) return nullptr;
    // The bomb takes its calamity from the power's record; a record naming
    // a calamity the table lacks gives no analyzer.
    return KDCPKeepIfClassed(new KDCPASGUProphetCalamityAnalyzerBuildingBomb(this, inPowerID));
  }
  return KDCPASGUProphet::CreateAnalyzer(inPowerID, inCalamityID);
}
