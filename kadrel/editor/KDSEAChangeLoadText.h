// The loader thread's text in the editor form's status label: queued on the
// interface thread, performed there (an empty text hides the label).
#pragma once

#include <string>

#include "kadrel/ui/KDAction.h"

class KDSEAChangeLoadText : public KDAction {
 public:
  explicit KDSEAChangeLoadText(std::string inText) : KDAction(false), mText(std::move(inText)) {}
  void Perform() override;
  void Undo() override {}
  const std::string& GetText() const { return mText; }

 private:
  std::string mText;  ///< UTF-8
};
