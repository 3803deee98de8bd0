// The light block: ambient, up to four lights and the fog entry (entry 4).
uniform vec3 u_vLightAmbientColor;
uniform vec3 u_vLightAmbientColorMul;
uniform int u_countLight;
uniform int u_typeLighting[5];
uniform vec3 u_vLightColor[5];
uniform float u_fpLightBrightness[5];
uniform float u_fpLightAttenuationPower[5];
uniform vec3 u_vLightPosition[5];
uniform vec3 u_vLightDirection[5];
uniform float u_fpLightAngle[5];
uniform float u_fpLightGradation[5];
// Lights arrive in scene space; positions and normals are lit in view space.
#ifndef CAMERA_VIEW_DECLARED
#define CAMERA_VIEW_DECLARED 1
uniform mat4 u_mat4CameraView;
uniform mat3 u_mat3CameraViewForNormal;
#endif

// The default per-light function, defined with the lighting body; a lighting source that
// replaces it (_USER_SUB_LIGHTING) may still call it.
void utilDefaultLighting(out vec3 mulOut, out vec3 addOut, vec3 mulIn, vec3 addIn, vec3 lightColour,
                         vec3 lightDirection, float shadow, float diffusion, float specular, float specularPower,
                         bool doubleSided, float focus, highp vec3 position, highp vec3 positionDirection,
                         vec3 normal);
