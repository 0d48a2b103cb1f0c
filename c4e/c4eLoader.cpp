/*
 * Reads a scene file whole into memory, parses it into m_current, finalises it and only then moves
 * it into scenes. A failure in parsing or finalising therefore never leaves a partial scene in the
 * list. Parsing must finish before finalisation, because linking searches the complete material
 * list.
 */
#include "c4e/c4eLoader.h"

#include <fstream>
#include <iterator>

#include "c4e/c4eFormat.h"
#include "c4e/c4eReader.h"
#include "content/sysContentPath.h"
#include "core/sysException.h"
#include "core/sysString.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysTM.h"

namespace {

constexpr const char* kSourceFile = "c4eLoader.cpp";
constexpr const char* kThrowException = "c4eLoader::ThrowException";
constexpr int kLineThrow = 40;

// Maps through the texture manager, resolved to views at once.
class ManagerTextures : public c4eTextureSource {
public:
  gpu::ShaderResourceView* LoadTexture(const std::wstring& name) override {
    if (g_pTM == nullptr) return nullptr;
    return g_pTM->GetTexture(g_pTM->LoadTexture(name));
  }
  gpu::ShaderResourceView* LoadCubeTexture(const std::wstring& name) override {
    if (g_pTM == nullptr) return nullptr;
    return g_pTM->GetCubeTexture(g_pTM->LoadCubeTexture(name));
  }
};

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
  std::error_code error;
  // The error_code overload reports a missing or unreadable path as false instead of throwing, so
  // the caller can turn it into the "open file" error.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

c4eLoader::~c4eLoader() {
  while (!scenes.empty()) scenes.pop_back();
}

void c4eLoader::ThrowException(const wchar_t* label) {
  // m_current is a member, so unwinding alone would not destroy the partial scene.
  m_current.reset();
  throw sysException(sysTextMessage(kSourceFile, kLineThrow, kThrowException, fileName + L"\n" + label));
}

bool c4eLoader::Load(const std::wstring& name) {
  return LoadFromPath(std::filesystem::path(sysWideToUtf8(sysContentPath() + name)), name);
}

bool c4eLoader::LoadFromPath(const std::filesystem::path& path, const std::wstring& name) {
  fileName = name;
  m_current = std::make_unique<c4eScene>();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) ThrowException(c4eFormat::kLabelOpenFile);
  try {
    ManagerTextures textures;
    c4eReadScene(bytes.data(), bytes.size(), *m_current, &textures);
  } catch (const c4eFormatError& error) {
    // The sysException thrown here leaves the function: the catch (...) below covers the try
    // block, not this handler.
    ThrowException(error.label);
  } catch (...) {
    m_current.reset();
    throw;
  }
  try {
    c4eFinaliseScene(*m_current, g_pDevice);
  } catch (...) {
    m_current.reset();
    throw;
  }
  scenes.push_back(std::move(m_current));
  return true;
}

void c4eLinkMaterials(c4eScene& scene) {
  for (const auto& object : scene.polyobjects) {
    // Cleared first, so linking again drops an earlier match when the name is no longer in the
    // list.
    object->material = nullptr;
    for (const auto& material : scene.materials) {
      if (material->name == object->materialName) {
        object->material = material.get();
        break;
      }
    }
  }
}

void c4eFinaliseScene(c4eScene& scene, gpu::Device* device) {
  scene.ComputeEndTime();
  // Has to come before the buffers: the expansion copies the linked material's colour into each
  // vertex, and a mesh not yet linked would get the fallback colour.
  c4eLinkMaterials(scene);
  for (const auto& object : scene.polyobjects)
    if (object->noGeometry == 0) object->PrepareBuffers(device);
}
