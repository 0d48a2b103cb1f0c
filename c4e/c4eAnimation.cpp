// The scene's animation step: cues, roll and shake, the scene clock, transform tracks,
// vertex animation, light directions, the current camera and material levels.
#include <cmath>
#include <limits>

#include "c4e/c4eScene.h"
#include "core/sysRandom.h"
#include "core/sysTimer.h"
#include "gfx/sysD3D11.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

D3DXVECTOR3 Hermite(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) {
  const D3DXVECTOR3 zero;
  D3DXVECTOR3 out;
  D3DXVec3Hermite(&out, &a, &zero, &b, &zero, f);
  return out;
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) {
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// Keys hold Euler angles; blending them as quaternions turns along one arc instead of mixing three
// angles separately.
D3DXQUATERNION Slerp(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float f) {
  const D3DXQUATERNION a = c4eEulerQuaternion(from), b = c4eEulerQuaternion(to);
  D3DXQUATERNION out;
  D3DXQuaternionSlerp(&out, &a, &b, f);
  return out;
}

// (time − from) ÷ (to − from) as f32; keys at the same time give 0 instead of a division
// by zero.
float Fraction(uint64_t time, uint32_t from, uint32_t to) {
  // Widened before subtracting, because unsigned values would wrap when `to` is the smaller. Time
  // 150 between 100 and 300 gives 0.25.
  const double span = static_cast<double>(to) - static_cast<double>(from);
  if (span == 0.0) return 0.0f;
  return static_cast<float>((static_cast<double>(time) - static_cast<double>(from)) / span);
}

void SetFromKey(c4eTrack& track, const c4eKey& key) {
  track.scale = key.scale;
  track.rotation = key.rotation;
  track.position = key.position;
  track.orientation = c4eEulerQuaternion(key.rotation);
}

// The shortest of the three arrays sets the count, so arrays of unequal length are not overrun. An
// unknown mode leaves `out` as it was.
void InterpolateArrays(std::vector<float>& out, const std::vector<float>& a, const std::vector<float>& b,
                       int32_t interpolation, float f) {
  const size_t n = std::min(out.size(), std::min(a.size(), b.size()));
  // Cubic weights for flat tangents at both ends; they add up to 1. f = 0.25 gives 0.84375 and
  // 0.15625, a slow start.
  const float h1 = 2 * f * f * f - 3 * f * f + 1, h2 = -2 * f * f * f + 3 * f * f;
  for (size_t i = 0; i < n; ++i) {
    if (interpolation == eInterpolationHermite)
      out[i] = h1 * a[i] + h2 * b[i];
    else if (interpolation == eInterpolationLinear)
      out[i] = a[i] + f * (b[i] - a[i]);
    else if (interpolation == eInterpolationStep)
      out[i] = a[i];
  }
}

void CopyFrame(c4ePolyObject& object, const c4eMorphFrame& frame) {
  // Passing the frame as both ends in step mode makes this a plain copy with the length check
  // kept.
  InterpolateArrays(object.morphPositions, frame.positions, frame.positions, eInterpolationStep, 0.0f);
  InterpolateArrays(object.morphNormals, frame.normals, frame.normals, eInterpolationStep, 0.0f);
}

}  // namespace

// Writes the result into the track first and copies it to the node at the end. With fewer than two
// keys, or an unknown mode, the node therefore gets the values the track already held. Keys must
// be sorted by rising time.
void c4eEvaluateTrack(c4eNode& node, uint64_t time) {
  if (!node.animated || !node.track) return;
  c4eTrack& track = *node.track;
  const std::vector<c4eKey>& keys = track.keys;
  if (keys.size() >= 2) {
    // Finds the first key later than `time`. Starting at 1 means there is always a key before it
    // to pair with.
    size_t i = 1;
    while (i < keys.size() && !(time < keys[i].time)) ++i;
    if (i == keys.size()) {
      // At or after the last key: hold it.
      SetFromKey(track, keys.back());
    } else {
      const c4eKey& p = keys[i - 1];
      const c4eKey& s = keys[i];
      const float f = Fraction(time, p.time, s.time);
      // The earlier key of the pair decides how the stretch up to the next one is blended.
      switch (p.interpolation) {
        case eInterpolationHermite:
          track.scale = Hermite(p.scale, s.scale, f);
          track.rotation = Hermite(p.rotation, s.rotation, f);
          track.position = Hermite(p.position, s.position, f);
          track.orientation = Slerp(p.rotation, s.rotation, f);
          break;
        case eInterpolationLinear:
          track.scale = Lerp(p.scale, s.scale, f);
          track.rotation = Lerp(p.rotation, s.rotation, f);
          track.position = Lerp(p.position, s.position, f);
          track.orientation = Slerp(p.rotation, s.rotation, f);
          break;
        case eInterpolationStep:
          SetFromKey(track, p);
          break;
        default:
          break;
      }
    }
  }
  node.scale = track.scale;
  node.rotation = track.rotation;
  node.position = track.position;
  node.orientation = track.orientation;
}

