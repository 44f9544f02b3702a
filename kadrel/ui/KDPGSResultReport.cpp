// The result report's datagrams and its address file.
#include "kadrel/ui/KDPGSResultReport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSHostPath.h"
#include "engine/ne/NEProtocol.h"
#include "engine/u/UEncryption.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/world/KDGameSummary.h"

namespace {
/// The address file's name, enciphered so that it is not read off the
/// program's bytes ("Result Report Address.txt").
constexpr const char* kPGSAddressFileCipher = "175AB530B57A78DB9E0AFB2A81C041226434B7402FB79B5DA38CF";
constexpr size_t kPGSMaxWord = 255;

void PGSPutInt(std::vector<uint8_t>& ioBytes, size_t& ioLocation, int32_t inValue) {
  const auto theValue = static_cast<uint32_t>(inValue);
  for (int32_t b = 0; b < 4; ++b) ioBytes[ioLocation++] = static_cast<uint8_t>(theValue >> (8 * b));
}

/// The next word of at most kPGSMaxWord bytes; false at the end of the file
/// or for a longer word.
bool PGSReadWord(std::FILE* inFile, std::string& outWord) {
  outWord.clear();
  int theChar = std::fgetc(inFile);
  while (theChar != EOF && std::isspace(theChar) != 0) theChar = std::fgetc(inFile);
  while (theChar != EOF && std::isspace(theChar) == 0) {
    if (outWord.size() >= kPGSMaxWord) return false;
    outWord.push_back(static_cast<char>(theChar));
    theChar = std::fgetc(inFile);
  }
  return !outWord.empty();
}
}  // namespace

std::vector<uint8_t> KDPGSPackHeader(int32_t inGameStartStamp, uint32_t inGameTime, uint32_t inEntriesLessNature,
                                     uint32_t inHumans) {
  const size_t theMessageSize = kkdpgsHeaderSize;
  std::vector<uint8_t> theBytes(theMessageSize);
  size_t theLocation = 0;
  PGSPutInt(theBytes, theLocation, kkdpgsHeaderMark);
  PGSPutInt(theBytes, theLocation, inGameStartStamp);
  PGSPutInt(theBytes, theLocation, static_cast<int32_t>(inGameTime));
  PGSPutInt(theBytes, theLocation, static_cast<int32_t>(inEntriesLessNature));
  PGSPutInt(theBytes, theLocation, static_cast<int32_t>(inHumans));
  ESVerify(theLocation == theMessageSize);
  return theBytes;
}

std::vector<uint8_t> KDPGSPackPlayer(const KDPGSPlayerRecord& inRecord) {
  const size_t theMessageSize = 22 + inRecord.mName.size();
  std::vector<uint8_t> theBytes(theMessageSize);
  size_t theLocation = 0;
  PGSPutInt(theBytes, theLocation, kkdpgsPlayerMark);
  PGSPutInt(theBytes, theLocation, inRecord.mGameStartStamp);
  PGSPutInt(theBytes, theLocation, inRecord.mMilitaryGraph4);
  PGSPutInt(theBytes, theLocation, inRecord.mMilitaryGraph3);
  PGSPutInt(theBytes, theLocation, inRecord.mGameOverState);
  theBytes[theLocation++] = inRecord.mHuman != 0 ? 1 : 0;
  if (!inRecord.mName.empty()) std::memcpy(theBytes.data() + theLocation, inRecord.mName.data(), inRecord.mName.size());
  theLocation += inRecord.mName.size();
  theBytes[theLocation++] = 0;
  ESVerify(theLocation == theMessageSize);
  return theBytes;
}

