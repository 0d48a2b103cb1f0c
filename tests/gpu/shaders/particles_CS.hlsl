// Writes the particles of a 52-byte record (declared as scalars to keep D3D packing).
struct Particle {
  float px, py, pz;
  float ox, oy, oz;
  float vx, vy, vz;
  float r, g, b, a;
};
cbuffer Params : register(b0) {
  uint count;
  float step;
  float2 pad;
};
RWStructuredBuffer<Particle> particles : register(u0);
[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
  uint i = id.x;
  if (i >= count) return;
  Particle p = particles[i];
  p.px = -0.75 + step * i;
  p.py = 0.0;
  p.pz = 0.5;
  p.r = 1.0;
  p.g = i / 8.0;
  p.b = 0.0;
  p.a = 1.0;
  particles[i] = p;
}
