// The online service's message schemas and their one bounded reader.
#include "engine/ol/OLMessage.h"

#include "engine/ne/NEWire.h"

namespace {

// Turns messages into frame bytes and back, and holds the tables that say what each message type
// may contain. OLDecode reads the type byte, picks the request or reply row for it, and then
// checks number count, text count, text lengths and UTF-8 against that row while reading. Types
// from kolmRoomFirst up have tables of their own, reached through the same lookup. OLEncode
// consults no table, so a message outside its schema is noticed only when it is decoded. The
// tables are constant after their first use and are shared by later calls.
enum OLTextKind : uint8_t { kolkText, kolkBytes };

// mLimit is an upper bound in bytes, not characters, and there is no lower bound: an empty text
// passes either kind.
struct OLTextRule {
  uint16_t mLimit;
  OLTextKind mKind;
};

// One side of a message type: the number and text counts it may hold.
// Texts past the listed rules repeat the last rule (lists of rows).
struct OLSchemaSide {
  // Both ends are inclusive, so equal values demand an exact count. Only the range is tested:
  // where texts come in pairs, a count of 3 still passes if it lies within the bounds.
  uint8_t mMinNumbers, mMaxNumbers, mMinTexts, mMaxTexts;
  std::vector<OLTextRule> mRules;
};

constexpr OLTextRule kolrName{128, kolkText};
// Serves salts, nonces, keys, signatures and digests alike. A blob of the wrong size can pass
// here, so its exact size has to be checked where it is used, as OLVerify does.
constexpr OLTextRule kolrBlob{128, kolkBytes};
// Stays below kOLMaxFrame (65536), which leaves 5536 bytes for the type, request id, counts,
// numbers and length of the text.
constexpr OLTextRule kolrLong{60000, kolkText};
constexpr OLTextRule kolrChunk{60000, kolkBytes};
constexpr OLTextRule kolrChat{kOLMaxChatText, kolkText};

// A limit for one text, not for the message: 36 texts of 4096 bytes would be 147456 bytes, so a
// full listing page reaches kOLMaxFrame long before it reaches this limit.
constexpr OLTextRule kolrKeys{4096, kolkText};
constexpr OLTextRule kolrAddress{64, kolkText};

// Game rooms: a listing page holds 12 rooms (four numbers and three texts
// each); keys and values come in pairs of at most 32 pairs.
const OLSchemaSide& OLRoomSchemaFor(uint8_t inType) {
  static const OLSchemaSide kRefused{1, 0, 1, 0, {}};
  // Row 0 is kolmRoomFirst, and the rows must follow the order of OLRoomMessageType. A row left
  // out in the middle would shift the later ones onto the wrong types.
  static const OLSchemaSide kRequests[kolmRoomTypeEnd - kolmRoomFirst] = {
      {5, 5, 4, 4, {kolrName, kolrBlob, kolrBlob, kolrAddress}},       // create
      {1, 1, 0, 1, {OLTextRule{512, kolkText}}},                       // list
      {1, 1, 0, 0, {}},                                                // challenge
      {1, 1, 1, 1, {kolrBlob}},                                        // join
      {0, 0, 0, 0, {}},                                                // leave
      {0, 0, 2, 64, {kolrKeys}},                                       // set keys
      {2, 2, 1, 1, {kolrName}},                                        // get keys
      {1, 1, 0, 0, {}},                                                // limit
      {0, 0, 0, 0, {}},                                                // start
      {4, 4, 0, 0, {}},                                                // rendezvous
      {0, 0, 0, 0, {}},                                                // status
      {1, 1, 1, 1, {kolrAddress}},                                     // take over
  };
  // Same order as the requests. The list row allows 2 + 12 * 4 = 50 numbers and 12 * 3 = 36 texts,
  // so a larger page needs both maxima raised.
  static const OLSchemaSide kReplies[kolmRoomTypeEnd - kolmRoomFirst] = {
      {2, 2, 0, 0, {}},                                                // create
      {2, 50, 0, 36, {kolrKeys}},                                      // list
      {3, 3, 2, 2, {kolrBlob, kolrBlob}},                              // challenge
      {3, 3, 4, 4, {kolrName, kolrAddress, kolrAddress, kolrAddress}},  // join
      {1, 1, 0, 0, {}},                                                // leave
      {1, 1, 0, 0, {}},                                                // set keys
      {1, 1, 0, 64, {kolrKeys}},                                       // get keys
      {1, 1, 0, 0, {}},                                                // limit
      {1, 1, 0, 0, {}},                                                // start
      {2, 2, 1, 1, {kolrAddress}},                                     // rendezvous
      {5, 5, 1, 1, {kolrName}},                                        // status
      {1, 1, 0, 0, {}},                                                // take over
  };
  const uint8_t theBase = inType & static_cast<uint8_t>(~kOLReplyBit);
  // Keeps the subtraction below within the tables: types 64 up to, but not including,
  // kolmRoomTypeEnd become rows from 0.
  if (theBase < kolmRoomFirst || theBase >= kolmRoomTypeEnd) return kRefused;
  return (inType & kOLReplyBit) != 0 ? kReplies[theBase - kolmRoomFirst] : kRequests[theBase - kolmRoomFirst];
}

// Returns a reference into a static table, so it stays valid and is never null; an unknown type
// gets kRefused instead of an error.
const OLSchemaSide& OLSchemaFor(uint8_t inType) {
  static const OLSchemaSide kRefused{1, 0, 1, 0, {}};  // min above max: nothing matches
  // Indexed directly by type number, with row 0 filling the unused type 0. A new type needs a row
  // in both tables: a row missing at the end would be zero-filled and so accept an empty message
  // rather than refuse it.
  static const OLSchemaSide kRequests[kolmTypeCount] = {
      kRefused,
      kRefused,                                                        // hello is never a request
      {0, 0, 1, 1, {kolrName}},                                        // account params
      {2, 2, 5, 5, {kolrName, kolrName, kolrName, kolrBlob, kolrBlob}},  // create account
      {0, 0, 3, 3, {kolrName, kolrBlob, kolrBlob}},                    // logon
      {2, 2, 3, 3, {kolrBlob, kolrBlob, kolrBlob}},                    // change password
      {0, 0, 0, 0, {}},                                                // profiles
      {0, 0, 1, 1, {kolrName}},                                        // new profile
      {1, 1, 1, 1, {kolrName}},                                        // unique nick
      {0, 0, 2, 2, {kolrName, kolrName}},                              // search
      {1, 1, 0, 0, {}},                                                // get info
      {4, 4, 3, 3, {kolrName, kolrName, kolrName}},                    // set info
      {1, 1, 2, 2, {kolrName, kolrName}},                              // status
      {0, 0, 1, 1, {kolrName}},                                        // chat connect
      {2, 2, 0, 0, {}},                                                // get value
      {1, 1, 1, 1, {OLTextRule{4096, kolkText}}},                      // set value
      {0, 0, 0, 0, {}},                                                // token
      {0, 0, 1, 1, {kolrLong}},                                        // report
      {0, 0, 1, 1, {kolrName}},                                        // page
      {1, 1, 1, 1, {kolrName}},                                        // version
      {1, 1, 0, 0, {}},                                                // patch chunk
      {0, 0, 0, 0, {}},                                                // channels
      {1, 1, 0, 0, {}},                                                // join channel
      {2, 2, 0, 0, {}},                                                // channel players
      {1, 1, 1, 1, {kolrChat}},                                        // room message
      {0, 0, 2, 2, {kolrName, kolrChat}},                              // private message
      {0, 0, 0, 0, {}},                                                // chat events
      {1, 1, 1, 1, {kolrChat}},                                        // buddy request
      {2, 2, 0, 0, {}},                                                // buddy answer
      {2, 2, 0, 0, {}},                                                // buddy delete
      {1, 1, 0, 0, {}},                                                // buddy list
      {1, 1, 1, 1, {kolrChat}},                                        // buddy message
  };
  // Maxima for lists follow from the row layout. Channels allow 1 + 15 * 4 = 61 numbers with 15
  // names; channel players 2 + 31 * 2 = 64 with 31 names; chat events 1 + 31 * 2 = 63 with 62
  // texts, matching kOLMaxChatEvents.
  static const OLSchemaSide kReplies[kolmTypeCount] = {
      kRefused,
      {1, 1, 1, 1, {kolrBlob}},                                        // hello
      {3, 3, 1, 1, {kolrBlob}},                                        // account params
      {2, 2, 0, 0, {}},                                                // create account
      {2, 2, 1, 1, {kolrBlob}},                                        // logon
      {1, 1, 0, 0, {}},                                                // change password
      {1, 33, 0, 64, {kolrName}},                                      // profiles
      {2, 2, 0, 0, {}},                                                // new profile
      {1, 1, 0, 0, {}},                                                // unique nick
      {1, 33, 0, 64, {kolrName}},                                      // search
      {5, 5, 3, 4, {kolrName, kolrName, kolrName, kolrName}},          // get info (the unique nick last)
      {1, 1, 0, 0, {}},                                                // set info
      {1, 1, 0, 0, {}},                                                // status
      {2, 2, 0, 0, {}},                                                // chat connect
      {1, 1, 1, 1, {OLTextRule{4096, kolkText}}},                      // get value
      {1, 1, 0, 0, {}},                                                // set value
      {1, 1, 1, 1, {kolrBlob}},                                        // token
      {1, 1, 0, 0, {}},                                                // report
      {1, 1, 1, 1, {kolrLong}},                                        // page
      {3, 3, 3, 3, {kolrName, kolrBlob, kolrBlob}},                    // version
      {2, 2, 1, 1, {kolrChunk}},                                       // patch chunk
      {1, 61, 0, 15, {kolrName}},                                      // channels
      {1, 1, 0, 0, {}},                                                // join channel
      {1, 64, 0, 31, {kolrName}},                                      // channel players
      {1, 1, 0, 0, {}},                                                // room message
      {1, 1, 0, 0, {}},                                                // private message
      {1, 63, 0, 62, {kolrName, kolrChat}},                            // chat events: sender, text pairs
      {1, 1, 0, 0, {}},                                                // buddy request
      {1, 1, 0, 0, {}},                                                // buddy answer
      {1, 1, 0, 0, {}},                                                // buddy delete
      {1, 61, 0, 30, {kolrName}},                                      // buddy list: 30 buddies at most
      {1, 1, 0, 0, {}},                                                // buddy message
  };
  // Clears the reply bit to find the shared row number: 0x82 becomes 2, account params, and the
  // bit itself then selects kReplies.
  const uint8_t theBase = inType & static_cast<uint8_t>(~kOLReplyBit);
  // Must come before the kolmTypeCount test, which would refuse the room types because they are
  // numbered above it.
  if (theBase >= kolmRoomFirst && theBase < kolmRoomTypeEnd) return OLRoomSchemaFor(inType);
  if (theBase >= kolmTypeCount) return kRefused;
  return (inType & kOLReplyBit) != 0 ? kReplies[theBase] : kRequests[theBase];
}

}  // namespace

