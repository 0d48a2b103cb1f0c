// Deterministic mutations of the built modules through the fuzzing entry; under the
// Sanitize build this catches any out-of-bounds read on the way from bytes to a module.
#include <gtest/gtest.h>

#include <random>

#include "tests/spirv/spirv_fixture.h"
#include "tests/spirv/spirv_fuzz_entry.h"

namespace {

TEST(SpirvFuzz, MutatedModulesNeverReadOutOfBounds) {
  std::mt19937 rng(20261218);
  for (const char* name : spirv_test::kFixtures) {
    const std::vector<uint8_t> original = spirv_test::FixtureBytes(name);
    ASSERT_GT(original.size(), 20u) << name;
    for (int round = 0; round < 1500; ++round) {
      std::vector<uint8_t> b = original;
      for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && b.size() >= 24; --edits) {
        const size_t word = 5 + rng() % (b.size() / 4 - 5);
        uint32_t value;
        switch (rng() % 6) {
          case 0:  // a flipped bit anywhere
            b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            continue;
          case 1:  // a small number: ids, counts, enum values
            value = rng() % 300;
            break;
          case 2:  // a huge number: lengths, strides, ids past the bound
            value = 0xFFFFFFFFu - rng() % 4;
            break;
          case 3:  // a word count changed, opcode kept
            std::memcpy(&value, &b[word * 4], 4);
            value = (value & 0xFFFFu) | ((rng() % 8) << 16);
            break;
          case 4:  // an arbitrary word
            value = static_cast<uint32_t>(rng());
            break;
          default:  // cut short, not necessarily at a word boundary
            b.resize(rng() % b.size());
            continue;
        }
        std::memcpy(&b[word * 4], &value, 4);
      }
      spirv_test::FuzzOne(b.data(), b.size());
    }
  }
}

}  // namespace
