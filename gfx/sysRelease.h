#pragma once
// Releasing the device objects that a class holds by pointer.

// Releases p once and forgets it, so that a second shutdown, or a destructor after an
// explicit one, releases nothing again. A null p is left alone.
template <typename T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
