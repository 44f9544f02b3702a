// The online prompts: the ignore list (76), the game room's password (60),
// a buddy request (57), finding players (56), a buddy's information (55),
// the players who list this one (73), the patch offer (77) and the notice
// (61), with the
// check every prompt makes that the player is still logged on.
// Interface thread; the online object's lock is held around its calls.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

#include <string>

class UIForm;
class KDUIEGSABPSEOpen;

/// When the online object exists but has lost its log-on, the online
/// service closes and the player returns to the multiplayer screen (two
/// posted steps). True while still logged on (or with no object).
bool CheckStillLoggedIn();

/// Gives the ignore-list form its open event and pushes it.
void KDGSOpenIgnoreList();
/// The ignore-list form's lines drawn again from the object's list while
/// the form shows (object's lock held).
void KDGSRedrawIgnoreList();
/// Form 60's open body (the object's KDUIEGSGPPSEOpen): its events, and an
/// empty, masked password box with the focus.
void KDGSOpenRoomPassword(UIForm* inForm);
/// Form 57's open body (the object's KDUIEGSABPSEOpen): the request shown
/// literally and the three answers, which carry the requester.
void KDGSOpenBuddyRequest(UIForm* inForm, const KDUIEGSABPSEOpen& inRequest);
/// Form 77's open body (the object's KDUIEGSDPSEOpen).
void KDGSOpenDownload(UIForm* inForm, const std::string& inText);
/// Form 61's open body (the object's KDUIEGSGIPSEOpen): the notice's text
/// in label 1 and the close button 0.
void KDGSOpenNotice(UIForm* inForm, const std::string& inText);
/// Pushes form 56, 73, or 55 for the buddy named inName.
void KDGSOpenFindPlayers();
void KDGSOpenReverseBuddies();
void KDGSOpenPlayerInfo(const std::string& inName);
/// Form 56's number box: a whole number from 0 to 2^31 − 1, else 0.
int32_t KDGSReadSearchNumber(const std::string& inText);

class KDUIEGSPromptEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t {
    kILPSEOpen, kILPSEActivate, kILPSEClose, kILPSERemove, kGPPSEActivate, kGPPSECancel, kGPPSEJoin,
    kABPSEAuthorize, kABPSEDeny, kABPSEIgnore, kFUPSEOpen, kFUPSEActivate, kFUPSEClose, kFUPSESearch, kFUPSEAdd,
    kUIPSEOpen, kUIPSEActivate, kUIPSECancel, kGWBSEOpen, kGWBSEActivate, kGWBSEOk, kGWBSERemoveBuddy, kDPSEOk,
    kDPSECancel, kGIPSEClose
  };
  explicit KDUIEGSPromptEvent(Kind inKind, uint32_t inProfile = 0, std::string inName = {})
      : mKind(inKind), mProfile(inProfile), mName(std::move(inName)) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;

 private:
  Kind mKind;
  uint32_t mProfile;  ///< a buddy request's requester
  std::string mName;  ///< the requester's unique nick; form 55's buddy
};
