#include "assets/scenes/sceneText.h"

#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

using Contour = std::vector<D3DXVECTOR2>;

// Collects the flattened contours of one outline (font units).
struct OutlineWalk {
  std::vector<Contour> contours;
  D3DXVECTOR2 pen;
  int steps = 6;

  static D3DXVECTOR2 At(const FT_Vector* v) { return {static_cast<float>(v->x), static_cast<float>(v->y)}; }
  void Add(const D3DXVECTOR2& p) {
    Contour& c = contours.back();
    if (!c.empty() && c.back() == p) return;
    c.push_back(p);
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->contours.emplace_back();
    w->pen = At(to);
    w->Add(w->pen);
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    w->pen = At(to);
    w->Add(w->pen);
    return 0;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    const D3DXVECTOR2 p0 = w->pen, p1 = At(control), p2 = At(to);
    for (int i = 1; i <= w->steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(w->steps), s = 1.0f - t;
      w->Add({s * s * p0.x + 2 * s * t * p1.x + t * t * p2.x, s * s * p0.y + 2 * s * t * p1.y + t * t * p2.y});
    }
    w->pen = p2;
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<OutlineWalk*>(user);
    const D3DXVECTOR2 p0 = w->pen, p1 = At(c1), p2 = At(c2), p3 = At(to);
    for (int i = 1; i <= w->steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(w->steps), s = 1.0f - t;
      const float a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
      w->Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    w->pen = p3;
    return 0;
  }
};

// What the tessellator's callbacks fill: the triangle corners as indices into `points`.
struct TessVertex {
  int32_t index;
};

struct TessResult {
  std::deque<std::array<GLdouble, 3>> points;  // deques keep addresses stable for GLU
  std::deque<TessVertex> vertices;
  std::vector<int32_t> corners;
  GLenum error = 0;
};

void OnBegin(GLenum, void*) {}
void OnEdgeFlag(GLboolean, void*) {}  // its presence makes GLU emit plain triangles
void OnVertex(void* vertex, void* data) {
  static_cast<TessResult*>(data)->corners.push_back(static_cast<TessVertex*>(vertex)->index);
}
void OnError(GLenum error, void* data) { static_cast<TessResult*>(data)->error = error; }
void OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* result = static_cast<TessResult*>(data);
  result->points.push_back({coords[0], coords[1], coords[2]});
  result->vertices.push_back({static_cast<int32_t>(result->points.size() - 1)});
  *out = &result->vertices.back();
}

// Boundary mode: the outline of the filled region as separate closed loops, exterior loops
// counter-clockwise and holes clockwise (seen from +z), overlaps between contours merged.
struct BoundaryResult {
  std::deque<std::array<GLdouble, 3>> points;
  std::deque<TessVertex> vertices;
  std::vector<Contour> loops;
  GLenum error = 0;
};

void OnLoopBegin(GLenum, void* data) { static_cast<BoundaryResult*>(data)->loops.emplace_back(); }
void OnLoopVertex(void* vertex, void* data) {
  auto* result = static_cast<BoundaryResult*>(data);
  const auto& p = result->points[static_cast<size_t>(static_cast<TessVertex*>(vertex)->index)];
  result->loops.back().push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
}
void OnLoopError(GLenum error, void* data) { static_cast<BoundaryResult*>(data)->error = error; }
void OnLoopCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* result = static_cast<BoundaryResult*>(data);
  result->points.push_back({coords[0], coords[1], coords[2]});
  result->vertices.push_back({static_cast<int32_t>(result->points.size() - 1)});
  *out = &result->vertices.back();
}

template <typename Fn>
_GLUfuncptr Callback(Fn fn) {
  return reinterpret_cast<_GLUfuncptr>(fn);
}

