// Motion blur: samples of the colour along each pixel's motion vector (the motion target
// holds the screen-space motion in texture coordinates in red and green).
#include "fullscreen_ps.hlsli"

cbuffer cbMotionblur : register(b0)
{
    float g_fIntensity;
    float g_fInvSamples;    // 1 / number of samples
    float g_fFrameRatio;    // frames per second / target frames per second
    // the fourth value of the buffer is not written
};

Texture2D g_color : register(t0);
Texture2D g_motion : register(t1);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 motion = g_motion.Sample(g_sampler, input.texcoord).rg * g_fIntensity * g_fFrameRatio;
    int samples = clamp((int)round(1.0f / max(g_fInvSamples, 0.03125f)), 1, 32);
    float4 sum = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        float t = samples > 1 ? (float)i / (float)(samples - 1) - 0.5f : 0.0f;
        sum += g_color.SampleLevel(g_sampler, input.texcoord + motion * t, 0.0f);
    }
    return sum / (float)samples;
}
