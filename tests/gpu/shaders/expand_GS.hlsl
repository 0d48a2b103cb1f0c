// Expands each point into a square of the half-size given in b0.
cbuffer Params : register(b0) {
  float4 halfSize;
};
struct GSIn {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
[maxvertexcount(4)]
void main(point GSIn input[1], inout TriangleStream<GSIn> stream) {
  const float2 corners[4] = {float2(-1, -1), float2(-1, 1), float2(1, -1), float2(1, 1)};
  for (uint i = 0; i < 4; ++i) {
    GSIn o = input[0];
    o.pos.xy += corners[i] * halfSize.xy;
    stream.Append(o);
  }
}
