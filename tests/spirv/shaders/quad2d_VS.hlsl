// The 2D vertex of the post-effect quads: POSITION float3, COLOR float4, TEXCOORD float2.
cbuffer Matrices : register(b0) {
  float4x4 world, view, projection, worldViewProjection, inverseView, inverseProjection;
};

struct VertexIn {
  float3 position : POSITION;
  float4 colour : COLOR;
  float2 uv : TEXCOORD;
};

struct VertexOut {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float2 uv : TEXCOORD0;
};

VertexOut main(VertexIn v) {
  VertexOut o;
  o.position = mul(float4(v.position, 1), worldViewProjection);
  o.colour = v.colour;
  o.uv = v.uv;
  return o;
}