// Removes points that lie on the line through their neighbours, including the tips of
// zero-width spikes where a loop runs along an edge and back: they would leave walls and
// cap edges that do not meet.
void DropStraightPoints(Contour& loop) {
  bool changed = true;
  while (changed && loop.size() >= 3) {
    changed = false;
    for (size_t i = 0; i < loop.size() && loop.size() >= 3; ++i) {
      const D3DXVECTOR2& a = loop[(i + loop.size() - 1) % loop.size()];
      const D3DXVECTOR2& b = loop[i];
      const D3DXVECTOR2& c = loop[(i + 1) % loop.size()];
      const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
      const double cross = ux * vy - uy * vx;
      const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
      if (lengths == 0.0 || std::fabs(cross) <= 1e-4 * lengths) {
        loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
}

// Hands the contours to the tessellator as one polygon, with result as its data. Each
// point is kept in result.points, where GLU reads it, and its index in result.vertices.
template <class Result>
void FeedContours(GLUtesselator* tess, const std::vector<Contour>& contours, Result& result) {
  gluTessBeginPolygon(tess, &result);
  for (const Contour& c : contours) {
    gluTessBeginContour(tess);
    for (const D3DXVECTOR2& p : c) {
      result.points.push_back({p.x, p.y, 0.0});
      result.vertices.push_back({static_cast<int32_t>(result.points.size() - 1)});
      gluTessVertex(tess, result.points.back().data(), &result.vertices.back());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
}

bool Boundary(const std::vector<Contour>& contours, std::vector<Contour>& loops) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return false;
  BoundaryResult result;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(OnLoopBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(OnLoopVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(OnLoopCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(OnLoopError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  FeedContours(tess, contours, result);
  gluDeleteTess(tess);
  if (result.error != 0) return false;
  loops.clear();
  for (Contour& loop : result.loops) {
    // Contours that share an edge leave zero-area slivers in the boundary: drop them (in
    // font units, a loop smaller than one square unit is nothing a reader could see).
    DropStraightPoints(loop);
    double area = 0.0;
    for (size_t i = 0; i < loop.size(); ++i) {
      const D3DXVECTOR2 &a = loop[i], &b = loop[(i + 1) % loop.size()];
      area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (loop.size() >= 3 && std::fabs(area) * 0.5 >= 1.0) loops.push_back(std::move(loop));
  }
  return true;
}

// Triangulates the contours (font units); triangles come back as corner indices into
// result.points.
bool Tessellate(const std::vector<Contour>& contours, TessResult& result) {
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr) return false;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, Callback(OnBegin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, Callback(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, Callback(OnVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, Callback(OnCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, Callback(OnError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  FeedContours(tess, contours, result);
  gluDeleteTess(tess);
  return result.error == 0 && result.corners.size() % 3 == 0;
}

}  // namespace

bool sceneExtrudeText(const std::filesystem::path& font, const std::string& text, const sceneTextStyle& style,
                      sceneMesh& mesh, float& width, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, font.c_str(), 0, &face) != 0) {
    error = "not a usable font: " + font.string();
    return false;
  }
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);
  const float scale = style.height / static_cast<float>(face->units_per_EM);
  const float ascender = static_cast<float>(face->ascender) * scale;

  struct Piece {
    std::vector<Contour> contours;
    float penX;
  };
  std::vector<Piece> pieces;
  float penX = 0.0f;
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
        penX += static_cast<float>(kern.x) * scale;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      error = std::string("no outline for '") + static_cast<char>(ch) + "' in " + font.string();
      return false;
    }
    OutlineWalk walk;
    walk.steps = style.curveSteps;
    FT_Outline_Funcs funcs{};
    funcs.move_to = OutlineWalk::MoveTo;
    funcs.line_to = OutlineWalk::LineTo;
    funcs.conic_to = OutlineWalk::ConicTo;
    funcs.cubic_to = OutlineWalk::CubicTo;
    FT_Outline& outline = face->glyph->outline;
    // Outlines that fill on the left (PostScript order) are walked the other way round so
    // the side walls always face out.
    const bool fillsRight = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE;
    FT_Outline_Decompose(&outline, &funcs, &walk);
    Piece piece{{}, penX};
    for (Contour& c : walk.contours) {
      if (c.size() > 1 && c.front() == c.back()) c.pop_back();
      if (c.size() < 3) continue;
      if (!fillsRight) std::reverse(c.begin(), c.end());
      piece.contours.push_back(std::move(c));
    }
    pieces.push_back(std::move(piece));
    penX += static_cast<float>(face->glyph->advance.x) * scale;
    previous = glyph;
  }
  width = penX;
  const float invWidth = width > 0.0f ? 1.0f / width : 0.0f;
  auto uvOf = [&](float x, float y) { return D3DXVECTOR2(x * invWidth, (ascender - y) / ascender); };

  for (const Piece& piece : pieces) {
    if (piece.contours.empty()) continue;
    // Glyphs may be drawn with overlapping contours (a bar across a stem): walls and caps
    // are made from the merged outline, so no wall stands inside the letter.
    std::vector<Contour> loops;
    TessResult result;
    if (!Boundary(piece.contours, loops) || !Tessellate(loops, result)) {
      error = "cannot tessellate a glyph of \"" + text + "\"";
      return false;
    }
    // Front and back caps share the tessellated points.
    const int32_t front = static_cast<int32_t>(mesh.vertices.size());
    for (const auto& p : result.points)
      mesh.AddVertex({static_cast<float>(p[0]) * scale + piece.penX, static_cast<float>(p[1]) * scale, 0.0f});
    const int32_t back = static_cast<int32_t>(mesh.vertices.size());
    for (const auto& p : result.points)
      mesh.AddVertex({static_cast<float>(p[0]) * scale + piece.penX, static_cast<float>(p[1]) * scale, style.depth});
    for (size_t i = 0; i + 2 < result.corners.size(); i += 3) {
      const int32_t a = result.corners[i], b = result.corners[i + 1], c = result.corners[i + 2];
      const D3DXVECTOR3 &pa = mesh.vertices[static_cast<size_t>(front + a)],
                        &pb = mesh.vertices[static_cast<size_t>(front + b)],
                        &pc = mesh.vertices[static_cast<size_t>(front + c)];
      mesh.AddFacing(front + a, front + b, front + c, uvOf(pa.x, pa.y), uvOf(pb.x, pb.y), uvOf(pc.x, pc.y),
                     {0.0f, 0.0f, -1.0f});
      mesh.AddFacing(back + a, back + b, back + c, uvOf(pa.x, pa.y), uvOf(pb.x, pb.y), uvOf(pc.x, pc.y),
                     {0.0f, 0.0f, 1.0f});
    }
    // Side walls: the merged loops fill to the left of their direction, so outward is to
    // the right.
    for (const Contour& c : loops) {
      const size_t n = c.size();
      std::vector<int32_t> f(n), b(n);
      for (size_t i = 0; i < n; ++i) {
        const float x = c[i].x * scale + piece.penX, y = c[i].y * scale;
        f[i] = mesh.AddVertex({x, y, 0.0f});
        b[i] = mesh.AddVertex({x, y, style.depth});
      }
      for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const D3DXVECTOR2 d(c[j].x - c[i].x, c[j].y - c[i].y);
        const D3DXVECTOR3 out(d.y, -d.x, 0.0f);
        const float u0 = (c[i].x * scale + piece.penX) * invWidth, u1 = (c[j].x * scale + piece.penX) * invWidth;
        mesh.AddFacing(f[i], f[j], b[i], {u0, 0.0f}, {u1, 0.0f}, {u0, 1.0f}, out);
        mesh.AddFacing(f[j], b[j], b[i], {u1, 0.0f}, {u1, 1.0f}, {u0, 1.0f}, out);
      }
    }
  }
  return true;
}
