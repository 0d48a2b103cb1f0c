#include "c4e/c4eReader.h"

#include <string>

#include "c4e/c4eByteReader.h"
#include "c4e/c4eFormat.h"
#include "c4e/c4eScene.h"
#include "core/sysString.h"

using namespace c4eFormat;

namespace {

// Reads sections in order and remembers which one is being read, so that both a wrong
// tag and a file that ends early report the same label.
class SceneReader {
public:
  SceneReader(const uint8_t* data, size_t size, c4eScene& scene, c4eTextureSource* textures)
      : m_in(data, size), m_scene(scene), m_textures(textures) {}

  void Read() {
    try {
      ReadHeader();
      ReadMaterials();
      ReadPolyObjects();
      ReadCameras();
      ReadEnvironment();
      ReadLights();
    } catch (const c4eReadError&) {
      throw c4eFormatError{m_label};
    }
  }

private:
  void Expect(int32_t tag) {
    if (m_in.ReadI32() != tag) throw c4eFormatError{m_label};
  }

  uint32_t ReadCount(int32_t tag, const wchar_t* label) {
    m_label = label;
    Expect(tag);
    return m_in.ReadU32();
  }

  void ReadHeader() {
    m_label = kLabelFileFormat;
    Expect(kMagic1);
    Expect(kMagic2);
    Expect(kMagic3);
    m_label = kLabelSceneName;
    Expect(kTagSceneName);
    m_scene.name = m_in.ReadString();
    m_scene.objectCount = ReadCount(kTagObjectCount, kLabelObjectCount);
    m_scene.polyobjectCount = ReadCount(kTagPolyObjectCount, kLabelPolyObjectCount);
    m_scene.cameraCount = ReadCount(kTagCameraCount, kLabelCameraCount);
    m_scene.lightCount = ReadCount(kTagLightCount, kLabelLightCount);
    m_scene.materialCount = ReadCount(kTagMaterialCount, kLabelMaterialCount);
  }

  // A string that names a map: loaded at once through the texture source.
  gpu::ShaderResourceView* LoadMap(const std::wstring& name) {
    return m_textures ? m_textures->LoadTexture(name) : nullptr;
  }

  void ReadMaterials() {
    m_label = kLabelMaterials;
    m_in.RequireItems(m_scene.materialCount, kMinMaterial);
    m_scene.materials.reserve(m_scene.materialCount);
    for (uint32_t i = 0; i < m_scene.materialCount; ++i) {
      Expect(kTagMaterial);
      auto material = std::make_unique<c4eMaterial>();
      c4eMaterial& m = *material;
      m.index = m_in.ReadI32();
      m.name = m_in.ReadString();

      Expect(kTagMaterialBlock1);
      if ((m.block1.present = m_in.ReadU8()) != 0) {
        const D3DXVECTOR3 c = m_in.ReadVec3();
        m.block1.colour = {c.x, c.y, c.z, 0.0f};
        m.block1.level = m_in.ReadF32();
        if ((m.block1.hasMap = m_in.ReadU8()) != 0) {
          m.block1.mapName = m_in.ReadString();
          m.block1.mapInteger = m_in.ReadI32();
          m.block1.mapValue = m_in.ReadF32();
          m.block1.map = LoadMap(m.block1.mapName);
        }
      }
      Expect(kTagMaterialBlock1 + 1);
      if ((m.block2.present = m_in.ReadU8()) != 0) {
        const D3DXVECTOR3 c = m_in.ReadVec3();
        m.block2.colour = {c.x, c.y, c.z, 0.0f};
        m.block2.value = m_in.ReadF32();
        m.block2.value2 = m_in.ReadF32();
      }
      ReadMapBlock(kTagMaterialBlock1 + 2, m.block3);
      Expect(kTagMaterialBlock1 + 3);
      if ((m.block4.present = m_in.ReadU8()) != 0) m.block4.value = m_in.ReadF32();
      ReadMapBlock(kTagMaterialBlock1 + 4, m.block5);
      Expect(kTagMaterialBlock1 + 5);
      if ((m.block6.present = m_in.ReadU8()) != 0) {
        m.block6.value = m_in.ReadF32();
        m.block6.mapName = m_in.ReadString();
        m.block6.map = LoadMap(m.block6.mapName);
      }
      Expect(kTagMaterialBlock1 + 6);
      if ((m.block7.present = m_in.ReadU8()) != 0) {
        m.block7.value = m_in.ReadF32();
        m.block7.mapName = c4eCubeMapName(m_in.ReadString());
        m.block7.map = m_textures ? m_textures->LoadCubeTexture(m.block7.mapName) : nullptr;
      }
      ReadMapBlock(kTagMaterialBlock1 + 7, m.block8);
      m_scene.materials.push_back(std::move(material));
    }
  }

