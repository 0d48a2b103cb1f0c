#pragma once
// The in-memory form of one scene file: it owns the materials, polyobjects, cameras,
// lights and environment record, carries the scene clock and the per-scene view
// adjustments, finds polyobjects and lights, and animates (c4eAnimation.cpp) and draws
// (c4eRender.cpp) itself.
//
// Choices of this implementation for scenes outside the design:
// - currentCamera outside the camera list: Update leaves every camera alone and Render
//   draws nothing (the scene's view stays as it was).
// - No light: the shader gets zero lights and identity matrices for the first light's
//   two matrices. More than eight lights: every light's litNow is computed, but only the
//   first eight reach the shader, and the light count it gets is 8.
// - A drawn object without material is drawn with a material of all defaults (every
//   block absent, no map). A mesh without triangles has no buffers and is skipped.
// - Without a scene shader (no shader manager), Render composes the view and draws nothing.
// - An object's first draw sends its current matrices as the previous ones (no motion).
// - Track times at or after the last key hold the last key; a vertex animation holds its
//   first frame before that frame's time and its last frame at or after it. A track with
//   no keys adds nothing to the end time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "c4e/c4eMaterial.h"
#include "c4e/c4eNode.h"
#include "c4e/c4ePolyObject.h"
#include "core/sysCueTrack.h"
#include "core/sysCurve.h"
#include "core/sysMath.h"

class ShaderC4E;

// Words of a scene cue's payload (sysCuePayload): camera index, speed, jump frame.
constexpr size_t kC4eCueCamera = 4;
constexpr size_t kC4eCueSpeed = 5;
constexpr size_t kC4eCueJumpFrame = 6;
constexpr int32_t kC4eCueNoJump = -1;

class c4eScene {
public:
  // An empty scene; fetches the scene shader (number 5) from the shader manager when one
  // exists, else shader stays null until the caller sets it.
  c4eScene();
  // Releases everything it owns: environment, lights, cameras, polyobjects (buffers
  // included), materials, each list last first.
  ~c4eScene();
  c4eScene(const c4eScene&) = delete;
  c4eScene& operator=(const c4eScene&) = delete;

  // The first polyobject whose id equals (low, high); throws sysException
  // "polyobject: " + the id as one unsigned decimal number when none does.
  c4ePolyObject* GetPolyObject(uint32_t low, uint32_t high);
  c4ePolyObject* GetPolyObject(c4eId id) {
    return GetPolyObject(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
  }
  // The first polyobject whose name is exactly `name` (tags included); throws
  // sysException "polyobject: " + name when none does.
  c4ePolyObject* GetPolyObject(const std::wstring& name);
  // The first light named exactly `name`, or null.
  c4eLight* GetLight(const std::wstring& name);

  // One animation step at the current demo time (g_pTimer): cue, roll, shake, clock,
  // polyobjects, lights, the current camera, material levels.
  void Update();
  // The same step for a frame that is not drawn: everything Update changes except the
  // morphed vertices, which follow from the scene clock alone and are made again by the
  // next Update.
  void Advance();

  // Draws every visible polyobject with geometry into the bound targets with the
  // projection `projection`.
  void Render(const D3DXMATRIX& projection);
  // What Render leaves for the next frame, without drawing: the view and the matrices
  // each drawn polyobject keeps as its previous ones (its motion vectors read them).
  void Track(const D3DXMATRIX& projection);

  // Sets endTime from the last keys and morph frames (once, at the end of loading).
  void ComputeEndTime();

  // The camera at currentCamera, or null when the index is outside the list.
  c4eCamera* CurrentCamera();

  sysCueTrack cueTrack;
  sysCurve rollCurve;   // degrees
  sysCurve shakeCurve;  // amplitude of the random view offset
  ShaderC4E* shader = nullptr;  // borrowed from the shader manager
  uint64_t time = 0;     // scene clock, ms
  uint64_t endTime = 0;  // ms
  float speed = 1.0f;
  int32_t currentCamera = 0;
  std::wstring name;
  uint32_t materialCount = 0;
  uint32_t objectCount = 0;
  uint32_t polyobjectCount = 0;
  uint32_t cameraCount = 0;
  uint32_t lightCount = 0;
  std::vector<std::unique_ptr<c4eMaterial>> materials;
  std::vector<std::unique_ptr<c4ePolyObject>> polyobjects;
  std::vector<std::unique_ptr<c4eCamera>> cameras;
  std::unique_ptr<c4eEnvironment> environment;
  std::vector<std::unique_ptr<c4eLight>> lights;
  float roll = 0.0f;  // radians
  D3DXVECTOR3 shake;
  D3DXMATRIX view;    // of the last render

private:
  void Step(bool bMorph);
  // View from the current camera, roll and shake; false without a camera.
  bool ComposeView();
  // Whether Render draws the object.
  static bool Drawn(const c4ePolyObject& object);
  void UpdatePolyObject(c4ePolyObject& object, bool bMorph);
  void UpdateLight(c4eLight& light);
  void UpdateCamera(c4eCamera& camera);
  const D3DXMATRIX* ParentWorld(const c4ePolyObject& object) const;
};

// Evaluates a node's transform track at scene time `time` and copies the result into the
// node (nothing when the node is not animated).
void c4eEvaluateTrack(c4eNode& node, uint64_t time);

// Interpolates a polyobject's vertex animation at `time` into morphPositions and
// morphNormals (nothing unless it has at least two frames). Returns whether it ran.
bool c4eEvaluateMorph(c4ePolyObject& object, uint64_t time);

// The scene clock step: time + trunc(delta × speed) with 64-bit wrap, then 0 when the
// result is at or beyond endTime (unsigned comparison).
uint64_t c4eAdvanceClock(uint64_t time, int64_t delta, float speed, uint64_t endTime);

// World matrix of a node: Scaling × RotationYawPitchRoll(−x, −y, −z) × Translation × parent.
D3DXMATRIX c4eComposeWorld(const c4eNode& node, const D3DXMATRIX* parent);
