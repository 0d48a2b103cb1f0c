// A unit quad per instance, placed and coloured by per-instance data.
struct VSIn {
  float2 corner : POSITION;
  float2 offset : TEXCOORD1;
  float4 color : COLOR;
};
struct VSOut {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
VSOut main(VSIn v) {
  VSOut o;
  o.pos = float4(v.corner * 0.25 + v.offset, 0.5, 1.0);
  o.color = v.color;
  return o;
}
