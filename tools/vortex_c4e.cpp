// vortex-c4e [--content DIR] [--step MS]... FILE
//
// Loads FILE with the real scene loader on a headless device (maps are read from DIR, by
// default FILE's folder), runs one scene update per --step (frame duration MS, the demo
// clock advanced by MS from 0) and prints the scene as one JSON object on stdout, written
// as it goes. A load or update error prints the system's own message on stderr and exits
// 1, as does an output that cannot be written; a usage error exits 2.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "c4e/c4eLoader.h"
#include "content/sysContentPath.h"
#include "core/sysException.h"
#include "core/sysString.h"
#include "core/sysTimer.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysTM.h"
#include "gpu/gpu.h"
#include "tools/c4eSceneJson.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string file;
  std::string content;
  std::vector<int64_t> steps;
};

int Usage(const char* why) {
  std::fprintf(stderr, "vortex-c4e: %s\nusage: vortex-c4e [--content DIR] [--step MS]... FILE\n", why);
  return 2;
}

bool ParseSteps(const char* text, int64_t* value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

// A clock that the tool advances by hand: demo time is the sum of the steps.
class StepClock : public sysClockSource {
public:
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
};

// The loaders read every content file as "vortex_data/" + name. The tool gives them a
// private folder whose "vortex_data" entry is a link to the content folder the user chose,
// and works from there; the link and the folder are removed at exit.
class ContentLink {
public:
  bool Create(const fs::path& content) {
    std::string pattern = (fs::temp_directory_path() / "vortex-c4e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    m_folder = pattern;
    std::error_code error;
    fs::create_directory_symlink(content, m_folder / "vortex_data", error);
    if (error) return false;
    m_previous = fs::current_path(error);
    if (error) return false;
    fs::current_path(m_folder, error);
    return !error;
  }
  ~ContentLink() {
    std::error_code error;
    if (!m_previous.empty()) fs::current_path(m_previous, error);
    if (m_folder.empty()) return;
    fs::remove(m_folder / "vortex_data", error);  // the link only, never what it points to
    fs::remove(m_folder, error);
  }

private:
  fs::path m_folder;
  fs::path m_previous;
};

int Fail(const sysException& e) {
  std::fprintf(stderr, "%s\n", sysWideToUtf8(e.m_strMessage).c_str());
  return 1;
}

int Run(const Options& options) {
  std::error_code error;
  const fs::path file = fs::absolute(options.file, error);
  const fs::path content = fs::absolute(options.content.empty() ? file.parent_path() : fs::path(options.content), error);

  gpu::DeviceCreateInfo info;
  info.EnableWindowSurfaces = false;
  gpu::Device* device = nullptr;
  gpu::DeviceContext* context = nullptr;
  const HRESULT hr = gpu::CreateDevice(info, &device, &context);
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s\n", sysWideToUtf8(sysHResultMessage("vortex_c4e.cpp", 0, "gpu::CreateDevice", hr)).c_str());
    return 1;
  }
  g_pDevice = device;
  g_pContext = context;

  StepClock clock;
  sysTimer timer(clock);
  g_pTimer = &timer;
  int status = 0;
  {
    ContentLink link;
    if (!link.Create(content)) {
      std::fprintf(stderr, "vortex-c4e: cannot use %s as the content folder\n", content.string().c_str());
      status = 1;
    } else {
      sysTM textures;
      textures.SetDevice(device);
      g_pTM = &textures;
      try {
        c4eLoader loader;
        loader.LoadFromPath(file, sysUtf8ToWide(options.file));
        c4eScene& scene = *loader.scenes.back();
        for (int64_t step : options.steps) {
          timer.m_llElapsed += step;
          timer.m_llDelta = step;
          scene.Update();
        }
        c4eSceneWriteJson(scene, std::cout);
        std::cout << '\n' << std::flush;
        if (!std::cout) {
          std::fprintf(stderr, "vortex-c4e: cannot write the output\n");
          status = 1;
        }
      } catch (const sysException& e) {
        status = Fail(e);
      }
      g_pTM = nullptr;
    }
  }
  g_pTimer = nullptr;
  g_pContext = nullptr;
  g_pDevice = nullptr;
  device->WaitIdle();
  device->Release();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The scene goes to stdout through std::cout alone; its own buffer, not one stdio call
  // per character.
  std::ios::sync_with_stdio(false);
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--content" || arg == "--step") {
      if (i + 1 >= argc) return Usage("an option needs a value");
      const char* value = argv[++i];
      if (arg == "--content") {
        options.content = value;
      } else {
        int64_t ms = 0;
        if (!ParseSteps(value, &ms)) return Usage("--step takes a whole number of milliseconds");
        options.steps.push_back(ms);
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return Usage("unknown option");
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      return Usage("only one FILE");
    }
  }
  if (options.file.empty()) return Usage("no FILE");
  return Run(options);
}
