#pragma once
// The pictures of the content folder, each drawn by code. Sizes are fixed here; the
// catalogue (texCatalogue.h) names them and picks the file format.
#include "assets/textures/texFont.h"
#include "assets/textures/texImage.h"

// A colour from hue (0 … 1, wrapping), saturation and value.
texColour texHsv(float hue, float saturation, float value);

// Pictures of the post effects, overlays and start-up.
texImage texDrawLoading(const texFont& large, const texFont& small);   // 1280 × 720, opaque
texImage texDrawTestCard(const texFont& font);                          // 512 × 512
texImage texDrawSsaoNoise();                                            // 64 × 64
texImage texDrawRadialFlash();                                          // 512 × 512, alpha
texImage texDrawLogo(const texFont& font);                              // 1024 × 320, alpha
texImage texDrawParticleSpot();                                         // 128 × 128, alpha
texImage texDrawNoise64();                                              // 64 × 64, tiling
texImage texDrawSnailShell();                                           // 512 × 512
texImage texDrawDofRadial();                                            // 256 × 256
texImage texDrawVignette();                                             // 512 × 512, alpha
texImage texDrawDirtyLens();                                            // 1280 × 720
texImage texDrawBokehPentagon();                                        // 128 × 128
texImage texDrawParticleDot();                                          // 64 × 64

// Maps of the scenes' materials.
texImage texDrawSunSurface();   // 512 × 256, wraps around a sphere
texImage texDrawPlanetRock();   // 512 × 256
texImage texDrawPlanetGas();    // 512 × 256
texImage texDrawStarfield();    // 1024 × 512
texImage texDrawMoss();         // 512 × 512, tiling
texImage texDrawShroomCap();    // 256 × 256
texImage texDrawShroomStem();   // 256 × 256
texImage texDrawSand();         // 512 × 512, tiling
texImage texDrawHullPanels();   // 512 × 512
texImage texDrawHullNormals();  // 512 × 512, tangent-space normals of the panel seams
texImage texDrawHullGlow();     // 512 × 512, window lights on black
texImage texDrawFloorTiles();   // 512 × 512, tiling
texImage texDrawChrome();       // 256 × 256, banded metal for the lettering
texImage texDrawBladeMask();    // 64 × 64, a grass blade in white on black (cut-out mask)

// One face of the sky cube (0 … 5 = +X, −X, +Y, −Y, +Z, −Z), `size` pixels square.
texImage texDrawSkyFace(int face, int size);
