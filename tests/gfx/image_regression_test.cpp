// Image files found by fuzzing the texture decoder: corrupt JPEG Huffman tables, PNG
// chunks that announce more data than the file holds and the formats outside the texture
// set (a 16-bit PNM overran stb_image's buffer) are refused before stb_image sees them,
// while well-formed files (including the look-alikes of those faults) still decode.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/sysImageFile.h"

namespace {

void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> Pixels(int width, int height, int channels) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 53 + 7);
  return pixels;
}

std::vector<uint8_t> Jpeg() {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> rgb = Pixels(8, 8, 3);
  EXPECT_NE(stbi_write_jpg_to_func(Append, &bytes, 8, 8, 3, rgb.data(), 90), 0);
  return bytes;
}

std::vector<uint8_t> Png() {
  std::vector<uint8_t> bytes;
  const std::vector<uint8_t> rgba = Pixels(4, 4, 4);
  EXPECT_NE(stbi_write_png_to_func(Append, &bytes, 4, 4, 4, rgba.data(), 16), 0);
  return bytes;
}

size_t Find(const std::vector<uint8_t>& bytes, std::vector<uint8_t> what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= bytes.size(); ++i)
    if (std::equal(what.begin(), what.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  ADD_FAILURE() << "pattern not found";
  return 0;
}

// A DHT segment with one AC table of 300 sixteen-bit codes (valid code lengths, but more
// codes than a table holds): stb_image 2.27 writes past its tables reading it.
std::vector<uint8_t> OversizedDht() {
  std::vector<uint8_t> segment = {0xFF, 0xC4, 0x01, 0x3F, 0x10};  // length 2 + 17 + 300, AC table 0
  for (int bits = 1; bits <= 14; ++bits) segment.push_back(0);
  segment.push_back(45);   // 15-bit codes
  segment.push_back(255);  // 16-bit codes
  for (int i = 0; i < 300; ++i) segment.push_back(static_cast<uint8_t>(i));
  return segment;
}

std::vector<uint8_t> Insert(std::vector<uint8_t> bytes, size_t at, const std::vector<uint8_t>& what) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
  return bytes;
}

HRESULT Decode(const std::vector<uint8_t>& bytes) {
  sysImage image;
  return DecodeImage(bytes, &image);
}

TEST(ImageRegression, JpegHuffmanTablesWithMoreThan256CodesAreRefused) {
  const std::vector<uint8_t> jpeg = Jpeg();
  ASSERT_EQ(Decode(jpeg), S_OK);
  const size_t dht = Find(jpeg, {0xFF, 0xC4});
  const size_t sos = Find(jpeg, {0xFF, 0xDA});
  const size_t eoi = jpeg.size() - 2;

  // The announced counts of the file's own first table raised past 256.
  std::vector<uint8_t> raised = jpeg;
  raised[dht + 4 + 16] = 255;
  raised[dht + 4 + 15] = 255;

  // An APP segment whose payload happens to contain FF C4 and a huge table is skipped as
  // the decoder skips it.
  std::vector<uint8_t> app = {0xFF, 0xE5, 0x00, 0x18, 0xFF, 0xC4, 0x00, 0x13, 0x10};
  for (int i = 0; i < 17; ++i) app.push_back(0xFF);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  } cases[] = {
      {"table counts raised in place", raised, false},
      {"oversized table before the frame", Insert(jpeg, dht, OversizedDht()), false},
      {"oversized table after the first scan", Insert(jpeg, eoi, OversizedDht()), false},
      {"oversized table behind fill bytes", Insert(jpeg, dht, Insert(OversizedDht(), 0, {0xFF, 0xFF})), false},
      {"FF C4 inside an APP segment", Insert(jpeg, dht, app), true},
      {"a comment segment before the scan", Insert(jpeg, sos, {0xFF, 0xFE, 0x00, 0x03, 0x00}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes) == S_OK, c.decodes) << c.what;
  }
}

TEST(ImageRegression, PngChunksRunningPastTheFileAreRefused) {
  const std::vector<uint8_t> png = Png();
  ASSERT_EQ(Decode(png), S_OK);
  const size_t idat = Find(png, {'I', 'D', 'A', 'T'}) - 4;
  const size_t iend = Find(png, {'I', 'E', 'N', 'D'}) - 4;

  // An IDAT announcing almost 2 GiB in a file of a few dozen bytes: the decoder would
  // size its buffer to it before reading.
  std::vector<uint8_t> huge(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(idat));
  huge.insert(huge.end(), {0x7F, 0xFF, 0xFF, 0x00, 'I', 'D', 'A', 'T', 0x78, 0x01});

  std::vector<uint8_t> truncated(png.begin(), png.end() - 20);
  std::vector<uint8_t> noCrcAfterEnd(png.begin(), png.end() - 4);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  } cases[] = {
      {"IDAT longer than the file", huge, false},
      {"file cut inside the image data", truncated, false},
      {"IEND without its CRC", noCrcAfterEnd, true},
      {"an empty IDAT first", Insert(png, idat, {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E}), true},
      {"bytes after IEND", Insert(png, png.size(), {1, 2, 3}), true},
      {"an ancillary chunk before IEND", Insert(png, iend, {0, 0, 0, 1, 't', 'E', 'X', 't', 'x', 0, 0, 0, 0}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes) == S_OK, c.decodes) << c.what;
  }
}

TEST(ImageRegression, OnlyTheTextureFormatsReachTheDecoder) {
  std::vector<uint8_t> bmp, tga;
  const std::vector<uint8_t> rgb = Pixels(3, 3, 3), rgba = Pixels(3, 3, 4);
  ASSERT_NE(stbi_write_bmp_to_func(Append, &bmp, 3, 3, 3, rgb.data()), 0);
  ASSERT_NE(stbi_write_tga_to_func(Append, &tga, 3, 3, 4, rgba.data()), 0);
  auto Text = [](const std::string& header, size_t bytes) {
    std::vector<uint8_t> file(header.begin(), header.end());
    file.resize(file.size() + bytes, 0x5A);
    return file;
  };

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool decodes;
  } cases[] = {
      {"BMP", bmp, true},
      {"TGA", tga, true},
      {"16-bit PNM (the decoder read past its buffer)", Text("P6\n1 2\n65535\n", 12), false},
      {"8-bit PGM", Text("P5\n2 2\n255\n", 4), false},
      {"Radiance HDR", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n", 4), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes) == S_OK, c.decodes) << c.what;
  }
}

}  // namespace
