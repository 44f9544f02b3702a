// Argon2id key pairs, Ed25519 signatures and digests for the online service.
#include "engine/ol/OLCrypto.h"

#include <sodium.h>

#include <mutex>

// Wraps libsodium for the online service: password-derived and random Ed25519 key pairs,
// signatures, digests and hexadecimal text. Keys, nonces, signatures and digests travel as raw
// bytes in std::string. The functions that use libsodium first go through one shared start-up. The
// proof builders at the end only lay out bytes: one side passes the result to OLSign, and the
// other must rebuild the identical bytes for OLVerify. A key pair's secret is wiped when the pair
// is destroyed.
OLKeyPair::~OLKeyPair() {
  if (!mSecret.empty()) sodium_memzero(mSecret.data(), mSecret.size());
}

// The outcome of the first call is kept, so a failed start is not retried. Threads arriving
// together wait in call_once and then read the same sReady. sodium_init returns 1 when the library
// was already started, hence the test for >= 0.
bool OLCryptoInitialize() {
  static std::once_flag sOnce;
  static bool sReady = false;
  std::call_once(sOnce, [] { sReady = sodium_init() >= 0; });
  return sReady;
}

std::string OLRandomBytes(size_t inSize) {
  OLCryptoInitialize();
  std::string theBytes(inSize, '\0');
  randombytes_buf(theBytes.data(), theBytes.size());
  return theBytes;
}

