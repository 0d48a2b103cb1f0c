// Writes the seed corpora of the fuzz targets with the project's own writers:
//   fuzz_make_seeds <corpus folder> <folder of compiled .cso shaders>
// creates <corpus>/archive, <corpus>/c4e, <corpus>/image and <corpus>/spirv (each emptied
// first). Archives come from the content packer and, for entry kinds it never writes
// (folders, Unix hosts, links, read-only files, timestamp fields, stored data), from the
// same ZIP library directly; scenes from the scene writer; PNG/JPEG/BMP/TGA from
// stb_image_write; DDS files from the layout code below; shaders are the smallest
// compiled programs of each stage. Every file is small so the corpora can be committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <minizip/zip.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include "c4e/c4eWriter.h"
#include "content/sysArchiveWriter.h"

namespace fs = std::filesystem;

namespace {

// Cleared by the first failed Check and never set again. A failure is only recorded, so the
// remaining seeds are still written and main reports the result in its exit code.
bool g_ok = true;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_make_seeds: %s\n", what.c_str());
    g_ok = false;
  }
}

// An open that fails leaves the stream in a failed state, so the single check after the write
// covers both steps. An empty vector gives an empty file.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out), "cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Removing a folder that does not exist is no error, and other removal errors are ignored here; a
// failure to create the folder throws. The path is returned so that callers can pass the emptied
// folder straight on.
fs::path FreshFolder(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path);
  return path;
}

// ---- archives ----------------------------------------------------------------------

// An entry written straight through the ZIP library, for kinds the packer never makes.
struct RawEntry {
  std::string name;
  std::string data;
  // The low byte holds the DOS attributes (0x10 folder, 0x20 archive, 0x21 archive and read-only).
  // With a Unix host the upper 16 bits hold the file mode, so 0100644 << 16 is a regular file with
  // rw-r--r-- and 0120777 << 16 a symbolic link, whose data is the link's target.
  uLong externalAttributes = 0x20;
  bool unixHost = false;
  // Z_DEFLATED, or 0 to store the data uncompressed.
  int method = Z_DEFLATED;
  std::vector<uint8_t> extra;  // local and central extra field
};

RawEntry Raw(std::string name, std::string data, uLong attributes, bool unixHost = false, int method = Z_DEFLATED,
             std::vector<uint8_t> extra = {}) {
  return {std::move(name), std::move(data), attributes, unixHost, method, std::move(extra)};
}

// The extended-timestamp field with last write, last access and creation times.
std::vector<uint8_t> TimestampField(uint32_t write, uint32_t access, uint32_t creation) {
  // Field id "UT", then the 16-bit length 13: one flag byte plus three times of four bytes. Flag
  // value 7 says that all three times are present.
  std::vector<uint8_t> f = {0x55, 0x54, 13, 0, 0x07};
  // Low byte first: 1700000000 is 0x6553F100 and is stored as 00 F1 53 65.
  for (uint32_t t : {write, access, creation})
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(t >> (8 * i)));
  return f;
}

void WriteRawArchive(const fs::path& path, const std::vector<RawEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  Check(zip != nullptr, "cannot create " + path.string());
  // Check has only recorded the failure, so the function must leave before it uses the null
  // handle.
  if (zip == nullptr) return;
  for (const RawEntry& e : entries) {
    zip_fileinfo info{};
    // A nonzero dosDate makes minizip ignore the broken-down date in the same structure, which
    // stays zero here.
    info.dosDate = kPackedDosTime;
    info.external_fa = e.externalAttributes;
    // The high byte names the host system (3 is Unix, 0 is DOS) and the low byte the format
    // version, 20 for 2.0. It tells a reader whether the upper half of the external attributes is
    // a Unix mode.
    const uLong versionMadeBy = e.unixHost ? (3u << 8) | 20u : 20u;
    const void* extra = e.extra.empty() ? nullptr : e.extra.data();
    const uInt extraSize = static_cast<uInt>(e.extra.size());
    // The same extra bytes go into the local and the central header. The negative window size
    // selects raw deflate without a zlib header, as ZIP entries need.
    Check(zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, extra, extraSize, extra, extraSize, nullptr,
                                  e.method, e.method == 0 ? 0 : Z_BEST_COMPRESSION, 0, -MAX_WBITS, 8,
                                  Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0, 0) == ZIP_OK,
          "cannot add " + e.name);
    // Folder entries and other empty ones consist of headers alone.
    if (!e.data.empty()) zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory, without which the entries could not be listed, so its
  // result counts for the whole archive.
  Check(zipClose(zip, nullptr) == ZIP_OK, "cannot finish " + path.string());
}