// True means the morph arrays were rewritten, which tells UpdatePolyObject to refill the vertex
// buffer. With the flag off or fewer than two frames, nothing is touched.
bool c4eEvaluateMorph(c4ePolyObject& object, uint64_t time) {
  if (object.hasMorph == 0 || object.morphFrames.size() < 2) return false;
  const std::vector<c4eMorphFrame>& frames = object.morphFrames;
  // Unlike the track search this starts at 0, so i == 0 marks a time before the first frame and
  // frames[i − 1] is read only when it exists.
  size_t i = 0;
  while (i < frames.size() && !(time < frames[i].time)) ++i;
  if (i == 0) {
    CopyFrame(object, frames.front());  // before the first frame: hold it
  } else if (i == frames.size()) {
    CopyFrame(object, frames.back());  // at or after the last frame: hold it
  } else {
    const c4eMorphFrame& p = frames[i - 1];
    const c4eMorphFrame& s = frames[i];
    const float f = Fraction(time, p.time, s.time);
    InterpolateArrays(object.morphPositions, p.positions, s.positions, p.interpolation, f);
    InterpolateArrays(object.morphNormals, p.normals, s.normals, p.interpolation, f);
  }
  return true;
}

// Moves the scene clock by delta × speed: time 1000, delta 16 and speed 0.5 give 1008. Reaching
// the end restarts at 0, and the overshoot is dropped.
uint64_t c4eAdvanceClock(uint64_t time, int64_t delta, float speed, uint64_t endTime) {
  // Truncation toward zero; a product outside the 64-bit range saturates instead of
  // being undefined.
  const double product = static_cast<double>(delta) * static_cast<double>(speed);
  // Stays 0 when the product is not a number, since such a value fails all three tests.
  int64_t step = 0;
  if (product >= 9.2233720368547758e18)
    step = std::numeric_limits<int64_t>::max();
  else if (product <= -9.2233720368547758e18)
    step = std::numeric_limits<int64_t>::min();
  else if (product == product)
    step = static_cast<int64_t>(product);
  // Unsigned addition wraps, so a negative step subtracts: 100 with −30 gives 70. Stepping below 0
  // gives a huge number, which the end test turns into 0.
  const uint64_t next = time + static_cast<uint64_t>(step);
  return next >= endTime ? 0 : next;
}

// With row vectors the leftmost matrix acts first: scale, rotate, move, then the parent's
// transform. Changing the order would make the scale or rotation act on the position too.
D3DXMATRIX c4eComposeWorld(const c4eNode& node, const D3DXMATRIX* parent) {
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, node.scale.x, node.scale.y, node.scale.z);
  D3DXMatrixRotationYawPitchRoll(&r, -node.rotation.x, -node.rotation.y, -node.rotation.z);
  D3DXMatrixTranslation(&t, node.position.x, node.position.y, node.position.z);
  D3DXMATRIX world = s * r * t;
  if (parent != nullptr) world = world * *parent;
  return world;
}

// Id 0 means no parent, and an id that is not found is treated the same way. The matrix is handed
// out as it stands, so a parent listed before its child is already up to date.
const D3DXMATRIX* c4eScene::ParentWorld(const c4ePolyObject& object) const {
  if (object.parentId == 0) return nullptr;
  for (const auto& candidate : polyobjects)
    if (candidate->id == object.parentId) return &candidate->world;
  return nullptr;
}

void c4eScene::UpdatePolyObject(c4ePolyObject& object, bool bMorph) {
  // The flag is tested first, so with it off neither the blend nor the upload runs.
  if (bMorph && c4eEvaluateMorph(object, time)) object.RefillVertexBuffer(g_pContext);
  c4eEvaluateTrack(object, time);
  object.world = c4eComposeWorld(object, ParentWorld(object));
}

