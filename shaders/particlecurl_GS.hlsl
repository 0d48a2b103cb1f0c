// Surface particles, geometry stage: a small camera-facing square per particle, a little
// larger near the camera, with the particle's linear view depth for the depth view. The
// square is the part of the sprite that holds its dot (the dot falls to a tenth of its
// brightness at 0.73 of the half-size), so few of its pixels are dropped by the pixel stage.
#include "matrices.hlsli"

cbuffer cbCamera : register(b1)
{
    float3 g_vCamera;   // camera position
    float g_fTime;      // demo time in ms (written by the program)
};

struct GS_INPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
    float viewDepth : TEXCOORD1;
};

// The square's corners in the sprite's half-size units, in strip order. Two triangles: on
// the software rasteriser each triangle is set up and binned on one thread, ahead of the
// shading threads, so a polygon that follows the dot's outline (8 triangles for a decagon)
// costs more there than the corners that the pixel stage drops.
static const float kHalf = 0.75f;
static const float2 kCorners[4] = {
    float2(-kHalf, kHalf), float2(kHalf, kHalf), float2(-kHalf, -kHalf), float2(kHalf, -kHalf) };

[maxvertexcount(4)]
void main(point GS_INPUT input[1], inout TriangleStream<PS_INPUT> stream)
{
    float3 center = input[0].position.xyz;
    float distance = length(center - g_vCamera);
    float size = clamp(160.0f / max(distance, 1.0f), 0.3f, 2.5f);
    float3 right = float3(g_mView[0][0], g_mView[1][0], g_mView[2][0]) * size;
    float3 up = float3(g_mView[0][1], g_mView[1][1], g_mView[2][1]) * size;
    float4x4 viewProjection = mul(g_mView, g_mProjection);
    float viewDepth = max(mul(float4(center, 1.0f), g_mView).z, 0.0f);
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        float2 corner = kCorners[i];
        PS_INPUT output;
        float3 position = center + right * corner.x + up * corner.y;
        output.position = mul(float4(position, 1.0f), viewProjection);
        output.color = input[0].color;
        output.viewDepth = viewDepth;
        output.texcoord = float2(corner.x * 0.5f + 0.5f, 0.5f - corner.y * 0.5f);
        stream.Append(output);
    }
    stream.RestartStrip();
}
