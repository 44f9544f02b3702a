// Player notices: the event, the two lists, merging, notification and the
// saved record.
#include "kadrel/player/KDPPlayerEvent.h"

#include <cstdio>
#include <cstring>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/player/KDPlayerPresentation.h"

namespace {
// Carries a notice from the moment it is raised for a player until it runs out, in two lists, one
// for notices tied to tiles and one for messages, both newest first. Adding one drops or merges
// repeats, may put a viewer on its tile, then gives the local player sound, ping and text through
// gPlayerPresentation. Update counts times down in milliseconds, ends pings, takes viewers back
// and erases what has run out. Times and flags are kept for other players too, because the
// checksum sums them. After Restore, RelinkAfterLoad has to run to give back viewers and pings.
bool VersionAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inStep) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= inStep);
}

int32_t FloatBits(float inValue) {
  int32_t theBits = 0;
  std::memcpy(&theBits, &inValue, sizeof theBits);
  return theBits;
}

// Sound ids by civilization row (civilization - 3) and kind 0..17. Kinds 4,
// 8 and 13..17 are shared by every civilization.
constexpr int32_t kNoSound = -1;
constexpr std::array<int32_t, 18> kCivilizationSoundRow{1226, 1216, 1217, 1218, 1149, 1219, 1220, 1221, 1150,
                                                        1222, 1223, 1224, 1225, 134,  8,    2000, 2000, 962};
constexpr int32_t kFirstSoundCivilization = 3;
constexpr int32_t kLastSoundCivilization = 11;

/// Sound kind of a notice type; -1 for none.
int32_t SoundKindOfType(int32_t inType) {
  // Type 4, for example, gives kind 2, which is sound 1217 in the row above. Types 11 and 19 have
  // no case and stay silent, though 11 still shows its text and 19 still pings.
  switch (inType) {
    case 1: case 17: return 0;
    case 2: return 13;
    case 3: case 16: return 14;
    case 4: return 2;
    case 5: return 3;
    case 7: return 5;
    case 8: return 10;
    case 9: return 6;
    case 10: return 7;
    case 12: return 11;
    case 13: return 12;
    case 14: return 9;
    case 15: return 1;
    case 18: return 17;
    default: return -1;
  }
}

bool StartsPing(int32_t inType) {
  switch (inType) {
    case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 19: return true;
    default: return false;
  }
}

bool ShowsText(int32_t inType) {
  switch (inType) {
    case 2: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 18: return true;
    default: return false;
  }
}

bool IsLocal(const KDPlayer* inPlayer) { return inPlayer != nullptr && inPlayer->IsLocalPlayer(); }
}  // namespace

// ------------------------------------------------------------------ event
float KDPPlayerEvent::GetLifeTime(int32_t inType) {
  // PlaceMarker and Update measure the viewer's ten seconds back from these values. The saved
  // record holds only the time left, so after a change here a loaded notice is measured against
  // the new value.
  switch (inType) {
    case 1: case 17: return 30000;
    case 2: return 5000;
    case 3: case 4: case 5: case 7: case 19: return 20000;
    case 8: case 9: case 10: case 11: case 12: case 13: return 0;
    case 14: return 5100;
    case 15: return 60000;
    case 16: return kForever;
    case 18: return 15000;
    case 20: return 10000;
    default: return 30000;
  }
}

void KDPPlayerEvent::Set(KDEventTile inTile1, KDEventTile inTile2, int32_t inType, float inLifeTime,
                         float inNotificationTime, const UWideString* inText, int32_t inSource, uint8_t inValue) {
  Reset();
  mTile1 = inTile1;
  mTile2 = inTile2;
  mType = inType;
  mLifeTime = inLifeTime;
  mNotificationTime = inNotificationTime;
  if (inText != nullptr) mText = *inText;
  mSource = inSource;
  mValue = inValue;
  // A new event counts as stopped until Start runs, so Update cannot end a ping that was never
  // begun.
  mStopped = 1;
}

