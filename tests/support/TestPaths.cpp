// The folders of this build tree, given by the build on this file's command
// line alone.
#include "support/TestPaths.h"

const char gOrvaneSourceDir[] = ORVANE_SOURCE_FOLDER;
const char gOrvaneBinaryDir[] = ORVANE_BINARY_FOLDER;
const char gOrvaneTestModuleDir[] = ORVANE_TEST_MODULE_FOLDER;
