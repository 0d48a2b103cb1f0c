#pragma once
// The scene loader: reads scene files from the content folder into c4eScene objects and
// keeps them in load order for the whole run.
//
// A load either adds one complete scene or throws sysException and adds nothing (the
// partly built scene is destroyed). Format errors carry the file name as passed, a line
// feed and the label of the failing section (see c4eReader.h for how truncated files and
// oversized counts are labelled). Textures are loaded through the texture manager g_pTM
// (without one, every map view stays null); buffers are created on g_pDevice.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "c4e/c4eScene.h"

class c4eLoader {
public:
  c4eLoader() = default;
  // Destroys every scene, last loaded first.
  ~c4eLoader();
  c4eLoader(const c4eLoader&) = delete;
  c4eLoader& operator=(const c4eLoader&) = delete;

  // Loads content file `fileName` (relative to the content folder, e.g. L"sun.c4e"),
  // finalises it (end time, material links, buffers) and appends it to scenes. Returns
  // true; every failure throws.
  bool Load(const std::wstring& fileName);

  // As Load, but reads the file at `path`; messages still name `fileName`. For tools that
  // load a file from outside the content folder.
  bool LoadFromPath(const std::filesystem::path& path, const std::wstring& fileName);

  // Destroys the scene being loaded and throws the load error with `label`.
  [[noreturn]] void ThrowException(const wchar_t* label);

  std::vector<std::unique_ptr<c4eScene>> scenes;  // load order
  std::wstring fileName;                          // the name passed to the current load

private:
  std::unique_ptr<c4eScene> m_current;  // the scene being loaded
};

// Links every mesh to the first material of the name it gives (null when there is none).
void c4eLinkMaterials(c4eScene& scene);

// Finalisation of a freshly read scene: end time, material links (c4eLinkMaterials), then
// the buffers of every mesh on `device`.
void c4eFinaliseScene(c4eScene& scene, gpu::Device* device);