void KDPPlayerEvent::Activate(KDPlayer* inPlayer) {
  // Clears the flag without taking a viewer back, so this is for new events; on one that already
  // holds its tile the old viewer would be left there.
  mReferenced = 0;
  PlaceMarker(inPlayer);
}

void KDPPlayerEvent::PlaceMarker(KDPlayer* inPlayer) {
  // The viewer belongs to the first ten seconds: type 1 lives 30000, so it is placed only while
  // more than 20000 is left. mReferenced is not tested, so an event that holds its viewer must
  // lose it before this is called again.
  if (inPlayer == nullptr || !ShowsTile() || !(mLifeTime > GetLifeTime(mType) - 10000)) return;
  // The local player (or one who shares its sight) also sees the place on
  // the minimap and the terrain there.
  KDLineOfSightTable::ChangeTile(mTile2.mX, mTile2.mY, inPlayer, true, KDLineOfSightTable::IsShown(inPlayer));
  mReferenced = 1;
}

void KDPPlayerEvent::RemoveMarker(KDPlayer* inPlayer) {
  // The flag pairs each removal with a placement, so several paths may call this for one event and
  // only the first takes the viewer off.
  if (inPlayer == nullptr || !ShowsTile() || mReferenced != 1) return;
  KDLineOfSightTable::ChangeTile(mTile2.mX, mTile2.mY, inPlayer, false, KDLineOfSightTable::IsShown(inPlayer));
  mReferenced = 0;
}

void KDPPlayerEvent::RelinkMarker(KDPlayer* inPlayer) {
  if (mReferenced == 0) return;
  // The loaded tiles keep only what was explored, so the viewer the marker
  // held when saved is given back as it was held, whatever its lifetime:
  // placing it again only while that time is above the mark would lose a
  // viewer still held at the save, and the loaded game would part from the
  // saved one.
  mReferenced = 0;
  if (inPlayer == nullptr || !ShowsTile()) return;
  KDLineOfSightTable::ChangeTile(mTile2.mX, mTile2.mY, inPlayer, true, KDLineOfSightTable::IsShown(inPlayer));
  mReferenced = 1;
}

void KDPPlayerEvent::Start(KDPlayer* inPlayer) {
  if (IsLocal(inPlayer) && gPlayerPresentation != nullptr) {
    mMiniMapEffect = gPlayerPresentation->StartPing(mType, mTile1.mX, mTile1.mY);
  }
  // Time and flag are set outside the local test because GetChecksum reads them for players who
  // are not local as well. Type 3 pings for its whole lifetime of 20000, and type 16 gets kForever
  // for both.
  mNotificationTime = 10000;
  if (mType == 3) mNotificationTime = 20000;
  if (mType == 16) mNotificationTime = kForever;
  mStopped = 0;
}

void KDPPlayerEvent::Stop(KDPlayer* inPlayer) {
  if (IsLocal(inPlayer) && gPlayerPresentation != nullptr) {
    gPlayerPresentation->StopPing(mMiniMapEffect, mTile1.mX, mTile1.mY);
  }
  mStopped = 1;
}

void KDPPlayerEvent::Update(KDPlayer* inPlayer, float inElapsed) {
  mNotificationTime -= inElapsed;
  if (mNotificationTime <= 0 && mStopped == 0) Stop(inPlayer);
  if (ShowsTile()) {
    // For type 1 the mark is 30000 - 10000 = 20000: with 20050 left, a tick of 50 takes the viewer
    // off. The test needs the lifetime from before this tick, so it has to come ahead of the
    // subtraction below.
    const float theThreshold = GetLifeTime(mType) - 10000;
    // A tick that ends exactly on the mark ends the marker's ten seconds too:
    // the lifetime counts down in whole ticks and often lands on it, and a
    // strict test would leave the viewer on the tile for the whole notice.
    if (mLifeTime > theThreshold && mLifeTime - inElapsed <= theThreshold) RemoveMarker(inPlayer);
  }
  if (mLifeTime >= 0) mLifeTime -= inElapsed;
  // Catches viewers that the mark does not, such as one given back by RelinkMarker with its
  // lifetime already below the mark; that one stays until the lifetime ends.
  if (ShowsTile() && mLifeTime <= 0 && mReferenced != 0) RemoveMarker(inPlayer);
}