void ArchiveSeeds(const fs::path& out, const fs::path& scratch) {
  // Packer archives from a small content folder.
  const fs::path folder = FreshFolder(scratch / "content");
  fs::create_directories(folder / "maps");
  WriteText(folder / "sun.c4e", std::string(64, 'c'));
  WriteText(folder / "maps" / "noise.png", "pixels pixels pixels pixels");
  WriteText(folder / "moontide.mp3", std::string(300, '\x55'));
  std::string error;
  // Check takes its text by reference, so it prints what the call put into error, whichever
  // argument is evaluated first.
  Check(sysPackContentFolder(out / "content.zip", folder, error), error);
  Check(sysWriteArchive(out / "single.zip", {{"vortex_data/blur_PS.cso", folder / "sun.c4e"}}, error), error);
  Check(sysWriteArchive(out / "empty.zip", {}, error), error);
  // Names that try to leave the root, or to go through the links the target seeds.
  Check(sysWriteArchive(out / "escape.zip",
                        {{"../escape.txt", folder / "sun.c4e"},
                         {"/absolute.txt", folder / "sun.c4e"},
                         {"C:\\windows\\drive.txt", folder / "sun.c4e"},
                         {"vortex_data/../../up.txt", folder / "sun.c4e"},
                         {"vortex_data\\..\\..\\back.txt", folder / "sun.c4e"}},
                        error),
        error);
  // These names match the links that SeedRoot of the archive target creates. Followed through the
  // link, "dirlink/keep.txt" would land on the sentinel's own keep.txt, and writing in place to
  // "vortex_data/hardlink" would change that same file.
  Check(sysWriteArchive(out / "links.zip",
                        {{"vortex_data/dirlink/inside.txt", folder / "sun.c4e"},
                         {"vortex_data/filelink", folder / "sun.c4e"},
                         {"vortex_data/hardlink", folder / "sun.c4e"},
                         {"dirlink/keep.txt", folder / "sun.c4e"}},
                        error),
        error);

  // Entry kinds the packer does not write.
  WriteRawArchive(out / "kinds.zip",
                  {Raw("vortex_data/", "", 0x10),
                   Raw("vortex_data/maps/", "", (040755u << 16) | 0x10, true),
                   Raw("vortex_data/readonly.txt", "read only", 0x21),
                   Raw("vortex_data/unix.txt", "unix mode", 0100644u << 16, true),
                   Raw("vortex_data/unixlink", "../../sentinel/keep.txt", 0120777u << 16, true),
                   Raw("vortex_data/stored.txt", "stored, not deflated", 0x20, false, 0),
                   Raw("vortex_data/times.txt", "with times", 0x20, false, Z_DEFLATED,
                       TimestampField(1700000000u, 1700000100u, 1600000000u))});
}

// ---- scenes ------------------------------------------------------------------------

c4eKeyDesc Key(int32_t frame, int32_t interpolation, D3DXVECTOR3 position, D3DXVECTOR3 rotation = {}) {
  // Sets only these four fields; the rest of the key keeps the defaults of its type.
  c4eKeyDesc key;
  key.frame = frame;
  key.interpolation = interpolation;
  key.position = position;
  key.rotation = rotation;
  return key;
}

c4ePolyObjectDesc Quad(const std::string& name, c4eId id, const std::string& material) {
  c4ePolyObjectDesc o;
  o.name = name;
  o.id = id;
  o.materialName = material;
  // A unit square in the plane z = 0, split along the diagonal from corner 0 to corner 2, both
  // triangles wound the same way.
  o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  o.triangles = {{0, 1, 2}, {0, 2, 3}};
  // One entry per triangle, in the order of its corners; each u, v pair equals the x, y of its
  // corner. The expansion pairs faces with these entries, so this quad gives six vertices.
  o.triangleUVs = {c4eFaceUV{0, 0, 1, 0, 1, 1}, c4eFaceUV{0, 0, 1, 1, 0, 1}};
  return o;
}

