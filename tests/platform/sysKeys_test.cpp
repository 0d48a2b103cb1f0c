/*
 * Checks the translation of SDL key codes to Windows virtual key codes, one table row per key.
 */
#include "platform/sysKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(sysKeys, SdlKeysMapToVirtualKeyCodes) {
  struct Case {
    SDL_Keycode sdl;
    int vk;
  };
  // Letters map to their upper-case code, left and right modifiers share one code, and both Enter
  // keys give 0x0D. Function keys count up from 0x70, so F13 is 0x70 + 12 = 0x7C. Keys without a
  // mapping give 0.
  const Case cases[] = {
      {SDLK_ESCAPE, 27},       {SDLK_RETURN, 0x0D},     {SDLK_KP_ENTER, 0x0D},  {SDLK_SPACE, 0x20},
      {SDLK_a, 'A'},           {SDLK_z, 'Z'},           {SDLK_0, '0'},          {SDLK_9, '9'},
      {SDLK_F1, 0x70},         {SDLK_F4, 0x73},         {SDLK_F12, 0x7B},       {SDLK_F13, 0x7C},
      {SDLK_F24, 0x87},        {SDLK_LEFT, 0x25},       {SDLK_UP, 0x26},        {SDLK_RIGHT, 0x27},
      {SDLK_DOWN, 0x28},       {SDLK_LSHIFT, 0x10},     {SDLK_RSHIFT, 0x10},    {SDLK_LCTRL, 0x11},
      {SDLK_RALT, 0x12},       {SDLK_KP_0, 0x60},       {SDLK_KP_1, 0x61},      {SDLK_KP_9, 0x69},
      {SDLK_KP_PLUS, 0x6B},    {SDLK_BACKSPACE, 0x08},  {SDLK_TAB, 0x09},       {SDLK_DELETE, 0x2E},
      {SDLK_PAGEUP, 0x21},     {SDLK_PAGEDOWN, 0x22},   {SDLK_SEMICOLON, 0xBA}, {SDLK_QUOTE, 0xDE},
      {SDLK_UNKNOWN, 0},       {SDLK_VOLUMEUP, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromSdlKey(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
  }
}
