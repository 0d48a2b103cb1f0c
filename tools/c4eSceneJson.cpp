/*
 * Turns a loaded scene into one toolJson tree and then into text. c4eSceneToJson writes the
 * scene's own fields and passes each record list to List, which calls one writer per record. Those
 * writers start from Record, add their own fields, and use the small vector and matrix helpers for
 * arrays of numbers. The tree holds no pointers: a polyobject's material becomes a position in the
 * materials list, so that list's order matters to a reader of the output.
 */
#include "tools/c4eSceneJson.h"

#include <memory>
#include <string>
#include <vector>

#include "c4e/c4eScene.h"
#include "core/sysString.h"
#include "tools/toolJson.h"

namespace {

toolJson Text(const std::wstring& text) { return sysWideToUtf8(text); }

// Reads count floats in a row from values, so the caller must pass a pointer to at least that
// many.
toolJson Floats(const float* values, size_t count) {
  toolJson out = toolJson::array();
  for (size_t i = 0; i < count; ++i) out.push_back(values[i]);
  return out;
}
// Relies on y directly following x in memory, whereas the longer vectors are copied into an array
// first, which fixes their order.
toolJson Vec2(const D3DXVECTOR2& v) { return Floats(&v.x, 2); }
toolJson Vec3(const D3DXVECTOR3& v) {
  const float f[3] = {v.x, v.y, v.z};
  return Floats(f, 3);
}
toolJson Vec4(const D3DXVECTOR4& v) {
  const float f[4] = {v.x, v.y, v.z, v.w};
  return Floats(f, 4);
}
toolJson Quaternion(const D3DXQUATERNION& q) {
  const float f[4] = {q.x, q.y, q.z, q.w};
  return Floats(f, 4);
}
// Sixteen numbers row by row: the element at row r, column c lands at r * 4 + c, so m[3][0] is
// number 12.
toolJson Matrix(const D3DXMATRIX& m) { return Floats(&m.m[0][0], 16); }

// A record of a list starts with its place in the list, the index the file gives it and its name.
toolJson Record(size_t index, int32_t fileIndex, const std::wstring& name) {
  toolJson j = toolJson::object();
  j["index"] = index;
  j["fileIndex"] = fileIndex;
  j["name"] = Text(name);
  return j;
}

// A list of records, each written by write(record, index).
template <class T, class Write>
toolJson List(const std::vector<std::unique_ptr<T>>& records, Write write) {
  toolJson out = toolJson::array();
  // Each pointer is dereferenced without a test, so the lists must hold no null entries. An empty
  // list gives an empty array, not null.
  for (size_t i = 0; i < records.size(); ++i) out.push_back(write(*records[i], i));
  return out;
}

toolJson Material(const c4eMaterial& m, size_t index) {
  toolJson j = Record(index, m.index, m.name);
  // Every block carries the whole record's fields; those a block does not hold are its
  // defaults, and hasMap of a block without the flag tells whether it names a map.
  struct Block {
    // The initialisers below are positional: a field added or moved here shifts the values in all
    // eight of them.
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
  // This block has no map flag of its own, so present is written as hasMap too. Blocks 5 to 8 do
  // the same.
  blocks[2] = {m.block3.present, {}, 0.0f, m.block3.present, m.block3.mapName, 0, 0.0f, 0.0f, 0.0f};
  blocks[3] = {m.block4.present, {}, 0.0f, 0, L"", 0, 0.0f, m.block4.value, 0.0f};
  blocks[4] = {m.block5.present, {}, 0.0f, m.block5.present, m.block5.mapName, 0, 0.0f, 0.0f, 0.0f};
  // Blocks 6 and 7 hold a map name as well as a value; blocks 3, 5 and 8 have the name alone.
  blocks[5] = {m.block6.present, {}, 0.0f, m.block6.present, m.block6.mapName, 0, 0.0f, m.block6.value, 0.0f};
  blocks[6] = {m.block7.present, {}, 0.0f, m.block7.present, m.block7.mapName, 0, 0.0f, m.block7.value, 0.0f};
  blocks[7] = {m.block8.present, {}, 0.0f, m.block8.present, m.block8.mapName, 0, 0.0f, 0.0f, 0.0f};
  for (int b = 0; b < 8; ++b) {
    // Keys count from one while the array counts from zero: blocks[0] is written as "block1" and
    // blocks[7] as "block8".
    toolJson& block = j["block" + std::to_string(b + 1)];
    block["present"] = blocks[b].present;
    block["colour"] = Vec4(blocks[b].colour);
    block["level"] = blocks[b].level;
    block["hasMap"] = blocks[b].hasMap;
    block["mapName"] = Text(blocks[b].mapName);
    block["mapInteger"] = blocks[b].mapInteger;
    block["mapValue"] = blocks[b].mapValue;
    block["value"] = blocks[b].value;
    block["value2"] = blocks[b].value2;
  }
  return j;
}

// Shared by polyobjects, cameras and lights, which therefore use the same keys for their
// placement.
void AddTransform(toolJson& j, const c4eNode& n) {
  j["position"] = Vec3(n.position);
  j["rotation"] = Vec3(n.rotation);
  j["scale"] = Vec3(n.scale);
  j["orientation"] = Quaternion(n.orientation);
  // Only the number of keys is written, not the keys themselves; a node without a track counts as
  // 0.
  j["keyCount"] = n.track ? n.track->keys.size() : size_t{0};
}

toolJson Vertex(const c4eGpuVertex& v) {
  toolJson j = toolJson::object();
  j["position"] = Vec3(v.position);
  j["normal"] = Vec3(v.normal);
  j["colour"] = Vec4(v.colour);
  j["texcoord"] = Vec2(v.texcoord);
  j["tangent"] = Vec3(v.tangent);
  j["binormal"] = Vec3(v.binormal);
  // The vertex's own vertexIndex, not its place in the array, which is what "index" means in a
  // Record.
  j["index"] = v.vertexIndex;
  return j;
}

toolJson PolyObject(const c4eScene& scene, const c4ePolyObject& o, size_t index) {
  toolJson j = Record(index, o.index, o.name);
  j["noGeometry"] = o.noGeometry;
  j["flare"] = o.flare;
  j["fresnel"] = o.fresnel;
  j["wn"] = o.wn;
  j["wi"] = o.wi;
  j["id"] = o.id;
  j["parentId"] = o.parentId;
  j["materialName"] = Text(o.materialName);
  toolJson& material = j["material"];  // null when the object has none of the scene's materials
  // The object points at its material, so the search compares addresses, not names. A match with
  // the third material writes 2, which is that record's "index" and not its "fileIndex".
  // materialName is written separately and is there even when nothing matches.
  for (size_t i = 0; i < scene.materials.size(); ++i)
    if (scene.materials[i].get() == o.material) {
      material = i;
      break;
    }
  j["uvTiling"] = Vec2(o.uvTiling);
  AddTransform(j, o);
  j["visible"] = o.visible;
  j["smooth"] = o.smooth;
  j["vertexCount"] = o.vertexCount;
  j["triangleCount"] = o.triangleCount;
  j["hasMorph"] = o.hasMorph;
  j["morphFrameCount"] = o.morphFrameCount;
  j["world"] = Matrix(o.world);
  toolJson& vertices = j["vertices"] = toolJson::array();
  // An object flagged as having no geometry keeps an empty "vertices" array, and its buffer is not
  // asked for. vertexCount above is the object's stored field, not the length of this array, so
  // the two need not agree.
  if (o.noGeometry == 0)
    for (const c4eGpuVertex& v : o.BufferContents()) vertices.push_back(Vertex(v));
  return j;
}

toolJson Camera(const c4eCamera& c, size_t index) {
  toolJson j = Record(index, c.index, c.name);
  j["id"] = c.id;
  AddTransform(j, c);
  j["view"] = Matrix(c.view);
  return j;
}

// targetId and includeIds are written as the ids the light holds. They are not turned into list
// positions as a polyobject's material is, so a reader has to match them against the "id" fields.
toolJson Light(const c4eLight& l, size_t index) {
  toolJson j = Record(index, l.index, l.name);
  j["id"] = l.id;
  j["targetId"] = l.targetId;
  j["type"] = l.type;
  j["colour"] = Vec4(l.colour);
  j["value"] = l.value;
  j["value2"] = l.value2;
  j["angleDegrees"] = l.angleDegrees;
  AddTransform(j, l);
  j["includeIds"] = l.includeIds;
  j["direction"] = Vec3(l.direction);
  j["world"] = Matrix(l.world);
  return j;
}

}  // namespace

std::string c4eSceneToJson(c4eScene& scene) {
  toolJson j = toolJson::object();
  j["name"] = Text(scene.name);
  j["objectCount"] = scene.objectCount;
  j["endTime"] = scene.endTime;
  j["time"] = scene.time;
  j["currentCamera"] = scene.currentCamera;
  j["materials"] = List(scene.materials, Material);
  // The lambda brings in the scene because PolyObject has to search its materials; the other
  // writers need only the record and its index.
  j["polyobjects"] = List(scene.polyobjects, [&scene](const c4ePolyObject& o, size_t i) { return PolyObject(scene, o, i); });
  j["cameras"] = List(scene.cameras, Camera);
  // Naming the key before the test makes it appear in every output, as null when the scene has no
  // environment.
  toolJson& environment = j["environment"];
  if (scene.environment) {
    environment["ambient"] = Vec4(scene.environment->ambient);
    environment["value"] = scene.environment->value;
  }
  j["lights"] = List(scene.lights, Light);
  return ToolJsonText(j);
}
