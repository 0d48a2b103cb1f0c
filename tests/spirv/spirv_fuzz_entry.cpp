#include "tests/spirv/spirv_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gpu/spirv_reflect.h"

namespace spirv_test {

int FuzzOne(const uint8_t* data, size_t size) {
  // An exact-size copy: a read one byte past the end must hit the sanitizer's redzone.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(exact.get(), data, size);
  std::string why, error;
  const bool valid = gpu::spirv::Validate(exact.get(), size, &why);
  if (!valid && why.empty()) std::abort();
  const auto module = gpu::spirv::Reflect(exact.get(), size, &error);
  if (module ? !valid : error.empty()) std::abort();
  if (module) gpu::spirv::CheckBindingModel(*module, &why);
  return 0;
}

}  // namespace spirv_test
