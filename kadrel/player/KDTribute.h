// Tribute between players: the payer gives an amount of a resource and
// pays the tribute tax on top, never more than it holds. Simulation thread,
// under the world write lock.
#pragma once

#include <cstdint>

class KDPlayer;

/// Statistics of the tribute a player paid and received.
inline constexpr uint32_t kkdStatTributePaid = 17;
inline constexpr uint32_t kkdStatTributeReceived = 18;

/// The largest whole amount x whose charge x + x × inRate fits in inHave;
/// 0 when not even one unit fits.
int32_t KDApplyTributeTax(int32_t inHave, float inRate);
/// Pays up to inAmount of resource inKind from the payer to the receiver,
/// the tax (the amount times the payer's rate, cut toward zero) taken from
/// the payer too; returns the amount paid. Nothing for an amount below 1.
int32_t KDPayTributeResource(KDPlayer& ioPayer, KDPlayer& ioReceiver, int32_t inKind, int32_t inAmount);
