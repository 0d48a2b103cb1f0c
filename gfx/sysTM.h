#pragma once
// The texture manager: image files of the content folder as shader-resource views, in
// three lists with their own index spaces: the built-in textures of the effects (fixed
// indices), textures by name, and cube maps. A name already in the texture or cube list
// gives the existing index. Images decode to RGBA; a flat image or cube stored without
// mips gets its full mip chain made on the device; cube maps are read from uncompressed
// .dds files as six faces.
//
// Failures throw sysException naming "sysTM.cpp" with the fixed lines; a file that does
// not decode is reported in the HRESULT form with the name.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/gpu.h"

// One loaded file: the name as the caller gave it and its view (owned).
struct TextureEntry {
  std::wstring m_strFileName;
  gpu::ShaderResourceView* m_pSRV = nullptr;
};

class sysTM {
public:
  sysTM() = default;
  // Releases the cubes, then the textures, then the built-in textures, each list from its
  // last entry to its first.
  ~sysTM();
  sysTM(const sysTM&) = delete;
  sysTM& operator=(const sysTM&) = delete;

  // Stores the device (borrowed) and loads the seven built-in textures at 0…6.
  void LoadBuiltinTextures(gpu::Device* pDevice);
  // Appends a built-in texture; throws "index texture: " + iIndex when it did not land at
  // position iIndex (the entry stays).
  void LoadExternTexture(int iIndex, const std::wstring& strName);
  // Index of the texture of that name in the texture list, loading it when new.
  int LoadTexture(const std::wstring& strName);
  // Index of the cube map of that name, loading it when new. A file that decodes but is
  // not a six-face cube throws the HRESULT form (E_INVALIDARG); -1 when the cube loads
  // but no cube view can be made of it.
  int LoadCubeTexture(const std::wstring& strName);

  // The view at an index, or null outside the list. Owned here; callers never release it.
  gpu::ShaderResourceView* GetExternTexture(int iIndex) const;
  gpu::ShaderResourceView* GetTexture(int iIndex) const;
  gpu::ShaderResourceView* GetCubeTexture(int iIndex) const;

  // The device set by LoadBuiltinTextures (or SetDevice, for loading without built-ins).
  void SetDevice(gpu::Device* pDevice) { m_pDevice = pDevice; }

  gpu::Device* m_pDevice = nullptr;
  std::vector<TextureEntry*> m_vExtern;
  std::vector<TextureEntry*> m_vTextures;
  std::vector<TextureEntry*> m_vCubes;
};

// The seven built-in texture files, by index.
extern const wchar_t* const g_szBuiltinTextures[7];

extern sysTM* g_pTM;
