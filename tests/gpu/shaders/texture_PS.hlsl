// Samples t0 with s0 at uv = the pixel's position mapped through a scale and offset.
cbuffer Params : register(b0) {
  float4 uvMap;  // uv = pixel / size * scale + offset: xy scale, zw offset
  float4 sizeLod;  // xy target size, z lod
};
Texture2D tex : register(t0);
SamplerState samp : register(s0);
float4 main(float4 pos : SV_Position) : SV_Target0 {
  float2 uv = pos.xy / sizeLod.xy * uvMap.xy + uvMap.zw;
  return tex.SampleLevel(samp, uv, sizeLod.z);
}