// The same password, salt and both costs give the same pair, so a changed cost means different
// keys. A failure leaves outPair untouched.
bool OLDeriveKeyPair(const std::string& inPassword, const std::string& inSalt, uint32_t inOpsLimit,
                     uint32_t inMemLimit, OLKeyPair& outPair) {
  if (!OLCryptoInitialize() || inSalt.size() != kOLSaltSize) return false;
  // crypto_pwhash takes no salt length and reads exactly this many bytes, so the size check above
  // must agree with libsodium's constant.
  static_assert(kOLSaltSize == crypto_pwhash_SALTBYTES);
  if (inOpsLimit < crypto_pwhash_OPSLIMIT_MIN || inOpsLimit > kOLMaxOpsLimit) return false;
  if (inMemLimit < crypto_pwhash_MEMLIMIT_MIN || inMemLimit > kOLMaxMemLimit) return false;
  unsigned char theSeed[crypto_sign_SEEDBYTES];
  // The algorithm is named rather than left to libsodium's default, because another algorithm
  // would turn the same password into another key.
  if (crypto_pwhash(theSeed, sizeof theSeed, inPassword.data(), inPassword.size(),
                    reinterpret_cast<const unsigned char*>(inSalt.data()), inOpsLimit, inMemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return false;
  }
  outPair.mPublic.assign(crypto_sign_PUBLICKEYBYTES, '\0');
  outPair.mSecret.assign(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(outPair.mPublic.data()),
                           reinterpret_cast<unsigned char*>(outPair.mSecret.data()), theSeed);
  // The seed alone can recreate the secret key. Unlike a plain memset, this wipe is not optimised
  // away.
  sodium_memzero(theSeed, sizeof theSeed);
  return true;
}

bool OLMakeKeyPair(OLKeyPair& outPair) {
  if (!OLCryptoInitialize()) return false;
  outPair.mPublic.assign(crypto_sign_PUBLICKEYBYTES, '\0');
  outPair.mSecret.assign(crypto_sign_SECRETKEYBYTES, '\0');
  return crypto_sign_keypair(reinterpret_cast<unsigned char*>(outPair.mPublic.data()),
                             reinterpret_cast<unsigned char*>(outPair.mSecret.data())) == 0;
}

// inSecret is the 64-byte libsodium form, not the 32-byte seed. An empty result means failure, and
// OLVerify refuses it by its size.
std::string OLSign(const std::string& inMessage, const std::string& inSecret) {
  if (!OLCryptoInitialize() || inSecret.size() != crypto_sign_SECRETKEYBYTES) return {};
  std::string theSignature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(theSignature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(inMessage.data()), inMessage.size(),
                       reinterpret_cast<const unsigned char*>(inSecret.data()));
  return theSignature;
}

bool OLVerify(const std::string& inMessage, const std::string& inSignature, const std::string& inPublic) {
  // libsodium reads fixed lengths through these pointers, so both sizes must be checked first.
  if (!OLCryptoInitialize() || inSignature.size() != crypto_sign_BYTES ||
      inPublic.size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(inSignature.data()),
                                     reinterpret_cast<const unsigned char*>(inMessage.data()), inMessage.size(),
                                     reinterpret_cast<const unsigned char*>(inPublic.data())) == 0;
}

std::string OLSha256(const std::string& inBytes) {
  OLCryptoInitialize();
  std::string theDigest(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(theDigest.data()),
                     reinterpret_cast<const unsigned char*>(inBytes.data()), inBytes.size());
  return theDigest;
}

std::string OLToHex(const std::string& inBytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string theHex;
  theHex.reserve(inBytes.size() * 2);
  for (char theChar : inBytes) {
    // char may be signed, and a negative value would index before kDigits. Byte 0xE9 gives 14 and
    // 9, written as "e9".
    const auto theByte = static_cast<uint8_t>(theChar);
    theHex.push_back(kDigits[theByte >> 4]);
    theHex.push_back(kDigits[theByte & 15]);
  }
  return theHex;
}

// Empty input succeeds with empty output. Both letter cases are read, though OLToHex writes lower
// case only.
bool OLFromHex(const std::string& inHex, std::string& outBytes) {
  if (inHex.size() % 2 != 0) return false;
  auto theValue = [](char inChar) -> int {
    if (inChar >= '0' && inChar <= '9') return inChar - '0';
    if (inChar >= 'a' && inChar <= 'f') return inChar - 'a' + 10;
    if (inChar >= 'A' && inChar <= 'F') return inChar - 'A' + 10;
    return -1;
  };
  std::string theBytes;
  for (size_t i = 0; i < inHex.size(); i += 2) {
    const int theHigh = theValue(inHex[i]);
    const int theLow = theValue(inHex[i + 1]);
    if (theHigh < 0 || theLow < 0) return false;
    theBytes.push_back(static_cast<char>(theHigh * 16 + theLow));
  }
  // Assigned only after the last digit has passed, so a failure leaves outBytes as it was.
  outBytes = std::move(theBytes);
  return true;
}

namespace {
// Shifting fixes the byte order whatever the host's: 258 becomes 02 01 00 00.
std::string OLLittleEndian(uint32_t inValue) {
  std::string theBytes(4, '\0');
  for (int i = 0; i < 4; ++i) theBytes[i] = static_cast<char>(inValue >> (8 * i));
  return theBytes;
}
}  // namespace

std::string OLLogonProof(const std::string& inServiceNonce, const std::string& inClientNonce,
                         const std::string& inEmail) {
  // The length 13 counts the literal's closing NUL, which ends the label. No lengths are stored,
  // so the nonces must keep their fixed size; the variable e-mail comes last.
  return std::string("orvane-logon", 13) + inServiceNonce + inClientNonce + inEmail;
}

std::string OLWelcomeProof(const std::string& inServiceNonce, const std::string& inClientNonce,
                           uint32_t inProfileId) {
  return std::string("orvane-welcome", 15) + inServiceNonce + inClientNonce + OLLittleEndian(inProfileId);
}

std::string OLRekeyProof(const std::string& inServiceNonce, const std::string& inSalt, uint32_t inOpsLimit,
                         uint32_t inMemLimit, const std::string& inPublic) {
  // Salt, both costs and public key are signed together, so altering one invalidates the
  // signature.
  return std::string("orvane-rekey", 13) + inServiceNonce + inSalt + OLLittleEndian(inOpsLimit) +
         OLLittleEndian(inMemLimit) + inPublic;
}

std::string OLPatchProof(const std::string& inName, uint32_t inSize, const std::string& inSha256) {
  // The name goes last because it alone varies in length; size and digest take 4 and 32 bytes.
  return std::string("orvane-patch", 13) + OLLittleEndian(inSize) + inSha256 + inName;
}

std::string OLRoomJoinProof(const std::string& inServiceNonce, uint32_t inRoomId) {
  return std::string("orvane-room-join", 17) + inServiceNonce + OLLittleEndian(inRoomId);
}
