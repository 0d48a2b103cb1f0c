// What is refused before a driver sees it, and what the reflector refuses to bind.
#include <gtest/gtest.h>

#include "tests/spirv/spirv_fixture.h"

namespace {

using spirv_test::FixtureWords;
namespace sp = gpu::spirv;

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  if (!bytes.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Word index of the first instruction with at least two words.
size_t FirstLongInstruction(const std::vector<uint32_t>& words) {
  return spirv_test::FindInstruction(words, [](const sp::Instruction& in) { return in.count >= 2; });
}

TEST(SpirvValidate, BuiltModulesPassFromAnyAlignment) {
  for (const char* name : spirv_test::kFixtures) {
    const std::vector<uint8_t> bytes = spirv_test::FixtureBytes(name);
    ASSERT_GT(bytes.size(), 20u) << name;
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    std::string why;
    EXPECT_TRUE(sp::Validate(shifted.data() + 1, bytes.size(), &why)) << name << ": " << why;
    EXPECT_TRUE(sp::Reflect(shifted.data() + 1, bytes.size(), &why)) << name << ": " << why;
  }
}

TEST(SpirvValidate, Rejects) {
  const std::vector<uint32_t> good = FixtureWords("material_PS");
  ASSERT_GT(good.size(), 20u);
  const std::vector<uint32_t> header(good.begin(), good.begin() + 5);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "shorter than the 20-byte header"});
  cases.push_back({"3 bytes", {0x03, 0x02, 0x23}, "shorter than the 20-byte header"});
  {
    std::vector<uint8_t> b = Bytes(good);
    b.erase(b.end() - 2, b.end());
    cases.push_back({"size not a multiple of 4", b, "not a multiple of 4"});
  }
  {
    std::vector<uint32_t> w = good;
    w[0] = 0x12345678u;
    cases.push_back({"wrong magic", Bytes(w), "bad magic number 0x12345678"});
    w[0] = 0x03022307u;
    cases.push_back({"byte-swapped magic", Bytes(w), "byte-swapped"});
  }
  for (uint32_t version : {0x00020000u, 0x00010700u, 0x01010000u}) {
    std::vector<uint32_t> w = good;
    w[1] = version;
    cases.push_back({"unsupported version", Bytes(w), "unsupported version"});
  }
  {
    std::vector<uint32_t> w = good;
    w[3] = 0;
    cases.push_back({"id bound 0", Bytes(w), "id bound is 0"});
  }
  cases.push_back({"truncated after the header", Bytes(header), "no entry point"});
  {
    const size_t at = FirstLongInstruction(good);
    std::vector<uint32_t> w(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    cases.push_back({"instruction cut by the end", Bytes(w), "runs past the end"});
    w = good;
    w.back() = (0xFFFFu << 16) | (w.back() & 0xFFFFu);
    cases.push_back({"last instruction claims 65535 words", Bytes(w), "runs past the end"});
    w = good;
    w[at] &= 0xFFFFu;
    cases.push_back({"word count 0", Bytes(w), "word count of 0"});
  }
  {
    // OpEntryPoint Vertex %1 "main" with no room for the terminating NUL.
    std::vector<uint32_t> w = header;
    w.insert(w.end(), {(4u << 16) | sp::OpEntryPoint, 0u, 1u, 0x6E69616Du});
    cases.push_back({"entry point name unterminated", Bytes(w), "without a terminated name"});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size heap copy, so any read past the end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + (c.bytes.empty() ? 1 : 0)]);
    if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    std::string why, error;
    EXPECT_FALSE(sp::Validate(exact.get(), c.bytes.size(), &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_FALSE(sp::Reflect(exact.get(), c.bytes.size(), &error));
    EXPECT_EQ(error, why);
  }
}

// Structurally sound modules the device layer still cannot bind, made by patching one
// word of a built module.
TEST(SpirvReflect, RefusesWhatCannotBeBound) {
  const std::vector<uint32_t> good = FixtureWords("material_PS");
  ASSERT_GT(good.size(), 20u);
  auto find = [&](const std::function<bool(const sp::Instruction&)>& match) {
    const size_t at = spirv_test::FindInstruction(good, match);
    EXPECT_NE(at, 0u);
    return at;
  };
  const size_t binding = spirv_test::FindDecoration(good, "t1", sp::DecorationBinding);
  const size_t variable = find([](const sp::Instruction& in) {
    return in.opcode() == sp::OpVariable && in.at(3) == sp::StorageUniform;
  });
  const size_t image = find([](const sp::Instruction& in) { return in.opcode() == sp::OpTypeImage; });
  const size_t vector = find([](const sp::Instruction& in) { return in.opcode() == sp::OpTypeVector; });
  const size_t entry = find([](const sp::Instruction& in) { return in.opcode() == sp::OpEntryPoint; });
  ASSERT_NE(binding, 0u);

  struct Case {
    const char* what;
    size_t word;
    uint32_t value;
    const char* reason;
  } cases[] = {
      {"no binding number", binding + 2, 19 /* Restrict */, "'t1' has no binding number"},
      {"two resources at one binding", binding + 3, 144, "binding 144 is declared twice"},
      {"push constants", variable + 3, sp::StoragePushConstant, "push constants"},
      {"variable of an undefined type", variable + 1, good[3] - 1, "has no pointer type"},
      {"texel buffer", image + 3, 5 /* Buffer */, "texel buffers"},
      {"type used before it is defined", vector + 2, good[3] - 1, "refers to undefined type"},
      {"tessellation stage", entry + 1, 1, "execution model 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> w = good;
    w[c.word] = c.value;
    std::string error;
    EXPECT_TRUE(sp::Validate(w.data(), w.size() * 4, &error)) << error;
    EXPECT_FALSE(spirv_test::ReflectWords(w, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// A texture declared without a register lands at binding 0; the build refuses it.
TEST(SpirvReflect, BindingModelNamesTheStrayResource) {
  std::vector<uint32_t> w = FixtureWords("material_PS");
  const size_t binding = spirv_test::FindDecoration(w, "t0", sp::DecorationBinding);
  ASSERT_NE(binding, 0u);
  w[binding + 3] = 0;
  std::string error;
  const auto m = spirv_test::ReflectWords(w, &error);
  ASSERT_TRUE(m) << error;
  EXPECT_FALSE(sp::CheckBindingModel(*m, &error));
  EXPECT_NE(error.find("'t0'"), std::string::npos) << error;
  EXPECT_NE(error.find("register(tN)"), std::string::npos) << error;
}

}  // namespace
