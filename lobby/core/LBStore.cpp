// The service's one text file: reading refuses a damaged file whole.
#include "lobby/core/LBStore.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/ol/OLCrypto.h"
#include "engine/ol/OLMessage.h"

namespace {

// Percent-escapes just the bytes that would break the line format: tab ends a field, a line break
// ends a record, and '%' starts an escape. A tab becomes "%09" and "50%" becomes "50%25". Other
// bytes, UTF-8 sequences included, pass through unchanged.
std::string LBEscape(const std::string& inText) {
  std::string theResult;
  for (char theChar : inText) {
    if (theChar == '%' || theChar == '\t' || theChar == '\n' || theChar == '\r') {
      char theCode[4];
      // The cast to uint8_t comes first so that a signed char cannot widen to more than two hex
      // digits; the buffer holds '%', two digits and the terminator.
      std::snprintf(theCode, sizeof theCode, "%%%02X", static_cast<unsigned>(static_cast<uint8_t>(theChar)));
      theResult += theCode;
    } else {
      theResult.push_back(theChar);
    }
  }
  return theResult;
}

// Reverses LBEscape. outText is assigned only on success, so a refused field leaves the caller's
// string as it was.
bool LBUnescape(const std::string& inText, std::string& outText) {
  std::string theResult;
  for (size_t i = 0; i < inText.size(); ++i) {
    if (inText[i] != '%') {
      theResult.push_back(inText[i]);
      continue;
    }
    std::string theByte;
    // Two characters must follow the '%'. In "a%4" the '%' is at 1 and 1 + 2 reaches the size 3,
    // so the field is refused; "a%41" has size 4 and gives "aA".
    if (i + 2 >= inText.size() || !OLFromHex(inText.substr(i + 1, 2), theByte)) return false;
    theResult += theByte;
    i += 2;
  }
  // Checked after decoding, since escapes can spell bytes that are not valid UTF-8 together.
  if (!OLIsUTF8(theResult)) return false;
  outText = std::move(theResult);
  return true;
}

// Takes a whole decimal field or nothing: an empty field, a sign, a space, trailing characters
// ("12x") or a value above 4294967295 gives false. After a false result outValue may still have
// been written, so callers must not use it.
bool LBNumber(const std::string& inText, uint32_t& outValue) {
  const char* theEnd = inText.data() + inText.size();
  const auto [thePtr, theError] = std::from_chars(inText.data(), theEnd, outValue);
  return !inText.empty() && theError == std::errc() && thePtr == theEnd;
}

// Keeps empty fields, so "a\t\tb" gives three and a profile with blank names still has its full
// field count. There is at least one field even for an empty line, which lets Parse read
// theFields[0] unchecked.
std::vector<std::string> LBSplit(const std::string& inLine) {
  std::vector<std::string> theFields;
  size_t theStart = 0;
  while (true) {
    const size_t theTab = inLine.find('\t', theStart);
    theFields.push_back(inLine.substr(theStart, theTab == std::string::npos ? std::string::npos : theTab - theStart));
    if (theTab == std::string::npos) break;
    theStart = theTab + 1;
  }
  return theFields;
}

}  // namespace

// Folds ASCII letters only; bytes of other UTF-8 characters stay as they are. Besides e-mails it
// also folds unique nicks for comparison. The result is the key of mAccounts, so changing the
// folding changes which accounts count as the same.
std::string LBFoldEmail(const std::string& inEmail) {
  std::string theResult = inEmail;
  for (char& theChar : theResult) {
    if (theChar >= 'A' && theChar <= 'Z') theChar = static_cast<char>(theChar - 'A' + 'a');
  }
  return theResult;
}

