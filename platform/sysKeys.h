#pragma once
// Virtual-key codes of the demo's 256-entry key array and their mapping from SDL keys.
// The codes are the conventional desktop values, so VK_ESCAPE is 27 as everywhere.
#include <cstdint>

constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12;  // Alt
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
constexpr uint8_t VK_PRIOR = 0x21;
constexpr uint8_t VK_NEXT = 0x22;
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SNAPSHOT = 0x2C;
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint8_t VK_LWIN = 0x5B;
constexpr uint8_t VK_RWIN = 0x5C;
constexpr uint8_t VK_APPS = 0x5D;
constexpr uint8_t VK_NUMPAD0 = 0x60;  // ..VK_NUMPAD9 = 0x69
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
constexpr uint8_t VK_F1 = 0x70;  // ..VK_F24 = 0x87
constexpr uint8_t VK_F4 = 0x73;
constexpr uint8_t VK_F10 = 0x79;
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
constexpr uint8_t VK_OEM_1 = 0xBA;       // ;
constexpr uint8_t VK_OEM_PLUS = 0xBB;    // =
constexpr uint8_t VK_OEM_COMMA = 0xBC;   // ,
constexpr uint8_t VK_OEM_MINUS = 0xBD;   // -
constexpr uint8_t VK_OEM_PERIOD = 0xBE;  // .
constexpr uint8_t VK_OEM_2 = 0xBF;       // /
constexpr uint8_t VK_OEM_3 = 0xC0;       // `
constexpr uint8_t VK_OEM_4 = 0xDB;       // [
constexpr uint8_t VK_OEM_5 = 0xDC;       // backslash
constexpr uint8_t VK_OEM_6 = 0xDD;       // ]
constexpr uint8_t VK_OEM_7 = 0xDE;       // '

// The virtual-key code for an SDL key code (SDL_Keycode); 0 for a key that has none.
// Left and right modifier keys give the generic code (VK_SHIFT, not a left/right one),
// as key messages carry it.
uint8_t VirtualKeyFromSdlKey(int32_t sdlKeycode);
