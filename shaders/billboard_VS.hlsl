// Billboards: each point is moved into world space; the geometry stage makes its quad.
#include "matrices.hlsli"

struct VS_INPUT
{
    float3 position : POSITION;
    float2 size : SIZE;
    float4 color : COLOR0;
};

struct GS_INPUT
{
    float4 position : POSITION;
    float2 size : SIZE;
    float4 color : COLOR0;
};

GS_INPUT main(VS_INPUT input)
{
    GS_INPUT output;
    output.position = mul(float4(input.position, 1.0f), g_mWorld);
    output.size = input.size;
    output.color = input.color;
    return output;
}
