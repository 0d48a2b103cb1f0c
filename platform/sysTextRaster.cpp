/*
 * Turns a font family name into an opened font, and text into a block of RGBA pixels. Create finds
 * the font file through fontconfig, initialises SDL_ttf and opens the file; the object it returns
 * holds the font and one TTF_Init, both given back by the destructor. Render draws every line to
 * its own surface, measures them, then copies them one below the other into a transparent image.
 */
#include "platform/sysTextRaster.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/sysString.h"

namespace {

// The demo's text is drawn at the resolution the sizes were chosen for: 96 dots per inch,
// so 12 points are 16 pixels.
constexpr unsigned kDpi = 96;
// Text is a status line or two; a larger picture would only be a runaway string.
constexpr int kMaxImageSide = 4096;

// The file fontconfig picks for a family name (its best match, as any desktop would).
bool ResolveFamily(const std::string& family, std::string* pFile) {
  if (!FcInit()) return false;
  FcPattern* pPattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pPattern) return false;
  FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
  FcDefaultSubstitute(pPattern);
  FcResult result = FcResultNoMatch;
  FcPattern* pMatch = FcFontMatch(nullptr, pPattern, &result);
  FcPatternDestroy(pPattern);
  if (!pMatch) return false;
  FcChar8* szFile = nullptr;
  const bool bFound = FcPatternGetString(pMatch, FC_FILE, 0, &szFile) == FcResultMatch && szFile;
  // The string belongs to pMatch, so it is copied before the pattern is destroyed.
  if (bFound) *pFile = reinterpret_cast<const char*>(szFile);
  FcPatternDestroy(pMatch);
  return bFound;
}

}  // namespace

sysTextRaster* sysTextRaster::Create(const std::wstring& strFamily, float fPoints, std::string* pError) {
  std::string strFile;
  if (!ResolveFamily(sysWideToUtf8(strFamily), &strFile)) {
    if (pError) *pError = "no font matches " + sysWideToUtf8(strFamily);
    return nullptr;
  }
  if (TTF_Init() != 0) {
    if (pError) *pError = std::string("TTF_Init: ") + TTF_GetError();
    return nullptr;
  }
  // Whole points, at least 1: 11.5 becomes 12, and 0.3 becomes 1.
  const int iPoints = std::max(1, static_cast<int>(std::lround(fPoints)));
  TTF_Font* pFont = TTF_OpenFontDPI(strFile.c_str(), iPoints, kDpi, kDpi);
  if (!pFont) {
    if (pError) *pError = "cannot open " + strFile + ": " + TTF_GetError();
    // No object exists yet whose destructor would balance the TTF_Init above.
    TTF_Quit();
    return nullptr;
  }
  sysTextRaster* pRaster = new sysTextRaster();
  pRaster->m_pFont = pFont;
  return pRaster;
}

sysTextRaster::~sysTextRaster() {
  if (m_pFont) {
    TTF_CloseFont(static_cast<TTF_Font*>(m_pFont));
    TTF_Quit();
  }
}

bool sysTextRaster::Render(const std::wstring& strText, uint32_t color, sysTextImage* pImage) const {
  TTF_Font* pFont = static_cast<TTF_Font*>(m_pFont);
  pImage->iWidth = pImage->iHeight = 0;
  pImage->rgba.clear();
  if (strText.empty()) return true;

  // Red is the lowest byte: 0x80FF4020 gives red 0x20, green 0x40, blue 0xFF and alpha 0x80.
  const SDL_Color textColor = {static_cast<Uint8>(color & 0xFF), static_cast<Uint8>((color >> 8) & 0xFF),
                               static_cast<Uint8>((color >> 16) & 0xFF), static_cast<Uint8>(color >> 24)};
  const int iLineSkip = std::max(1, TTF_FontLineSkip(pFont));

  std::vector<SDL_Surface*> lines;
  size_t iStart = 0;
  // The <= admits an empty last line: "ab" plus a newline has size 3, so the passes start at 0 and
  // 3, and iStart 4 ends the loop.
  while (iStart <= strText.size()) {
    const size_t iEnd = std::min(strText.find(L'\n', iStart), strText.size());
    const std::string line = sysWideToUtf8(strText.substr(iStart, iEnd - iStart));
    SDL_Surface* pLine = nullptr;
    // SDL_ttf refuses an empty string; such a line only takes its height.
    if (!line.empty()) {
      SDL_Surface* pRendered = TTF_RenderUTF8_Blended(pFont, line.c_str(), textColor);
      if (pRendered) {
        // RGBA32 lies in memory as red, green, blue, alpha on any byte order, so rows can be
        // copied as they are.
        pLine = SDL_ConvertSurfaceFormat(pRendered, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(pRendered);
      }
    }
    // A null entry keeps its place, since the index sets a line's top.
    lines.push_back(pLine);
    iStart = iEnd + 1;
  }

  int iWidth = 0;
  for (SDL_Surface* pLine : lines) {
    if (pLine) iWidth = std::max(iWidth, pLine->w);
  }
  const int iHeight = std::min(kMaxImageSide, static_cast<int>(lines.size()) * iLineSkip);
  iWidth = std::min(iWidth, kMaxImageSide);
  bool bOk = true;
  if (iWidth > 0 && iHeight > 0) {
    pImage->iWidth = iWidth;
    pImage->iHeight = iHeight;
    pImage->rgba.assign(static_cast<size_t>(iWidth) * iHeight * 4, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
      SDL_Surface* pLine = lines[i];
      if (!pLine) continue;
      if (SDL_LockSurface(pLine) != 0) {
        bOk = false;
        continue;
      }
      const int iTop = static_cast<int>(i) * iLineSkip;
      const int iRows = std::min(pLine->h, iHeight - iTop);
      const int iCols = std::min(pLine->w, iWidth);
      for (int y = 0; y < iRows; ++y) {
        // Surface rows are pitch bytes apart, which may be more than width times 4; the image's
        // rows are packed.
        const uint8_t* pSrc = static_cast<const uint8_t*>(pLine->pixels) + static_cast<size_t>(y) * pLine->pitch;
        std::memcpy(&pImage->rgba[(static_cast<size_t>(iTop + y) * iWidth) * 4], pSrc, static_cast<size_t>(iCols) * 4);
      }
      SDL_UnlockSurface(pLine);
    }
  }
  for (SDL_Surface* pLine : lines) SDL_FreeSurface(pLine);
  return bOk;
}
