// The transport's hurt test.
#include "kadrel/ai/KDCPASGUTransport.h"

bool KDCPASGUTransport::TestCondition(int32_t inCode, uint32_t inNow) {
  // A transport retreats early: its cargo is worth more than its hull.
  if (inCode == 6) return IsHurtAndThreatened(0.85f);
  return KDCPAttackSubGroupUnit::TestCondition(inCode, inNow);
}
