// Transforms a coloured vertex by a world-view-projection matrix uploaded transposed.
cbuffer Matrices : register(b0) {
  float4x4 mWVP;
};
struct VSIn {
  float3 pos : POSITION;
  float4 color : COLOR;
};
struct VSOut {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
VSOut main(VSIn v) {
  VSOut o;
  o.pos = mul(float4(v.pos, 1.0), mWVP);
  o.color = v.color;
  return o;
}
