// Structural checks of SPIR-V byte code, done before anything is handed to a driver:
// a driver given a truncated or mislabelled module may crash instead of failing.
#include <cstring>

#include "gpu/spirv_reflect.h"
#include "gpu/spirv_words.h"

namespace gpu::spirv {
namespace {

constexpr uint32_t kMagicSwapped = 0x03022307u;
constexpr uint32_t kMaxMinorVersion = 6;

// Byte code may come straight from a file buffer at any alignment.
uint32_t WordAt(const unsigned char* bytes, size_t index) {
  uint32_t w;
  std::memcpy(&w, bytes + index * 4, 4);
  return w;
}

bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

std::string Hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) s += digits[(v >> shift) & 0xF];
  return s;
}

}  // namespace

bool Instruction::String(size_t first, std::string* out, size_t* next) const {
  out->clear();
  for (size_t i = first; i < count; ++i) {
    const uint32_t w = words[i];
    for (int b = 0; b < 4; ++b) {
      // Literal strings are packed little-end first regardless of host order.
      const char c = static_cast<char>((w >> (8 * b)) & 0xFF);
      if (c == '\0') {
        if (next) *next = i + 1;
        return true;
      }
      out->push_back(c);
    }
  }
  return false;
}

bool CopyWords(const void* code, size_t size, std::vector<uint32_t>* words) {
  if (size % 4 != 0) return false;
  words->resize(size / 4);
  if (size != 0) std::memcpy(words->data(), code, size);
  return true;
}

void AppendString(std::vector<uint32_t>* words, const std::string& text) {
  uint32_t w = 0;
  size_t n = 0;
  for (char c : text) {
    w |= static_cast<uint32_t>(static_cast<unsigned char>(c)) << (8 * n);
    if (++n == 4) {
      words->push_back(w);
      w = 0;
      n = 0;
    }
  }
  // The terminating NUL and the padding are the zero bytes left in the last word.
  words->push_back(w);
}

bool Validate(const void* code, size_t size, std::string* why) {
  if (code == nullptr && size != 0) return Fail(why, "SPIR-V: no code");
  if (size < kHeaderWords * 4)
    return Fail(why, "SPIR-V: " + std::to_string(size) + " bytes is shorter than the 20-byte header");
  if (size % 4 != 0)
    return Fail(why, "SPIR-V: size " + std::to_string(size) + " is not a multiple of 4");
  const auto* bytes = static_cast<const unsigned char*>(code);
  const size_t n = size / 4;

  const uint32_t magic = WordAt(bytes, 0);
  if (magic == kMagicSwapped) return Fail(why, "SPIR-V: byte-swapped modules are not supported");
  if (magic != kMagic) return Fail(why, "SPIR-V: bad magic number " + Hex(magic));
  const uint32_t version = WordAt(bytes, 1);
  const uint32_t major = (version >> 16) & 0xFF;
  const uint32_t minor = (version >> 8) & 0xFF;
  if ((version & 0xFF0000FFu) != 0 || major != 1 || minor > kMaxMinorVersion)
    return Fail(why, "SPIR-V: unsupported version " + Hex(version));
  if (WordAt(bytes, 3) == 0) return Fail(why, "SPIR-V: id bound is 0");
  if (WordAt(bytes, 4) != 0) return Fail(why, "SPIR-V: reserved header word is not 0");

  size_t entryPoints = 0;
  std::vector<uint32_t> entry;  // one OpEntryPoint's words, to check its name in bounds
  for (size_t i = kHeaderWords; i < n;) {
    const uint32_t first = WordAt(bytes, i);
    const size_t count = first >> 16;
    const uint32_t opcode = first & 0xFFFF;
    auto where = [&] {
      return "SPIR-V: instruction at word " + std::to_string(i) + " (opcode " + std::to_string(opcode) + ")";
    };
    if (count == 0) return Fail(why, where() + " has a word count of 0");
    if (count > n - i)
      return Fail(why, where() + " runs past the end (" + std::to_string(count) + " words, " +
                           std::to_string(n - i) + " left)");
    if (opcode == OpEntryPoint) {
      entry.resize(count);
      std::memcpy(entry.data(), bytes + i * 4, count * 4);
      std::string name;
      if (count < 4 || !Instruction{entry.data(), count, i}.String(3, &name))
        return Fail(why, where() + ": OpEntryPoint without a terminated name");
      ++entryPoints;
    }
    i += count;
  }
  if (entryPoints == 0) return Fail(why, "SPIR-V: no entry point");
  return true;
}

}  // namespace gpu::spirv
