/*
 * Walks a loaded scene from top to bottom and sends each value straight to a streaming JSON
 * writer, so the order of the calls is the order of the output. Small helpers write vectors,
 * matrices and lists as a key followed by its value, and one function per record kind builds on
 * them. They all share the one writer and its currently open object, so each Begin needs its End
 * on every path. Scene fields come first, then materials, polyobjects, cameras, the environment
 * and lights.
 */
#include "tools/c4eSceneJson.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "c4e/c4eScene.h"
#include "core/sysString.h"
#include "tools/toolJsonWriter.h"

namespace {

toolJson Text(const std::wstring& text) { return sysWideToUtf8(text); }

void Floats(toolJsonWriter& w, std::string_view key, const float* values, size_t count) {
  w.Key(key);
  w.BeginArray();
  // The value goes in as a 32-bit float: widened to double first, 0.1f would be
  // 0.10000000149011612 and lose its short text.
  for (size_t i = 0; i < count; ++i) w.Value(values[i]);
  w.EndArray();
}
// Reads y through the address of x, relying on the two floats being adjacent; the three- and
// four-part helpers copy by name instead.
void Vec2(toolJsonWriter& w, std::string_view key, const D3DXVECTOR2& v) { Floats(w, key, &v.x, 2); }
void Vec3(toolJsonWriter& w, std::string_view key, const D3DXVECTOR3& v) {
  const float f[3] = {v.x, v.y, v.z};
  Floats(w, key, f, 3);
}
void Vec4(toolJsonWriter& w, std::string_view key, const D3DXVECTOR4& v) {
  const float f[4] = {v.x, v.y, v.z, v.w};
  Floats(w, key, f, 4);
}
void Quaternion(toolJsonWriter& w, std::string_view key, const D3DXQUATERNION& q) {
  const float f[4] = {q.x, q.y, q.z, q.w};
  Floats(w, key, f, 4);
}
// A flat array in memory order: m[r][c] lands at place 4 * r + c, so m[3][0] is entry 12.
void Matrix(toolJsonWriter& w, std::string_view key, const D3DXMATRIX& m) { Floats(w, key, &m.m[0][0], 16); }

// A record of a list starts with its place in the list, the index the file gives it and
// its name; the caller writes the rest and closes the object.
void BeginRecord(toolJsonWriter& w, size_t index, int32_t fileIndex, const std::wstring& name) {
  w.BeginObject();
  w.Member("index", index);
  w.Member("fileIndex", fileIndex);
  w.Member("name", Text(name));
}

// A list of records, each written by write(record, index).
template <class T, class Write>
void List(toolJsonWriter& w, std::string_view key, const std::vector<std::unique_ptr<T>>& records, Write write) {
  w.Key(key);
  w.BeginArray();
  // Each entry is dereferenced unchecked, so the list must hold no null pointers. An empty list
  // still gives its key with an empty array.
  for (size_t i = 0; i < records.size(); ++i) write(*records[i], i);
  w.EndArray();
}

// Brings eight differently shaped blocks into one common layout, so that a single loop can write
// them all with the same keys.
void Material(toolJsonWriter& w, const c4eMaterial& m, size_t index) {
  BeginRecord(w, index, m.index, m.name);
  // Every block carries the whole record's fields; those a block does not hold are its
  // defaults, and hasMap of a block without the flag tells whether it names a map.
  struct Block {
    // The rows below fill these members by position. Reordering two floats here, such as value and
    // value2, would still compile but swap their output.
    uint8_t present = 0;
    D3DXVECTOR4 colour;
    float level = 0.0f;
    uint8_t hasMap = 0;
    std::wstring mapName;
    int32_t mapInteger = 0;
    float mapValue = 0.0f;
    float value = 0.0f;
    float value2 = 0.0f;
  } blocks[8];
  blocks[0] = {m.block1.present, m.block1.colour, m.block1.level, m.block1.hasMap, m.block1.mapName,
               m.block1.mapInteger, m.block1.mapValue, 0.0f, 0.0f};
  blocks[1] = {m.block2.present, m.block2.colour, 0.0f, 0, L"", 0, 0.0f, m.block2.value, m.block2.value2};
  // The second use of present fills hasMap, so here and in blocks 5 to 8 hasMap simply follows
  // present.
  blocks[2] = {m.block3.present, {}, 0.0f, m.block3.present, m.block3.mapName, 0, 0.0f, 0.0f, 0.0f};
  blocks[3] = {m.block4.present, {}, 0.0f, 0, L"", 0, 0.0f, m.block4.value, 0.0f};
  blocks[4] = {m.block5.present, {}, 0.0f, m.block5.present, m.block5.mapName, 0, 0.0f, 0.0f, 0.0f};
  blocks[5] = {m.block6.present, {}, 0.0f, m.block6.present, m.block6.mapName, 0, 0.0f, m.block6.value, 0.0f};
  blocks[6] = {m.block7.present, {}, 0.0f, m.block7.present, m.block7.mapName, 0, 0.0f, m.block7.value, 0.0f};
  blocks[7] = {m.block8.present, {}, 0.0f, m.block8.present, m.block8.mapName, 0, 0.0f, 0.0f, 0.0f};
  for (int b = 0; b < 8; ++b) {
    // Keys count from one, as the material's members do: b = 0 writes "block1". A block whose
    // present is 0 is written too.
    w.Key("block" + std::to_string(b + 1));
    w.BeginObject();
    w.Member("present", blocks[b].present);
    Vec4(w, "colour", blocks[b].colour);
    w.Member("level", blocks[b].level);
    w.Member("hasMap", blocks[b].hasMap);
    w.Member("mapName", Text(blocks[b].mapName));
    w.Member("mapInteger", blocks[b].mapInteger);
    w.Member("mapValue", blocks[b].mapValue);
    w.Member("value", blocks[b].value);
    w.Member("value2", blocks[b].value2);
    w.EndObject();
  }
  w.EndObject();
}

// Adds its members to the object the caller has open, so it must run between BeginRecord and
// EndObject.
void Transform(toolJsonWriter& w, const c4eNode& n) {
  Vec3(w, "position", n.position);
  Vec3(w, "rotation", n.rotation);
  Vec3(w, "scale", n.scale);
  Quaternion(w, "orientation", n.orientation);
  // Only the number of keys is written, not the keys. A node without a track gives 0, the same as
  // one with an empty track.
  w.Member("keyCount", n.track ? n.track->keys.size() : size_t{0});
}

void Vertex(toolJsonWriter& w, const c4eGpuVertex& v) {
  w.BeginObject();
  Vec3(w, "position", v.position);
  Vec3(w, "normal", v.normal);
  Vec4(w, "colour", v.colour);
  Vec2(w, "texcoord", v.texcoord);
  Vec3(w, "tangent", v.tangent);
  Vec3(w, "binormal", v.binormal);
  w.Member("index", v.vertexIndex);
  w.EndObject();
}

void PolyObject(toolJsonWriter& w, const c4eScene& scene, const c4ePolyObject& o, size_t index) {
  BeginRecord(w, index, o.index, o.name);
  w.Member("noGeometry", o.noGeometry);
  w.Member("flare", o.flare);
  w.Member("fresnel", o.fresnel);
  w.Member("wn", o.wn);
  w.Member("wi", o.wi);
  w.Member("id", o.id);
  w.Member("parentId", o.parentId);
  w.Member("materialName", Text(o.materialName));
  toolJson material;  // null when the object has none of the scene's materials
  // Matches by address, not by name, and yields the place that the material's own record carries
  // as "index": an object pointing at the second material gets 1.
  for (size_t i = 0; i < scene.materials.size(); ++i)
    if (scene.materials[i].get() == o.material) {
      material = i;
      break;
    }
  w.Member("material", material);
  Vec2(w, "uvTiling", o.uvTiling);
  Transform(w, o);
  w.Member("visible", o.visible);
  w.Member("smooth", o.smooth);
  w.Member("vertexCount", o.vertexCount);
  w.Member("triangleCount", o.triangleCount);
  w.Member("hasMorph", o.hasMorph);
  w.Member("morphFrameCount", o.morphFrameCount);
  Matrix(w, "world", o.world);
  w.Key("vertices");
  w.BeginArray();
  // With noGeometry set, the buffer is not asked for its contents, and "vertices" stays an empty
  // array rather than going missing.
  if (o.noGeometry == 0)
    for (const c4eGpuVertex& v : o.BufferContents()) Vertex(w, v);
  w.EndArray();
  w.EndObject();
}

void Camera(toolJsonWriter& w, const c4eCamera& c, size_t index) {
  BeginRecord(w, index, c.index, c.name);
  w.Member("id", c.id);
  Transform(w, c);
  Matrix(w, "view", c.view);
  w.EndObject();
}

// targetId and includeIds go out as the light holds them, not turned into list places as a
// polyobject's material is.
void Light(toolJsonWriter& w, const c4eLight& l, size_t index) {
  BeginRecord(w, index, l.index, l.name);
  w.Member("id", l.id);
  w.Member("targetId", l.targetId);
  w.Member("type", l.type);
  Vec4(w, "colour", l.colour);
  w.Member("value", l.value);
  w.Member("value2", l.value2);
  w.Member("angleDegrees", l.angleDegrees);
  Transform(w, l);
  w.Member("includeIds", l.includeIds);
  Vec3(w, "direction", l.direction);
  Matrix(w, "world", l.world);
  w.EndObject();
}

}  // namespace

