// Frames must not cost memory. The software rasteriser specialises a shader on the
// constant-buffer values its branches test and keeps every variant it builds, so a shader
// that branches on a value that changes from draw to draw (a mode switch, a loop bound)
// grows the heap by hundreds of kilobytes per draw. Over a few seconds of the windows with
// the most such draws, the heap in use must stay flat once the first frames are drawn.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>

#include "demo/sysHeadless.h"
#include "platform/sysMessageBox.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORTEX_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTEX_OWN_ALLOCATOR 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifndef VORTEX_OWN_ALLOCATOR
size_t HeapInUse() { return mallinfo2().uordblks; }
#endif

TEST(HeapGrowth, FramesOfTheBusiestWindowsDoNotGrowTheHeap) {
#ifdef VORTEX_OWN_ALLOCATOR
  GTEST_SKIP() << "the sanitizer's allocator does not report through mallinfo";
#else
  const fs::path data = fs::path(VORTEX_BINARY_DIR) / "vortex_data";
  if (!fs::exists(data / "sun.c4e") || !fs::exists(data / "texmix_PS.cso"))
    GTEST_SKIP() << "the content of the build is not made (" << data << ")";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path previous = fs::current_path();
  fs::current_path(VORTEX_BINARY_DIR);

  {
    sysMessageBoxCapture boxes;
    sysHeadlessDemo demo;
    ASSERT_TRUE(demo.Initialize(64, 36));
    // Kaleidoscope layers and lens dirt mix through texmix every frame; the alien's particles
    // loop over the attractors.
    for (const int64_t start : {int64_t{1000}, int64_t{65000}}) {
      SCOPED_TRACE("window from " + std::to_string(start) + " ms");
      for (int i = 0; i < 10; ++i) demo.DrawFrame(start + i * 17, 0.5f);
      const size_t before = HeapInUse();
      constexpr int kFrames = 60;
      for (int i = 10; i < 10 + kFrames; ++i) demo.DrawFrame(start + i * 17, 0.5f);
      const double perFrameKB = (static_cast<double>(HeapInUse()) - static_cast<double>(before)) / kFrames / 1024.0;
      // A shader variant per draw costs 300–600 KB; what is left after warm-up is a few KB.
      EXPECT_LT(perFrameKB, 200.0) << "the heap grows by " << perFrameKB << " KB per frame";
    }
  }
  fs::current_path(previous);
#endif
}

}  // namespace
