// Tribute payments and their tax.
#include "kadrel/player/KDTribute.h"

#include <cmath>

#include "kadrel/player/KDPlayer.h"

// Settles a resource payment between two players when the payer also owes tax on it. The payment
// asks here for a smaller amount only when the payer's stock cannot cover the amount plus its tax.
// The quotient is rounded up and kept if its charge still fits, otherwise rounded down: at rate
// 0.25 a stock of 100 gives 80, a stock of 99 gives 79.
int32_t KDApplyTributeTax(int32_t inHave, float inRate) {
  const float theQuotient = (static_cast<float>(inHave) + 0.0001f) / (inRate + 1.0001f);
  if (!(theQuotient > 1.0001f)) return 0;
  const float theUp = std::ceil(theQuotient);
  if (static_cast<int32_t>((theUp + 0.0001f) * (inRate + 1.0001f)) > inHave) return static_cast<int32_t>(std::floor(theQuotient));
  return static_cast<int32_t>(theUp);
}

int32_t KDPayTributeResource(KDPlayer& ioPayer, KDPlayer& ioReceiver, int32_t inKind, int32_t inAmount) {
  // A negative amount would take from the receiver: amounts below 1 pay
  // nothing.
  if (inAmount < 1 || !KDPlayer::IsResourceKind(inKind)) return 0;
  const float theRate = ioPayer.mTributeFee;
  const int32_t theHave = ioPayer.GetResourceAmount(inKind);
  int32_t theAmount = inAmount;
  // The sum is 64-bit so that a very large amount plus its tax cannot wrap.
  if (static_cast<int64_t>(theHave) < static_cast<int64_t>(theAmount) +
                                           static_cast<int32_t>(static_cast<float>(theAmount) * theRate)) {
    theAmount = KDApplyTributeTax(theHave, theRate);
  }
  if (theAmount < 1) return 0;
  const auto theTax = static_cast<int32_t>(static_cast<float>(theAmount) * theRate);
  ioPayer.mStatistics.AddToStat(kkdStatTributePaid, static_cast<uint32_t>(theAmount));
  ioPayer.SetResourceAmount(inKind, theHave - theAmount - theTax);
  ioReceiver.AddResourceAmount(inKind, theAmount);
  ioReceiver.mStatistics.AddToStat(kkdStatTributeReceived, static_cast<uint32_t>(theAmount));
  return theAmount;
}
