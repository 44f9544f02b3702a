// The interface's small shared operations.
#include "kadrel/ui/KDUserInterfaceHelpers.h"

#include <charconv>
#include <cstdio>

#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Turns texts and ids into what the interface shows: string references into table strings, ids
// into database records, and a communications report into lines of text. Resolving a reference
// relies on the parser to decide whether a text is one at all, and hands back the text itself when
// the parse or the lookup fails. The report is first built as a plain list of lines and only then
// appended to a label, so the formatting needs no control. Nothing is kept between calls; strings
// and the epoch name are reached through globals.
constexpr size_t kCategoryCount = 14;
// Indexed by mTuneState, so the order is fixed. The range check in KDFormatCommunicationsReport
// repeats the count of 6 and must change with this list.
constexpr const char* kTuneStates[] = {"Start", "No Errors", "Slow Client Response", "Resend To Client",
                                       "Boot Laggers", "Boot Slowest Responder"};

template <class... T>
std::string Format(const char* inFormat, T... inValues) {
  // snprintf cuts a line at 511 characters plus the terminator. The values pass as C varargs, so
  // each must match its format specifier, and a std::string has to go in as c_str().
  char theLine[512];
  std::snprintf(theLine, sizeof(theLine), inFormat, inValues...);
  return theLine;
}
}  // namespace

bool KDParseStringReference(const std::string& inText, uint32_t& outID) {
  const size_t theSeparator = inText.find("::");
  // Empty pieces do not count: "12::" is one piece, not two.
  if (theSeparator == std::string::npos || theSeparator + 2 == inText.size() ||
      inText.find("::", theSeparator + 2) != std::string::npos) {
    return false;
  }
  // The number is read whole and checked, so "99999999999" is no reference
  // rather than a wrapped one.
  const char* theStart = inText.data();
  // The digits end where the separator starts: in "12::Name" the range is the first two
  // characters. For "::Name" it is empty, which from_chars reports as an error.
  const char* theEnd = theStart + theSeparator;
  uint32_t theValue = 0;
  const auto [thePointer, theError] = std::from_chars(theStart, theEnd, theValue);
  // from_chars stops at the first character that is no digit and still reports success, so
  // "12a::Name" is caught only by comparing the end pointer. Signs and leading blanks fail too.
  if (theError != std::errc() || thePointer != theEnd) return false;
  outID = theValue;
  return true;
}

void KDResolveStringReference(const std::string& inText, std::string& outText) {
  uint32_t theID = 0;
  UWideString theString;
  // The order matters: theID means something only after a successful parse, and the table is
  // tested before it is used. When a step fails, the whole text is kept, number and separator
  // included.
  if (KDParseStringReference(inText, theID) && gResource != nullptr && gResource->GetString(theID, theString) == keseOK) {
    outText = theString.ToUTF8();
    return;
  }
  outText = inText;
}

const void* GetDatabaseRecord(const KDDatabaseCopy& inCopy, uint32_t inID) {
  // The quotient is widened to a signed type before 1 is taken off, so ids 14 to 999 give -1 and
  // are refused instead of wrapping. 3005 gives category 2, 14000 gives 13, and 15000 gives 14,
  // which is out of range.
  const int64_t theCategory = inID < kCategoryCount ? inID : static_cast<int64_t>(inID / 1000) - 1;
  if (theCategory < 0 || theCategory >= static_cast<int64_t>(kCategoryCount)) return nullptr;
  const KDDatabaseCategory* theTable = inCopy[static_cast<size_t>(theCategory)];
  // The table gets the full id, not the remainder within its category.
  return theTable != nullptr ? theTable->FindRecord(inID) : nullptr;
}