void c4eSceneWriteJson(c4eScene& scene, std::ostream& out) {
  toolJsonWriter w(out);
  w.BeginObject();
  w.Member("name", Text(scene.name));
  w.Member("objectCount", scene.objectCount);
  w.Member("endTime", scene.endTime);
  w.Member("time", scene.time);
  w.Member("currentCamera", scene.currentCamera);
  List(w, "materials", scene.materials, [&w](const c4eMaterial& m, size_t i) { Material(w, m, i); });
  // Polyobjects alone need the scene as well, to find their material's place in its list.
  List(w, "polyobjects", scene.polyobjects,
       [&w, &scene](const c4ePolyObject& o, size_t i) { PolyObject(w, scene, o, i); });
  List(w, "cameras", scene.cameras, [&w](const c4eCamera& c, size_t i) { Camera(w, c, i); });
  w.Key("environment");
  if (scene.environment) {
    w.BeginObject();
    Vec4(w, "ambient", scene.environment->ambient);
    w.Member("value", scene.environment->value);
    w.EndObject();
  } else {
    // The key is already written, so a value must follow before the lights; null marks a scene
    // without an environment.
    w.Value(nullptr);
  }
  List(w, "lights", scene.lights, [&w](const c4eLight& l, size_t i) { Light(w, l, i); });
  w.EndObject();
}
