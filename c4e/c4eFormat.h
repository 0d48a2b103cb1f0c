#pragma once
// Constants of the scene file format: magic words, section and record tags, the error
// labels of the sections, the name tags and the smallest size of each record (used to
// refuse a count before anything is allocated for it).
//
// All values are little-endian and unaligned. A string is an i32 that readers skip, the
// bytes of the text and one 0 byte. An id is two 32-bit words, low first.
#include <cstddef>
#include <cstdint>

namespace c4eFormat {

constexpr int32_t kMagic1 = 0x1337;
constexpr int32_t kMagic2 = 0xDEAD;
constexpr int32_t kMagic3 = 0xBEEF;

constexpr int32_t kTagSceneName = 1;
constexpr int32_t kTagObjectCount = 2;
constexpr int32_t kTagPolyObjectCount = 3;
constexpr int32_t kTagCameraCount = 4;
constexpr int32_t kTagMaterialCount = 5;
constexpr int32_t kTagLightCount = 6;

constexpr int32_t kTagMaterial = 0x1000;
constexpr int32_t kTagMaterialBlock1 = 0x1001;  // blocks 1 … 8 are 0x1001 … 0x1008
constexpr int32_t kTagPolyObject = 0x100;
constexpr int32_t kTagCamera = 0x200;
constexpr int32_t kTagEnvironment = 0x300;
constexpr int32_t kTagLight = 0x301;

constexpr int kMaterialBlockCount = 8;

// The material name that means "no material and no UV tiling fields".
constexpr const char* kNoMaterial = "none";

// Radians to the degrees a light's angle is held in.
constexpr double kRadiansToDegrees = 57.29577951308232;

// Error labels, one per section (the text after the file name in the load error).
constexpr const wchar_t* kLabelOpenFile = L"open file";
constexpr const wchar_t* kLabelFileFormat = L"file format";
constexpr const wchar_t* kLabelSceneName = L"scene name";
constexpr const wchar_t* kLabelObjectCount = L"object count";
constexpr const wchar_t* kLabelPolyObjectCount = L"polyobject count";
constexpr const wchar_t* kLabelCameraCount = L"camera count";
constexpr const wchar_t* kLabelLightCount = L"light count";
constexpr const wchar_t* kLabelMaterialCount = L"material count";
constexpr const wchar_t* kLabelMaterials = L"materials";
constexpr const wchar_t* kLabelPolyObjects = L"polyobjects";
constexpr const wchar_t* kLabelCameras = L"cameras";
constexpr const wchar_t* kLabelEnvironment = L"environment";
constexpr const wchar_t* kLabelLights = L"lights";

// Smallest encodings, in bytes.
constexpr size_t kMinString = 4 + 1;
constexpr size_t kMinTrack = 1;
constexpr size_t kKeySize = 4 + 4 + 3 * 12;
constexpr size_t kMinMorphFrame = 4 + 4 + 4;
constexpr size_t kVec3Size = 12;
constexpr size_t kTriangleSize = 3 * 4 + 3 * 8;  // indices and texture coordinates
constexpr size_t kIdSize = 8;
constexpr size_t kMinMaterial = 4 + 4 + kMinString + kMaterialBlockCount * (4 + 1);
// A polyobject without geometry whose material name is the shortest string.
constexpr size_t kMinPolyObject = 4 + 4 + kMinString + 1 + 2 * kIdSize + kMinString + 3 * kVec3Size + kMinTrack;
constexpr size_t kMinCamera = 4 + 4 + kMinString + kIdSize + 3 * kVec3Size + kMinTrack;
constexpr size_t kMinLight =
    4 + 4 + kMinString + 2 * kIdSize + 4 + 4 + kVec3Size + 3 * 4 + 3 * kVec3Size + kMinTrack;

}  // namespace c4eFormat