// Builds a separate store line by line and moves it over this one only at the end, which is what
// keeps this store intact on failure. Records must follow what they refer to: the header first, an
// account before its profiles, a profile before its values and buddy entries. Write puts them out
// in that order.
bool LBStore::Parse(const std::string& inText) {
  if (inText.size() > kLBMaxStoreSize) return false;
  LBStore theStore;
  std::istringstream theStream(inText);
  std::string theLine;
  bool theHeader = false;
  while (std::getline(theStream, theLine)) {
    if (theLine.empty()) continue;
    const std::vector<std::string> theFields = LBSplit(theLine);
    const std::string& theKind = theFields[0];
    if (theKind == "orvane-lobby-store") {
      uint32_t theVersion = 0;
      // A second header is refused because it would replace the counters that earlier lines were
      // checked against. Next profile id 0 is refused because AddProfile returns 0 for failure.
      if (theHeader || theFields.size() != 4 || !LBNumber(theFields[1], theVersion) || theVersion != 1 ||
          !LBNumber(theFields[2], theStore.mNextProfile) || !LBNumber(theFields[3], theStore.mReports) ||
          theStore.mNextProfile == 0) {
        return false;
      }
      theHeader = true;
    } else if (!theHeader) {
      return false;
    } else if (theKind == "account" && theFields.size() == 6) {
      LBAccount theAccount;
      if (!LBUnescape(theFields[1], theAccount.mEmail) || theAccount.mEmail.empty() ||
          !OLFromHex(theFields[2], theAccount.mSalt) || theAccount.mSalt.size() != kOLSaltSize ||
          !LBNumber(theFields[3], theAccount.mOpsLimit) || !LBNumber(theFields[4], theAccount.mMemLimit) ||
          !OLFromHex(theFields[5], theAccount.mPublicKey) || theAccount.mPublicKey.size() != kOLPublicKeySize ||
          !theStore.AddAccount(theAccount)) {
        return false;
      }
    } else if (theKind == "profile" && theFields.size() == 12) {
      LBProfile theProfile;
      // Every id must lie below the header's next id; otherwise AddProfile could later hand out an
      // id already in use and overwrite that profile.
      if (!LBNumber(theFields[1], theProfile.mId) || theProfile.mId == 0 || theProfile.mId >= theStore.mNextProfile ||
          !LBUnescape(theFields[2], theProfile.mEmail) || !LBUnescape(theFields[3], theProfile.mNick) ||
          !LBUnescape(theFields[4], theProfile.mUniqueNick) || !LBUnescape(theFields[5], theProfile.mFirstName) ||
          !LBUnescape(theFields[6], theProfile.mLastName) || !LBUnescape(theFields[7], theProfile.mZipCode) ||
          !LBNumber(theFields[8], theProfile.mSex) || !LBNumber(theFields[9], theProfile.mDay) ||
          !LBNumber(theFields[10], theProfile.mMonth) || !LBNumber(theFields[11], theProfile.mYear)) {
        return false;
      }
      // These checks run against the store built so far, so a duplicate id or unique nick is found
      // at its second occurrence, and a profile standing before its account is refused.
      if (theStore.FindAccount(theProfile.mEmail) == nullptr || theStore.mProfiles.count(theProfile.mId) != 0 ||
          theStore.ProfilesOf(theProfile.mEmail).size() >= kLBMaxProfilesPerAccount ||
          (!theProfile.mUniqueNick.empty() && theStore.FindUniqueNick(theProfile.mUniqueNick) != nullptr)) {
        return false;
      }
      // Takes the account's own spelling, so the two records agree even if the profile line used
      // other letter case.
      theProfile.mEmail = theStore.FindAccount(theProfile.mEmail)->mEmail;
      theStore.mProfiles[theProfile.mId] = theProfile;
    } else if (theKind == "value" && theFields.size() == 4) {
      uint32_t theProfile = 0;
      uint32_t theIndex = 0;
      std::string theData;
      if (!LBNumber(theFields[1], theProfile) || !LBNumber(theFields[2], theIndex) || theIndex >= kLBValueCount ||
          theStore.FindProfile(theProfile) == nullptr || !LBUnescape(theFields[3], theData) ||
          theStore.mValues.count({theProfile, theIndex}) != 0) {
        return false;
      }
      theStore.mValues[{theProfile, theIndex}] = theData;
    } else if (theKind == "buddy" && theFields.size() == 3) {
      uint32_t theOwner = 0;
      uint32_t theBuddy = 0;
      // IsBuddy is asked first because AddBuddy returns true for an entry already listed, which
      // would let a duplicate line through. AddBuddy itself refuses unknown profiles, a profile
      // listing itself and a list past kLBMaxBuddies.
      if (!LBNumber(theFields[1], theOwner) || !LBNumber(theFields[2], theBuddy) || theStore.IsBuddy(theOwner, theBuddy) ||
          !theStore.AddBuddy(theOwner, theBuddy)) {
        return false;
      }
    } else {
      return false;
    }
  }
  // Text without a header, even an empty file, is refused; only a file that is absent counts as a
  // new store.
  if (!theHeader) return false;
  *this = std::move(theStore);
  return true;
}

