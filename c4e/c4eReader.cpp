/*
 * Decodes a scene file front to back in one pass, filling the caller's scene as values come off
 * the byte reader. The header goes first because its counts size the lists that follow. Materials,
 * polyobjects, cameras and lights share one loop that checks the count and then expects a tag
 * before each record. The current section label is kept beside the read position and ends up in
 * the thrown error. A failed read leaves the scene partly filled, because finished records are
 * moved into it as the read goes on.
 */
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
  // The scene is held by reference and the texture source by plain pointer, so both must outlive
  // the reader.
  SceneReader(const uint8_t* data, size_t size, c4eScene& scene, c4eTextureSource* textures)
      : m_in(data, size), m_scene(scene), m_textures(textures) {}

  // The order of the calls is the order of the file. Nothing is found by offset, so a section
  // starts wherever the previous one stopped.
  void Read() {
    try {
      ReadHeader();
      ReadMaterials();
      ReadPolyObjects();
      ReadCameras();
      ReadEnvironment();
      ReadLights();
    } catch (const c4eReadError&) {
      // The byte reader's own error carries no section, so it is replaced by the label current at
      // that moment. Errors thrown by Expect already have a label and are not caught here.
      throw c4eFormatError{m_label};
    }
  }

private:
  void Expect(int32_t tag) {
    if (m_in.ReadI32() != tag) throw c4eFormatError{m_label};
  }

  uint32_t ReadCount(int32_t tag, const wchar_t* label) {
    // The label changes before the tag is read, so a file cut off inside the tag already reports
    // this count and not the previous section.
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
    // The counts come in a different order from the lists: the material count is last here, yet
    // the materials are the first list. No list in this reader is sized by objectCount.
    m_scene.objectCount = ReadCount(kTagObjectCount, kLabelObjectCount);
    m_scene.polyobjectCount = ReadCount(kTagPolyObjectCount, kLabelPolyObjectCount);
    m_scene.cameraCount = ReadCount(kTagCameraCount, kLabelCameraCount);
    m_scene.lightCount = ReadCount(kTagLightCount, kLabelLightCount);
    m_scene.materialCount = ReadCount(kTagMaterialCount, kLabelMaterialCount);
  }

  // A section of count items, each starting with tag; readOne fills in one item.
  template <class T, class ReadOne>
  void ReadList(const wchar_t* label, uint32_t count, size_t minItemSize, int32_t tag,
                std::vector<std::unique_ptr<T>>& items, ReadOne readOne) {
    m_label = label;
    // This must come before reserve, so that a damaged count cannot ask for a huge allocation.
    // With a smallest record of 100 bytes and 950 bytes left, a count of 10 fails and 9 passes.
    // Records may be longer than the minimum, so a count that passes can still run out of bytes
    // inside the loop.
    m_in.RequireItems(count, minItemSize);
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      Expect(tag);
      // The record is built outside the list, so an exception halfway through drops it and the
      // list holds complete records only.
      auto item = std::make_unique<T>();
      readOne(*item);
      items.push_back(std::move(item));
    }
  }

  // A colour stored as three floats, with the given alpha.
  D3DXVECTOR4 ReadColour(float alpha) {
    const D3DXVECTOR3 c = m_in.ReadVec3();
    return {c.x, c.y, c.z, alpha};
  }

  // A string that names a map: loaded at once through the texture source.
  gpu::ShaderResourceView* LoadMap(const std::wstring& name) {
    return m_textures ? m_textures->LoadTexture(name) : nullptr;
  }

  void ReadMaterials() {
    ReadList(kLabelMaterials, m_scene.materialCount, kMinMaterial, kTagMaterial, m_scene.materials,
             [this](c4eMaterial& m) { ReadMaterial(m); });
  }

  // The eight blocks have consecutive tags, from kTagMaterialBlock1 to that value plus 7. A
  // block's tag and presence byte are in the file even when the block is absent; a zero byte means
  // that no payload follows and the remaining fields keep their defaults.
  void ReadMaterial(c4eMaterial& m) {
    m.index = m_in.ReadI32();
    m.name = m_in.ReadString();

    Expect(kTagMaterialBlock1);
    if ((m.block1.present = m_in.ReadU8()) != 0) {
      m.block1.colour = ReadColour(0.0f);
      m.block1.level = m_in.ReadF32();
      // A second flag inside the block. The three map values are stored only when it is set, and
      // reading them otherwise would shift everything after them.
      if ((m.block1.hasMap = m_in.ReadU8()) != 0) {
        m.block1.mapName = m_in.ReadString();
        m.block1.mapInteger = m_in.ReadI32();
        m.block1.mapValue = m_in.ReadF32();
        m.block1.map = LoadMap(m.block1.mapName);
      }
    }
    Expect(kTagMaterialBlock1 + 1);
    if ((m.block2.present = m_in.ReadU8()) != 0) {
      m.block2.colour = ReadColour(0.0f);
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
      // The name kept and loaded is the one c4eCubeMapName returns, so it need not match the
      // string in the file.
      m.block7.mapName = c4eCubeMapName(m_in.ReadString());
      m.block7.map = m_textures ? m_textures->LoadCubeTexture(m.block7.mapName) : nullptr;
    }
    ReadMapBlock(kTagMaterialBlock1 + 7, m.block8);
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

  // A zero byte leaves node.track null. A set byte with a key count of 0 gives an animated node
  // with an empty key list, so users of the track must test both, as ComputeEndTime does.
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
      // Widening to size_t comes before the multiplication: in 32 bits, 1431655766 vertices times
      // 3 would wrap to 2. Vertex v has its x, y and z at 3v, 3v + 1 and 3v + 2.
      frame.positions.resize(size_t{3} * frame.vertexCount);
      for (float& f : frame.positions) f = m_in.ReadF32();
      // The file has no morph normals, so the array is just sized to match the positions and
      // zeroed.
      frame.normals.assign(frame.positions.size(), 0.0f);
    }
  }

  void ReadMesh(c4ePolyObject& object) {
    // Morph frames precede the base mesh in the file, so the mesh's vertex count is still unknown
    // here. That is why their counts are compared at the end of this method.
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
      // With 4 vertices the valid indices are 0 to 3, and 4 fails. An empty vertex list rejects
      // any triangle.
      if (face.i0 >= object.vertexCount || face.i1 >= object.vertexCount || face.i2 >= object.vertexCount)
        throw c4eFormatError{m_label};
    }
    // The texture coordinates form a second list after all the faces, in the same order, so
    // faceUVs[t] belongs to faces[t]. They are stored per corner, so triangles sharing a vertex
    // can map it differently.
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
    ReadList(kLabelPolyObjects, m_scene.polyobjectCount, kMinPolyObject, kTagPolyObject, m_scene.polyobjects,
             [this](c4ePolyObject& o) { ReadPolyObject(o); });
  }

  void ReadPolyObject(c4ePolyObject& o) {
    o.index = m_in.ReadI32();
    o.name = m_in.ReadString();
    o.noGeometry = m_in.ReadU8();
    o.id = m_in.ReadId();
    o.parentId = m_in.ReadId();
    // The tags may stand anywhere in the name, must match in case, and can be combined. They stay
    // in the name, so lookups by name have to include them.
    o.flare = o.name.find(L"[flare]") != std::wstring::npos;
    o.fresnel = o.name.find(L"[fresnel]") != std::wstring::npos;
    o.wn = o.name.find(L"[wn]") != std::wstring::npos;
    o.wi = o.name.find(L"[wi]") != std::wstring::npos;
    o.materialName = m_in.ReadString();
    // The tiling pair is missing from the file when the name is the no-material marker. Reading it
    // anyway would swallow the first eight bytes of the position.
    if (o.materialName != sysWidenBytes(kNoMaterial)) {
      o.uvTiling.x = m_in.ReadF32();
      o.uvTiling.y = m_in.ReadF32();
    }
    ReadTransform(o);
    ReadTrack(o);
    if (o.noGeometry == 0) ReadMesh(o);
  }

  void ReadCameras() {
    ReadList(kLabelCameras, m_scene.cameraCount, kMinCamera, kTagCamera, m_scene.cameras, [this](c4eCamera& camera) {
      camera.index = m_in.ReadI32();
      camera.name = m_in.ReadString();
      camera.id = m_in.ReadId();
      ReadTransform(camera);
      ReadTrack(camera);
    });
  }

  void ReadEnvironment() {
    m_label = kLabelEnvironment;
    Expect(kTagEnvironment);
    // Handed to the scene once it is complete, so a failure in the middle leaves scene.environment
    // as it was.
    auto environment = std::make_unique<c4eEnvironment>();
    environment->ambient = ReadColour(1.0f);
    environment->value = m_in.ReadF32();
    m_scene.environment = std::move(environment);
  }

  void ReadLights() {
    ReadList(kLabelLights, m_scene.lightCount, kMinLight, kTagLight, m_scene.lights,
             [this](c4eLight& l) { ReadLight(l); });
  }

  void ReadLight(c4eLight& l) {
    l.index = m_in.ReadI32();
    l.name = m_in.ReadString();
    l.id = m_in.ReadId();
    l.targetId = m_in.ReadId();
    // The ids stay unresolved here. Render looks up a polyobject's id in this list, so a light
    // with an empty list has litNow 0 for every object.
    l.includeCount = m_in.ReadU32();
    m_in.RequireItems(l.includeCount, kIdSize);
    l.includeIds.resize(l.includeCount);
    for (c4eId& id : l.includeIds) id = m_in.ReadId();
    l.type = m_in.ReadI32();
    l.colour = ReadColour(0.0f);
    l.value = m_in.ReadF32();
    l.value2 = m_in.ReadF32();
    // The record holds degrees from here on, and the light block passes them on unchanged.
    l.angleDegrees = static_cast<float>(m_in.ReadF32() * kRadiansToDegrees);
    ReadTransform(l);
    ReadTrack(l);
  }

  c4eByteReader m_in;
  c4eScene& m_scene;
  c4eTextureSource* m_textures;
  // The thrown error carries this pointer out after the reader is gone, so labels must be strings
  // with static lifetime.
  const wchar_t* m_label = kLabelFileFormat;
};

}  // namespace

void c4eReadScene(const uint8_t* data, size_t size, c4eScene& scene, c4eTextureSource* textures) {
  SceneReader(data, size, scene, textures).Read();
}
