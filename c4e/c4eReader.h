#pragma once
// The scene file reader: turns the bytes of one file into the records of a c4eScene.
//
// The reader is bounded: it never reads outside the given bytes. A file that ends before
// a value is complete fails with the label of the section being read (the count labels
// while a count's tag or value is read, the list label inside a list, "environment"
// inside the environment record). A count is checked against the bytes left before
// anything is allocated for it: when count × the smallest record of its list cannot fit
// in what remains, the read fails with the label of the section that holds the list (the
// list label for the top-level lists, checked when the list begins). Within a mesh, a
// triangle corner whose index lies beyond the vertex list, or a morph frame whose vertex
// count differs from the mesh's, fails with "polyobjects".
#include <cstddef>
#include <cstdint>
#include <string>

class c4eScene;

namespace gpu {
class ShaderResourceView;
}

// Where the reader gets the views of the maps that materials name (the loader's is the
// texture manager). Errors are the source's own and pass through the reader.
class c4eTextureSource {
public:
  virtual ~c4eTextureSource() = default;
  virtual gpu::ShaderResourceView* LoadTexture(const std::wstring& name) = 0;
  // May give null (a cube map whose view cannot be made is not an error).
  virtual gpu::ShaderResourceView* LoadCubeTexture(const std::wstring& name) = 0;
};

// A format error: the label of the section that failed ("materials", "file format", …).
struct c4eFormatError {
  const wchar_t* label;
};

// Reads the whole scene — magic words, name, counts, materials, polyobjects, cameras,
// environment, lights — into `scene` (which must be empty). Map names are resolved
// through `textures` as each material is read; with null, every map stays null. Throws
// c4eFormatError; exceptions of the texture source pass through. Bytes after the last
// light are ignored. Finalisation (end time, material links, buffers) is the caller's.
void c4eReadScene(const uint8_t* data, size_t size, c4eScene& scene, c4eTextureSource* textures);
