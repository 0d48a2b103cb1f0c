// One resource of every register class and shape, at registers other than 0, to pin
// down which binding shift applies to which.
cbuffer Constants : register(b2) { float4 k; };
Texture2D image : register(t3);
StructuredBuffer<float4> items : register(t4);
TextureCube sky : register(t5);
SamplerState linearClamp : register(s1);
RWStructuredBuffer<float> results : register(u1);
RWTexture2D<float4> target : register(u2);

[numthreads(8, 4, 2)]
void main(uint3 id : SV_DispatchThreadID) {
  float4 v = image.SampleLevel(linearClamp, id.xy / 8.0, 0) + items[id.x] + sky.SampleLevel(linearClamp, id, 0);
  results[id.x] = v.x + k.x;
  target[id.xy] = v;
}
