// Where the tests find the source tree, the build tree and the plug-in
// modules built for them. The folders are compiled into one small source per
// build tree, so that the tests' own objects do not depend on where a
// checkout lies and a second checkout of the same code hits the compiler
// cache. Every test source sees this header; ORVANE_SOURCE_DIR,
// ORVANE_BINARY_DIR and ORVANE_TEST_MODULE_DIR name these arrays.
#pragma once

extern const char gOrvaneSourceDir[];
extern const char gOrvaneBinaryDir[];
extern const char gOrvaneTestModuleDir[];
