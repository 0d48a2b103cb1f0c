// Scene pixel shader: lights a surface with the scene's light list and its material and
// writes the four scene targets: colour, linear view depth, glow and screen-space motion.
//
// Interface: b0 material (80 bytes), b1 lights (992), t0 diffuse map, t1 normal map,
// t2 specular map, t3 glow map, t4 detail map (always unbound: reads as zero), t5 opacity
// map, t6 reflection cube map, s0 wrap sampler, s1 clamp sampler.
//
// What the values mean here: block 1 is the base colour (in the vertex), its level the
// glow strength, its map the diffuse texture blended by the map value (the map integer
// 1 multiplies instead of blending); block 2 the specular colour, strength and
// glossiness; block 3 a normal map (tangent space, with the vertex tangent and binormal)
// or, when the map is grey, a bump map whose slope tilts the normal; block 4 the opacity
// (1 − value); block 6's value scales the glow map; block 7's value the reflection of the
// environment cube; block 8's map cuts out texels whose red is below 0.5. Both faces are
// lit (a back face turns its normal round).
// Light types: 0 point, 1 directional, 2 spot (cone of angleDegrees); the light's value
// scales its colour, value2 its specular; the environment value is the density of a fog
// towards the ambient colour. Flare objects are self-lit and glow at three times their
// colour.

cbuffer Material : register(b0)
{
    float g_fLevel;
    uint g_uHasMap;
    int g_iMapInteger;
    float g_fMapValue;
    float4 g_vSpecularColour;
    uint g_uSpecular;
    float g_fSpecularLevel;
    float g_fGlossiness;
    uint g_uNormalMap;
    uint g_uOpacity;
    float g_fOpacity;
    uint g_uSpecularMap;
    uint g_uGlowMap;
    float g_fGlowMapLevel;
    uint g_uReflection;
    float g_fReflection;
    uint g_uOpacityMap;
};

cbuffer Lights : register(b1)
{
    float4 g_vAmbient;
    float4 g_vEnvironment;  // x: value
    uint4 g_uLightCount;    // x
    float4 g_vLitType[8];   // x: lit now, w: type
    float4 g_vLightPosition[8];
    float4 g_vLightColour[8];
    float4 g_vLightValue[8];        // w: value
    float4 g_vLightDirection[8];
    float4 g_vLightAttenuation[8];  // xyz: constant, linear, quadratic; w: value2
    float4 g_vLightAngle[8];        // w: cone angle in degrees
    uint4 g_uReserved;
    uint4 g_uFlare;    // x
    uint4 g_uFresnel;  // x
};

Texture2D g_tDiffuse : register(t0);
Texture2D g_tNormal : register(t1);
Texture2D g_tSpecular : register(t2);
Texture2D g_tGlow : register(t3);
Texture2D g_tDetail : register(t4);
Texture2D g_tOpacity : register(t5);
TextureCube g_tReflection : register(t6);
SamplerState g_sWrap : register(s0);
SamplerState g_sClamp : register(s1);

#include "c4e_varyings.hlsli"

struct PSOutput
{
    float4 colour : SV_Target0;
    float4 depth : SV_Target1;
    float4 glow : SV_Target2;
    float4 motion : SV_Target3;
};

// A normal-map texel whose channels differ by less than this is grey: a bump map.
static const float kGreyTolerance = 0.02;
// Height difference per texel to normal tilt.
static const float kBumpStrength = 8.0;

// How much brighter than its colour a flare object is in the glow view.
static const float kFlareGlow = 3.0;

float3 SafeNormalize(float3 v)
{
    float length2 = dot(v, v);
    return length2 > 1e-12 ? v * rsqrt(length2) : float3(0.0, 0.0, 1.0);
}

