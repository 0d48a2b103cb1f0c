// Kaleidoscope: the picture folded into mirrored wedges around the centre, turning with
// time and breathing with the audio level.
#include "fullscreen_ps.hlsli"

cbuffer cbKaleidoscope : register(b0)
{
    float g_fWidth;
    float g_fHeight;
    float g_fTime;      // demo time in ms
    float g_fAudio;     // audio peak 0…1
    float g_fSpeed;     // turns per ms
    float g_fSegments;  // wedges
    float g_fZoom;
    float g_fRepeat;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kPi = 3.14159265f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float aspect = g_fWidth / max(g_fHeight, 1.0f);
    float2 p = (input.texcoord - 0.5f) * float2(aspect, 1.0f);
    float radius = length(p);
    float angle = atan2(p.y, p.x) + g_fTime * g_fSpeed;
    float wedge = 2.0f * kPi / max(g_fSegments, 1.0f);
    angle = abs(fmod(abs(angle), wedge) - wedge * 0.5f);
    float zoom = max(g_fZoom, 0.01f) * (1.0f + g_fAudio * 0.25f);
    float2 uv = float2(cos(angle), sin(angle)) * radius / zoom;
    uv = frac(uv * max(g_fRepeat, 1.0f) * 0.5f + 0.5f);
    uv = 1.0f - abs(1.0f - 2.0f * uv);
    return float4(g_texture.SampleLevel(g_sampler, uv, 0.0f).rgb, 1.0f);
}
