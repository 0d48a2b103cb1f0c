#include "gpu/objects.h"

namespace gpu {

namespace {
// Single-threaded by design (the program's logic runs on one thread).
uint64_t g_nextObjectId = 1;
}  // namespace

Object::Object() : m_id(g_nextObjectId++) {}

uint32_t Object::Release() {
  if (m_refs == 0) return 0;  // over-release: ignore rather than destroy twice
  const uint32_t left = --m_refs;
  if (left == 0) FinalRelease();
  return left;
}

View::View(Resource* resource) : m_resource(resource) {
  if (m_resource) m_resource->AddRef();
}

View::~View() { DropResource(); }

void View::DropResource() {
  Resource* r = m_resource;
  m_resource = nullptr;
  if (r) r->Release();
}

}  // namespace gpu
