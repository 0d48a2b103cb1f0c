/*
 * Encodes a scene description as the bytes of a scene file and can store them on disk.
 * c4eWriteScene passes one ByteWriter through header, scene name, counts, materials, polyobjects,
 * cameras, environment and lights, and each helper appends its record to that same buffer. The
 * stream holds no offsets or record sizes, so the order of the appends is the format. Optional
 * parts depend on a byte or name written before them. Recording marks along the way does not
 * change the bytes.
 */
#include "c4e/c4eWriter.h"

#include <cstring>
#include <fstream>

#include "c4e/c4eFormat.h"

using namespace c4eFormat;

namespace {

class ByteWriter {
public:
  ByteWriter(std::vector<c4eFileMark>* marks) : m_marks(marks) {}

  // Low byte first on any host: 0x01020304 becomes 04 03 02 01. Shifting the unsigned copy gives
  // negative values their two's complement bytes.
  void I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // Stores the bit pattern, not a converted number: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    I32(static_cast<int32_t>(u));
  }
  void U8(uint8_t b) { bytes.push_back(b); }
  void Id(c4eId id) {
    I32(static_cast<int32_t>(static_cast<uint32_t>(id)));
    I32(static_cast<int32_t>(static_cast<uint32_t>(id >> 32)));
  }
  void Vec3(const D3DXVECTOR3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // The text up to its first 0 byte (the reader stops there).
  void String(const std::string& text) {
    const size_t length = std::strlen(text.c_str());
    // The length leaves out the closing 0, which is still written: "ab" takes 4 + 2 + 1 = 7 bytes.
    I32(static_cast<int32_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    bytes.push_back(0);
  }
  void Count(const wchar_t* label, const char* what, size_t count) {
    // Marking before the append makes the offset point at the count's first byte, so a tool can
    // patch it in place.
    Mark(label, what);
    I32(static_cast<int32_t>(static_cast<uint32_t>(count)));
  }
  void Mark(const wchar_t* label, const char* what) {
    if (m_marks != nullptr) m_marks->push_back({label, what, bytes.size()});
  }
  // A section start: its mark, then its tag.
  void Section(const wchar_t* label, int32_t tag) {
    Mark(label, "section");
    I32(tag);
  }

  std::vector<uint8_t> bytes;

private:
  // Borrowed and may be null; it must outlive the writer. Marks are appended after whatever the
  // list already holds.
  std::vector<c4eFileMark>* m_marks;
};

void WriteTrack(ByteWriter& w, const wchar_t* label, const c4eTrackDesc& track) {
  w.U8(track.present);
  // An absent track is the single byte 0, and keys left in the description are dropped.
  if (track.present == 0) return;
  w.Count(label, "key count", track.keys.size());
  for (const c4eKeyDesc& key : track.keys) {
    w.I32(key.frame);
    w.I32(key.interpolation);
    // The file order is position, rotation, scale, while c4eKey declares scale first, so keys
    // cannot be copied as raw memory.
    w.Vec3(key.position);
    w.Vec3(key.rotation);
    w.Vec3(key.scale);
  }
}

// Position, rotation and scale of a node, then its track.
template <class NodeDesc>
void WriteTransformAndTrack(ByteWriter& w, const wchar_t* label, const NodeDesc& node) {
  w.Vec3(node.position);
  w.Vec3(node.rotation);
  w.Vec3(node.scale);
  WriteTrack(w, label, node.track);
}

// Each of the eight blocks writes its tag and present byte even when absent, so an absent block
// still takes 4 + 1 = 5 bytes.
void WriteMaterial(ByteWriter& w, const c4eMaterialDesc& m) {
  w.I32(kTagMaterial);
  w.I32(m.index);
  w.String(m.name);
  w.I32(kTagMaterialBlock1);
  w.U8(m.block1.present);
  if (m.block1.present != 0) {
    w.Vec3(m.block1.colour);
    w.F32(m.block1.level);
    w.U8(m.block1.hasMap);
    if (m.block1.hasMap != 0) {
      w.String(m.block1.mapName);
      w.I32(m.block1.mapInteger);
      w.F32(m.block1.mapValue);
    }
  }
  w.I32(kTagMaterialBlock1 + 1);
  w.U8(m.block2.present);
  if (m.block2.present != 0) {
    w.Vec3(m.block2.colour);
    w.F32(m.block2.value);
    w.F32(m.block2.value2);
  }
  auto mapBlock = [&w](int32_t tag, const c4eMaterialDesc::MapBlock& b) {
    w.I32(tag);
    w.U8(b.present);
    if (b.present != 0) w.String(b.mapName);
  };
  auto valueMapBlock = [&w](int32_t tag, const c4eMaterialDesc::ValueMapBlock& b) {
    w.I32(tag);
    w.U8(b.present);
    if (b.present != 0) {
      w.F32(b.value);
      w.String(b.mapName);
    }
  };
  mapBlock(kTagMaterialBlock1 + 2, m.block3);
  w.I32(kTagMaterialBlock1 + 3);
  w.U8(m.block4.present);
  if (m.block4.present != 0) w.F32(m.block4.value);
  mapBlock(kTagMaterialBlock1 + 4, m.block5);
  valueMapBlock(kTagMaterialBlock1 + 5, m.block6);
  valueMapBlock(kTagMaterialBlock1 + 6, m.block7);
  mapBlock(kTagMaterialBlock1 + 7, m.block8);
}

void WritePolyObject(ByteWriter& w, const c4ePolyObjectDesc& o) {
  w.I32(kTagPolyObject);
  w.I32(o.index);
  w.String(o.name);
  w.U8(o.noGeometry);
  w.Id(o.id);
  w.Id(o.parentId);
  w.String(o.materialName);
  // Compares the name only up to its first 0 byte, the same part String has just written, so the
  // stored name alone tells whether the two tiling floats follow.
  if (std::strcmp(o.materialName.c_str(), kNoMaterial) != 0) {
    w.F32(o.uvTiling.x);
    w.F32(o.uvTiling.y);
  }
  WriteTransformAndTrack(w, kLabelPolyObjects, o);
  // A node without geometry ends after its track; not even zero counts are written for the rest.
  if (o.noGeometry != 0) return;
  w.U8(o.hasMorph);
  if (o.hasMorph != 0) {
    w.Count(kLabelPolyObjects, "morph frame count", o.morphFrames.size());
    for (const c4eMorphFrameDesc& frame : o.morphFrames) {
      w.I32(frame.frame);
      w.I32(frame.interpolation);
      // Each frame stores its own count, taken from its positions and independent of the vertex
      // count written further down.
      w.Count(kLabelPolyObjects, "morph vertex count", frame.positions.size());
      for (const D3DXVECTOR3& p : frame.positions) w.Vec3(p);
    }
  }
  w.U8(o.smooth);
  w.Count(kLabelPolyObjects, "vertex count", o.vertices.size());
  for (const D3DXVECTOR3& v : o.vertices) w.Vec3(v);
  w.Count(kLabelPolyObjects, "triangle count", o.triangles.size());
  for (const auto& t : o.triangles)
    for (int32_t index : t) w.I32(index);
  // The coordinates have no count of their own; the triangle count serves both lists. With 3
  // triangles and 1 entry, the last two triangles get zeros, and surplus entries are dropped.
  for (size_t t = 0; t < o.triangles.size(); ++t) {
    const c4eFaceUV uv = t < o.triangleUVs.size() ? o.triangleUVs[t] : c4eFaceUV{};
    for (float f : {uv.u0, uv.v0, uv.u1, uv.v1, uv.u2, uv.v2}) w.F32(f);
  }
}

void WriteCamera(ByteWriter& w, const c4eCameraDesc& c) {
  w.I32(kTagCamera);
  w.I32(c.index);
  w.String(c.name);
  w.Id(c.id);
  WriteTransformAndTrack(w, kLabelCameras, c);
}

void WriteLight(ByteWriter& w, const c4eLightDesc& l) {
  w.I32(kTagLight);
  w.I32(l.index);
  w.String(l.name);
  w.Id(l.id);
  w.Id(l.targetId);
  w.Count(kLabelLights, "include count", l.includeIds.size());
  for (c4eId id : l.includeIds) w.Id(id);
  w.I32(l.type);
  w.Vec3(l.colour);
  w.F32(l.value);
  w.F32(l.value2);
  w.F32(l.angle);
  WriteTransformAndTrack(w, kLabelLights, l);
}

}  // namespace

std::vector<uint8_t> c4eWriteScene(const c4eSceneDesc& scene, std::vector<c4eFileMark>* marks) {
  ByteWriter w(marks);
  w.Section(kLabelFileFormat, kMagic1);
  w.I32(kMagic2);
  w.I32(kMagic3);
  w.Section(kLabelSceneName, kTagSceneName);
  w.String(scene.name);
  w.Section(kLabelObjectCount, kTagObjectCount);
  // Taken from the description as given, unlike the counts below, which are list sizes.
  w.I32(scene.objectCount);
  w.Section(kLabelPolyObjectCount, kTagPolyObjectCount);
  w.Count(kLabelPolyObjects, "polyobject count", scene.polyobjects.size());
  w.Section(kLabelCameraCount, kTagCameraCount);
  w.Count(kLabelCameras, "camera count", scene.cameras.size());
  w.Section(kLabelLightCount, kTagLightCount);
  w.Count(kLabelLights, "light count", scene.lights.size());
  w.Section(kLabelMaterialCount, kTagMaterialCount);
  w.Count(kLabelMaterials, "material count", scene.materials.size());
  // The object lists have no section tag, so this marks the first record's own tag. If the list is
  // empty, the next section's mark gets the same offset.
  w.Mark(kLabelMaterials, "section");
  for (const c4eMaterialDesc& m : scene.materials) WriteMaterial(w, m);
  w.Mark(kLabelPolyObjects, "section");
  for (const c4ePolyObjectDesc& o : scene.polyobjects) WritePolyObject(w, o);
  w.Mark(kLabelCameras, "section");
  for (const c4eCameraDesc& c : scene.cameras) WriteCamera(w, c);
  w.Section(kLabelEnvironment, kTagEnvironment);
  w.Vec3(scene.environment.colour);
  w.F32(scene.environment.value);
  w.Mark(kLabelLights, "section");
  for (const c4eLightDesc& l : scene.lights) WriteLight(w, l);
  // Returning a member of a local would copy it, hence the explicit move.
  return std::move(w.bytes);
}

bool c4eWriteSceneFile(const std::string& path, const c4eSceneDesc& scene) {
  const std::vector<uint8_t> bytes = c4eWriteScene(scene);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the test brings out errors of buffered data, which the destructor would
  // swallow. An earlier failed write also leaves the stream false.
  return static_cast<bool>(out.flush());
}
