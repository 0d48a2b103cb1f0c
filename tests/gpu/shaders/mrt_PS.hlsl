// Writes four different values to four targets, like the scene pass does.
struct PSIn {
  float4 pos : SV_Position;
  float4 color : COLOR;
};
struct PSOut {
  float4 c0 : SV_Target0;
  float4 c1 : SV_Target1;
  float4 c2 : SV_Target2;
  float4 c3 : SV_Target3;
};
PSOut main(PSIn i) {
  PSOut o;
  o.c0 = i.color;
  o.c1 = float4(i.pos.z, 0, 0, 1);
  o.c2 = i.color * 2.0;
  o.c3 = float4(-1.5, 2.5, 100.0, 0.25);
  return o;
}
