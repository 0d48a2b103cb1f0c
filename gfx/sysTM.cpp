/*
 * Turns image files of the content folder into shader-resource views and keeps them in three
 * lists, looked up by file name when loading and by index when drawing. A load reads the file,
 * decodes it to RGBA8, creates the texture and its view, and generates mips if the file stored one
 * level. Entries are only appended, so an index stays valid until the destructor releases the
 * lists. Failed loads throw, except that a cube texture whose view cannot be created returns -1.
 */
#include "gfx/sysTM.h"

#include <algorithm>

#include "content/sysContentPath.h"
#include "core/sysException.h"
#include "core/sysString.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysImageFile.h"
#include "gfx/sysRelease.h"

sysTM* g_pTM = nullptr;

// The position here is the index for GetExternTexture, so snail.jpg is 1; reordering changes what
// callers get.
const wchar_t* const g_szBuiltinTextures[7] = {
    L"noise64x64.png", L"snail.jpg",           L"dof_radial.jpg",    L"vignette.png",
    L"dirty_lens.jpg", L"bokeh_geo_penta.jpg", L"particle_dot.jpg",
};

namespace {

constexpr const char* kFile = "sysTM.cpp";
constexpr int kLineExternEmpty = 66;
constexpr int kLineExternSame = 71;
constexpr int kLineExternLoad = 83;
constexpr int kLineExternIndex = 92;
constexpr int kLineTextureEmpty = 101;
constexpr int kLineTextureLoad = 118;
constexpr int kLineCubeEmpty = 135;
constexpr int kLineCubeLoad = 156;

// A linear search with exact, case-sensitive comparison: two spellings of one file name make two
// entries. Returns -1 when nothing matches.
int FindEntry(const std::vector<TextureEntry*>& list, const std::wstring& strName) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->m_strFileName == strName) return static_cast<int>(i);
  }
  return -1;
}

// The view is borrowed from the list, with no reference added. The negative test comes first
// because the cast would turn a negative index into a huge one.
gpu::ShaderResourceView* EntryView(const std::vector<TextureEntry*>& list, int iIndex) {
  if (iIndex < 0 || static_cast<size_t>(iIndex) >= list.size()) return nullptr;
  return list[static_cast<size_t>(iIndex)]->m_pSRV;
}

void ClearList(std::vector<TextureEntry*>& list) {
  // Testing before decrementing walks from the last entry to the first and ends at once on an
  // empty list, without the unsigned counter wrapping into the body.
  for (size_t i = list.size(); i-- > 0;) {
    SafeRelease(list[i]->m_pSRV);
    delete list[i];
  }
  list.clear();
}

// An image stored with one level gets the full mip chain, made on the device from level 0
// of each slice (GenerateMips on a view of the whole texture); stored mips are kept.
bool NeedsGeneratedMips(const sysImage& image) { return image.iMipLevels == 1; }

