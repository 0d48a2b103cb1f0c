#pragma once
// One fuzzing step over the SPIR-V reader: any bytes through Validate, Reflect and the
// binding-model check. A fuzzing driver wraps it as
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) {
//     return spirv_test::FuzzOne(d, n);
//   }
// Aborts if the reader contradicts itself (reflects what it did not validate).
#include <cstddef>
#include <cstdint>

namespace spirv_test {

int FuzzOne(const uint8_t* data, size_t size);

}  // namespace spirv_test