ESResult KDPPlayerEvent::Persist(FSBasicFile& outFile) const {
  // Restore reads the fields in this same order, with nothing between them to tell them apart, so
  // both must change together and a new field needs its own version step. mValue is not written.
  ESResult theResult = outFile.Write(mTile1.mX);
  if (theResult == keseOK) theResult = outFile.Write(mTile1.mY);
  if (theResult == keseOK) theResult = outFile.Write(mType);
  if (theResult == keseOK) theResult = outFile.Write(mLifeTime);
  if (theResult == keseOK) theResult = outFile.Write(mReferenced);
  if (theResult == keseOK) theResult = outFile.Write(mTile2.mX);
  if (theResult == keseOK) theResult = outFile.Write(mTile2.mY);
  if (theResult == keseOK) theResult = mText.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mStopped);
  if (theResult == keseOK) theResult = outFile.Write(mSource);
  if (theResult == keseOK) theResult = outFile.Write(mMiniMapEffect);
  if (theResult == keseOK) theResult = outFile.Write(mNotificationTime);
  return theResult;
}

ESResult KDPPlayerEvent::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = inFile.Read(mTile1.mX);
  if (theResult == keseOK) theResult = inFile.Read(mTile1.mY);
  if (theResult == keseOK) theResult = inFile.Read(mType);
  if (theResult == keseOK) theResult = inFile.Read(mLifeTime);
  if (theResult == keseOK) theResult = inFile.Read(mReferenced);
  if (theResult == keseOK) theResult = inFile.Read(mTile2.mX);
  if (theResult == keseOK) theResult = inFile.Read(mTile2.mY);
  if (theResult == keseOK) theResult = mText.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mStopped);
  if (theResult == keseOK) theResult = inFile.Read(mSource);
  // Older records lack this field; reading it anyway would take bytes of the next event and shift
  // everything after it.
  if (theResult == keseOK && VersionAtLeast(inMajor, inMinor, kkdsvEventMiniMapMinor)) {
    theResult = inFile.Read(mMiniMapEffect);
  }
  mNotificationTime = 0;
  if (theResult == keseOK && VersionAtLeast(inMajor, inMinor, kkdsvEventNotificationMinor)) {
    theResult = inFile.Read(mNotificationTime);
  }
  return theResult;
}

void KDPPlayerEvent::RelinkAfterLoad(KDPlayer* inPlayer, uint32_t inMajor, uint32_t inMinor) {
  if (!IsLocal(inPlayer) || gPlayerPresentation == nullptr) return;
  bool thePing = false;
  if (mType == 16 && VersionAtLeast(inMajor, inMinor, 1)) {
    thePing = true;
    mNotificationTime = kForever;
  } else if (mType == 3) {
    thePing = VersionAtLeast(inMajor, inMinor, 1);
  } else if (mType == 0 || mType == 1 || mType == 2 || (mType >= 4 && mType <= 7) || mType == 15 || mType == 17 ||
             mType == 19) {
    // These types ping again only if the file holds their time, some of it is left and the ping
    // was not stopped.
    thePing = VersionAtLeast(inMajor, inMinor, kkdsvEventNotificationMinor) && mNotificationTime > 0 && mStopped == 0;
  }
  // StartPing is called directly because Start would set the time back to 10000: a type-1 notice
  // saved with 4000 left goes on for 4000. The new effect id replaces the loaded one, and Stop
  // needs it later.
  if (thePing) mMiniMapEffect = gPlayerPresentation->StartPing(mType, mTile1.mX, mTile1.mY);
}

// ------------------------------------------------------------------- list
int32_t KDPPlayerEventList::GetCivilizationSound(int32_t inCivilization, int32_t inKind) {
  if (inKind < 0 || inKind >= static_cast<int32_t>(kCivilizationSoundRow.size())) return kNoSound;
  // Row = civilization - 3. Civilizations 0 to 2 (and any number past the
  // table) would index before or after it; they take the first row.
  const bool theInTable = inCivilization >= kFirstSoundCivilization && inCivilization <= kLastSoundCivilization;
  (void)theInTable;  // every row holds the same ids until the per-civilization sounds are in the data
  return kCivilizationSoundRow[static_cast<size_t>(inKind)];
}

