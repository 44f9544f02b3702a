// The computer player's chat lines and map signals.
#include "kadrel/ai/KDCPPlayerInteractionManager.h"

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPPlayerEvent.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
// Turns a computer player's wish to speak into chat lines and map events, with one Record per
// player number holding message blocks and last used variants. SendMessage tests the block, looks
// up the civilization's text and posts it. SendSignalMessage turns a signal type into a slot and a
// base string id for BroadcastMessage, which adds map events and builds a line for each receiving
// ally. Both paths end in PostChatMessage, which shows the text to the local player and sets the
// block that SendMessage reads.
constexpr int32_t kChatEventType = 3;
constexpr size_t kNoSlot = 0;

UWideString ChatString(int32_t inID) { return KDUnitClass::GetMainString(static_cast<uint32_t>(inID)); }
}  // namespace

KDCPPlayerInteractionManager::KDCPPlayerInteractionManager(KDComputerPlayer* inPlayer, int32_t inSlotCount)
    : mPlayer(inPlayer), mPersonalityType(inPlayer != nullptr ? inPlayer->mPersonalityType : 0) {
  // The index in mRecords is the player number, so inSlotCount must exceed the highest number to
  // be addressed; FindRecord gives null for a player beyond it.
  for (int32_t i = 0; i < inSlotCount; ++i) mRecords.push_back(std::make_unique<Record>());
}

KDCPPlayerInteractionManager::~KDCPPlayerInteractionManager() = default;

KDCPPlayerInteractionManager::Record* KDCPPlayerInteractionManager::FindRecord(const KDPlayer* inPlayer) const {
  return inPlayer != nullptr && inPlayer->mNumber < mRecords.size() ? mRecords[inPlayer->mNumber].get() : nullptr;
}

bool KDCPPlayerInteractionManager::GetCivilizationText(int32_t inBaseID, UWideString& outText) const {
  const int32_t theCivilization = mPlayer != nullptr ? mPlayer->GetCivilizationNumber() : 0;
  outText = ChatString(inBaseID + theCivilization);
  return !outText.IsEmpty();
}

void KDCPPlayerInteractionManager::CollectTexts(int32_t inBaseID,
                                                std::vector<std::pair<int32_t, UWideString>>& outTexts) const {
  // Walks the ten ids from the top down, for base 12160 from 12169 to 12160, and keeps only those
  // with a text. The id travels with the text so that the caller can work out the variant as id
  // minus base.
  for (int32_t theID = inBaseID + 9; theID >= inBaseID; --theID) {
    UWideString theText = ChatString(theID);
    if (!theText.IsEmpty()) outTexts.emplace_back(theID, std::move(theText));
  }
}

bool KDCPPlayerInteractionManager::ChooseVariantText(const KDPlayer* inPlayer, int32_t inBaseID, size_t inSlot,
                                                     UWideString& outText, int32_t& ioVariant, bool inFallback,
                                                     bool& outPicked) const {
  outPicked = false;
  const Record* const theRecord = FindRecord(inPlayer);
  // Without a record or an earlier line this is -1, which equals no variant from 0 to 9, so
  // nothing counts as a repeat.
  const int32_t theLast = theRecord != nullptr ? theRecord->mLastVariants[inSlot] : -1;
  // The unsigned sum keeps the remainder within 0 to 9. With clock 12347 and personality 2 the
  // variant is 12349 % 10 = 9; if 9 was also the last one, the next line wraps it to 0.
  auto theVariant = static_cast<int32_t>((KDGetGameClock() + static_cast<uint32_t>(mPersonalityType)) % 10u);
  if (theVariant == theLast) theVariant = (theVariant + 1) % 10;
  ioVariant = theVariant;
  outText = ChatString(inBaseID + theVariant);
  if (!outText.IsEmpty()) return true;
  std::vector<std::pair<int32_t, UWideString>> theTexts;
  CollectTexts(inBaseID, theTexts);
  if (theTexts.empty() || !inFallback) return false;
  const uint32_t theTicks = gPhysicsThread != nullptr ? gPhysicsThread->mTicksExecuted : 0;
  KDShuffleBySeed(theTexts, (mPlayer != nullptr ? mPlayer->mNumber : 0) + theTicks);
  // Takes the last entry of the shuffled list and steps down while it repeats the last variant.
  // The stop at index 0 means that a single existing text is used even when it is a repeat.
  size_t theChoice = theTexts.size() - 1;
  while (theChoice > 0 && theTexts[theChoice].first - inBaseID == theLast) --theChoice;
  outText = theTexts[theChoice].second;
  ioVariant = theTexts[theChoice].first - inBaseID;
  outPicked = true;
  return !outText.IsEmpty();
}

UWideString KDCPPlayerInteractionManager::GetObjectText(const KDUnit* inObject) {
  // A null object or one without a class counts as kind 0 and so gets the text of
  // kObjectNameBaseID itself.
  const int32_t theKind = inObject != nullptr && inObject->mUnitClass != nullptr ? inObject->mUnitClass->mKind : 0;
  return ChatString(kObjectNameBaseID + theKind);
}