c4eSceneDesc RichScene() {
  c4eSceneDesc s;
  s.name = "seed";
  // Three polyobjects, one camera and one light; their ids are numbered 1 to 5 in the same order.
  s.objectCount = 5;
  c4eMaterialDesc m;
  // This material fills block1 to block8, while the second one sets only its index and name, so
  // the reader meets both present and default blocks. The index equals the position in the list.
  m.index = 0;
  m.name = "stone";
  m.block1.present = 1;
  m.block1.colour = {0.8f, 0.7f, 0.6f};
  m.block1.level = 0.5f;
  m.block1.hasMap = 1;
  m.block1.mapName = "stone.png";
  m.block2.present = 1;
  m.block2.colour = {1, 1, 1};
  m.block2.value = 20.0f;
  m.block3 = {1, "stone_n.png"};
  m.block4 = {1, 0.25f};
  m.block5 = {1, "stone_s.png"};
  m.block6 = {1, 0.5f, "glow.png"};
  m.block7 = {1, 0.75f, "sky.dds"};
  m.block8 = {1, "detail.png"};
  s.materials.push_back(m);
  c4eMaterialDesc plain;
  plain.index = 1;
  plain.name = "plain";
  s.materials.push_back(plain);

  c4ePolyObjectDesc ground = Quad("ground [fresnel]", c4eMakeId(1, 0), "stone");
  ground.smooth = 1;
  ground.track.present = 1;
  // Three keys in rising frame order, each with another interpolation kind.
  ground.track.keys = {Key(0, eInterpolationHermite, {0, 0, 0}), Key(10, eInterpolationLinear, {1, 2, 3}, {0, 1, 0}),
                       Key(20, eInterpolationStep, {0, 0, 0})};
  s.polyobjects.push_back(ground);

  c4ePolyObjectDesc wave = Quad("wave [wn]", c4eMakeId(2, 0), "plain");
  // Refers to the ground object above, so the scene contains a parent link that resolves.
  wave.parentId = c4eMakeId(1, 0);
  wave.hasMorph = 1;
  // Unevenly spaced frames with a Hermite one between two linear ones. Each shifts the quad along
  // z by a tenth of its frame number: 0, 0.5 and 1.2.
  for (int32_t f : {0, 5, 12}) {
    c4eMorphFrameDesc frame;
    frame.frame = f;
    frame.interpolation = f == 5 ? eInterpolationHermite : eInterpolationLinear;
    // One position for each base vertex. The scene target aborts if the reader accepts a morph
    // frame with another count.
    for (const D3DXVECTOR3& v : wave.vertices) frame.positions.push_back(v + D3DXVECTOR3(0, 0, 0.1f * f));
    wave.morphFrames.push_back(frame);
  }
  s.polyobjects.push_back(wave);

  c4ePolyObjectDesc pivot;
  pivot.name = "pivot [flare]";
  pivot.id = c4eMakeId(3, 1);
  // An object without a mesh; the scene target skips its mesh check for such objects.
  pivot.noGeometry = 1;
  s.polyobjects.push_back(pivot);

  c4eCameraDesc c;
  c.name = "cam";
  c.id = c4eMakeId(4, 0);
  c.position = {0, 1, -5};
  c.track.present = 1;
  c.track.keys = {Key(0, eInterpolationLinear, {0, 1, -5}), Key(25, eInterpolationHermite, {2, 1, -4}, {0, 0.5f, 0})};
  s.cameras.push_back(c);
  s.environment.colour = {0.1f, 0.1f, 0.2f};
  s.environment.value = 1.0f;
  c4eLightDesc l;
  l.name = "sun";
  l.id = c4eMakeId(5, 0);
  // Aims at the ground object; SceneSeeds replaces this id for the scene whose target is lost.
  l.targetId = c4eMakeId(1, 0);
  l.includeIds = {c4eMakeId(1, 0), c4eMakeId(2, 0)};
  l.type = 1;
  l.colour = {1, 1, 1};
  l.value = 1.0f;
  l.angle = 0.7f;
  l.position = {0, 5, -5};
  s.lights.push_back(l);
  return s;
}

void SceneSeeds(const fs::path& out) {
  WriteFile(out / "rich.c4e", c4eWriteScene(RichScene()));
  c4eSceneDesc empty;
  // A scene with nothing but a name, so the lists of objects and materials stay empty.
  empty.name = "empty";
  WriteFile(out / "empty.c4e", c4eWriteScene(empty));
  c4eSceneDesc flat;
  flat.name = "flat";
  // The scene has no materials, so this name matches none.
  flat.polyobjects.push_back(Quad("quad", c4eMakeId(1, 0), "none"));
  WriteFile(out / "flat.c4e", c4eWriteScene(flat));
  // A light that points at no polyobject: the scene's own error during the update.
  c4eSceneDesc lost = RichScene();
  // RichScene adds exactly one light, so index 0 exists, and its ids end at 5, so 99 stays
  // unresolved.
  lost.lights[0].targetId = c4eMakeId(99, 0);
  WriteFile(out / "lost_target.c4e", c4eWriteScene(lost));
}