void c4eScene::UpdateLight(c4eLight& light) {
  c4eEvaluateTrack(light, time);
  light.world = c4eComposeWorld(light, nullptr);
  const c4ePolyObject* target = GetPolyObject(light.targetId);
  const D3DXVECTOR3 towards = target->position - light.position;
  D3DXVec3Normalize(&light.direction, &towards);
}

void c4eScene::UpdateCamera(c4eCamera& camera) {
  c4eEvaluateTrack(camera, time);
  D3DXQUATERNION q;
  D3DXQuaternionNormalize(&q, &camera.orientation);
  D3DXMatrixRotationQuaternion(&camera.rotationMatrix, &q);
  const D3DXVECTOR3 upAxis(0.0f, 1.0f, 0.0f), forwardAxis(0.0f, 0.0f, 1.0f);
  D3DXVECTOR3 up, forward;
  D3DXVec3TransformCoord(&up, &upAxis, &camera.rotationMatrix);
  D3DXVec3TransformCoord(&forward, &forwardAxis, &camera.rotationMatrix);
  // The look-at call wants a point, not a direction, so the target is placed one unit ahead of the
  // camera.
  const D3DXVECTOR3 at = camera.position + forward;
  D3DXMatrixLookAtLH(&camera.view, &camera.position, &at, &up);
}

void c4eScene::Update() { Step(true); }

// Same step as Update but without vertex animation, so the clock and transforms move on while no
// vertex buffer is refilled.
void c4eScene::Advance() { Step(false); }

// The order matters: a cue may set the clock and speed, the clock then advances, and only after
// that are objects, lights and camera evaluated at the new time.
void c4eScene::Step(bool bMorph) {
  const int64_t now = g_pTimer != nullptr ? g_pTimer->m_llElapsed : 0;
  const int64_t delta = g_pTimer != nullptr ? g_pTimer->m_llDelta : 0;

  if (cueTrack.Fire(now)) {
    const sysCuePayload& payload = *cueTrack.FiredPayload();
    const int32_t jump = payload.Int(kC4eCueJumpFrame);
    // A cue without a jump changes only the speed. After a jump, this step's delta is still added
    // to the new time, at the new speed.
    if (jump != kC4eCueNoJump) {
      currentCamera = payload.Int(kC4eCueCamera);
      time = c4eFrameTime(jump);
    }
    speed = payload.Float(kC4eCueSpeed);
  }

  // Cleared on each step so that the roll ends together with its curve; the shake below works the
  // same way.
  roll = 0.0f;
  if (rollCurve.IsActive(now)) roll = static_cast<float>(rollCurve.Value() * kDegreesToRadians);

  shake = D3DXVECTOR3();
  if (shakeCurve.IsActive(now)) {
    const float amplitude = shakeCurve.Value();
    // Dividing by s scales a draw to the amplitude: with amplitude 2, a draw of 16384 gives about
    // 1. Amplitude 0 makes s infinite and the result 0.
    const float s = 32767.0f / amplitude;
    const float ax = static_cast<float>(sysRand()) / s;
    const float ay = static_cast<float>(sysRand()) / s;
    const float az = static_cast<float>(sysRand()) / s;
    // A second draw scales half of the first result, so the example's 1 with another 16384 becomes
    // about 0.25. The six draws run x, y, z and then z, y, x; reordering them changes which number
    // each axis gets.
    shake.z = static_cast<float>(sysRand()) / (32767.0f / (az - 0.5f * az));
    shake.y = static_cast<float>(sysRand()) / (32767.0f / (ay - 0.5f * ay));
    shake.x = static_cast<float>(sysRand()) / (32767.0f / (ax - 0.5f * ax));
  }

  time = c4eAdvanceClock(time, delta, speed, endTime);

  // Objects go first because a light's direction is taken from its target's position in this same
  // step.
  for (const auto& object : polyobjects) UpdatePolyObject(*object, bMorph);
  for (const auto& light : lights) UpdateLight(*light);
  // Cameras other than the current one keep their old view until they are selected.
  if (c4eCamera* camera = CurrentCamera()) UpdateCamera(*camera);
  // A material whose curve is inactive keeps its last level; it is not reset as roll and shake
  // are.
  for (const auto& material : materials)
    if (material->curve.IsActive(now)) material->block1.level = material->curve.Value();
}
