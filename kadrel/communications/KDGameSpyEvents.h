// The events the online service object hands to the screens: open events
// of the online forms, the log-on event and the two cancel hot keys of the
// lobby lock. Their bodies are the online screens' (KDGameSpyScreens); an
// event the screens have no body for logs what it was asked.
// Interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIEvent.h"

class KDGameSpyEvent : public UIEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  virtual const char* GetClassName() const = 0;
};

class KDUIEGSWSEOpen : public KDGameSpyEvent {
 public:
  const char* GetClassName() const override { return "KDUIEGSWSEOpen"; }
};
class KDUIEGSCLSEOpen : public KDGameSpyEvent {
 public:
  const char* GetClassName() const override { return "KDUIEGSCLSEOpen"; }
};
class KDUIEGSGPPSEOpen : public KDGameSpyEvent {
 public:
  const char* GetClassName() const override { return "KDUIEGSGPPSEOpen"; }
};
class KDUIEGSCLSECancel : public KDGameSpyEvent {
 public:
  const char* GetClassName() const override { return "KDUIEGSCLSECancel"; }
};
class KDUIEGSGALECancel : public KDGameSpyEvent {
 public:
  const char* GetClassName() const override { return "KDUIEGSGALECancel"; }
};

/// Logs on: the screens' log-on step (form 48's button and Enter, and
/// posted after an account is made).
class KDUIEGSLSELogon : public KDGameSpyEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEGSLSELogon"; }
};

/// An event that carries a text: the download prompt and the notice.
class KDGameSpyTextEvent : public KDGameSpyEvent {
 public:
  explicit KDGameSpyTextEvent(std::string inText) : mText(std::move(inText)) {}
  const std::string& GetText() const { return mText; }

 private:
  std::string mText;
};

class KDUIEGSDPSEOpen : public KDGameSpyTextEvent {
 public:
  using KDGameSpyTextEvent::KDGameSpyTextEvent;
  const char* GetClassName() const override { return "KDUIEGSDPSEOpen"; }
};

class KDUIEGSGIPSEOpen : public KDGameSpyTextEvent {
 public:
  using KDGameSpyTextEvent::KDGameSpyTextEvent;
  const char* GetClassName() const override { return "KDUIEGSGIPSEOpen"; }
};

/// A buddy request's prompt: the requester and its texts.
class KDUIEGSABPSEOpen : public KDGameSpyEvent {
 public:
  KDUIEGSABPSEOpen(uint32_t inProfile, std::string inReason, std::string inNick, std::string inEmail)
      : mProfile(inProfile), mReason(std::move(inReason)), mNick(std::move(inNick)), mEmail(std::move(inEmail)) {}
  const char* GetClassName() const override { return "KDUIEGSABPSEOpen"; }
  uint32_t mProfile;
  std::string mReason, mNick, mEmail;
};
