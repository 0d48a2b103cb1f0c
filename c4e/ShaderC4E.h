#pragma once
// The scene shader: "c4e_VS.hlsl" and "c4e_PS.hlsl" over the 76-byte scene vertex, the
// 512-byte matrix buffer at VS b0 and four parameter buffers (camera 16 at VS b1, frame 32
// at VS b2, material 80 at PS b0, lights 992 at PS b1), seven views at PS t0…t6 (t4
// always null, t6 a cube), the shared wrap and clamp samplers at PS s0 and s1.
#include <cstdint>

#include "c4e/c4eShaderBlocks.h"
#include "gfx/ShaderBase.h"

class ShaderC4E : public ShaderBase {
public:
  // Loads both stages, creates the input layout, the matrix buffer and the four parameter
  // buffers. Failures throw sysException (what was made is released by ReleaseShader).
  void Initialize();

  // Fills the five blocks, binds them with the material's views, the layout, the shaders
  // and the samplers, and draws params.indexCount indices. A failed map of the matrix
  // buffer throws sysException (HRESULT form).
  void Render(const c4eDrawParams& params);

  // Uploaded as the last word of the frame block; nothing in the program sets it (0.0).
  float frameValue = 0.0f;
};

// The factory the shader manager is given for slot 5: a new, initialised ShaderC4E.
ShaderBase* CreateShaderC4E();

// The seven elements of the scene vertex's input layout.
extern const gpu::InputElementDesc kC4eInputLayout[7];