bool KDPGSReadAddressFile(const std::string& inHostPath, std::string& outAddress, uint16_t& outPort) {
  std::FILE* const theFile = std::fopen(inHostPath.c_str(), "r");
  if (theFile == nullptr) return false;
  std::string theAddress, thePort;
  const bool theRead = PGSReadWord(theFile, theAddress) && PGSReadWord(theFile, thePort);
  std::fclose(theFile);
  if (!theRead || thePort.size() > 5) return false;
  for (char theChar : thePort) {
    if (std::isdigit(static_cast<unsigned char>(theChar)) == 0) return false;
  }
  const long theNumber = std::strtol(thePort.c_str(), nullptr, 10);
  if (theNumber < 1 || theNumber > 65535) return false;
  outAddress = theAddress;
  outPort = static_cast<uint16_t>(theNumber);
  return true;
}

std::string KDPGSAddressFilePath() {
  UWideString theName;
  if (UEDecryptUWideString(UWideString(kPGSAddressFileCipher), theName) != keseOK) return std::string();
  std::string theHostPath;
  if (FSMapName(gPreferences.GetData().mInstallDirectory.ToUTF8(), theName.ToUTF8(), theHostPath) != keseOK) {
    return std::string();
  }
  return theHostPath;
}

bool KDPGSHasReportAddress() {
  std::string theAddress;
  uint16_t thePort = 0;
  const std::string thePath = KDPGSAddressFilePath();
  return !thePath.empty() && KDPGSReadAddressFile(thePath, theAddress, thePort);
}

bool KDPGSShouldReport(const KDGameSummary& inSummary) {
  if (inSummary.mReportResults == 0) return false;
  if (inSummary.mLocalEntryIndex >= inSummary.mEntries.size()) return false;
  if (inSummary.mEntries[inSummary.mLocalEntryIndex].mPlayerID != kkdpgsHostID) return false;
  const uint32_t theRows = KDPGSFormManager::CountRows(inSummary);
  uint32_t theHumans = 0;
  for (uint32_t r = 1; r <= theRows; ++r) {
    if (inSummary.mEntries[r].mIsHuman != 0) ++theHumans;
    if (inSummary.mEntries[r].mGameOverState == 0) return false;
  }
  return theHumans > 1;
}

uint32_t KDPGSSendResultReport(const KDGameSummary& inSummary, const std::vector<KDPGSPlayerRecord>& inRecords,
                               bool inHaveCommunications, const std::string& inAddressFile) {
  if (!KDPGSShouldReport(inSummary) || !inHaveCommunications) return 0;
  std::string theAddress;
  uint16_t thePort = 0;
  if (!KDPGSReadAddressFile(inAddressFile, theAddress, thePort)) return 0;
  NEProtocol* const theProtocol = NEProtocol::GetProtocol(0);
  if (theProtocol == nullptr) return 0;
  const uint32_t theRows = KDPGSFormManager::CountRows(inSummary);
  uint32_t theHumans = 0;
  for (uint32_t r = 1; r <= theRows; ++r) theHumans += inSummary.mEntries[r].mIsHuman != 0 ? 1 : 0;
  uint32_t theSent = 0;
  const std::vector<uint8_t> theHeader =
      KDPGSPackHeader(static_cast<int32_t>(inSummary.mGameNumber), inSummary.mEndTime,
                      static_cast<uint32_t>(inSummary.mEntries.size() - 1), theHumans);
  if (theProtocol->SendSingle(theAddress, thePort, theHeader.data(), static_cast<uint32_t>(theHeader.size())) == keseOK) {
    ++theSent;
  }
  for (uint32_t r = 1; r <= theRows && r - 1 < inRecords.size(); ++r) {
    const std::vector<uint8_t> thePlayer = KDPGSPackPlayer(inRecords[r - 1]);
    if (theProtocol->SendSingle(theAddress, thePort, thePlayer.data(), static_cast<uint32_t>(thePlayer.size())) == keseOK) {
      ++theSent;
    }
  }
  ESDebugOut("KDPGSSendResultReport: %u datagrams sent to %s port %u\n", theSent, theAddress.c_str(),
             unsigned{thePort});
  return theSent;
}
