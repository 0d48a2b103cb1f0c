// Reads a particle through a shader-resource view; no vertex buffer.
struct Particle {
  float px, py, pz;
  float ox, oy, oz;
  float vx, vy, vz;
  float r, g, b, a;
};
StructuredBuffer<Particle> particles : register(t0);
struct VSOut {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
VSOut main(uint id : SV_VertexID) {
  Particle p = particles[id];
  VSOut o;
  o.pos = float4(p.px, p.py, p.pz, 1.0);
  o.color = float4(p.r, p.g, p.b, p.a);
  return o;
}
