/*
 * Creates and releases the records a scene owns, finds them by id, name or index, and works out
 * how long the scene runs. Searches by id or name walk the list and return the first match. A
 * missing polyobject throws, while a missing light or camera gives null.
 */
#include "c4e/c4eScene.h"

#include "c4e/ShaderC4E.h"
#include "core/sysException.h"
#include "core/sysString.h"
#include "gfx/sysSM.h"

namespace {

constexpr const char* kSourceFile = "c4eScene.cpp";
constexpr const char* kGetPolyObject = "c4eScene::GetPolyObject";
constexpr int kLineById = 198;
constexpr int kLineByName = 210;

// The standard does not fix the order in which a vector destroys its elements, so they are popped
// one at a time.
template <class T>
void DestroyLastFirst(std::vector<std::unique_ptr<T>>& list) {
  while (!list.empty()) list.pop_back();
}

}  // namespace

c4eScene::c4eScene() {
  D3DXMatrixIdentity(&view);
  // The cast gives null when the manager's shader is of another type, and drawing is then skipped.
  if (g_pSM != nullptr) shader = dynamic_cast<ShaderC4E*>(g_pSM->GetShader(eShaderC4E));
}

// Polyobjects point at materials they do not own, so the materials are released after them.
c4eScene::~c4eScene() {
  environment.reset();
  DestroyLastFirst(lights);
  DestroyLastFirst(cameras);
  DestroyLastFirst(polyobjects);
  DestroyLastFirst(materials);
}

c4ePolyObject* c4eScene::GetPolyObject(uint32_t low, uint32_t high) {
  // Low 1 and high 2 give the id 8589934593, which is 2 × 2^32 + 1.
  const c4eId id = c4eMakeId(low, high);
  for (const auto& object : polyobjects)
    if (object->id == id) return object.get();
  throw sysException(sysTextMessage(kSourceFile, kLineById, kGetPolyObject,
                                    L"polyobject: " + std::to_wstring(id)));
}

c4ePolyObject* c4eScene::GetPolyObject(const std::wstring& objectName) {
  for (const auto& object : polyobjects)
    if (object->name == objectName) return object.get();
  throw sysException(sysTextMessage(kSourceFile, kLineByName, kGetPolyObject, L"polyobject: " + objectName));
}

c4eLight* c4eScene::GetLight(const std::wstring& lightName) {
  for (const auto& light : lights)
    if (light->name == lightName) return light.get();
  return nullptr;
}

c4eCamera* c4eScene::CurrentCamera() {
  if (currentCamera < 0 || static_cast<size_t>(currentCamera) >= cameras.size()) return nullptr;
  return cameras[static_cast<size_t>(currentCamera)].get();
}

// Takes the last entry of each list as its latest, which relies on keys and frames being stored in
// rising time order. A track ending at 4000 and a morph ending at 5200 give 5200. With no keys or
// frames the result is 0, which holds the scene clock at 0.
void c4eScene::ComputeEndTime() {
  uint64_t end = 0;
  auto consider = [&end](uint64_t t) {
    if (t > end) end = t;
  };
  auto considerTrack = [&consider](const c4eNode& node) {
    if (node.track && !node.track->keys.empty()) consider(node.track->keys.back().time);
  };
  for (const auto& object : polyobjects) {
    considerTrack(*object);
    if (object->hasMorph != 0 && !object->morphFrames.empty()) consider(object->morphFrames.back().time);
  }
  for (const auto& camera : cameras) considerTrack(*camera);
  for (const auto& light : lights) considerTrack(*light);
  endTime = end;
}
