// The loader thread's status text.
#include "kadrel/editor/KDSEAChangeLoadText.h"

#include "kadrel/editor/KDUIFScenarioEditor.h"

void KDSEAChangeLoadText::Perform() {
  if (KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm()) theForm->SetStatusText(mText);
}
