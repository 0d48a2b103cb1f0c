// Kaleidoscope: the picture folded into mirrored wedges around the centre. The values:
// speed (turns of the pattern per ms, in radians), segments (the pattern has twice as many
// mirror-symmetric wedges, at least two, so the fold is seamless all the way round), zoom
// and repeat (mirrored tiles of the texture along the radius). The audio peak drives it:
// the zoom breathes in by up to a quarter, the pattern turns a little further and the
// colours lift by up to 35 % on a loud beat.
#include "fullscreen_ps.hlsli"
#include "opening.hlsli"

cbuffer cbKaleidoscope : register(b0)
{
    float g_fWidth;
    float g_fHeight;
    float g_fTime;      // demo time in ms
    float g_fAudio;     // audio peak 0…1
    float g_fSpeed;     // radians per ms
    float g_fSegments;
    float g_fZoom;
    float g_fRepeat;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kPi = 3.14159265f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float audio = saturate(g_fAudio);
    float aspect = g_fWidth / max(g_fHeight, 1.0f);
    float2 p = (input.texcoord - 0.5f) * float2(aspect, 1.0f);
    float radius = length(p);
    float wedges = max(round(g_fSegments * 2.0f), 2.0f);
    float wedge = 2.0f * kPi / wedges;
    float angle = atan2(p.y, p.x) + g_fTime * g_fSpeed + audio * 0.15f;
    angle = abs(angle - wedge * floor(angle / wedge) - wedge * 0.5f);
    float zoom = max(g_fZoom, 0.01f) * (1.0f + audio * 0.25f);
    float2 uv = float2(cos(angle), sin(angle)) * radius / zoom;
    // The tiles drift slowly, so the pattern keeps flowing between the beats.
    uv = frac(uv * max(g_fRepeat, 1.0f) * 0.5f + 0.5f + g_fTime * 0.00002f);
    uv = 1.0f - abs(1.0f - 2.0f * uv);
    float3 color = g_texture.SampleLevel(g_sampler, uv, 0.0f).rgb;
    return float4(color * (1.0f + 0.35f * audio) * Opening(radius, g_fTime), 1.0f);
}
