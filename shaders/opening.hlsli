// The demo's first bar: the kaleidoscope opens out of black from the centre of the frame
// under the opening flash, its edge reaching the corners at 1.6 s, rather than being there
// all at once. `radius` is the distance from the centre in units of the frame's height.
static const float kOpeningMs = 1600.0f;

float Opening(float radius, float timeMs)
{
    float reach = saturate(timeMs / kOpeningMs) * 1.35f;
    return 1.0f - smoothstep(reach - 0.3f, reach, radius);
}