bool KDCPPlayerInteractionManager::SendMessage(KDPlayer* inPlayer, int32_t inMessageID, uint32_t inDuration) {
  Record* const theRecord = FindRecord(inPlayer);
  if (theRecord == nullptr) return false;
  const auto theBlock = theRecord->mBlockedUntil.find(inMessageID);
  // The end of the block is inclusive: a line posted at clock 10000 is blocked through 15000 and
  // can be sent again at 15001.
  if (theBlock != theRecord->mBlockedUntil.end() && theBlock->second >= KDGetGameClock()) return false;
  UWideString theText;
  if (!GetCivilizationText(inMessageID, theText)) return false;
  return PostChatMessage(inPlayer, inMessageID, inDuration, theText);
}

void KDCPPlayerInteractionManager::SendSignalMessage(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inType,
                                                     bool inAlliesToo, bool inHumansOnly, const KDUnit* inObject,
                                                     bool inNameObject) {
  // Types 1, 2, 3 and 5 use slots 7 to 10, which index mLastVariants and must stay below kSlots.
  // Type 4 falls to the default and does nothing.
  switch (inType) {
    case 0: BroadcastMessage(inPlayer, inPoint, 0, inAlliesToo, inHumansOnly, inObject, kNoSlot, 0, false); break;
    case 1: BroadcastMessage(inPlayer, inPoint, 1, inAlliesToo, inHumansOnly, inObject, 7, 12120, inNameObject); break;
    case 2: BroadcastMessage(inPlayer, inPoint, 2, inAlliesToo, inHumansOnly, nullptr, 8, 12140, false); break;
    case 3: BroadcastMessage(inPlayer, inPoint, 3, inAlliesToo, inHumansOnly, inObject, 9, 12160, inNameObject); break;
    case 5: BroadcastMessage(inPlayer, inPoint, 5, inAlliesToo, inHumansOnly, inObject, 10, 12180, inNameObject); break;
    default: break;
  }
}

void KDCPPlayerInteractionManager::BroadcastMessage(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inKind,
                                                    bool inAlliesToo, bool inHumansOnly, const KDUnit* inObject,
                                                    size_t inSlot, int32_t inBaseID, bool inNameObject) {
  if (inPlayer == nullptr || FindRecord(inPlayer) == nullptr) return;
  std::vector<KDPlayer*> theReceivers;
  // The list holds the allies, not inPlayer itself, which gets its map event separately below.
  // Without inAlliesToo the list is empty and no chat line is built.
  if (inAlliesToo) theReceivers = inPlayer->mAllies;
  const KDEventTile theTile{inPoint.mX, inPoint.mY};
  if (inPlayer != mPlayer) inPlayer->mEvents.AddEventAtPointByStringID(theTile, kChatEventType, inPlayer, -1, true, 1);
  UWideString theName;
  if (inNameObject || inObject != nullptr) theName = GetObjectText(inObject);
  for (KDPlayer* theReceiver : theReceivers) {
    if (theReceiver == nullptr || (inHumansOnly && !theReceiver->IsHuman())) continue;
    theReceiver->mEvents.AddEventAtPointByStringID(theTile, kChatEventType, theReceiver, -1, true, 1);
    UWideString theText;
    // Stays -1 for texts chosen by civilization, so those leave the slot's last variant alone.
    int32_t theVariant = -1;
    bool thePicked = false;
    // Kinds 3 and 5 rotate through ten variants of the base id; the other kinds add the
    // civilization number to it, so civilization 4 with base 12120 reads id 12124.
    const bool theFound = inKind == 3 || inKind == 5
                              ? ChooseVariantText(theReceiver, inBaseID, inSlot, theText, theVariant, true, thePicked)
                              : GetCivilizationText(inBaseID, theText);
    // A receiver skipped here has already got its map event; only the chat line is dropped when
    // the text or the object name is empty.
    if (!theFound || theText.IsEmpty() || theName.IsEmpty()) continue;
    const UWideString theLine = theText + UWideString(" ") + theName + UWideString(".");
    // The variant is kept where the next choice reads it: in the record of
    // the receiver, so that the receiver's next line differs.
    if (!thePicked && theVariant >= 0) {
      if (Record* const theRecord = FindRecord(theReceiver); theRecord != nullptr)
        theRecord->mLastVariants[inSlot] = theVariant;
    }
    // The slot number serves as the message id, so the block is stored under it. This path posts
    // without testing the block first.
    PostChatMessage(theReceiver, static_cast<int32_t>(inSlot), kSignalLineTime, theLine);
  }
}

bool KDCPPlayerInteractionManager::PostChatMessage(KDPlayer* inPlayer, int32_t inMessageID, uint32_t inDuration,
                                                   const UWideString& inText) {
  if (inText.IsEmpty() || inPlayer == nullptr) return true;
  // Only the display depends on the local player. The block below is set for any receiver with a
  // record, whether or not the text was shown.
  if (inPlayer->IsLocalPlayer() && gTechInterfacePosts != nullptr) {
    gTechInterfacePosts->PostGameMessage(1.0f, 1.0f, 1.0f, ChatString(kLocalPrefixID) + inText, UWideString(),
                                         inDuration, 0, mPlayer != nullptr ? mPlayer->mNumber : 0);
  }
  if (Record* const theRecord = FindRecord(inPlayer); theRecord != nullptr)
    theRecord->mBlockedUntil[inMessageID] = KDGetGameClock() + kBlockTime;
  return true;
}