// The texture of a decoded image, flat or cube, with room for generated mips where needed.
HRESULT CreateTexture(gpu::Device* pDevice, const sysImage& image, gpu::Texture2D** ppTexture) {
  gpu::Texture2DDesc desc;
  desc.Width = image.iWidth;
  desc.Height = image.iHeight;
  desc.ArraySize = image.iSlices;
  desc.Format = gpu::FORMAT_R8G8B8A8_UNORM;
  desc.Usage = gpu::USAGE_DEFAULT;
  const uint32_t iCubeFlag = image.bCube ? uint32_t{gpu::RESOURCE_MISC_TEXTURECUBE} : 0u;
  if (NeedsGeneratedMips(image)) {
    // Zero asks the device for the full chain, for example 9 levels for 256 × 64. GenerateMips
    // needs both bind flags and the misc flag set below.
    desc.MipLevels = 0;
    desc.BindFlags = gpu::BIND_SHADER_RESOURCE | gpu::BIND_RENDER_TARGET;
    desc.MiscFlags = gpu::RESOURCE_MISC_GENERATE_MIPS | iCubeFlag;
    // No initial data, because the device would expect it for every level and only level 0 exists
    // yet.
    HRESULT hr = pDevice->CreateTexture2D(desc, nullptr, ppTexture);
    if (FAILED(hr)) return hr;
    // The descriptor passed in said 0, so the real level count has to be read back from the
    // texture.
    const uint32_t iMips = (*ppTexture)->GetDesc().MipLevels;
    for (uint32_t iSlice = 0; iSlice < image.iSlices; ++iSlice) {
      // Subresources are numbered slice by slice, so level 0 of a slice is at slice × levels: with
      // 9 levels, slice 2 starts at 18. The image holds one level per slice here, so its own index
      // is just the slice.
      pDevice->GetImmediateContext()->UpdateSubresource(*ppTexture, iSlice * iMips, nullptr,
                                                        image.subresources[iSlice].data(), image.iWidth * 4, 0);
    }
    return S_OK;
  }
  desc.MipLevels = image.iMipLevels;
  desc.BindFlags = gpu::BIND_SHADER_RESOURCE;
  desc.MiscFlags = iCubeFlag;
  // One entry per stored level; the image already keeps them in the slice-then-mip order the
  // device expects.
  std::vector<gpu::SubresourceData> init(image.subresources.size());
  for (size_t i = 0; i < init.size(); ++i) {
    // The remainder restarts the mip count at each slice: with 4 levels, entry 6 is mip 2 of slice
    // 1.
    const uint32_t iMip = static_cast<uint32_t>(i % image.iMipLevels);
    init[i].pSysMem = image.subresources[i].data();
    // Bytes per row of this level: width 256 at mip 2 gives 64 × 4 = 256. The minimum of 1 matters
    // for narrow images, where width 8 at mip 4 would shift to 0.
    init[i].SysMemPitch = std::max(1u, image.iWidth >> iMip) * 4;
  }
  return pDevice->CreateTexture2D(desc, init.data(), ppTexture);
}

// Reads, decodes and uploads one file of the content folder into a shader-resource view
// of the whole texture (mips generated where the file has none).
HRESULT LoadTextureView(gpu::Device* pDevice, const std::wstring& strName, gpu::ShaderResourceView** ppView) {
  if (!pDevice) return E_POINTER;
  std::vector<uint8_t> bytes;
  HRESULT hr = ReadImageFile(sysContentPath() + strName, &bytes);
  if (FAILED(hr)) return hr;
  sysImage image;
  hr = DecodeImage(bytes, &image);
  if (FAILED(hr)) return hr;
  gpu::Texture2D* pTexture = nullptr;
  hr = CreateTexture(pDevice, image, &pTexture);
  if (FAILED(hr)) return hr;
  // A null description makes the view cover every level in the texture's own format.
  hr = pDevice->CreateShaderResourceView(pTexture, nullptr, ppView);
  // Level 0 was uploaded in CreateTexture, so the lower levels can be filled from it now.
  if (SUCCEEDED(hr) && NeedsGeneratedMips(image)) pDevice->GetImmediateContext()->GenerateMips(*ppView);
  // The view holds its own reference to the texture, so this one is dropped whether or not the
  // view was created.
  pTexture->Release();
  return hr;
}

}  // namespace

sysTM::~sysTM() {
  ClearList(m_vCubes);
  ClearList(m_vTextures);
  ClearList(m_vExtern);
}

void sysTM::LoadBuiltinTextures(gpu::Device* pDevice) {
  // Remembered for later loads, which fall back to g_pDevice while this is null.
  m_pDevice = pDevice;
  for (int i = 0; i < 7; ++i) LoadExternTexture(i, g_szBuiltinTextures[i]);
}

void sysTM::LoadExternTexture(int iIndex, const std::wstring& strName) {
  const char* const szFunction = "sysTM::LoadExternTexture";
  if (strName.empty()) throw sysException(sysTextMessage(kFile, kLineExternEmpty, szFunction, L"empty filename"));
  // A repeated name is an error here, whereas LoadTexture returns the existing index: each call
  // must fill the new position its caller named.
  if (FindEntry(m_vExtern, strName) >= 0) {
    throw sysException(sysTextMessage(kFile, kLineExternSame, szFunction, L"same texture: " + strName));
  }
  gpu::Device* pDevice = m_pDevice ? m_pDevice : g_pDevice;
  gpu::ShaderResourceView* pView = nullptr;
  const HRESULT hr = LoadTextureView(pDevice, strName, &pView);
  if (FAILED(hr)) throw sysException(sysHResultNameMessage(kFile, kLineExternLoad, szFunction, hr, strName));
  m_vExtern.push_back(new TextureEntry{strName, pView});
  // The index must be the position just filled: with three entries already present, 3 passes (size
  // 4) and 5 throws.
  if (m_vExtern.size() != static_cast<size_t>(iIndex) + 1 || iIndex < 0) {
    throw sysException(
        sysTextMessage(kFile, kLineExternIndex, szFunction, L"index texture: " + sysIntToWide(iIndex)));
  }
}

