// The game's message factory: registered with the engine for every id from
// 65 to 253, it builds the message class of a received buffer's id and
// reads the buffer into it.
#pragma once

#include <cstdint>
#include <vector>

class KDMessage;
class NEMessage;

/// Stores KDCreateMessage in the engine's constructor table for the game's
/// ids (254 and 255 stay the engine's). Once, in start-up.
void KDRegisterMessageFactory();
/// The message of a received buffer of inSize bytes, with one reference;
/// null, with one report, for a null buffer, an id that names no game
/// message, or a buffer that its class refuses.
NEMessage* KDCreateMessage(const uint8_t* inMemory, uint32_t inSize);
/// A message of inID's class with default fields; null when no game
/// message has that id.
KDMessage* KDMakeMessage(uint8_t inID);
/// Every game message id, in increasing order.
std::vector<uint8_t> KDGetMessageIDs();
/// The twelve ids that change a player's selection: numbered anew when
/// sent and executed by KDExecuteSelectionMessage.
bool KDIsSelectionMessageID(uint8_t inID);
