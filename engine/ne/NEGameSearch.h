// The datagrams of the local network game search. A searching machine
// sends a query to the game port (UDP) of every machine on its network and
// of its own; each host that still takes players answers with its game:
// a token naming the host (one game answers once per query path, and a
// machine reached both by loopback and by broadcast is listed once), the
// TCP port it is joined at, the service and the game's name.
//
// | bytes | query                     | answer                        |
// |-------|---------------------------|-------------------------------|
// | 4     | "OVGQ"                    | "OVGA"                        |
// | 1     | version 1                 | version 1                     |
// | rest  | zeros to 128 bytes        | token (8), port (2), service  |
// |       |                           | and game name (1 + bytes each)|
//
// Numbers are little-endian. A query is never shorter than the largest
// answer, so no one can make a host send more than it was sent. Texts are
// UTF-8 without control characters: a service of at most 32 bytes, a name
// of at most 64. Anything else is not a search datagram and is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kNESearchQuerySize = 128;
inline constexpr size_t kNESearchServiceMax = 32;
inline constexpr size_t kNESearchNameMax = 64;
/// How often a searching machine asks, and how long a game it no longer
/// hears from stays listed (ms).
inline constexpr uint32_t kNESearchIntervalMs = 1000;
inline constexpr uint32_t kNESearchForgetMs = 4000;
/// The most games one search lists.
inline constexpr size_t kNESearchMaxGames = 64;

/// A game a host announces in its answer.
struct NEGameAnnouncement {
  uint64_t mToken = 0;
  uint16_t mPort = 0;
  std::string mService;
  std::string mGameName;
};

std::vector<uint8_t> NEMakeSearchQuery();
bool NEIsSearchQuery(const uint8_t* inData, size_t inSize);
/// False when a text is empty, too long or not plain UTF-8 text.
bool NEMakeSearchAnswer(const NEGameAnnouncement& inGame, std::vector<uint8_t>& outBytes);
/// False for anything but a whole, well-formed answer.
bool NEReadSearchAnswer(const uint8_t* inData, size_t inSize, NEGameAnnouncement& outGame);
/// Non-empty, at most inMax bytes, well-formed UTF-8 without control
/// characters (below 32, 127 and the C1 range).
bool NEIsSearchText(const std::string& inText, size_t inMax);
