// The notice list: transparent, shadowed lines and a click that does not
// keep the mouse.
#include "kadrel/ui/KDUIFMGErrorLog.h"

#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"

namespace {
UIControlRecord ErrorLogRecord(const UIControlRecord& inRecord) {
  UIControlRecord theRecord = inRecord;
  theRecord.mColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f};
  theRecord.mBackColour = UIColour{0.0f, 0.0f, 0.0f, 0.0f};
  return theRecord;
}
}  // namespace

KDUIFMGErrorLog::KDUIFMGErrorLog(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIListBox(inForm, ErrorLogRecord(inRecord), inRectangle) {}

bool KDUIFMGErrorLog::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton != 0) return false;
  // The list takes the click now: the log keeps no capture of its own, so
  // the release never reaches it.
  UIListBoxBase::MouseUp(inPoint, inButton, true);
  if (mForm != nullptr) mForm->ReleaseCapture(this);
  return true;
}

void KDUIFMGErrorLog::CopyData(UIDrawList& outItems) const {
  float theTop = mRectangle.mTop;
  const size_t theFirst = outItems.size();
  for (size_t i = 0; i < mLines.size() && theTop + LineHeight() <= mRectangle.mTop + mRectangle.mHeight; ++i) {
    AppendText(outItems, mLines[i], UIRectangle{mRectangle.mLeft, theTop, mRectangle.mWidth, LineHeight()});
    theTop += LineHeight();
  }
  KDShadowTextItems(outItems, theFirst);
}
