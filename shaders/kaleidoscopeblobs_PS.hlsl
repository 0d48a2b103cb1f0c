// Kaleidoscope blobs: a field of moving metaballs, mirrored into wedges, lighting the
// picture where the field is strong.
#include "fullscreen_ps.hlsli"
#include "opening.hlsli"

cbuffer cbKaleidoscopeBlobs : register(b0)
{
    float g_fWidth;
    float g_fHeight;
    float g_fTime;      // demo time in ms
    float g_fAudio;     // audio peak 0…1
    float g_fSpeed;     // movement per ms
    float g_fBlobs;     // number of blobs (at most 16)
    float g_fRadius;
    float g_fSharpness;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kPi = 3.14159265f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float aspect = g_fWidth / max(g_fHeight, 1.0f);
    float2 p = (input.texcoord - 0.5f) * float2(aspect, 1.0f);
    float angle = atan2(p.y, p.x);
    float wedge = kPi / 3.0f;
    angle = abs(fmod(abs(angle), wedge) - wedge * 0.5f);
    p = float2(cos(angle), sin(angle)) * length(p);

    float t = g_fTime * g_fSpeed;
    int blobs = clamp((int)g_fBlobs, 1, 16);
    float field = 0.0f;
    for (int i = 0; i < blobs; ++i)
    {
        float fi = (float)i;
        float2 center = float2(sin(t * (1.0f + fi * 0.13f) + fi), cos(t * (0.7f + fi * 0.11f) + fi * 1.7f)) * 0.35f;
        float2 d = p - center;
        float r = max(g_fRadius, 0.01f) * 0.1f * (1.0f + g_fAudio);
        field += r * r / max(dot(d, d), 0.00001f);
    }
    float edge = saturate((field - 1.0f) * max(g_fSharpness, 1.0f) * 0.01f);
    float3 picture = g_texture.SampleLevel(g_sampler, input.texcoord, 0.0f).rgb;
    float3 glow = float3(0.5f + 0.5f * sin(field), 0.5f + 0.5f * sin(field + 2.1f), 0.5f + 0.5f * sin(field + 4.2f));
    return float4(lerp(picture, glow, edge) * Opening(length(p), g_fTime), 1.0f);
}
