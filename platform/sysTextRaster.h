#pragma once
// Text rasterisation for the status-text font: a face resolved by family name through
// fontconfig, opened with SDL2_ttf at 96 dpi, renders multi-line text into an RGBA
// pixel buffer (straight alpha, top row first).
#include <cstdint>
#include <string>
#include <vector>

struct sysTextImage {
  int iWidth = 0;
  int iHeight = 0;
  std::vector<uint8_t> rgba;  // iWidth * iHeight * 4 bytes
};

class sysTextRaster {
public:
  // Resolves strFamily ("Arial") with fontconfig and opens the matched file at fPoints
  // (12 points = 16 pixels at 96 dpi). Null with the reason in *pError on failure.
  static sysTextRaster* Create(const std::wstring& strFamily, float fPoints, std::string* pError);
  ~sysTextRaster();
  sysTextRaster(const sysTextRaster&) = delete;
  sysTextRaster& operator=(const sysTextRaster&) = delete;

  // Renders the lines of strText ("\n" separated; each line below the previous one by the
  // face's line skip) in colour 0xAABBGGRR on a transparent background. Empty text gives
  // an empty image. False when the text cannot be rendered.
  bool Render(const std::wstring& strText, uint32_t color, sysTextImage* pImage) const;

private:
  sysTextRaster() = default;
  void* m_pFont = nullptr;  // TTF_Font
};