// Must stay in step with Parse: the same field order and counts, and the same order of records.
// Each buddy list is written front to back, so loading it restores the order of authorisation.
std::string LBStore::Write() const {
  std::string theText = "orvane-lobby-store\t1\t" + std::to_string(mNextProfile) + "\t" + std::to_string(mReports) + "\n";
  for (const auto& [theKey, theAccount] : mAccounts) {
    theText += "account\t" + LBEscape(theAccount.mEmail) + "\t" + OLToHex(theAccount.mSalt) + "\t" +
               std::to_string(theAccount.mOpsLimit) + "\t" + std::to_string(theAccount.mMemLimit) + "\t" +
               OLToHex(theAccount.mPublicKey) + "\n";
  }
  for (const auto& [theId, theProfile] : mProfiles) {
    theText += "profile\t" + std::to_string(theId) + "\t" + LBEscape(theProfile.mEmail) + "\t" +
               LBEscape(theProfile.mNick) + "\t" + LBEscape(theProfile.mUniqueNick) + "\t" +
               LBEscape(theProfile.mFirstName) + "\t" + LBEscape(theProfile.mLastName) + "\t" +
               LBEscape(theProfile.mZipCode) + "\t" + std::to_string(theProfile.mSex) + "\t" +
               std::to_string(theProfile.mDay) + "\t" + std::to_string(theProfile.mMonth) + "\t" +
               std::to_string(theProfile.mYear) + "\n";
  }
  for (const auto& [theKey, theData] : mValues) {
    theText += "value\t" + std::to_string(theKey.first) + "\t" + std::to_string(theKey.second) + "\t" +
               LBEscape(theData) + "\n";
  }
  for (const auto& [theOwner, theList] : mBuddies) {
    for (uint32_t theBuddy : theList) theText += "buddy\t" + std::to_string(theOwner) + "\t" + std::to_string(theBuddy) + "\n";
  }
  return theText;
}

bool LBStore::Load(const std::string& inPath) {
  std::ifstream theFile(inPath, std::ios::binary);
  if (!theFile) {
    *this = LBStore();
    return true;
  }
  std::string theText;
  char theBuffer[65536];
  // The last, short read fails but still delivers bytes, hence the test of gcount. A file of 70000
  // bytes arrives as 65536, then 4464, then a read of 0 that ends the loop.
  while (theFile.read(theBuffer, sizeof theBuffer) || theFile.gcount() > 0) {
    theText.append(theBuffer, static_cast<size_t>(theFile.gcount()));
    // Checked per block, so an oversized file is given up early and not first read whole into
    // memory.
    if (theText.size() > kLBMaxStoreSize) return false;
  }
  return Parse(theText);
}

// The previous file stays in place until the rename, so a failed write costs only the temporary
// file.
bool LBStore::Save(const std::string& inPath) const {
  const std::string theTemporary = inPath + ".tmp";
  const std::string theText = Write();
  {
    std::ofstream theFile(theTemporary, std::ios::binary | std::ios::trunc);
    if (!theFile) return false;
    theFile.write(theText.data(), static_cast<std::streamsize>(theText.size()));
    // Flushing brings buffered write errors, such as a full disk, to light before the test below.
    // The enclosing block then closes the file ahead of the rename.
    theFile.flush();
    if (!theFile) {
      std::remove(theTemporary.c_str());
      return false;
    }
  }
  if (std::rename(theTemporary.c_str(), inPath.c_str()) != 0) {
    std::remove(theTemporary.c_str());
    return false;
  }
  return true;
}

// The pointer refers to the stored record and stays valid while other accounts are added, but not
// after a successful Parse or Load. The map is keyed by the folded e-mail, so do not change mEmail
// to another address through it.
LBAccount* LBStore::FindAccount(const std::string& inEmail) {
  const auto theFound = mAccounts.find(LBFoldEmail(inEmail));
  return theFound == mAccounts.end() ? nullptr : &theFound->second;
}

LBProfile* LBStore::FindProfile(uint32_t inId) {
  const auto theFound = mProfiles.find(inId);
  return theFound == mProfiles.end() ? nullptr : &theFound->second;
}

// Scans every profile, comparing without ASCII case. Profiles that have no unique nick are passed
// over, so any number of them may go without one.
LBProfile* LBStore::FindUniqueNick(const std::string& inUniqueNick) {
  const std::string theFolded = LBFoldEmail(inUniqueNick);
  for (auto& [theId, theProfile] : mProfiles) {
    if (!theProfile.mUniqueNick.empty() && LBFoldEmail(theProfile.mUniqueNick) == theFolded) return &theProfile;
  }
  return nullptr;
}

