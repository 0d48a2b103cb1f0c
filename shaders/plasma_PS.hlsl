// Plasma: overlapping sine fields in moving colours, tinted lightly by the texture. Its
// luminance is the mask that shows the greetings (dark) or the credits (bright) of the
// closing window: the two scenes take turns with one card each, kCardSeconds long from
// kCardStart (the same rhythm as assets/scenes/sceneLetters.cpp), so the field swings from
// dark to bright once per card and the sine pattern shapes the wipe between them.
#include "fullscreen_ps.hlsli"

cbuffer cbPlasma : register(b0)
{
    float g_fTime;      // seconds
    float3 g_vUnused;   // not set by the program
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kCardStart = 70.8f + 0.3f;  // the window's start plus the first card's entrance
static const float kCardSeconds = 1.8f;
static const int kCards = 6;
// How far the swing overshoots the mask's soft step: most of each card is held fully on
// one side, the rest is the wipe.
static const float kSwing = 1.2f;
// How much the sine pattern moves the mask's edge.
static const float kPattern = 0.3f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 p = input.texcoord * 8.0f;
    float t = g_fTime;
    float v = sin(p.x + t);
    v += sin((p.y + t) * 0.5f);
    v += sin((p.x + p.y + t) * 0.5f);
    float2 c = p + float2(sin(t / 3.0f), cos(t / 2.0f)) * 4.0f;
    v += sin(sqrt(dot(c, c) + 1.0f) + t);
    v *= 0.5f;
    float3 hue = float3(sin(v * 3.14159f), sin(v * 3.14159f + 2.094f), sin(v * 3.14159f + 4.188f)) * 0.5f + 0.5f;
    float3 texel = g_texture.Sample(g_sampler, input.texcoord).rgb;
    hue = lerp(hue, hue * texel, 0.25f);

    // Card k's middle is at phase k + 0.5: even cards dark, odd cards bright; before the
    // first and after the last card the field stays on that card's side.
    float phase = clamp((t - kCardStart) / kCardSeconds, 0.5f, (float)kCards - 0.5f);
    float swing = -cos(3.14159f * (phase - 0.5f));
    float level = saturate(0.5f + kSwing * swing + kPattern * (0.5f * v));
    return float4(hue / max(Luminance(hue), 0.05f) * level, 1.0f);
}
