#pragma once
// One fuzzing step over the SPIR-V acceptance path: any bytes through Validate (the
// SPIRV-Tools validator), Reflect (SPIRV-Cross on what validated) and the binding-model
// check. A fuzzing driver wraps it as
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
//     return spirv_test::FuzzOne(d, n);
//   }
// Aborts if the path contradicts itself (reflects what it did not validate, or refuses
// without a reason).
#include <cstddef>
#include <cstdint>

namespace spirv_test {

int FuzzOne(const uint8_t* data, size_t size);

}  // namespace spirv_test
