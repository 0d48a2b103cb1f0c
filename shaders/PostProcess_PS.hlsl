// The colour collection at the end of the post chain. Each group whose fourth value is a
// switch applies only when the switch is on (> 0.5); the booleans apply when non-zero.
// In order:
//  pixel distortion  rows shifted sideways by a wave running down the screen: x strength
//                    (pixels at 1280 wide), y speed (wave cycles per ms); the audio peak
//                    widens it and the random value jitters its phase
//  noise             film grain added: z amount, the pattern new every frame (random value),
//                    stronger with the audio peak
//  greyscale         the colour replaced by its dot product with the xyz weights (normalised;
//                    all zero: luminance weights)
//  black and white   luminance thresholded at 0.5
//  sepia             luminance in a warm brown
//  hue shift         rotation around the grey axis by z turns (0…1)
//  complement        each channel blended towards the complementary colour by x, y, z
//  desaturate        blended towards luminance by z
//  contrast          spread around mid grey by 1 + z
//  interlace         every y-th row (x < 0.5) or column (x ≥ 0.5) darkened by z
//  invert            1 − colour
//  tint              added as it is
//  gamma             colour^(1 / gamma) for gamma > 0
// With every switch off (and gamma 1) the picture passes through unchanged, HDR values
// included; a NaN from upstream ends as black.
#include "fullscreen_ps.hlsli"

cbuffer cbPostProcess : register(b0)
{
    float4 g_vScreen;           // W, H, 1/W, 1/H
    float4 g_vTime;             // demo time in ms, audio peak
    float4 g_vRandom;           // random 0…1
    float4 g_vPixelDistortion;  // x strength, y speed, w switch
    float4 g_vNoise;            // z amount, w switch
    float4 g_vGreyscale;        // x, y, z channel weights, w switch
    int g_iBlackAndWhite;
    int g_iSepia;
    int g_iInvert;
    float g_fGamma;
    float4 g_vHueShift;         // z turn (0…1), w switch
    float4 g_vComplement;       // x, y, z per-channel amount, w switch
    float4 g_vDesaturate;       // z amount, w switch
    float4 g_vContrast;         // z amount, w switch
    float4 g_vInterlace;        // x mode (0 rows, 1 columns), y spacing, z blend, w switch
    float4 g_vTint;             // added colour
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float Hash(float2 p)
{
    float3 q = frac(float3(p.xyx) * 0.1031f);
    q += dot(q, q.yzx + 33.33f);
    return frac((q.x + q.y) * q.z);
}

float3 HueShift(float3 color, float turn)
{
    const float3 k = float3(0.57735f, 0.57735f, 0.57735f);
    float angle = turn * 6.2831853f;
    float c = cos(angle);
    return color * c + cross(k, color) * sin(angle) + k * dot(k, color) * (1.0f - c);
}

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = input.texcoord;
    float time = g_vTime.x;
    float peak = saturate(g_vTime.y);
    if (g_vPixelDistortion.w > 0.5f)
    {
        float wave = sin(uv.y * 37.0f + time * g_vPixelDistortion.y * 6.2831853f + g_vRandom.x * 0.5f);
        float pixels = g_vPixelDistortion.x * (1.0f + 2.0f * peak) * g_vScreen.x / 1280.0f;
        uv.x += wave * pixels * g_vScreen.z;
    }

    float3 color = g_texture.Sample(g_sampler, uv).rgb;

    if (g_vNoise.w > 0.5f)
    {
        float grain = Hash(floor(uv * g_vScreen.xy) + g_vRandom.x * 917.0f) - 0.5f;
        color += grain * g_vNoise.z * (0.5f + peak);
    }
    if (g_vGreyscale.w > 0.5f)
    {
        float3 weights = any(g_vGreyscale.xyz) ? abs(g_vGreyscale.xyz) : float3(0.2126f, 0.7152f, 0.0722f);
        color = dot(color, weights / max(dot(weights, 1.0f), 0.0001f));
    }
    if (g_iBlackAndWhite != 0)
        color = Luminance(color) > 0.5f ? 1.0f : 0.0f;
    if (g_iSepia != 0)
    {
        float l = Luminance(color);
        color = float3(l * 1.07f, l * 0.74f, l * 0.43f);
    }
    if (g_vHueShift.w > 0.5f)
        color = HueShift(color, g_vHueShift.z);
    if (g_vComplement.w > 0.5f)
    {
        float3 complement = max(color.r, max(color.g, color.b)) + min(color.r, min(color.g, color.b)) - color;
        color = lerp(color, complement, saturate(g_vComplement.xyz));
    }
    if (g_vDesaturate.w > 0.5f)
        color = lerp(color, Luminance(color), saturate(g_vDesaturate.z));
    if (g_vContrast.w > 0.5f)
        color = (color - 0.5f) * (1.0f + g_vContrast.z) + 0.5f;
    if (g_vInterlace.w > 0.5f)
    {
        float position = g_vInterlace.x > 0.5f ? uv.x * g_vScreen.x : uv.y * g_vScreen.y;
        float spacing = max(floor(g_vInterlace.y), 1.0f);
        if (fmod(floor(position), spacing) < 1.0f)
            color *= 1.0f - saturate(g_vInterlace.z);
    }
    if (g_iInvert != 0)
        color = 1.0f - color;
    color += g_vTint.rgb;
    // A NaN from anywhere upstream shows as black, never as noise.
    if (any(isnan(color)))
        color = 0.0f;
    if (g_fGamma > 0.0f && g_fGamma != 1.0f)
        color = pow(max(color, 0.0f), 1.0f / g_fGamma);
    return float4(color, 1.0f);
}
