/* The stb_image decoder, compiled into the image fuzz target with its instrumentation. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