void KDPPlayerEventList::LoadSounds(const KDPlayer* inPlayer) {
  static constexpr std::array<int32_t, kSoundSlots> kSlotKinds{0, 13, 14, 1, 17, 10, 6, 7, 11, 12, 9, 3, 2, 5};
  const int32_t theCivilization = inPlayer != nullptr ? inPlayer->GetCivilizationNumber() : 0;
  // A slot gets its id by way of its kind: slot 1 has kind 13, which is sound 134.
  for (uint32_t i = 0; i < kSoundSlots; ++i) mSounds[i] = GetCivilizationSound(theCivilization, kSlotKinds[i]);
}

namespace {
UWideString EventText(int32_t inStringID) {
  return inStringID == -1 ? UWideString() : KDUnitClass::GetMainString(static_cast<uint32_t>(inStringID));
}
}  // namespace

void KDPPlayerEventList::AddEventByStringID(int32_t inType, KDPlayer* inPlayer, int32_t inStringID, int32_t inSource,
                                            bool inForce, uint8_t inValue) {
  AddEvent(inType, inPlayer, EventText(inStringID), inSource, inForce, inValue);
}

void KDPPlayerEventList::AddEventAtPointByStringID(KDEventTile inTile, int32_t inType, KDPlayer* inPlayer,
                                                   int32_t inStringID, bool inForce, uint8_t inValue) {
  // Notices added this way all share the second tile -10000, -10000, so a repeated type 1 compares
  // equal on mTile2 and escalates only after its ping has run out.
  AddPointEvent(inTile, KDEventTile{-10000, -10000}, inType, inPlayer, EventText(inStringID), inForce, inValue);
}

void KDPPlayerEventList::AddPointEvent(KDEventTile inTile1, KDEventTile inTile2, int32_t inType, KDPlayer* inPlayer,
                                       const UWideString& inText, bool inForce, uint8_t inValue) {
  if (!inForce) {
    for (const auto& theEvent : mPointEvents) {
      if (theEvent->mType != inType) continue;
      const int64_t theDX = static_cast<int64_t>(theEvent->mTile1.mX) - inTile1.mX;
      const int64_t theDY = static_cast<int64_t>(theEvent->mTile1.mY) - inTile1.mY;
      // Near means within 10 tiles in a straight line: offsets 6 and 8 give 36 + 64 = 100 and
      // count as near, while 7 and 8 give 113 and do not. The 64-bit differences keep the squares
      // of far-off tiles from overflowing.
      if (theDX * theDX + theDY * theDY > 100) continue;
      // A repeated attack elsewhere, or after its ping ended, escalates to
      // a type-20 marker of the new place; anything else near is a repeat.
      if (inType == 1 && (!(theEvent->mTile2 == inTile2) || theEvent->mNotificationTime < 0)) {
        auto theMarker = std::make_unique<KDPPlayerEvent>();
        // The marker skips Notify, so it makes no sound and does not become the latest event. The
        // mark for type 20 is 10000 - 10000 = 0, so a viewer lasts for the whole 30000 set here,
        // not for ten seconds.
        theMarker->Set(inTile1, inTile2, 20, 30000, 30000, &inText, 0, inValue);
        theMarker->Activate(inPlayer);
        mPointEvents.push_front(std::move(theMarker));
      }
      // The first near event of the type decides. Leaving at once is also needed because
      // push_front may have changed the list that this loop walks.
      return;
    }
  }
  auto theEvent = std::make_unique<KDPPlayerEvent>();
  theEvent->Set(inTile1, inTile2, inType, KDPPlayerEvent::GetLifeTime(inType), 0, &inText, 0, inValue);
  theEvent->Activate(inPlayer);
  // The reference stays good after the move, since only the owning pointer moves and not the
  // event. mLastPointEvent relies on the same, so a path that erases the event has to clear it.
  KDPPlayerEvent& theAdded = *theEvent;
  mPointEvents.push_front(std::move(theEvent));
  mShowCursor = 0;
  mLastPointEvent = &theAdded;
  Notify(inPlayer, theAdded);
}

