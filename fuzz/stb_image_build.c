/* The stb_image decoder, compiled into the image fuzz target with its instrumentation.
   Sides are capped far below the texture limit so that a few corrupt header bytes cannot
   make every execution decode a picture of hundreds of megapixels; the parsing and
   decoding code is the same at any size. */
#define STBI_MAX_DIMENSIONS 512
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
