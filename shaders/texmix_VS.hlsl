// Full-screen quad: transforms the 2D vertex for the pixel stage.
#include "fullscreen_vs.hlsli"

PS_INPUT_2D main(VS_INPUT_2D input)
{
    return Transform2D(input);
}