void KDPPlayerEventList::AddEvent(int32_t inType, KDPlayer* inPlayer, const UWideString& inText, int32_t inSource,
                                  bool inForce, uint8_t inValue) {
  if (inType == 6) return;
  auto theMatch = mMessageEvents.end();
  if (!inForce) {
    for (auto theIt = mMessageEvents.begin(); theIt != mMessageEvents.end(); ++theIt) {
      if (((*theIt)->mType == inType && inSource == 0) || (*theIt)->mSource == inSource) {
        theMatch = theIt;
        break;
      }
    }
  }
  const bool theMatched = theMatch != mMessageEvents.end();
  bool theRemoved = false;
  if (inType == 18 && theMatched) {
    // A match that still has time left swallows the new type-18 message; a finished one is
    // replaced, and the new message is announced.
    if ((*theMatch)->HasTimeLeft()) return;
    mMessageEvents.erase(theMatch);
    theRemoved = true;
  }
  auto theEvent = std::make_unique<KDPPlayerEvent>();
  theEvent->Set({}, {}, inType, KDPPlayerEvent::GetLifeTime(inType), 0, &inText, inSource, inValue);
  theEvent->Activate(inPlayer);
  KDPPlayerEvent& theAdded = *theEvent;
  if (inType != 18 && theMatched) {
    // The match is kept as an index because adding at the front moves it back one place and can
    // invalidate the iterator: a match at 2 is found at 3 afterwards.
    const size_t theMatchIndex = static_cast<size_t>(theMatch - mMessageEvents.begin());
    mMessageEvents.push_front(std::move(theEvent));
    if (!mMessageEvents[theMatchIndex + 1]->HasTimeLeft()) {
      mMessageEvents.erase(mMessageEvents.begin() + static_cast<std::ptrdiff_t>(theMatchIndex + 1));
      theRemoved = true;
    }
  } else {
    mMessageEvents.push_front(std::move(theEvent));
  }
  // A repeat is listed but stays silent and shows no text while the message it matched still has
  // time left.
  if (theMatched && !theRemoved) return;
  Notify(inPlayer, theAdded);
}

void KDPPlayerEventList::PlayKind(KDPlayer* inPlayer, int32_t inKind, bool inMaySound) {
  if (!inMaySound || inKind < 0 || gPlayerPresentation == nullptr) return;
  const int32_t theSound = GetCivilizationSound(inPlayer != nullptr ? inPlayer->GetCivilizationNumber() : 0, inKind);
  if (theSound != kNoSound) gPlayerPresentation->PlaySound(theSound);
}

void KDPPlayerEventList::Notify(KDPlayer* inPlayer, KDPPlayerEvent& inEvent) {
  const bool theMaySound =
      IsLocal(inPlayer) && gPlayerPresentation != nullptr && !gPlayerPresentation->IsSoundPlaying();
  const int32_t theType = inEvent.mType;
  if (theType == 1) {
    // The cooldown starts whether or not a sound is heard, and it holds back only the sound; the
    // ping starts for each attack notice.
    if (mSoundCooldown <= 0) {
      mSoundCooldown = kAttackSoundCooldown;
      PlayKind(inPlayer, 0, theMaySound);
    }
    inEvent.Start(inPlayer);
    return;
  }
  if (theType == 20 || theType < 1 || theType > 19) return;
  PlayKind(inPlayer, SoundKindOfType(theType), theMaySound);
  if (StartsPing(theType)) inEvent.Start(inPlayer);
  if (ShowsText(theType) && IsLocal(inPlayer) && !inEvent.mText.IsEmpty() && gPlayerPresentation != nullptr) {
    gPlayerPresentation->ShowText(inEvent.mText, 10000.0f);
  }
}