  void ReadMapBlock(int32_t tag, c4eMaterialMapBlock& block) {
    Expect(tag);
    if ((block.present = m_in.ReadU8()) != 0) {
      block.mapName = m_in.ReadString();
      block.map = LoadMap(block.mapName);
    }
  }

  // Position, rotation (with the orientation it gives) and scale.
  void ReadTransform(c4eNode& node) {
    node.position = m_in.ReadVec3();
    node.rotation = m_in.ReadVec3();
    node.orientation = c4eEulerQuaternion(node.rotation);
    node.scale = m_in.ReadVec3();
  }

  void ReadTrack(c4eNode& node) {
    if (m_in.ReadU8() == 0) return;
    node.animated = true;
    node.track = std::make_unique<c4eTrack>();
    c4eTrack& track = *node.track;
    track.keyCount = m_in.ReadU32();
    m_in.RequireItems(track.keyCount, kKeySize);
    track.keys.resize(track.keyCount);
    for (c4eKey& key : track.keys) {
      key.frame = m_in.ReadI32();
      key.time = c4eFrameTime(key.frame);
      key.interpolation = m_in.ReadI32();
      key.position = m_in.ReadVec3();
      key.rotation = m_in.ReadVec3();
      key.scale = m_in.ReadVec3();
    }
  }

  void ReadMorph(c4ePolyObject& object) {
    object.hasMorph = m_in.ReadU8();
    if (object.hasMorph == 0) return;
    object.morphFrameCount = m_in.ReadU32();
    m_in.RequireItems(object.morphFrameCount, kMinMorphFrame);
    object.morphFrames.resize(object.morphFrameCount);
    for (c4eMorphFrame& frame : object.morphFrames) {
      frame.frame = m_in.ReadI32();
      frame.time = c4eFrameTime(frame.frame);
      frame.interpolation = m_in.ReadI32();
      frame.vertexCount = m_in.ReadU32();
      m_in.RequireItems(frame.vertexCount, kVec3Size);
      frame.positions.resize(size_t{3} * frame.vertexCount);
      for (float& f : frame.positions) f = m_in.ReadF32();
      frame.normals.assign(frame.positions.size(), 0.0f);
    }
  }

  void ReadMesh(c4ePolyObject& object) {
    ReadMorph(object);
    object.smooth = m_in.ReadU8();
    object.vertexCount = m_in.ReadU32();
    m_in.RequireItems(object.vertexCount, kVec3Size);
    object.vertices.resize(object.vertexCount);
    for (uint32_t v = 0; v < object.vertexCount; ++v) {
      object.vertices[v].position = m_in.ReadVec3();
      object.vertices[v].vertexIndex = v;
    }
    object.triangleCount = m_in.ReadU32();
    m_in.RequireItems(object.triangleCount, kTriangleSize);
    object.faces.resize(object.triangleCount);
    for (c4eFace& face : object.faces) {
      face.i0 = m_in.ReadU32();
      face.i1 = m_in.ReadU32();
      face.i2 = m_in.ReadU32();
      if (face.i0 >= object.vertexCount || face.i1 >= object.vertexCount || face.i2 >= object.vertexCount)
        throw c4eFormatError{m_label};
    }
    object.faceUVs.resize(object.triangleCount);
    for (c4eFaceUV& uv : object.faceUVs) {
      uv.u0 = m_in.ReadF32();
      uv.v0 = m_in.ReadF32();
      uv.u1 = m_in.ReadF32();
      uv.v1 = m_in.ReadF32();
      uv.u2 = m_in.ReadF32();
      uv.v2 = m_in.ReadF32();
    }
    // The animation indexes every frame with the mesh's vertex indices.
    for (const c4eMorphFrame& frame : object.morphFrames)
      if (frame.vertexCount != object.vertexCount) throw c4eFormatError{m_label};
  }

