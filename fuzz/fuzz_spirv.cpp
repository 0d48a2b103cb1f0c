// Fuzz target: the SPIR-V acceptance check of shader byte code (Validate, Reflect and the
// binding-model check), through the shared fuzzing step of the reader's tests.
#include <cstddef>
#include <cstdint>

#include "tests/spirv/spirv_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return spirv_test::FuzzOne(data, size); }
