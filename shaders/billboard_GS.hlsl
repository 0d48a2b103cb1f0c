// Billboards: a camera-facing quad of the point's size around each world-space point.
#include "matrices.hlsli"

cbuffer cbBillboard : register(b1)
{
    float4 g_vCamera;   // camera position (x, y, z)
};

struct GS_INPUT
{
    float4 position : POSITION;
    float2 size : SIZE;
    float4 color : COLOR0;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

[maxvertexcount(4)]
void main(point GS_INPUT input[1], inout TriangleStream<PS_INPUT> stream)
{
    // The view's right and up axes are its first two columns.
    float3 right = float3(g_mView[0][0], g_mView[1][0], g_mView[2][0]) * input[0].size.x * 0.5f;
    float3 up = float3(g_mView[0][1], g_mView[1][1], g_mView[2][1]) * input[0].size.y * 0.5f;
    float4x4 viewProjection = mul(g_mView, g_mProjection);
    const float2 corners[4] = { float2(-1.0f, 1.0f), float2(1.0f, 1.0f), float2(-1.0f, -1.0f), float2(1.0f, -1.0f) };
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        PS_INPUT output;
        float3 position = input[0].position.xyz + right * corners[i].x + up * corners[i].y;
        output.position = mul(float4(position, 1.0f), viewProjection);
        output.color = input[0].color;
        output.texcoord = float2(corners[i].x * 0.5f + 0.5f, 0.5f - corners[i].y * 0.5f);
        stream.Append(output);
    }
    stream.RestartStrip();
}