void KDPPlayerEventList::Update(KDPlayer* inPlayer, float inElapsed) {
  for (const auto& theEvent : mPointEvents) theEvent->Update(inPlayer, inElapsed);
  for (const auto& theEvent : mMessageEvents) theEvent->Update(inPlayer, inElapsed);
  // Has to follow the updates: an event that ran out in this tick has then already given its
  // viewer back before it is destroyed.
  RemoveExpired();
  if (mSoundCooldown > 0) mSoundCooldown -= static_cast<int32_t>(inElapsed);
}

void KDPPlayerEventList::RemoveExpired() {
  // Walking from the back keeps the indexes still to be visited valid after an erase. An event
  // goes only when both times have run out, so a ping can outlive the lifetime.
  for (size_t i = mPointEvents.size(); i-- > 0;) {
    KDPPlayerEvent* theEvent = mPointEvents[i].get();
    if (theEvent->mLifeTime > 0 || theEvent->mNotificationTime > 0) continue;
    if (mLastPointEvent == theEvent) mLastPointEvent = nullptr;
    mPointEvents.erase(mPointEvents.begin() + static_cast<std::ptrdiff_t>(i));
  }
  while (mMessageEvents.size() > kKeptMessages && !mMessageEvents.back()->HasTimeLeft()) mMessageEvents.pop_back();
}

KDPPlayerEvent* KDPPlayerEventList::GetNextEventToShow() {
  const int32_t theCount = static_cast<int32_t>(mPointEvents.size());
  if (mShowCursor >= theCount) mShowCursor = 0;
  if (theCount == 0) return nullptr;
  // The latest event comes first, and once only, as its pointer is cleared below. AddPointEvent
  // set the cursor to 0, so the increment leaves it at 1, and the next call goes on to older
  // events.
  KDPPlayerEvent* theResult = mLastPointEvent;
  if (theResult == nullptr) {
    for (int32_t i = 0; i < theCount; ++i) {
      // The walk wraps round the list once: with 4 events and the cursor at 3 it tries 3, 0, 1, 2.
      // If all are type 20, the result is null.
      const int32_t theIndex = (mShowCursor + i) % theCount;
      if (mPointEvents[static_cast<size_t>(theIndex)]->mType != 20) {
        theResult = mPointEvents[static_cast<size_t>(theIndex)].get();
        mShowCursor = theIndex;
        break;
      }
    }
  }
  if (theResult != nullptr && theResult == mLastPointEvent) mLastPointEvent = nullptr;
  ++mShowCursor;
  return theResult;
}

void KDPPlayerEventList::RemoveFirstEventOfType(int32_t inType, KDPlayer* inPlayer) {
  for (auto theIt = mPointEvents.begin(); theIt != mPointEvents.end(); ++theIt) {
    if ((*theIt)->mType != inType) continue;
    // The event holds the id of its ping, so the ping has to be stopped before the erase.
    if (inType == 3 || inType == 16) (*theIt)->Stop(inPlayer);
    (*theIt)->RemoveMarker(inPlayer);
    if (mLastPointEvent == theIt->get()) mLastPointEvent = nullptr;
    mPointEvents.erase(theIt);
    return;
  }
}

void KDPPlayerEventList::Clear(KDPlayer* inPlayer) {
  // Viewers are given back while the events still exist, since the events hold the tile and the
  // flag.
  for (const auto& theEvent : mPointEvents) theEvent->RemoveMarker(inPlayer);
  mPointEvents.clear();
  mMessageEvents.clear();
  mLastPointEvent = nullptr;
  mShowCursor = 0;
  mSoundCooldown = 0;
}

void KDPPlayerEventList::PlaceAllMarkers(KDPlayer* inPlayer) {
  for (const auto& theEvent : mPointEvents) theEvent->PlaceMarker(inPlayer);
}

void KDPPlayerEventList::RemoveAllMarkers(KDPlayer* inPlayer) {
  for (const auto& theEvent : mPointEvents) theEvent->RemoveMarker(inPlayer);
}

