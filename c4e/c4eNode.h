#pragma once
// The nodes of a scene: the common transform part, cameras, lights and the environment
// record. Polyobjects are in c4ePolyObject.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "c4e/c4eTypes.h"
#include "core/sysMath.h"

// The common part of polyobjects, cameras and lights.
class c4eNode {
public:
  c4eNode();
  virtual ~c4eNode() = default;

  int32_t index = 0;
  std::wstring name;
  uint8_t noGeometry = 0;  // polyobjects only
  uint8_t flare = 0;       // polyobjects only: the name holds "[flare]"
  c4eId id = 0;
  c4eId parentId = 0;      // polyobjects only; 0 = no parent
  D3DXVECTOR3 scale, rotation, position;  // rotation: Euler angles in radians
  D3DXMATRIX world;                        // identity until the first update
  D3DXQUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
  D3DXMATRIX rotationMatrix;               // cameras: rotation of the orientation
  // Matrices of the object's last draw (polyobjects only); hasPrevious is false before
  // its first draw.
  D3DXMATRIX previousWorld, previousView, previousProjection;
  bool hasPrevious = false;
  bool animated = false;
  std::unique_ptr<c4eTrack> track;  // null when the file has no track
};

class c4eCamera : public c4eNode {
public:
  c4eCamera();

  D3DXMATRIX view;  // identity until the first update
};

class c4eLight : public c4eNode {
public:
  c4eLight();

  int32_t type = 0;
  D3DXVECTOR4 colour;  // fourth component 0.0 as loaded
  float value = 0.0f;
  D3DXVECTOR3 direction;  // towards the target, computed by the update
  float value2 = 0.0f;
  float angleDegrees = 0.0f;
  D3DXVECTOR3 attenuation{1.0f, 0.0001f, 0.0f};  // fixed, never read from the file
  uint32_t includeCount = 0;
  uint8_t litNow = 0;  // whether the object being drawn is in includeIds
  c4eId targetId = 0;  // the polyobject the light points at
  std::vector<c4eId> includeIds;
  D3DXMATRIX matrixA, matrixB;  // identity; uploaded with the first light
};

struct c4eEnvironment {
  D3DXVECTOR4 ambient;  // fourth component 1.0 as loaded
  float value = 0.0f;
};

// The quaternion of the Euler angles of a node: yaw = −x, pitch = −y, roll = −z.
D3DXQUATERNION c4eEulerQuaternion(const D3DXVECTOR3& rotation);
