// Reads the particles the compute stage wrote, through t0; no vertex buffer.
struct Particle {
  float px, py, pz;
  float ox, oy, oz;
  float vx, vy, vz;
  float r, g, b, a;
};
cbuffer Matrices : register(b0) { float4x4 mats[6]; };
cbuffer Params : register(b1) { float4 params[17]; };
StructuredBuffer<Particle> particles : register(t0);

struct VertexOut {
  float4 position : SV_Position;
  float4 colour : COLOR0;
};

VertexOut main(uint id : SV_VertexID) {
  Particle p = particles[id];
  VertexOut o;
  o.position = mul(float4(p.px, p.py, p.pz, 1), mats[3]) + params[16];
  o.colour = float4(p.r, p.g, p.b, p.a);
  return o;
}
