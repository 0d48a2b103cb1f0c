#include "tools/c4eSceneJson.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "c4e/c4eScene.h"
#include "core/sysString.h"

namespace {

// A small streaming writer: objects, arrays and values with commas in between.
class Json {
public:
  void BeginObject() { Open("{"); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open("["); }
  void EndArray() { Close(']'); }
  void Key(const char* key) {
    Separate();
    m_out += '"';
    m_out += key;
    m_out += "\":";
    m_first = true;
  }

  void Number(double value) {
    if (!std::isfinite(value)) return Value("null");
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    Value(text);
  }
  void Float(float value) { Number(static_cast<double>(value)); }
  void Unsigned(uint64_t value) { Value(std::to_string(value)); }
  void Int(int64_t value) { Value(std::to_string(value)); }
  void Bool(bool value) { Value(value ? "true" : "false"); }
  void Null() { Value("null"); }
  void String(const std::wstring& text) {
    std::string out = "\"";
    for (unsigned char c : sysWideToUtf8(text)) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
    Value(out);
  }

  void Floats(const float* values, size_t count) {
    BeginArray();
    for (size_t i = 0; i < count; ++i) Float(values[i]);
    EndArray();
  }
  void Vec2(const D3DXVECTOR2& v) { Floats(&v.x, 2); }
  void Vec3(const D3DXVECTOR3& v) {
    const float f[3] = {v.x, v.y, v.z};
    Floats(f, 3);
  }
  void Vec4(const D3DXVECTOR4& v) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    Floats(f, 4);
  }
  void Quaternion(const D3DXQUATERNION& q) {
    const float f[4] = {q.x, q.y, q.z, q.w};
    Floats(f, 4);
  }
  void Matrix(const D3DXMATRIX& m) { Floats(&m.m[0][0], 16); }

  const std::string& Text() const { return m_out; }

private:
  void Open(const char* bracket) {
    Value(bracket);
    m_first = true;
  }
  void Close(char bracket) {
    m_out += bracket;
    m_first = false;
  }
  void Separate() {
    if (!m_first) m_out += ',';
    m_first = false;
  }
  void Value(const std::string& text) {
    Separate();
    m_out += text;
  }

  std::string m_out;
  bool m_first = true;
};

// Opens a record of a list: its place in the list, the index the file gives it, its name.
void BeginRecord(Json& j, size_t index, int32_t fileIndex, const std::wstring& name) {
  j.BeginObject();
  j.Key("index");
  j.Unsigned(index);
  j.Key("fileIndex");
  j.Int(fileIndex);
  j.Key("name");
  j.String(name);
}

// A list of records under key, each written by write(record, index).
template <class Record, class Write>
void WriteList(Json& j, const char* key, const std::vector<std::unique_ptr<Record>>& records, Write write) {
  j.Key(key);
  j.BeginArray();
  for (size_t i = 0; i < records.size(); ++i) write(*records[i], i);
  j.EndArray();
}