// ---- images ------------------------------------------------------------------------

void AppendToVector(void* context, void* data, int size) {
  // stb_image_write may deliver one image in several pieces, so each call appends to the vector
  // passed as context. The caller must clear it between images.
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), p, p + size);
}

std::vector<uint8_t> Pattern(int width, int height, int channels) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
  // Wraps modulo 256: 11, 48, 85 and so on, with 14 at index 7. As 37 is odd, values repeat only
  // after 256 bytes, and each run produces the same pixels.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
  return pixels;
}

// Little-endian, as DDS stores its fields: 0x20534444 becomes the bytes 44 44 53 20, which read
// "DDS ".
void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// An uncompressed DDS: the legacy header with RGBA or BGRA masks, or the DX10 header
// (format 28 R8G8B8A8 or 87 B8G8R8A8); optionally a cube with all six faces.
std::vector<uint8_t> Dds(uint32_t side, uint32_t mips, bool cube, bool dx10, bool bgra, bool alpha) {
  // The magic and header take 128 bytes, and the DX10 header adds 20. The alpha argument affects
  // only the legacy masks; with dx10 the format number decides.
  std::vector<uint8_t> out;
  U32(out, 0x20534444);  // "DDS "
  // Header size, not counting the four magic bytes before it.
  U32(out, 124);
  U32(out, 0x1007 | (mips > 1 ? 0x20000u : 0u));  // caps, height, width, pixel format [, mip count]
  U32(out, side);
  U32(out, side);
  U32(out, side * 4);  // pitch
  U32(out, 0);         // depth
  U32(out, mips);
  for (int i = 0; i < 11; ++i) U32(out, 0);
  U32(out, 32);  // pixel format size
  if (dx10) {
    U32(out, 0x4);  // four-cc
    // Reads "DX10" in the file and announces the extra header. The bit count and the four masks
    // that follow are then zero.
    U32(out, 0x30315844);
    for (int i = 0; i < 5; ++i) U32(out, 0);
  } else {
    // Uncompressed RGB, plus the flag for alpha data. Next come an empty four-cc, 32 bits per
    // pixel and the red, green, blue and alpha masks.
    U32(out, 0x40 | (alpha ? 0x1u : 0u));
    U32(out, 0);
    U32(out, 32);
    U32(out, bgra ? 0x00FF0000u : 0x000000FFu);
    U32(out, 0x0000FF00u);
    U32(out, bgra ? 0x000000FFu : 0x00FF0000u);
    U32(out, alpha ? 0xFF000000u : 0u);
  }
  U32(out, 0x1000 | (mips > 1 ? 0x400008u : 0u));  // caps: texture [, mipmap, complex]
  // The cube flag together with the bits of all six faces.
  U32(out, cube ? 0x200u | 0xFC00u : 0u);
  U32(out, 0);
  U32(out, 0);
  U32(out, 0);
  if (dx10) {
    U32(out, bgra ? 87u : 28u);
    U32(out, 3);  // texture 2D
    // Marks the texture as a cube. The array size after it counts whole cubes, so it stays 1
    // although six faces follow.
    U32(out, cube ? 0x4u : 0u);
    U32(out, 1);
    U32(out, 0);
  }
  uint8_t value = 0;
  // Each face is stored with its whole mip chain before the next face begins. Sides halve down to
  // at least 1: side 4 with three levels gives 64 + 16 + 4 = 84 bytes. The running value wraps at
  // 256 and is not reset between levels or faces.
  for (uint32_t face = 0; face < (cube ? 6u : 1u); ++face)
    for (uint32_t mip = 0; mip < mips; ++mip)
      for (uint32_t i = 0; i < std::max(1u, side >> mip) * std::max(1u, side >> mip) * 4; ++i) out.push_back(value += 29);
  return out;
}