// Walks one character at a time: the lead byte gives the number of following bytes, each of which
// adds six bits to theCode. Empty text is accepted.
bool OLIsUTF8(const std::string& inText) {
  size_t i = 0;
  const size_t theSize = inText.size();
  while (i < theSize) {
    const auto theLead = static_cast<uint8_t>(inText[i]);
    // Zero is valid UTF-8 but is refused here, so an accepted text is not cut short when read as a
    // C string.
    if (theLead == 0) return false;
    size_t theFollow = 0;
    uint32_t theCode = 0;
    if (theLead < 0x80) {
      ++i;
      continue;
    } else if ((theLead & 0xE0) == 0xC0) {
      theFollow = 1;
      theCode = theLead & 0x1F;
    } else if ((theLead & 0xF0) == 0xE0) {
      theFollow = 2;
      theCode = theLead & 0x0F;
    } else if ((theLead & 0xF8) == 0xF0) {
      theFollow = 3;
      theCode = theLead & 0x07;
    } else {
      // Reached by a continuation byte (0x80 to 0xBF) standing where a character should start, and
      // by 0xF8 and above.
      return false;
    }
    // i is below theSize, so the subtraction cannot wrap. With size 3 and a three-byte lead at
    // index 1, only one byte is left where two are needed, and the text is refused before reading
    // past its end.
    if (theSize - i - 1 < theFollow) return false;
    for (size_t k = 1; k <= theFollow; ++k) {
      const auto theByte = static_cast<uint8_t>(inText[i + k]);
      if ((theByte & 0xC0) != 0x80) return false;
      // For C3 A9 the lead leaves 3, and 3 * 64 + 0x29 = 233, which is U+00E9.
      theCode = (theCode << 6) | (theByte & 0x3F);
    }
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // Each code point has one accepted spelling: C0 80 decodes to 0, below the two-byte minimum
    // 0x80, and is refused as overlong. Surrogates and values past U+10FFFF are no characters and
    // fail too.
    if (theCode < kMinimum[theFollow] || theCode > 0x10FFFF || (theCode >= 0xD800 && theCode <= 0xDFFF)) return false;
    i += theFollow + 1;
  }
  return true;
}

