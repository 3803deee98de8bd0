#define _PHONG_SHADING_ 1
