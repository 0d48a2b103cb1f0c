// The scene pixel stage's registers: two cbuffers, t0..t5 2D, t6 a cube, two samplers.
struct Light {
  float4 position, colour, attenuation;
};
cbuffer Material : register(b0) { float4 diffuse, specular, emissive, params, extra; };
cbuffer Lights : register(b1) {
  float4 ambient;
  float4 count;
  Light lights[20];
};
Texture2D t0 : register(t0);
Texture2D t1 : register(t1);
Texture2D t2 : register(t2);
Texture2D t3 : register(t3);
Texture2D t4 : register(t4);
Texture2D t5 : register(t5);
TextureCube environment : register(t6);
SamplerState wrap : register(s0);
SamplerState clampS : register(s1);

float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0, float3 n : NORMAL0) : SV_Target0 {
  float4 c = t0.Sample(wrap, uv) + t1.Sample(wrap, uv) + t2.Sample(clampS, uv) + t3.Sample(clampS, uv);
  c += t4.Sample(wrap, uv) + t5.Sample(wrap, uv) + environment.Sample(clampS, n);
  return c * diffuse + specular + emissive + params + extra + ambient + lights[(uint)count.x].colour;
}