// The field order here must match the reads in OLDecode: type, request id, number count, numbers,
// text count, texts.
std::vector<uint8_t> OLEncode(const OLMessage& inMessage) {
  std::vector<uint8_t> theBytes;
  NEWireWriter theWriter(theBytes);
  theWriter.U8(inMessage.mType);
  theWriter.U32(inMessage.mRequest);
  // The count travels in one byte, so the caller must keep within kOLMaxNumbers; 256 entries would
  // be written as 0.
  theWriter.U8(static_cast<uint8_t>(inMessage.mNumbers.size()));
  for (uint32_t theNumber : inMessage.mNumbers) theWriter.U32(theNumber);
  theWriter.U8(static_cast<uint8_t>(inMessage.mTexts.size()));
  for (const std::string& theText : inMessage.mTexts) theWriter.Text(theText);
  return theBytes;
}

// Reads into a local message, so outMessage changes only when the whole frame has been accepted.
bool OLDecode(const uint8_t* inData, size_t inSize, OLMessage& outMessage) {
  if (inData == nullptr || inSize > kOLMaxFrame) return false;
  NEWireReader theReader(inData, inSize);
  OLMessage theMessage;
  uint8_t theCount = 0;
  if (!theReader.U8(theMessage.mType) || !theReader.U32(theMessage.mRequest)) return false;
  const OLSchemaSide& theSchema = OLSchemaFor(theMessage.mType);
  // Comes before the resize, so the peer's count cannot make the vector larger than the schema
  // allows. For kRefused, 0 is below the minimum 1 and anything else is above the maximum 0, so
  // every count fails.
  if (!theReader.U8(theCount) || theCount < theSchema.mMinNumbers || theCount > theSchema.mMaxNumbers) return false;
  theMessage.mNumbers.resize(theCount);
  for (uint32_t& theNumber : theMessage.mNumbers) {
    if (!theReader.U32(theNumber)) return false;
  }
  if (!theReader.U8(theCount) || theCount < theSchema.mMinTexts || theCount > theSchema.mMaxTexts) return false;
  theMessage.mTexts.resize(theCount);
  for (size_t i = 0; i < theCount; ++i) {
    // In a profiles reply with one rule, text 5 falls back to rule 0. Rows without rules have
    // mMaxTexts 0, so the loop never runs for them and size() - 1 cannot wrap; a new row that
    // allows texts needs at least one rule.
    const OLTextRule& theRule = theSchema.mRules[i < theSchema.mRules.size() ? i : theSchema.mRules.size() - 1];
    if (!theReader.Text(theMessage.mTexts[i], theRule.mLimit)) return false;
    if (theRule.mKind == kolkText && !OLIsUTF8(theMessage.mTexts[i])) return false;
  }
  // Bytes after the last text mean that the sender's layout differs from this one, so the frame is
  // refused rather than partly understood.
  if (theReader.Left() != 0) return false;
  outMessage = std::move(theMessage);
  return true;
}
