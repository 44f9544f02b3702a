// The post-game result report: on the machine that hosted a game whose
// results are to be reported, a header datagram and one datagram per shown
// player go to the address and port named in a local file. Little-endian
// packers, checked by size. Interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/ui/KDPGSFormManager.h"

class KDGameSummary;

inline constexpr int32_t kkdpgsHeaderMark = 1000;
inline constexpr int32_t kkdpgsPlayerMark = 1001;
inline constexpr uint32_t kkdpgsHeaderSize = 20;
inline constexpr uint8_t kkdpgsHostID = 254;

/// The header datagram (20 bytes).
std::vector<uint8_t> KDPGSPackHeader(int32_t inGameStartStamp, uint32_t inGameTime, uint32_t inEntriesLessNature,
                                     uint32_t inHumans);
/// A player datagram (22 + the name's byte count).
std::vector<uint8_t> KDPGSPackPlayer(const KDPGSPlayerRecord& inRecord);

/// Reads the address and the port (two words of at most 255 bytes each)
/// from inHostPath. False when the file cannot be read, a word is missing
/// or the port is not a whole number in 1..65535.
bool KDPGSReadAddressFile(const std::string& inHostPath, std::string& outAddress, uint16_t& outPort);
/// The host path of the address file: the install directory preference's
/// folder and the file's deciphered name; empty when it cannot be made.
std::string KDPGSAddressFilePath();
/// True when this machine's address file names where reports go: a host
/// with one reports the games it hosts.
bool KDPGSHasReportAddress();

/// True when the game's results are to be sent from here: the report flag,
/// more than one human shown, this machine hosted (network id 254 for the
/// local entry) and every shown player's game is over.
bool KDPGSShouldReport(const KDGameSummary& inSummary);
/// Sends the report when KDPGSShouldReport holds, inHaveCommunications is
/// set and the address file reads; returns the number of datagrams sent.
uint32_t KDPGSSendResultReport(const KDGameSummary& inSummary, const std::vector<KDPGSPlayerRecord>& inRecords,
                               bool inHaveCommunications, const std::string& inAddressFile);
