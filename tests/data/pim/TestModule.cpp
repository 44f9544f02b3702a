// A small plug-in module for the module service's tests. Built three times:
// as a random-map generator, as a module of another type, and (with
// PIM_TEST_MODULE_NO_EXPORTS) as a library that is no module at all.
#include <cstdint>

#ifndef PIM_TEST_MODULE_TYPE
#define PIM_TEST_MODULE_TYPE 0x726D6170u
#endif
#ifndef PIM_TEST_MODULE_NAME
#define PIM_TEST_MODULE_NAME "TestGenerator"
#endif

extern "C" {

#ifndef PIM_TEST_MODULE_NO_EXPORTS
__attribute__((visibility("default"))) uint32_t PIMGetModuleType() { return PIM_TEST_MODULE_TYPE; }
__attribute__((visibility("default"))) const char* PIMGetModuleName() { return PIM_TEST_MODULE_NAME; }
#endif

/// An entry point of the C calling convention returning a 32-bit result.
__attribute__((visibility("default"))) int32_t PIMTestCombine(int32_t inA, int32_t inB) { return inA * 100 + inB; }
}
