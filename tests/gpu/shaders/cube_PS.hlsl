// Samples a cube map in the direction given for the draw.
cbuffer Params : register(b0) {
  float4 dir;
};
TextureCube cube : register(t0);
SamplerState samp : register(s0);
float4 main(float4 pos : SV_Position) : SV_Target0 {
  return cube.SampleLevel(samp, dir.xyz, 0);
}
