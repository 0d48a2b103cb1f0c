// Expands a point into a camera-facing quad.
cbuffer Matrices : register(b0) { float4x4 mats[6]; };
cbuffer Params : register(b1) { float4 params; };

struct PointIn {
  float4 position : SV_Position;
  float2 size : SIZE;
};
struct QuadOut {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};

[maxvertexcount(4)]
void main(point PointIn input[1], inout TriangleStream<QuadOut> stream) {
  for (int i = 0; i < 4; ++i) {
    QuadOut o;
    float2 corner = float2(i & 1, i >> 1);
    o.position = mul(input[0].position + float4((corner - 0.5) * input[0].size * params.x, 0, 0), mats[2]);
    o.uv = corner;
    stream.Append(o);
  }
}