int sysTM::LoadTexture(const std::wstring& strName) {
  const char* const szFunction = "sysTM::LoadTexture";
  if (strName.empty()) throw sysException(sysTextMessage(kFile, kLineTextureEmpty, szFunction, L"empty filename"));
  const int iFound = FindEntry(m_vTextures, strName);
  // A known name returns its index without touching the file or the device.
  if (iFound >= 0) return iFound;
  gpu::Device* pDevice = m_pDevice ? m_pDevice : g_pDevice;
  gpu::ShaderResourceView* pView = nullptr;
  const HRESULT hr = LoadTextureView(pDevice, strName, &pView);
  if (FAILED(hr)) throw sysException(sysHResultNameMessage(kFile, kLineTextureLoad, szFunction, hr, strName));
  m_vTextures.push_back(new TextureEntry{strName, pView});
  return static_cast<int>(m_vTextures.size()) - 1;
}

int sysTM::LoadCubeTexture(const std::wstring& strName) {
  const char* const szFunction = "sysTM::LoadCubeTexture";
  if (strName.empty()) throw sysException(sysTextMessage(kFile, kLineCubeEmpty, szFunction, L"empty filename"));
  const int iFound = FindEntry(m_vCubes, strName);
  if (iFound >= 0) return iFound;

  gpu::Device* pDevice = m_pDevice ? m_pDevice : g_pDevice;
  std::vector<uint8_t> bytes;
  // The steps of LoadTextureView are spelled out here because the six-face check falls between
  // decoding and upload, and the view needs an explicit cube description.
  sysImage image;
  HRESULT hr = ReadImageFile(sysContentPath() + strName, &bytes);
  if (SUCCEEDED(hr)) hr = DecodeImage(bytes, &image);
  // A file that decodes but holds no six faces: E_INVALIDARG, the device's answer to a
  // cube resource of fewer than six faces, so what a loader asking it for a cube texture
  // of a flat image gets back.
  if (SUCCEEDED(hr) && !image.bCube) hr = E_INVALIDARG;
  if (FAILED(hr)) throw sysException(sysHResultNameMessage(kFile, kLineCubeLoad, szFunction, hr, strName));
  gpu::Texture2D* pTexture = nullptr;
  // A missing device becomes an error code, so it leaves through the same throw as a failed
  // creation.
  hr = pDevice ? CreateTexture(pDevice, image, &pTexture) : E_POINTER;
  if (FAILED(hr)) throw sysException(sysHResultNameMessage(kFile, kLineCubeLoad, szFunction, hr, strName));

  gpu::ShaderResourceViewDesc viewDesc;
  viewDesc.Format = pTexture->GetDesc().Format;
  // Named explicitly so that shaders can sample the six slices as one cube by direction.
  viewDesc.ViewDimension = gpu::SRV_DIMENSION_TEXTURECUBE;
  viewDesc.MostDetailedMip = 0;
  // Taken from the texture, not the image: with generated mips the image says 1 while the texture
  // has the full chain.
  viewDesc.MipLevels = pTexture->GetDesc().MipLevels;
  gpu::ShaderResourceView* pView = nullptr;
  hr = pDevice->CreateShaderResourceView(pTexture, &viewDesc, &pView);
  pTexture->Release();
  // Nothing has been added to the list at this point, and GetCubeTexture answers -1 with null.
  if (FAILED(hr)) return -1;
  if (NeedsGeneratedMips(image)) pDevice->GetImmediateContext()->GenerateMips(pView);
  m_vCubes.push_back(new TextureEntry{strName, pView});
  return static_cast<int>(m_vCubes.size()) - 1;
}

gpu::ShaderResourceView* sysTM::GetExternTexture(int iIndex) const { return EntryView(m_vExtern, iIndex); }
gpu::ShaderResourceView* sysTM::GetTexture(int iIndex) const { return EntryView(m_vTextures, iIndex); }
gpu::ShaderResourceView* sysTM::GetCubeTexture(int iIndex) const { return EntryView(m_vCubes, iIndex); }
