/*
 * Creates four linear-filtering samplers that differ only in how they treat coordinates outside 0
 * to 1, and shares one set of them through g_pSampler.
 */
#include "core/sysException.h"
#include "gfx/ShaderBase.h"
#include "gfx/sysD3D11.h"
#include "gfx/sysRelease.h"

SamplerBase* g_pSampler = nullptr;

namespace {

constexpr const char* kFile = "samplerBase.cpp";
constexpr int kLineWrap = 49;
constexpr int kLineMirror = 66;
constexpr int kLineClamp = 83;
constexpr int kLineBorder = 100;

// iLine is a tag passed into the error message, so a failure shows which mode was being created.
void CreateSampler(gpu::TEXTURE_ADDRESS_MODE mode, int iLine, gpu::SamplerState** ppOut) {
  gpu::SamplerDesc desc;
  desc.Filter = gpu::FILTER_MIN_MAG_MIP_LINEAR;
  desc.AddressU = desc.AddressV = desc.AddressW = mode;
  desc.MipLODBias = 0.0f;
  desc.MaxAnisotropy = 1;
  desc.ComparisonFunc = gpu::COMPARISON_ALWAYS;
  for (float& f : desc.BorderColor) f = 0.0f;
  desc.MinLOD = 0.0f;
  desc.MaxLOD = gpu::FLOAT32_MAX;
  const HRESULT hr = g_pDevice->CreateSamplerState(desc, ppOut);
  if (FAILED(hr)) throw sysException(sysHResultMessage(kFile, iLine, "SamplerBase::SamplerBase", hr));
}

void ReleaseAll(SamplerBase& samplers) {
  SafeRelease(samplers.m_pSamplerBorder);
  SafeRelease(samplers.m_pSamplerClamp);
  SafeRelease(samplers.m_pSamplerMirror);
  SafeRelease(samplers.m_pSamplerWrap);
}

}  // namespace

SamplerBase::SamplerBase() {
  try {
    CreateSampler(gpu::TEXTURE_ADDRESS_WRAP, kLineWrap, &m_pSamplerWrap);
    CreateSampler(gpu::TEXTURE_ADDRESS_MIRROR, kLineMirror, &m_pSamplerMirror);
    CreateSampler(gpu::TEXTURE_ADDRESS_CLAMP, kLineClamp, &m_pSamplerClamp);
    CreateSampler(gpu::TEXTURE_ADDRESS_BORDER, kLineBorder, &m_pSamplerBorder);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so samplers already
    // created must be released here.
    ReleaseAll(*this);
    throw;
  }
}

SamplerBase::~SamplerBase() { ReleaseAll(*this); }

// Needs g_pDevice on the first call. If construction throws, g_pSampler stays null and a later
// call tries again.
SamplerBase* EnsureSampler() {
  if (!g_pSampler) g_pSampler = new SamplerBase();
  return g_pSampler;
}
