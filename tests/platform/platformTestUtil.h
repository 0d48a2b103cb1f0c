#pragma once
// Helpers shared by the platform tests: skipping without an X display and running the
// X inspection tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Skips the current test when there is no X display to talk to.
#define SKIP_WITHOUT_DISPLAY()                                              \
  do {                                                                      \
    const char* display = std::getenv("DISPLAY");                           \
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)"; \
  } while (0)

// Runs a fixed command and returns what it printed on stdout.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}