void ImageSeeds(const fs::path& out) {
  std::vector<uint8_t> bytes;
  const auto rgba = Pattern(4, 4, 4);
  // The last argument is the row stride in bytes: 4 pixels of 4 channels are 16, and the grey
  // image's 3 pixels of one channel are 3.
  Check(stbi_write_png_to_func(AppendToVector, &bytes, 4, 4, 4, rgba.data(), 16) != 0, "png");
  WriteFile(out / "rgba.png", bytes);
  bytes.clear();
  const auto grey = Pattern(3, 2, 1);
  Check(stbi_write_png_to_func(AppendToVector, &bytes, 3, 2, 1, grey.data(), 3) != 0, "grey png");
  WriteFile(out / "grey.png", bytes);
  bytes.clear();
  const auto rgb = Pattern(8, 8, 3);
  Check(stbi_write_jpg_to_func(AppendToVector, &bytes, 8, 8, 3, rgb.data(), 80) != 0, "jpeg");
  WriteFile(out / "colour.jpg", bytes);
  bytes.clear();
  // Reuses the start of the 8 by 8 buffer: 3 by 3 pixels of 3 channels need 27 of its 192 bytes.
  // The TGA likewise takes 36 of the 64 RGBA bytes.
  Check(stbi_write_bmp_to_func(AppendToVector, &bytes, 3, 3, 3, rgb.data()) != 0, "bmp");
  WriteFile(out / "small.bmp", bytes);
  bytes.clear();
  Check(stbi_write_tga_to_func(AppendToVector, &bytes, 3, 3, 4, rgba.data()) != 0, "tga");
  WriteFile(out / "small.tga", bytes);

  WriteFile(out / "legacy_rgba_mips.dds", Dds(4, 3, false, false, false, true));
  WriteFile(out / "legacy_bgrx.dds", Dds(2, 1, false, false, true, false));
  WriteFile(out / "dx10_bgra.dds", Dds(2, 1, false, true, true, true));
  WriteFile(out / "cube_legacy.dds", Dds(2, 2, true, false, true, true));
  WriteFile(out / "cube_dx10.dds", Dds(2, 1, true, true, false, true));
}

// ---- shaders -----------------------------------------------------------------------

// The smallest compiled shaders of each stage (distinct contents), at most three each.
void ShaderSeeds(const fs::path& out, const fs::path& shaders) {
  std::map<std::string, std::vector<std::pair<uintmax_t, fs::path>>> byStage;
  std::error_code ec;
  // With an error code a missing folder yields an empty loop instead of an exception, and the
  // Check below reports it.
  for (const auto& entry : fs::directory_iterator(shaders, ec)) {
    const std::string stem = entry.path().stem().string();
    // The length test keeps the subtraction below from wrapping. The last three characters form
    // the group key, so "blur_PS" goes under "_PS".
    if (entry.path().extension() != ".cso" || stem.size() < 3) continue;
    byStage[stem.substr(stem.size() - 3)].push_back({entry.file_size(), entry.path()});
  }
  Check(!ec && !byStage.empty(), "no compiled shaders in " + shaders.string());
  for (auto& [stage, files] : byStage) {
    // Sorts by size and then by path, so the choice does not depend on the order in which the
    // folder is listed.
    std::sort(files.begin(), files.end());
    uintmax_t lastSize = 0;
    int taken = 0;
    for (const auto& [size, path] : files) {
      // Sizes 400, 400, 520, 610 and 700 yield 400, 520 and 610. Because lastSize starts at 0, an
      // empty file is passed over too.
      if (taken == 3) break;
      if (size == lastSize) continue;  // same-sized shaders of a family are near copies
      fs::copy_file(path, out / path.filename(), fs::copy_options::overwrite_existing);
      lastSize = size;
      ++taken;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder> <compiled shader folder>\n");
    // Distinct from the 1 that reports a seed that failed.
    return 2;
  }
  const fs::path corpus = argv[1];
  // Holds the source files for the packer, outside the four corpus folders so that they never
  // become seeds themselves.
  const fs::path scratch = FreshFolder(corpus / ".scratch");
  ArchiveSeeds(FreshFolder(corpus / "archive"), scratch);
  SceneSeeds(FreshFolder(corpus / "c4e"));
  ImageSeeds(FreshFolder(corpus / "image"));
  ShaderSeeds(FreshFolder(corpus / "spirv"), argv[2]);
  std::error_code ec;
  // The error is dropped on purpose: a scratch folder left behind does not change the exit code.
  fs::remove_all(scratch, ec);
  return g_ok ? 0 : 1;
}