  void ReadPolyObjects() {
    m_label = kLabelPolyObjects;
    m_in.RequireItems(m_scene.polyobjectCount, kMinPolyObject);
    m_scene.polyobjects.reserve(m_scene.polyobjectCount);
    for (uint32_t i = 0; i < m_scene.polyobjectCount; ++i) {
      Expect(kTagPolyObject);
      auto object = std::make_unique<c4ePolyObject>();
      c4ePolyObject& o = *object;
      o.index = m_in.ReadI32();
      o.name = m_in.ReadString();
      o.noGeometry = m_in.ReadU8();
      o.id = m_in.ReadId();
      o.parentId = m_in.ReadId();
      o.flare = o.name.find(L"[flare]") != std::wstring::npos;
      o.fresnel = o.name.find(L"[fresnel]") != std::wstring::npos;
      o.wn = o.name.find(L"[wn]") != std::wstring::npos;
      o.wi = o.name.find(L"[wi]") != std::wstring::npos;
      o.materialName = m_in.ReadString();
      if (o.materialName != sysWidenBytes(kNoMaterial)) {
        o.uvTiling.x = m_in.ReadF32();
        o.uvTiling.y = m_in.ReadF32();
      }
      ReadTransform(o);
      ReadTrack(o);
      if (o.noGeometry == 0) ReadMesh(o);
      m_scene.polyobjects.push_back(std::move(object));
    }
  }

  void ReadCameras() {
    m_label = kLabelCameras;
    m_in.RequireItems(m_scene.cameraCount, kMinCamera);
    m_scene.cameras.reserve(m_scene.cameraCount);
    for (uint32_t i = 0; i < m_scene.cameraCount; ++i) {
      Expect(kTagCamera);
      auto camera = std::make_unique<c4eCamera>();
      camera->index = m_in.ReadI32();
      camera->name = m_in.ReadString();
      camera->id = m_in.ReadId();
      ReadTransform(*camera);
      ReadTrack(*camera);
      m_scene.cameras.push_back(std::move(camera));
    }
  }

  void ReadEnvironment() {
    m_label = kLabelEnvironment;
    Expect(kTagEnvironment);
    auto environment = std::make_unique<c4eEnvironment>();
    const D3DXVECTOR3 c = m_in.ReadVec3();
    environment->ambient = {c.x, c.y, c.z, 1.0f};
    environment->value = m_in.ReadF32();
    m_scene.environment = std::move(environment);
  }

  void ReadLights() {
    m_label = kLabelLights;
    m_in.RequireItems(m_scene.lightCount, kMinLight);
    m_scene.lights.reserve(m_scene.lightCount);
    for (uint32_t i = 0; i < m_scene.lightCount; ++i) {
      Expect(kTagLight);
      auto light = std::make_unique<c4eLight>();
      c4eLight& l = *light;
      l.index = m_in.ReadI32();
      l.name = m_in.ReadString();
      l.id = m_in.ReadId();
      l.targetId = m_in.ReadId();
      l.includeCount = m_in.ReadU32();
      m_in.RequireItems(l.includeCount, kIdSize);
      l.includeIds.resize(l.includeCount);
      for (c4eId& id : l.includeIds) id = m_in.ReadId();
      l.type = m_in.ReadI32();
      const D3DXVECTOR3 c = m_in.ReadVec3();
      l.colour = {c.x, c.y, c.z, 0.0f};
      l.value = m_in.ReadF32();
      l.value2 = m_in.ReadF32();
      l.angleDegrees = static_cast<float>(m_in.ReadF32() * kRadiansToDegrees);
      ReadTransform(l);
      ReadTrack(l);
      m_scene.lights.push_back(std::move(light));
    }
  }

  c4eByteReader m_in;
  c4eScene& m_scene;
  c4eTextureSource* m_textures;
  const wchar_t* m_label = kLabelFileFormat;
};

}  // namespace

void c4eReadScene(const uint8_t* data, size_t size, c4eScene& scene, c4eTextureSource* textures) {
  SceneReader(data, size, scene, textures).Read();
}
