#pragma once
// The eight scenes of the demo, in load order, and the functions that build each one.
#include <filesystem>
#include <string>
#include <vector>

#include "c4e/c4eWriter.h"

// Lengths of the scenes' animations, in seconds: each covers its window with room to spare
// (the alien scene runs at 1.1 times speed; the hypercube plays forward 7.9 s, then back).
inline constexpr float kSceneShortSeconds = 13.6f;   // kaleidoscope, sun, hypercube, shroom, ufo
inline constexpr float kSceneAlienSeconds = 8.0f;
inline constexpr float kSceneLettersSeconds = 16.0f;  // greets, creds

c4eSceneDesc sceneBuildKaleidoscope();
c4eSceneDesc sceneBuildSun();
c4eSceneDesc sceneBuildHypercube();
c4eSceneDesc sceneBuildShroom();
c4eSceneDesc sceneBuildUfo();
c4eSceneDesc sceneBuildAlien();
// The lettering scenes need the font; false with a message when it cannot be used.
bool sceneBuildGreets(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error);
bool sceneBuildCreds(const std::filesystem::path& font, c4eSceneDesc& scene, std::string& error);

// "kaleidoscope.c4e" … "creds.c4e", in load order.
std::vector<std::string> sceneFileNames();

// Builds and writes every scene into folder; false with a message on the first failure.
bool sceneWriteAll(const std::filesystem::path& folder, std::string& error);
