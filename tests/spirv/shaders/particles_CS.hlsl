// A 52-byte particle declared as thirteen scalars, written through u0.
struct Particle {
  float px, py, pz;
  float ox, oy, oz;
  float vx, vy, vz;
  float r, g, b, a;
};
cbuffer Threads : register(b0) { uint4 threads; };
cbuffer Step : register(b1) { float dt, time, strength; };
RWStructuredBuffer<Particle> particles : register(u0);

[numthreads(1024, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
  Particle p = particles[id.x];
  p.px += p.vx * dt * strength + time * threads.x;
  particles[id.x] = p;
}