void WriteMaterial(Json& j, const c4eMaterial& m, size_t index) {
  BeginRecord(j, index, m.index, m.name);
  // Every block carries the whole record's fields; those a block does not hold are its
  // defaults, and hasMap of a block without the flag tells whether it names a map.
  struct Block {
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
  blocks[2] = {m.block3.present, {}, 0.0f, m.block3.present, m.block3.mapName, 0, 0.0f, 0.0f, 0.0f};
  blocks[3] = {m.block4.present, {}, 0.0f, 0, L"", 0, 0.0f, m.block4.value, 0.0f};
  blocks[4] = {m.block5.present, {}, 0.0f, m.block5.present, m.block5.mapName, 0, 0.0f, 0.0f, 0.0f};
  blocks[5] = {m.block6.present, {}, 0.0f, m.block6.present, m.block6.mapName, 0, 0.0f, m.block6.value, 0.0f};
  blocks[6] = {m.block7.present, {}, 0.0f, m.block7.present, m.block7.mapName, 0, 0.0f, m.block7.value, 0.0f};
  blocks[7] = {m.block8.present, {}, 0.0f, m.block8.present, m.block8.mapName, 0, 0.0f, 0.0f, 0.0f};
  for (int b = 0; b < 8; ++b) {
    const std::string key = "block" + std::to_string(b + 1);
    j.Key(key.c_str());
    j.BeginObject();
    j.Key("present");
    j.Unsigned(blocks[b].present);
    j.Key("colour");
    j.Vec4(blocks[b].colour);
    j.Key("level");
    j.Float(blocks[b].level);
    j.Key("hasMap");
    j.Unsigned(blocks[b].hasMap);
    j.Key("mapName");
    j.String(blocks[b].mapName);
    j.Key("mapInteger");
    j.Int(blocks[b].mapInteger);
    j.Key("mapValue");
    j.Float(blocks[b].mapValue);
    j.Key("value");
    j.Float(blocks[b].value);
    j.Key("value2");
    j.Float(blocks[b].value2);
    j.EndObject();
  }
  j.EndObject();
}

void WriteTransform(Json& j, const c4eNode& n) {
  j.Key("position");
  j.Vec3(n.position);
  j.Key("rotation");
  j.Vec3(n.rotation);
  j.Key("scale");
  j.Vec3(n.scale);
  j.Key("orientation");
  j.Quaternion(n.orientation);
  j.Key("keyCount");
  j.Unsigned(n.track ? n.track->keys.size() : 0);
}

void WriteVertex(Json& j, const c4eGpuVertex& v) {
  j.BeginObject();
  j.Key("position");
  j.Vec3(v.position);
  j.Key("normal");
  j.Vec3(v.normal);
  j.Key("colour");
  j.Vec4(v.colour);
  j.Key("texcoord");
  j.Vec2(v.texcoord);
  j.Key("tangent");
  j.Vec3(v.tangent);
  j.Key("binormal");
  j.Vec3(v.binormal);
  j.Key("index");
  j.Unsigned(v.vertexIndex);
  j.EndObject();
}

void WritePolyObject(Json& j, const c4eScene& scene, const c4ePolyObject& o, size_t index) {
  BeginRecord(j, index, o.index, o.name);
  j.Key("noGeometry");
  j.Unsigned(o.noGeometry);
  j.Key("flare");
  j.Unsigned(o.flare);
  j.Key("fresnel");
  j.Unsigned(o.fresnel);
  j.Key("wn");
  j.Unsigned(o.wn);
  j.Key("wi");
  j.Unsigned(o.wi);
  j.Key("id");
  j.Unsigned(o.id);
  j.Key("parentId");
  j.Unsigned(o.parentId);
  j.Key("materialName");
  j.String(o.materialName);
  j.Key("material");
  size_t material = scene.materials.size();
  for (size_t i = 0; i < scene.materials.size(); ++i)
    if (scene.materials[i].get() == o.material) material = i;
  if (material < scene.materials.size())
    j.Unsigned(material);
  else
    j.Null();
  j.Key("uvTiling");
  j.Vec2(o.uvTiling);
  WriteTransform(j, o);
  j.Key("visible");
  j.Int(o.visible);
  j.Key("smooth");
  j.Unsigned(o.smooth);
  j.Key("vertexCount");
  j.Unsigned(o.vertexCount);
  j.Key("triangleCount");
  j.Unsigned(o.triangleCount);
  j.Key("hasMorph");
  j.Unsigned(o.hasMorph);
  j.Key("morphFrameCount");
  j.Unsigned(o.morphFrameCount);
  j.Key("world");
  j.Matrix(o.world);
  j.Key("vertices");
  j.BeginArray();
  if (o.noGeometry == 0)
    for (const c4eGpuVertex& v : o.BufferContents()) WriteVertex(j, v);
  j.EndArray();
  j.EndObject();
}

void WriteCamera(Json& j, const c4eCamera& c, size_t index) {
  BeginRecord(j, index, c.index, c.name);
  j.Key("id");
  j.Unsigned(c.id);
  WriteTransform(j, c);
  j.Key("view");
  j.Matrix(c.view);
  j.EndObject();
}

void WriteLight(Json& j, const c4eLight& l, size_t index) {
  BeginRecord(j, index, l.index, l.name);
  j.Key("id");
  j.Unsigned(l.id);
  j.Key("targetId");
  j.Unsigned(l.targetId);
  j.Key("type");
  j.Int(l.type);
  j.Key("colour");
  j.Vec4(l.colour);
  j.Key("value");
  j.Float(l.value);
  j.Key("value2");
  j.Float(l.value2);
  j.Key("angleDegrees");
  j.Float(l.angleDegrees);
  WriteTransform(j, l);
  j.Key("includeIds");
  j.BeginArray();
  for (c4eId id : l.includeIds) j.Unsigned(id);
  j.EndArray();
  j.Key("direction");
  j.Vec3(l.direction);
  j.Key("world");
  j.Matrix(l.world);
  j.EndObject();
}

}  // namespace

std::string c4eSceneToJson(c4eScene& scene) {
  Json j;
  j.BeginObject();
  j.Key("name");
  j.String(scene.name);
  j.Key("objectCount");
  j.Unsigned(scene.objectCount);
  j.Key("endTime");
  j.Unsigned(scene.endTime);
  j.Key("time");
  j.Unsigned(scene.time);
  j.Key("currentCamera");
  j.Int(scene.currentCamera);
  WriteList(j, "materials", scene.materials, [&j](const c4eMaterial& m, size_t i) { WriteMaterial(j, m, i); });
  WriteList(j, "polyobjects", scene.polyobjects,
            [&j, &scene](const c4ePolyObject& o, size_t i) { WritePolyObject(j, scene, o, i); });
  WriteList(j, "cameras", scene.cameras, [&j](const c4eCamera& c, size_t i) { WriteCamera(j, c, i); });
  j.Key("environment");
  if (scene.environment) {
    j.BeginObject();
    j.Key("ambient");
    j.Vec4(scene.environment->ambient);
    j.Key("value");
    j.Float(scene.environment->value);
    j.EndObject();
  } else {
    j.Null();
  }
  WriteList(j, "lights", scene.lights, [&j](const c4eLight& l, size_t i) { WriteLight(j, l, i); });
  j.EndObject();
  return j.Text();
}