std::vector<std::string> KDFormatCommunicationsReport(const KDCommunicationsReport& inReport) {
  std::vector<std::string> theLines;
  if (inReport.mServer) {
    theLines.push_back("******************* Sending Information ****************\n\n");
    theLines.push_back(Format("The Current CT of the server is %d and the it was sent %d milliseconds ago\n",
                              inReport.mCurrentTick, inReport.mSentAgo));
    // A state outside the list prints as an empty name, so an unexpected value never indexes past
    // the array.
    const char* theTune = inReport.mTuneState >= 0 && inReport.mTuneState < 6 ? kTuneStates[inReport.mTuneState] : "";
    theLines.push_back(Format("The Current Tune State is %s with Num Resends at %d and Num Tune Loop Iterations at %d\n",
                              theTune, inReport.mResends, inReport.mTuneIterations));
    theLines.push_back(Format(
        "The Send Interval is set at %dms with a send interval count of %d, and sending %d physics ticks per CT\n",
        inReport.mSendInterval, inReport.mSendIntervalCount, inReport.mPhysicsTicksPerTick));
    theLines.push_back(Format(
        "\n******************* Response Information(Number of Reponses Since Last CT: %d) ****************\n\n",
        inReport.mResponsesSinceTick));
    for (const KDCommunicationsReport::Client& theClient : inReport.mClients) {
      // A named copy keeps the characters alive while Format reads them through c_str().
      const std::string theName = theClient.mPlayerName.empty() ? "Player Removed" : theClient.mPlayerName;
      theLines.push_back(Format("Player %s has a slot of %d with a Current CT of %d\n", theName.c_str(),
                                theClient.mSlot, inReport.mCurrentTick));
      theLines.push_back(Format("Last Response Time was %dms with an Avg Response Time of %dms\n",
                                theClient.mLastResponse, theClient.mAverageResponse));
      theLines.push_back(Format(
          "Last Reported Physics Time was %dms with an Avg Physics Time of %dms and last reported Physics CT was %d\n",
          theClient.mLastPhysics, theClient.mAveragePhysics, theClient.mLastPhysicsTick));
      theLines.push_back(theClient.mResponded
                             ? "The player HAS responded to the last communications tick message sent out.\n\n"
                             : "The player HAS NOT responded to the last communications tick message sent out.\n\n");
    }
    return theLines;
  }
  theLines.push_back("******************* Received Information ****************\n\n");
  theLines.push_back(Format("The Last CT Received was %d\n", inReport.mLastTickReceived));
  theLines.push_back(Format("The Current CT of the client is %d\n", inReport.mCurrentTick));
  theLines.push_back(Format("The Current Number of Physic CTs processed is %d\n", inReport.mPhysicsTicksProcessed));
  theLines.push_back("\n******************* Lag Loss Information ****************\n\n");
  theLines.push_back(Format("The lag range is set at a min of %dms and a max of %dms\n", inReport.mLagMinimum,
                            inReport.mLagMaximum));
  // The cast drops the fraction, so 12.9 prints as 12; %d also needs an integer, as a float would
  // pass as a double.
  theLines.push_back(Format("The percentage of messages lost that are received to the client is set at %d.\n",
                            static_cast<int32_t>(inReport.mReceiveLoss)));
  theLines.push_back(Format("The percentage of messages lost that are sent to the server is set at %d.\n",
                            static_cast<int32_t>(inReport.mSendLoss)));
  return theLines;
}

void KDWriteCommunicationsReport(UITextLabel& inLabel, const KDCommunicationsReport& inReport) {
  // The old text goes first, otherwise each refresh would add another report below the last. The
  // lines bring their own line ends.
  inLabel.DeleteArray();
  for (const std::string& theLine : KDFormatCommunicationsReport(inReport)) inLabel.AppendText(theLine, false);
}

std::string KDGetDBText(int32_t inID) {
  UWideString theText;
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (gDBResource != nullptr && inID >= 0) gDBResource->GetString(static_cast<uint32_t>(inID), theText);
  return theText.ToUTF8();
}

UWideString KDGetLocalEpochName() {
  const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
  if (thePlayer == nullptr || thePlayer->mTechTree == nullptr) return UWideString();
  return KDGetString(static_cast<uint32_t>(thePlayer->mTechTree->mEpochNameStringID));
}
