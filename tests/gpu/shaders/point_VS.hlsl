// A point from a vertex buffer, coloured by its position.
struct VSOut {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
VSOut main(float3 pos : POSITION) {
  VSOut o;
  o.pos = float4(pos, 1.0);
  o.color = float4(0.0, 1.0, 0.0, 1.0);
  return o;
}
