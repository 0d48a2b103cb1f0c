#pragma once
// The shader manager: creates every shader wrapper once, in shader-number order, keeps
// them in a fixed table and hands them out by number. Creating the table loads every
// compiled shader (each load shows its name on the status-text screen).
#include <functional>

#include "gfx/ShaderBase.h"

// Creates and initialises one wrapper; throws sysException on failure, leaving nothing
// behind.
using sysShaderFactory = std::function<ShaderBase*()>;

// The factory of wrapper T: a wrapper whose initialisation throws has released what it
// made and is freed here before the exception goes on.
template <typename T>
ShaderBase* sysMakeShader() {
  T* pShader = new T();
  try {
    pShader->Initialize();
  } catch (...) {
    delete pShader;
    throw;
  }
  return pShader;
}

// Shader numbers of the table.
enum eShader : int {
  eShaderAntialiasing = 0,
  eShaderBillboard = 1,
  eShaderBlur = 2,
  eShaderBokeh = 3,
  eShaderBrightpass = 4,
  eShaderC4E = 5,
  eShaderDesignlines = 6,
  eShaderDOF = 7,
  eShaderGodray = 8,
  eShaderInstanceSRT = 9,
  eShaderKaleidoscope = 10,
  eShaderKaleidoscopeBlobs = 11,
  eShaderMotionblur = 12,
  eShaderParticleCurl = 13,
  eShaderPlasma = 14,
  eShaderPostProcess = 15,
  eShaderPseudoLensflare = 16,
  eShaderQuad = 17,
  eShaderRadialblur = 18,
  eShaderNone = 19,
  eShaderTexmix = 20,
  eShaderCount = 21,
};

class sysSM {
public:
  // Creates the wrappers 0…18 and 20 in order (slot 5 through pfnSceneShader, which the
  // scene layer supplies; slot 19 stays null), then g_pSampler if it does not exist. A
  // wrapper that throws aborts the construction: the wrappers already made are destroyed
  // and the exception continues.
  explicit sysSM(sysShaderFactory pfnSceneShader);
  // Destroys g_pSampler (and nulls it), then the wrappers 20…0.
  ~sysSM();
  sysSM(const sysSM&) = delete;
  sysSM& operator=(const sysSM&) = delete;

  // The wrapper of shader number iShader (null for 19); above 20 (or negative) throws the
  // text form "unknown shader:" followed by the number.
  ShaderBase* GetShader(int iShader) const;

  // The table itself, for direct access with a constant number.
  ShaderBase* m_pShaders[eShaderCount] = {};

private:
  void DestroyShaders();
};

extern sysSM* g_pSM;
