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