PSOutput main(c4eVaryings input, bool frontFacing : SV_IsFrontFace)
{
    PSOutput output;
    float2 uv = input.texcoord;

    float3 n = SafeNormalize(input.normal);
    if (!frontFacing)
        n = -n;
    if (g_uNormalMap != 0)
    {
        float3 texel = g_tNormal.Sample(g_sWrap, uv).xyz;
        float3 m = texel * 2.0 - 1.0;
        // A grey map is a bump (height) map: its slope, one texel each way, tilts the normal.
        if (abs(texel.r - texel.g) < kGreyTolerance && abs(texel.g - texel.b) < kGreyTolerance)
        {
            float width, height;
            g_tNormal.GetDimensions(width, height);
            float2 texelSize = 1.0 / max(float2(width, height), 1.0);
            float du = g_tNormal.Sample(g_sWrap, uv + float2(texelSize.x, 0.0)).r - texel.r;
            float dv = g_tNormal.Sample(g_sWrap, uv + float2(0.0, texelSize.y)).r - texel.r;
            m = float3(-du * kBumpStrength, -dv * kBumpStrength, 1.0);
        }
        float3 t = SafeNormalize(input.tangent);
        float3 b = SafeNormalize(input.binormal);
        n = SafeNormalize(t * m.x + b * m.y + n * m.z);
    }
    float3 toEye = SafeNormalize(input.toEye);

    float3 diffuseColour = input.colour.rgb;
    if (g_uHasMap != 0)
    {
        float3 texel = g_tDiffuse.Sample(g_sWrap, uv).rgb;
        diffuseColour = g_iMapInteger == 1 ? diffuseColour * texel : lerp(diffuseColour, texel, saturate(g_fMapValue));
    }
    diffuseColour += g_tDetail.Sample(g_sWrap, uv).rgb;

    float3 specularColour = g_uSpecular != 0 ? g_vSpecularColour.rgb * g_fSpecularLevel : float3(0.0, 0.0, 0.0);
    if (g_uSpecularMap != 0)
        specularColour *= g_tSpecular.Sample(g_sWrap, uv).rgb;
    float exponent = max(g_fGlossiness, 1.0);

    float3 diffuse = g_vAmbient.rgb * diffuseColour;
    float3 specular = float3(0.0, 0.0, 0.0);
    uint count = min(g_uLightCount.x, 8u);
    // Tested at the end as well as guarded at the start: the software rasteriser runs this
    // form measurably cheaper than a loop tested only at the top.
    uint i = 0;
    [loop] do
    {
        if (i >= count)
            break;
        float4 litType = g_vLitType[i];
        float4 direction = g_vLightDirection[i];
        float4 lightAttenuation = g_vLightAttenuation[i];
        float type = litType.w;
        // Both kinds' terms are worked out and one picked: the lanes run every side anyway.
        float3 axis = SafeNormalize(direction.xyz);
        float3 offset = g_vLightPosition[i].xyz - input.worldPosition;
        float distance = length(offset);
        bool directional = type > 0.5 && type < 1.5;
        float3 toLight = directional ? -axis : offset / max(distance, 1e-6);
        float3 a = lightAttenuation.xyz;
        float attenuation = directional ? 1.0 : 1.0 / max(a.x + a.y * distance + a.z * distance * distance, 1e-6);
        float cone = cos(radians(0.5 * g_vLightAngle[i].w));
        float spot = smoothstep(cone, lerp(cone, 1.0, 0.2), dot(-toLight, axis));
        attenuation = type > 1.5 ? attenuation * spot : attenuation;
        float3 radiance = g_vLightColour[i].rgb * g_vLightValue[i].w * attenuation;
        radiance = litType.x < 0.5 ? float3(0.0, 0.0, 0.0) : radiance;
        float lambert = saturate(dot(n, toLight));
        diffuse += diffuseColour * radiance * lambert;
        float3 halfway = SafeNormalize(toLight + toEye);
        float highlight = lambert > 0.0 ? pow(saturate(dot(n, halfway)), exponent) : 0.0;
        specular += specularColour * radiance * highlight * (1.0 + lightAttenuation.w);
        ++i;
    } while (i < count);

    float3 colour = diffuse + specular;
    if (g_uReflection != 0)
    {
        float3 reflected = g_tReflection.Sample(g_sClamp, reflect(-toEye, n)).rgb;
        colour = lerp(colour, reflected, saturate(g_fReflection));
    }
    float rim = g_uFresnel.x != 0 ? pow(1.0 - saturate(dot(n, toEye)), 3.0) : 0.0;
    colour += rim * diffuseColour;

    float fog = 1.0 - exp(-max(g_vEnvironment.x, 0.0) * max(input.viewDepth, 0.0) * 0.001);
    colour = lerp(colour, g_vAmbient.rgb, fog);

    float alpha = g_uOpacity != 0 ? saturate(g_fOpacity) : 1.0;
    if (g_uOpacityMap != 0)
        clip(g_tOpacity.Sample(g_sWrap, uv).r - 0.5);

    float3 glow = diffuseColour * g_fLevel + rim * diffuseColour;
    if (g_uGlowMap != 0)
        glow += g_tGlow.Sample(g_sWrap, uv).rgb * g_fGlowMapLevel;
    if (g_uFlare.x != 0)
    {
        // A flare object is a light source: it shows at least its own colour whatever lights
        // it, and glows well above white so the rays and flares downstream have a source.
        colour = max(colour, diffuseColour);
        glow += colour * kFlareGlow;
    }

    // Texture-space motion (y down), half the clip-space difference. A vertex that was
    // behind the camera last frame has no usable previous position: no motion then; and a
    // quarter of the screen per frame is as far as any smear needs to reach.
    float2 motion = float2(0.0, 0.0);
    if (input.currentClip.w > 1e-3 && input.previousClip.w > 1e-3)
    {
        float2 current = input.currentClip.xy / input.currentClip.w;
        float2 previous = input.previousClip.xy / input.previousClip.w;
        motion = clamp((current - previous) * float2(0.5, -0.5), -0.25, 0.25);
    }

    output.colour = float4(colour, alpha);
    output.depth = float4(input.viewDepth, input.viewDepth, input.viewDepth, 1.0);
    output.glow = float4(glow * alpha, alpha);
    output.motion = float4(motion, 0.0, 1.0);
    return output;
}
