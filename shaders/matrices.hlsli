// The wrapper's matrix buffer (register b0 of the stage that includes this): world, view,
// projection and their product, then the inverse view and inverse projection, all
// uploaded transposed so that mul(v, M) reads each as the program built it.
cbuffer cbMatrices : register(b0)
{
    float4x4 g_mWorld;
    float4x4 g_mView;
    float4x4 g_mProjection;
    float4x4 g_mWorldViewProjection;
    float4x4 g_mViewInverse;
    float4x4 g_mProjectionInverse;
};
