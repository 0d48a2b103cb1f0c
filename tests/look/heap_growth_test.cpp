// Frames must not cost memory. The software rasteriser specialises a shader on the
// constant-buffer values its branches test and keeps every variant it builds, so a shader
// that branches on a value that changes from draw to draw (a mode switch, a loop bound)
// grows the heap by hundreds of kilobytes per draw. Over a second of every window, the heap
// in use must stay flat once the first frames are drawn.
// And a warm frame allocates nothing at all on the program's thread: heap allocations are
// counted with a replaced operator new.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "demo/sysHeadless.h"
#include "platform/sysMessageBox.h"

#include "tests/support/sanitizerAllocator.h"

#ifndef VORTEX_OWN_ALLOCATOR
#include "tests/support/countingAllocator.h"
#endif

namespace {

namespace fs = std::filesystem;

#ifndef VORTEX_OWN_ALLOCATOR
size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

// The build's generated content, made the current directory while the object lives; empty
// when it is not made.
class ContentDir {
public:
  ContentDir() {
    const fs::path data = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
    if (!fs::exists(data / "sun.c4e") || !fs::exists(data / "texmix_PS.cso")) return;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m_previous = fs::current_path();
    fs::current_path(VORTEX_BINARY_DIR);
  }
  ~ContentDir() {
    if (!m_previous.empty()) fs::current_path(m_previous);
  }
  ContentDir(const ContentDir&) = delete;
  ContentDir& operator=(const ContentDir&) = delete;
  bool Made() const { return !m_previous.empty(); }

private:
  fs::path m_previous;
};

TEST(HeapGrowth, FramesOfEveryWindowDoNotGrowTheHeap) {
#ifdef VORTEX_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo";
#else
  ContentDir content;
  if (!content.Made()) GTEST_SKIP() << "the content of the build is not made";
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(64, 36));
  // Every window: kaleidoscope layers and lens dirt mix through texmix every frame, the sun's
  // god rays march a ray, the scenes loop over their lights, the alien's particles over the
  // attractors.
  for (const int64_t start : {int64_t{1000}, int64_t{13000}, int64_t{26000}, int64_t{39000}, int64_t{52000},
                              int64_t{65000}, int64_t{72000}}) {
    SCOPED_TRACE("window from " + std::to_string(start) + " ms");
    for (int i = 0; i < 10; ++i) demo.DrawFrame(start + i * 17, 0.5f);
    const size_t before = HeapInUse();
    constexpr int kFrames = 60;
    for (int i = 10; i < 10 + kFrames; ++i) demo.DrawFrame(start + i * 17, 0.5f);
    const double perFrameKB = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / kFrames / 1024.0;
    // A shader variant per draw costs 300–600 KB; what is left after warm-up is a few KB.
    EXPECT_LT(perFrameKB, 200.0) << "the heap grows by " << perFrameKB << " KB per frame";
  }
#endif
}

TEST(HeapGrowth, AWarmFrameOfEveryWindowAllocatesNothing) {
#ifdef VORTEX_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizer brings its own operator new";
#else
  ContentDir content;
  if (!content.Made()) GTEST_SKIP() << "the content of the build is not made";
  sysMessageBoxCapture boxes;
  sysHeadlessDemo demo;
  ASSERT_TRUE(demo.Initialize(64, 36));
  // Every window, with the passes that only some moments draw.
  const struct {
    int64_t t;
    const char* what;
  } windows[] = {
      {4000, "kaleidoscope, logo"},      {7000, "kaleidoscope, instanced quads"},
      {13000, "sun, design lines"},      {20000, "sun"},
      {25600, "hypercube, flash"},       {34000, "hypercube backwards"},
      {40000, "shroom, strobe"},         {52000, "ufo, strobe"},
      {65000, "alien"},                  {72000, "greets"},
      {82000, "greets, closing fade"},
  };
  constexpr int64_t kFrameMs = 17;
  for (const auto& w : windows) {
    // Two frames warm the window (its cue fires, its first draws settle), then one is counted.
    demo.DrawFrame(w.t, 0.5f);
    demo.DrawFrame(w.t + kFrameMs, 0.5f);
    testsupport::AllocationCount count;
    count.Start();
    demo.DrawFrame(w.t + 2 * kFrameMs, 0.5f);
    EXPECT_EQ(count.Stop(), 0u) << w.what << " at " << w.t << " ms";
  }
#endif
}

}  // namespace
