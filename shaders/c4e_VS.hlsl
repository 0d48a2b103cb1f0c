// Scene vertex shader: transforms the 76-byte scene vertex, optionally waves it along its
// normal, and hands the pixel shader world-space vectors, the view depth and this and the
// previous frame's clip positions (for the motion output).
//
// Interface: b0 eight matrices (512 bytes, transposed on the CPU), b1 camera (16),
// b2 frame (32).

cbuffer Matrices : register(b0)
{
    float4x4 g_mWorld;
    float4x4 g_mView;
    float4x4 g_mProjection;
    float4x4 g_mPreviousWorld;
    float4x4 g_mPreviousView;
    float4x4 g_mPreviousProjection;
    float4x4 g_mLightA;
    float4x4 g_mLightB;
};

cbuffer Camera : register(b1)
{
    float4 g_vCameraPosition;  // xyz, 0
};

cbuffer Frame : register(b2)
{
    float4 g_vTime;        // x: demo milliseconds × 0.01
    uint g_uWave;          // the object waves along its normals
    uint g_uWaveInverted;  // ... in the opposite direction
    float g_fOne;
    float g_fFrameValue;
};

struct VSInput
{
    float3 position : POSITION;
    float3 normal : NORMAL;
    float4 colour : COLOR;
    float2 texcoord : TEXCOORD;
    float3 tangent : TANGENT;
    float3 binormal : BINORMAL;
    uint index : INDEX;
};

#include "c4e_varyings.hlsli"

// Amplitude of the wave, in object units.
static const float kWaveAmplitude = 0.04;

float3 Wave(float3 position, float3 normal, uint index)
{
    if (g_uWave == 0)
        return position;
    float phase = g_vTime.x * 0.5 + (float)(index % 97u) * 0.37 + position.y * 2.0;
    float direction = g_uWaveInverted != 0 ? -1.0 : 1.0;
    return position + normal * (sin(phase) * kWaveAmplitude * direction * g_fOne);
}

c4eVaryings main(VSInput input)
{
    c4eVaryings output;
    float3 objectPosition = Wave(input.position, input.normal, input.index);
    float4 world = mul(float4(objectPosition, 1.0), g_mWorld);
    float4 view = mul(world, g_mView);
    output.position = mul(view, g_mProjection);
    output.worldPosition = world.xyz;
    output.normal = mul(float4(input.normal, 0.0), g_mWorld).xyz;
    output.tangent = mul(float4(input.tangent, 0.0), g_mWorld).xyz;
    output.binormal = mul(float4(input.binormal, 0.0), g_mWorld).xyz;
    output.texcoord = input.texcoord;
    output.colour = input.colour;
    output.viewDepth = view.z;
    output.currentClip = output.position;
    output.toEye = g_vCameraPosition.xyz - world.xyz;
    float4 previousWorld = mul(float4(objectPosition, 1.0), g_mPreviousWorld);
    output.previousClip = mul(mul(previousWorld, g_mPreviousView), g_mPreviousProjection);
    return output;
}