uint32_t KDPPlayerEventList::GetChecksum() const {
  // Only point events count. The effect id is left out because it is set just for the local player
  // and so would differ between machines. The sum is unsigned, so overflow simply wraps.
  uint32_t theSum = 0;
  for (const auto& theEvent : mPointEvents) {
    if (!theEvent->ShowsTile()) continue;
    theSum += static_cast<uint32_t>(FloatBits(theEvent->mNotificationTime));
    theSum += theEvent->mStopped == 1 ? 1u : 0u;
    theSum += theEvent->mReferenced == 1 ? 1u : 0u;
    theSum += static_cast<uint32_t>(theEvent->mTile2.mY) + static_cast<uint32_t>(theEvent->mTile2.mX);
    theSum += static_cast<uint32_t>(theEvent->mTile1.mY) + static_cast<uint32_t>(theEvent->mTile1.mX);
    theSum += static_cast<uint32_t>(FloatBits(theEvent->mLifeTime));
  }
  return theSum;
}

// Prints the fields that GetChecksum sums, for the same events, so comparing two dumps shows which
// value differs. A field added to one belongs in the other.
void KDPPlayerEventList::DumpOOSInformation(std::string& ioText) const {
  char theLine[160];
  for (const auto& theEvent : mPointEvents) {
    if (!theEvent->ShowsTile()) continue;
    const int32_t t = theEvent->mType;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  The Event Type %d :    LifeTime %6.6f\n", t,
                  static_cast<double>(theEvent->mLifeTime));
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  The Event Type %d :    NotificationTime %6.6f\n", t,
                  static_cast<double>(theEvent->mNotificationTime));
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  The Event Type %d :    Tile1, X:%d, Y:%d\n", t,
                  theEvent->mTile1.mX, theEvent->mTile1.mY);
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  The Event Type %d :    Tile2, X:%d, Y:%d\n", t,
                  theEvent->mTile2.mX, theEvent->mTile2.mY);
    ioText += theLine;
    std::snprintf(theLine, sizeof theLine, "OUT OF SYNCH DUMP:  The Event Type %d :    Referenced %d, Stopped %d\n", t,
                  theEvent->mReferenced, theEvent->mStopped);
    ioText += theLine;
  }
}

ESResult KDPPlayerEventList::Persist(FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mPointEvents.size()));
  for (const auto& theEvent : mPointEvents) {
    if (theResult == keseOK) theResult = theEvent->Persist(outFile);
  }
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(mMessageEvents.size()));
  for (const auto& theEvent : mMessageEvents) {
    if (theResult == keseOK) theResult = theEvent->Persist(outFile);
  }
  return theResult;
}

ESResult KDPPlayerEventList::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  // The smallest event record: tiles, type, times, bytes, an empty text.
  constexpr uint32_t kMinEventRecord = 30;
  for (auto* theList : {&mPointEvents, &mMessageEvents}) {
    uint32_t theCount = 0;
    ESResult theResult = inFile.Read(theCount);
    // Checked before an event is built, so a damaged count cannot start a huge loop: with 300
    // bytes left at most 10 records are accepted. Dividing also avoids the overflow that count *
    // 30 could bring.
    if (theResult == keseOK && theCount > inFile.GetRemaining() / kMinEventRecord) theResult = keseOutOfRange;
    for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
      auto theEvent = std::make_unique<KDPPlayerEvent>();
      theResult = theEvent->Restore(inMajor, inMinor, inFile);
      // Appending keeps the saved order, newest first. The lists are not cleared here, so they
      // should be empty beforehand.
      if (theResult == keseOK) theList->push_back(std::move(theEvent));
    }
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

void KDPPlayerEventList::RelinkAfterLoad(KDPlayer* inPlayer, uint32_t inMajor, uint32_t inMinor) {
  for (const auto& theEvent : mPointEvents) {
    theEvent->RelinkAfterLoad(inPlayer, inMajor, inMinor);
    // Viewers come back for players who are not local too, while pings are for the local one, so
    // the two are separate steps.
    theEvent->RelinkMarker(inPlayer);
  }
  for (const auto& theEvent : mMessageEvents) theEvent->RelinkAfterLoad(inPlayer, inMajor, inMinor);
}
