// The scene vertex: seven elements, the last an unsigned index.
cbuffer Matrices : register(b0) { float4x4 m[8]; };
cbuffer Camera : register(b1) { float4 eye; };
cbuffer Frame : register(b2) { float4 frame[2]; };

struct VertexIn {
  float3 position : POSITION;
  float3 normal : NORMAL;
  float4 colour : COLOR;
  float2 uv : TEXCOORD;
  float3 tangent : TANGENT;
  float3 binormal : BINORMAL;
  uint index : INDEX;
};

struct VertexOut {
  float4 position : SV_Position;
  float4 colour : COLOR0;
  float3 basis : TEXCOORD0;
};

VertexOut main(VertexIn v) {
  VertexOut o;
  o.position = mul(float4(v.position, 1), m[v.index & 7]) + eye + frame[1];
  o.colour = v.colour * v.uv.x;
  o.basis = v.normal + v.tangent + v.binormal;
  return o;
}
