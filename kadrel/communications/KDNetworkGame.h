// The actions that open and close a network game: hosting, joining and
// going back to single play. Each replaces the machine's communications
// object (gCommunications) and connects the simulation to it. Called by
// the interface's hosting and joining actions and by the command line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class KDClient;
class KDServer;

/// Hosts a game on inAddress:inPort (0: any free port) under the password,
/// and seats the host's own machine (254) as inName. Null when the port
/// cannot be opened.
KDServer* KDHostNetworkGame(const UWideString& inName, const std::string& inPassword, uint16_t inPort,
                            const std::string& inStartupDirectory, bool inMultiplayer = true,
                            const std::string& inAddress = "127.0.0.1");
/// Plays the recording at inPath back as its host inName (the game is
/// opened as recorded, then the start-game message starts the playback).
/// Null for a damaged recording.
KDServer* KDPlayBackRecordedGame(const std::string& inPath, const UWideString& inName,
                                 const std::string& inStartupDirectory);
/// Joins the game at inHost:inPort as inName; files the host sends land
/// under inStartupDirectory. Null when no connection could be made.
KDClient* KDJoinNetworkGame(const std::string& inHost, uint16_t inPort, const UWideString& inName,
                            const std::string& inPassword, const std::string& inStartupDirectory);
/// Joins as KDJoinNetworkGame does without waiting for the connection: the
/// client takes the machine's place at once, tells the interface that it
/// waits for the host (the waiting form), and connects on its network
/// thread; the outcome reaches the interface as kkdipJoinConnected or
/// kkdipJoinFailed. The player may give the connection up meanwhile
/// (KDGiveUpJoining).
KDClient* KDBeginJoiningNetworkGame(const std::string& inHost, uint16_t inPort, const UWideString& inName,
                                    const std::string& inPassword, const std::string& inStartupDirectory);
/// Gives up the connection the machine's client is still making: true when
/// one was under way (its failure then names no reason).
bool KDGiveUpJoining();
/// How long a host that took a lost host's place waits for the other
/// machines to reconnect, ms.
inline constexpr uint32_t kkdReconnectionWaitMs = 15000;
/// The running game's host was lost and this joining machine carries the
/// game on as its host ("Migrated Server"): the client goes; the machines
/// of inAwaited (their ids → player numbers) are expected back under their
/// ids, on the game's port at this machine's address (with none, on a
/// port of its own). The selection numbers carry over. Once they are back
/// (or kkdReconnectionWaitMs passed), every machine is brought to the last
/// turn any received, and the turn stream tells every machine the new ids
/// (this machine's player 254, the old host's and the machines that did
/// not come back gone) and goes on. The caller holds the world's write
/// lock. Null (and nothing changed) when this machine is not a joining
/// machine with a player of its own, or no port opens.
KDServer* KDTakeOverAsHost(const std::map<uint8_t, uint32_t>& inAwaited = {});
/// Ends the network game: back to single play.
void KDEndNetworkGame();

/// The service our games announce on the local network and are joined under.
inline constexpr const char* kkdGameService = "KDService";
/// Looks for games on the local network, asking at UDP inPort: the
/// machine becomes a joining machine not yet joined (as inName) unless it
/// is a joining machine already.
KDClient* KDSearchForNetworkGames(uint16_t inPort, const UWideString& inName);
/// Stops looking. With inEndIdle, a joining machine that is neither joined
/// nor joining goes back to single play.
void KDStopSearchingForNetworkGames(bool inEndIdle);
/// The address ("a.b.c.d:port") of the found game of our service named
/// inGameName; false when none is found.
bool KDFindDetectedGame(const std::string& inGameName, std::string& outAddress);
