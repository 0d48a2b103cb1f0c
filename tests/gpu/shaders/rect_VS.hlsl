// A rectangle from constant data alone: six vertices from SV_VertexID.
cbuffer Rect : register(b0) {
  float4 rect;   // x0, y0, x1, y1 in clip space
  float4 color;
  float4 depth;  // x: clip-space z
};
struct VSOut {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
VSOut main(uint id : SV_VertexID) {
  const uint corner[6] = {0, 2, 1, 1, 2, 3};  // clockwise on screen
  uint c = corner[id % 6];
  VSOut o;
  o.pos = float4((c & 1) ? rect.z : rect.x, (c & 2) ? rect.w : rect.y, depth.x, 1.0);
  o.color = color;
  return o;
}