// Also a full scan; the result is ordered by profile id. AddProfile and Parse use its size to hold
// an account to kLBMaxProfilesPerAccount.
std::vector<LBProfile*> LBStore::ProfilesOf(const std::string& inEmail) {
  std::vector<LBProfile*> theResult;
  const std::string theFolded = LBFoldEmail(inEmail);
  for (auto& [theId, theProfile] : mProfiles) {
    if (LBFoldEmail(theProfile.mEmail) == theFolded) theResult.push_back(&theProfile);
  }
  return theResult;
}

// emplace never replaces, so an e-mail that differs only in letter case from an existing one gives
// false and leaves the old account as it was.
bool LBStore::AddAccount(const LBAccount& inAccount) {
  return mAccounts.emplace(LBFoldEmail(inAccount.mEmail), inAccount).second;
}

uint32_t LBStore::AddProfile(const std::string& inEmail, const std::string& inNick, const std::string& inUniqueNick) {
  const LBAccount* theAccount = FindAccount(inEmail);
  // Besides a full account, an unknown e-mail and exhausted ids give 0. Stopping at UINT32_MAX
  // keeps the counter from wrapping to 0 and then reissuing old ids.
  if (theAccount == nullptr || ProfilesOf(inEmail).size() >= kLBMaxProfilesPerAccount || mNextProfile == UINT32_MAX) {
    return 0;
  }
  LBProfile theProfile;
  theProfile.mId = mNextProfile++;
  theProfile.mEmail = theAccount->mEmail;
  theProfile.mNick = inNick;
  theProfile.mUniqueNick = inUniqueNick;
  mProfiles[theProfile.mId] = theProfile;
  return theProfile.mId;
}

std::string LBStore::GetValue(uint32_t inProfile, uint32_t inIndex) const {
  const auto theFound = mValues.find({inProfile, inIndex});
  return theFound == mValues.end() ? std::string() : theFound->second;
}

// Replaces any earlier value. Neither argument is checked here, but Parse accepts a value only for
// a known profile and an index below kLBValueCount, so callers must keep to both.
void LBStore::SetValue(uint32_t inProfile, uint32_t inIndex, const std::string& inData) {
  mValues[{inProfile, inIndex}] = inData;
}

// Returns a reference to the live list, or to a shared empty one. AddBuddy and RemoveBuddy can
// invalidate it, so copy the list before changing buddies while walking it.
const std::vector<uint32_t>& LBStore::BuddiesOf(uint32_t inOwner) const {
  static const std::vector<uint32_t> sNone;
  const auto theFound = mBuddies.find(inOwner);
  return theFound == mBuddies.end() ? sNone : theFound->second;
}

// Searches every list, as no reverse index is kept. The result is ordered by owner id and is not
// bounded by kLBMaxBuddies.
std::vector<uint32_t> LBStore::ListersOf(uint32_t inBuddy) const {
  std::vector<uint32_t> theResult;
  for (const auto& [theOwner, theList] : mBuddies) {
    if (std::find(theList.begin(), theList.end(), inBuddy) != theList.end()) theResult.push_back(theOwner);
  }
  return theResult;
}

bool LBStore::IsBuddy(uint32_t inOwner, uint32_t inBuddy) const {
  const std::vector<uint32_t>& theList = BuddiesOf(inOwner);
  return std::find(theList.begin(), theList.end(), inBuddy) != theList.end();
}

// One direction only: inBuddy's own list is untouched. The test for an existing entry precedes the
// size test, so repeating an entry succeeds even on a full list.
bool LBStore::AddBuddy(uint32_t inOwner, uint32_t inBuddy) {
  if (inOwner == inBuddy || mProfiles.count(inOwner) == 0 || mProfiles.count(inBuddy) == 0) return false;
  if (IsBuddy(inOwner, inBuddy)) return true;
  std::vector<uint32_t>& theList = mBuddies[inOwner];
  if (theList.size() >= kLBMaxBuddies) return false;
  theList.push_back(inBuddy);
  return true;
}

bool LBStore::RemoveBuddy(uint32_t inOwner, uint32_t inBuddy) {
  const auto theFound = mBuddies.find(inOwner);
  if (theFound == mBuddies.end()) return false;
  const auto theErased = std::erase(theFound->second, inBuddy);
  // An emptied list is dropped, so an owner without buddies has no entry in the map.
  if (theFound->second.empty()) mBuddies.erase(theFound);
  return theErased != 0;
}
