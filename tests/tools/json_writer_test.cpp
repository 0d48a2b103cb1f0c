// toolJsonWriter: what it prints as it goes is byte for byte what ToolJsonText prints for
// the same values held in a tree, and its memory does not grow with the output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "tools/toolJson.h"
#include "tools/toolJsonWriter.h"

#include "tests/support/sanitizerAllocator.h"

#ifndef VORTEX_OWN_ALLOCATOR
// The counting operator new/delete pair is malloc/free underneath, which GCC cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "tests/support/countingAllocator.h"
#endif

namespace {

// Writes a tree through the writer, containers opened and closed one by one, so that only
// scalars reach its value path.
void Write(toolJsonWriter& w, const toolJson& value) {
  if (value.is_object()) {
    w.BeginObject();
    for (const auto& item : value.items()) {
      w.Key(item.key());
      Write(w, item.value());
    }
    w.EndObject();
  } else if (value.is_array()) {
    w.BeginArray();
    for (const toolJson& element : value) Write(w, element);
    w.EndArray();
  } else {
    w.Value(value);
  }
}

std::string Streamed(const toolJson& value) {
  std::ostringstream out;
  toolJsonWriter w(out);
  Write(w, value);
  return out.str();
}

}  // namespace

TEST(ToolJsonWriter, PrintsWhatTheTreeFormPrints) {
  const float inf = std::numeric_limits<float>::infinity();
  const toolJson floats = toolJson::array({0.0f, -0.0f, 1.0f, -2.0f, 0.1f, 1.0f / 3.0f, 1e-5f, 1e-4f, 123456.0f,
                                           16777216.0f, 1e21f, std::numeric_limits<float>::max(),
                                           std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                                           inf, -inf, std::nanf("")});
  const toolJson integers = toolJson::array({std::numeric_limits<int64_t>::min(), int64_t{-1}, uint64_t{0},
                                             std::numeric_limits<uint64_t>::max(), true, false, nullptr});
  const toolJson strings = toolJson::array({"", "plain", "quote\" back\\slash", "\b\f\n\r\t\x01\x1f\x7f",
                                            "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "bad \xff byte \xc3"});
  const toolJson nested = toolJson::parse(
      R"({"a":[],"b":{},"c":[[],[[]],{}],"d":{"e":{"f":[1,{"g":null}]},"h":[{},{}]},"i":"last"})");
  const struct {
    const char* what;
    toolJson value;
  } cases[] = {
      {"floats", floats},
      {"integers, bools and null", integers},
      {"strings", strings},
      {"empty and nested containers", nested},
      {"an empty object", toolJson::object()},
      {"an empty array", toolJson::array()},
      {"a lone scalar", 0.5f},
      {"everything in one object", {{"floats", floats}, {"integers", integers}, {"strings", strings}, {"n", nested}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Streamed(c.value), ToolJsonText(c.value));
  }
}

// Members and values that are small trees written whole sit among streamed ones exactly
// as they would inside one tree.
TEST(ToolJsonWriter, SmallTreesMixWithStreamedValues) {
  std::ostringstream out;
  toolJsonWriter w(out);
  w.BeginObject();
  w.Member("ids", toolJson::array({uint64_t{1} << 63, 2u}));
  w.Key("list");
  w.BeginArray();
  w.Value(toolJson::object({{"x", 1.5f}}));
  w.Value(toolJson::array());
  w.Value(nullptr);
  w.EndArray();
  w.Member("name", "n\xc3\xa9");
  w.EndObject();
  toolJson tree = toolJson::object();
  tree["ids"] = toolJson::array({uint64_t{1} << 63, 2u});
  tree["list"] = toolJson::array({toolJson::object({{"x", 1.5f}}), toolJson::array(), nullptr});
  tree["name"] = "n\xc3\xa9";
  EXPECT_EQ(out.str(), ToolJsonText(tree));
}

#ifndef VORTEX_OWN_ALLOCATOR
namespace {

// An output that keeps nothing, only counts what reaches it.
class CountingBuffer : public std::streambuf {
public:
  size_t bytes = 0;

protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
};

}  // namespace
#endif

// Once the nesting depth has been reached, numbers, nulls, keys and containers cost no
// heap allocation at all, so however long the output, the writer holds what it held after
// the first record.
TEST(ToolJsonWriter, WritesRecordAfterRecordWithoutAllocating) {
#ifdef VORTEX_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator is not counted";
#else
  CountingBuffer sink;
  std::ostream out(&sink);
  toolJsonWriter w(out);
  const auto record = [&w](int i) {
    w.BeginObject();
    w.Member("index", i);
    w.Key("position");
    w.BeginArray();
    for (int k = 0; k < 3; ++k) w.Value(0.1f * static_cast<float>(i + k));
    w.EndArray();
    w.Member("id", uint64_t{static_cast<uint64_t>(i)} << 40);
    w.Member("none", nullptr);
    w.EndObject();
  };
  w.BeginObject();
  w.Key("vertices");
  w.BeginArray();
  record(0);
  testsupport::AllocationCount count;
  count.Start();
  for (int i = 1; i < 20000; ++i) record(i);
  const uint64_t allocations = count.Stop();
  w.EndArray();
  w.EndObject();
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(sink.bytes, 1000000u);
#endif
}
