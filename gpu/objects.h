#pragma once
// The device's objects. Each is reference-counted: creation hands out one reference,
// AddRef adds one, Release drops one and destroys the object at zero (the GPU-side memory
// is freed once no frame in flight can still use it). Views and the context keep what
// they refer to alive, so releasing a bound or viewed object is always safe.
#include <cstdint>

#include "gpu/descs.h"

namespace gpu {

class Object {
public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Adds a reference; returns the new count.
  uint32_t AddRef() { return ++m_refs; }
  // Drops a reference and destroys the object when it was the last; returns the new count.
  uint32_t Release();
  // A process-unique, never reused number (cheap identity for traces and tests).
  uint64_t GetId() const { return m_id; }

protected:
  Object();
  virtual ~Object() = default;
  // Runs when the last reference goes; deletes the object unless a subclass defers that.
  virtual void FinalRelease() { delete this; }

private:
  uint32_t m_refs = 1;
  uint64_t m_id;
};

enum RESOURCE_DIMENSION : uint32_t {
  RESOURCE_DIMENSION_BUFFER = 1,
  RESOURCE_DIMENSION_TEXTURE2D = 3,
};

// Something memory-backed: a buffer or a texture.
class Resource : public Object {
public:
  virtual RESOURCE_DIMENSION GetType() const = 0;
};

class Buffer : public Resource {
public:
  RESOURCE_DIMENSION GetType() const final { return RESOURCE_DIMENSION_BUFFER; }
  const BufferDesc& GetDesc() const { return m_desc; }

protected:
  explicit Buffer(const BufferDesc& desc) : m_desc(desc) {}
  BufferDesc m_desc;
};

// A 2D texture, a 2D texture array or a cube (six slices); MipLevels in the stored
// description is the real count (never 0).
class Texture2D : public Resource {
public:
  RESOURCE_DIMENSION GetType() const final { return RESOURCE_DIMENSION_TEXTURE2D; }
  const Texture2DDesc& GetDesc() const { return m_desc; }

protected:
  explicit Texture2D(const Texture2DDesc& desc) : m_desc(desc) {}
  Texture2DDesc m_desc;
};

// Base of the four view kinds; a view holds a reference to its resource.
class View : public Object {
public:
  // The viewed resource (borrowed: no reference is added).
  Resource* GetResource() const { return m_resource; }

protected:
  explicit View(Resource* resource);
  ~View() override;
  // Drops the reference to the resource early (a backend that must release it before
  // its own teardown ends); the destructor then has nothing left to release.
  void DropResource();
  Resource* m_resource;
};

class ShaderResourceView : public View {
public:
  const ShaderResourceViewDesc& GetDesc() const { return m_desc; }

protected:
  ShaderResourceView(Resource* r, const ShaderResourceViewDesc& d) : View(r), m_desc(d) {}
  ShaderResourceViewDesc m_desc;
};

class RenderTargetView : public View {
public:
  const RenderTargetViewDesc& GetDesc() const { return m_desc; }

protected:
  RenderTargetView(Resource* r, const RenderTargetViewDesc& d) : View(r), m_desc(d) {}
  RenderTargetViewDesc m_desc;
};

class DepthStencilView : public View {
public:
  const DepthStencilViewDesc& GetDesc() const { return m_desc; }

protected:
  DepthStencilView(Resource* r, const DepthStencilViewDesc& d) : View(r), m_desc(d) {}
  DepthStencilViewDesc m_desc;
};

class UnorderedAccessView : public View {
public:
  const UnorderedAccessViewDesc& GetDesc() const { return m_desc; }

protected:
  UnorderedAccessView(Resource* r, const UnorderedAccessViewDesc& d) : View(r), m_desc(d) {}
  UnorderedAccessViewDesc m_desc;
};

class SamplerState : public Object {
public:
  const SamplerDesc& GetDesc() const { return m_desc; }

protected:
  explicit SamplerState(const SamplerDesc& d) : m_desc(d) {}
  SamplerDesc m_desc;
};

// State objects: identical descriptions give the same object (one more reference), so a
// redundant set is a pointer compare.
class RasterizerState : public Object {
public:
  const RasterizerDesc& GetDesc() const { return m_desc; }

protected:
  explicit RasterizerState(const RasterizerDesc& d) : m_desc(d) {}
  RasterizerDesc m_desc;
};

class DepthStencilState : public Object {
public:
  const DepthStencilDesc& GetDesc() const { return m_desc; }

protected:
  explicit DepthStencilState(const DepthStencilDesc& d) : m_desc(d) {}
  DepthStencilDesc m_desc;
};

class BlendState : public Object {
public:
  const BlendDesc& GetDesc() const { return m_desc; }

protected:
  explicit BlendState(const BlendDesc& d) : m_desc(d) {}
  BlendDesc m_desc;
};

// Shader stages, in the numbering the shader wrappers use (0 vertex … 3 compute).
enum SHADER_STAGE : uint32_t {
  SHADER_STAGE_VERTEX = 0,
  SHADER_STAGE_GEOMETRY = 1,
  SHADER_STAGE_PIXEL = 2,
  SHADER_STAGE_COMPUTE = 3,
};

// A shader made from SPIR-V byte code; its descriptor needs come from reflecting it.
class Shader : public Object {
public:
  virtual SHADER_STAGE GetStage() const = 0;
};

class VertexShader : public Shader {
public:
  SHADER_STAGE GetStage() const final { return SHADER_STAGE_VERTEX; }
};

class GeometryShader : public Shader {
public:
  SHADER_STAGE GetStage() const final { return SHADER_STAGE_GEOMETRY; }
};

class PixelShader : public Shader {
public:
  SHADER_STAGE GetStage() const final { return SHADER_STAGE_PIXEL; }
};

class ComputeShader : public Shader {
public:
  SHADER_STAGE GetStage() const final { return SHADER_STAGE_COMPUTE; }
};

// Vertex elements resolved against a vertex shader's inputs (offsets made absolute).
class InputLayout : public Object {};

}  // namespace gpu
