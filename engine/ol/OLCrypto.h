// The online service's key work (libsodium): a password becomes a signing
// key pair by Argon2id with a salt and cost fixed when the account is made;
// the service keeps the salt, the cost and the public key only. Log-on and
// a password change are signatures over both sides' fresh nonces, so a
// captured exchange proves nothing on another connection.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr size_t kOLSaltSize = 16;
inline constexpr size_t kOLNonceSize = 32;
inline constexpr size_t kOLPublicKeySize = 32;
inline constexpr size_t kOLSecretKeySize = 64;
inline constexpr size_t kOLSignatureSize = 64;
/// The cost a new account gets: libsodium's interactive level.
inline constexpr uint32_t kOLDefaultOpsLimit = 2;
inline constexpr uint32_t kOLDefaultMemLimit = 64u << 20;
/// What a client accepts from the service before it spends time and memory.
inline constexpr uint32_t kOLMaxOpsLimit = 8;
inline constexpr uint32_t kOLMaxMemLimit = 1u << 30;

struct OLKeyPair {
  std::string mPublic;  ///< kOLPublicKeySize bytes
  std::string mSecret;  ///< kOLSecretKeySize bytes; wiped by the destructor
  OLKeyPair() = default;
  OLKeyPair(const OLKeyPair&) = delete;
  OLKeyPair& operator=(const OLKeyPair&) = delete;
  ~OLKeyPair();
};

/// Starts libsodium once; false when it cannot.
bool OLCryptoInitialize();
/// inSize random bytes.
std::string OLRandomBytes(size_t inSize);
/// The key pair of inPassword; false for a salt of the wrong size, a cost
/// outside libsodium's or our bounds, or a failed derivation.
bool OLDeriveKeyPair(const std::string& inPassword, const std::string& inSalt, uint32_t inOpsLimit,
                     uint32_t inMemLimit, OLKeyPair& outPair);
/// A fresh pair from random seed bytes (the service's own key).
bool OLMakeKeyPair(OLKeyPair& outPair);
std::string OLSign(const std::string& inMessage, const std::string& inSecret);
bool OLVerify(const std::string& inMessage, const std::string& inSignature, const std::string& inPublic);
/// The SHA-256 digest of inBytes (32 bytes).
std::string OLSha256(const std::string& inBytes);
std::string OLToHex(const std::string& inBytes);
/// False for odd length or a character that is not a hexadecimal digit.
bool OLFromHex(const std::string& inHex, std::string& outBytes);

/// What a log-on proves: the context, both nonces and the e-mail.
std::string OLLogonProof(const std::string& inServiceNonce, const std::string& inClientNonce,
                         const std::string& inEmail);
/// What the service's answer to a log-on proves.
std::string OLWelcomeProof(const std::string& inServiceNonce, const std::string& inClientNonce,
                           uint32_t inProfileId);
/// What a password change proves with the old key.
std::string OLRekeyProof(const std::string& inServiceNonce, const std::string& inSalt, uint32_t inOpsLimit,
                         uint32_t inMemLimit, const std::string& inPublic);
/// What the release key signs for a patch: name, size and digest.
std::string OLPatchProof(const std::string& inName, uint32_t inSize, const std::string& inSha256);
/// What joining a game room with a password proves: the room and the
/// service's nonce of that join.
std::string OLRoomJoinProof(const std::string& inServiceNonce, uint32_t inRoomId);
