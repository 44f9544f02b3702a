// The online service's wire messages, shared by the service and its client.
// A message is one frame (NEFrame: 32-bit length, then the bytes) holding a
// type byte, a 32-bit request id, up to kOLMaxNumbers 32-bit numbers and up
// to kOLMaxTexts byte strings. Every type has a schema (how many numbers
// and texts, how long each text may be, which must be UTF-8); OLDecode
// refuses anything outside it, so both sides read a peer's frame through
// the same bounded check. The layout is documented in lobby/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kOLMaxFrame = 65536;     ///< bytes of one frame, service and client alike
inline constexpr uint32_t kOLMaxNumbers = 64;
inline constexpr uint32_t kOLMaxTexts = 64;
inline constexpr uint32_t kOLProtocolVersion = 1;
inline constexpr uint8_t kOLReplyBit = 0x80;        ///< a reply carries its request's type with this bit
/// Bytes of one chat line's text (255 characters of up to four bytes).
inline constexpr uint32_t kOLMaxChatText = 1020;
/// Chat events one kolmChatEvents answer holds.
inline constexpr uint32_t kOLMaxChatEvents = 31;

enum OLMessageType : uint8_t {
  kolmHello = 1,            ///< service → client at connect: [version] [service nonce]
  kolmAccountParams,        ///< [] [e-mail] → [status, opslimit, memlimit] [salt]
  kolmCreateAccount,        ///< [opslimit, memlimit] [e-mail, nick, unique nick, salt, public key] → [status, profile id]
  kolmLogon,                ///< [] [e-mail, client nonce, signature] → [status, profile id] [service signature]
  kolmChangePassword,       ///< [opslimit, memlimit] [salt, public key, signature] → [status]
  kolmProfiles,             ///< [] [] → [status, id…] [nick, unique nick, …]
  kolmNewProfile,           ///< [] [nick] → [status, profile id]
  kolmRegisterUniqueNick,   ///< [namespace] [unique nick] → [status]
  kolmProfileSearch,        ///< [] [nick, e-mail] → [status, id…] [nick, unique nick, …]
  kolmGetInfo,              ///< [profile id] [] → [status, sex, day, month, year] [first name, last name, zip code, unique nick]
  kolmSetInfo,              ///< [sex, day, month, year] [first name, last name, zip code, unique nick] → [status]
  kolmSetStatus,            ///< [status] [status text, location] → [status]
  kolmChatConnect,          ///< [] [nick] → [status, nick error kind]
  kolmGetValue,             ///< [profile id, index] [] → [status] [data]
  kolmSetValue,             ///< [index] [data] → [status]
  kolmIssueToken,           ///< [] [] → [status] [token]
  kolmReport,               ///< [] [report] → [status]
  kolmGetPage,              ///< [] [page name] → [status] [page]
  kolmVersionCheck,         ///< [product id] [version text] → [status, newer, size] [name, sha-256, signature]
  kolmPatchChunk,           ///< [offset] [] → [status, total] [bytes]
  kolmChannels,             ///< [] [] → [status, (group id, waiting, playing, games)…] [name…]
  kolmJoinChannel,          ///< [group id] [] → [status]
  kolmChannelPlayers,       ///< [group id, first] [] → [status, total, (profile id, flags)…] [chat nick…]
  kolmRoomMessage,          ///< [group id] [text] → [status]
  kolmPrivateMessage,       ///< [] [chat nick, text] → [status]
  kolmChatEvents,           ///< [] [] → [status, (kind, profile id)…] [(sender, text)…]
  kolmBuddyRequest,         ///< [profile id] [reason] → [status]
  kolmBuddyAnswer,          ///< [requester's profile id, 1 authorise / 0 deny] [] → [status]
  kolmBuddyDelete,          ///< [profile id, 0 from own list / 1 own name from its list] [] → [status]
  kolmBuddyList,            ///< [0 own buddies / 1 who lists me] [] → [status, (profile id, presence)…] [unique nick…]
  kolmBuddyMessage,         ///< [profile id] [text] → [status]
  kolmTypeCount
};

/// Game-room messages, numbered apart from the list above so that each
/// list grows on its own. Keys are lower-case names of 1 to 32 characters
/// of letters, digits and "_"; values hold no "\\".
enum OLRoomMessageType : uint8_t {
  kolmRoomFirst = 64,
  kolmRoomCreate = kolmRoomFirst,  ///< [max players, port, direct, ops, mem] [name, salt, verifier, private address] → [status, room id]
  kolmRoomList,                    ///< [first] [filter (may be empty)] → [status, total, (room id, flags, players, max players)…] [(name, host nick, keys)…]
  kolmRoomChallenge,               ///< [room id] [] → [status, ops, mem] [salt, nonce]
  kolmRoomJoin,                    ///< [room id] [proof] → [status, port, flags] [host nick, public address, private address, own public address]
  kolmRoomLeave,                   ///< [] [] → [status]
  kolmRoomSetKeys,                 ///< [] [key, value, …] → [status]: the host's room keys, anyone else's own keys
  kolmRoomGetKeys,                 ///< [room id, profile id (0: the room)] [key or "*"] → [status] [key, value, …]
  kolmRoomSetLimit,                ///< [max players] [] → [status]
  kolmRoomStart,                   ///< [] [] → [status]
  kolmRoomRendezvous,              ///< [room id, cookie, side (0 joining, 1 host), port] [] → [status, port] [address]
  kolmRoomStatus,                  ///< [] [] → [status, state (1 waiting, 4 ready: full), players, max players, flags] [host nick]
  kolmRoomTakeOver,                ///< [port] [private address] → [status]: a member hosts a started room its host left
  kolmRoomTypeEnd
};

struct OLMessage {
  uint8_t mType = 0;
  uint32_t mRequest = 0;
  std::vector<uint32_t> mNumbers;
  std::vector<std::string> mTexts;
};

/// The frame bytes of inMessage (without the length prefix). Texts longer
/// than the schema allows are the caller's error: OLEncode cuts nothing, the
/// receiver refuses.
std::vector<uint8_t> OLEncode(const OLMessage& inMessage);
/// Reads one frame; false for an unknown type, counts or lengths outside
/// the type's schema, text that must be UTF-8 and is not, or bytes left over.
bool OLDecode(const uint8_t* inData, size_t inSize, OLMessage& outMessage);
/// True when inText is well-formed UTF-8 without NUL.
bool OLIsUTF8(const std::string& inText);
