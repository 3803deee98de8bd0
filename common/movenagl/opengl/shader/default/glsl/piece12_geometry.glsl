// Geometry stage: the tangent axes of each triangle from its positions and texture coordinates.
#define _GEOMETRY_SHADER_ 1
#ifdef _DISABLE_FLOAT_PRECISION_
precision mediump float;
#else
precision highp float;
#endif
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 g_vPosition[];
in vec3 g_vNormal[];
in vec2 g_vTexCoord[];
in vec4 g_vMulColor[];
in vec4 g_vAddColor[];
out vec3 v_vPosition;
out vec3 v_vNormal;
out vec2 v_vTexCoord;
out vec4 v_vMulColor;
out vec4 v_vAddColor;
out vec3 v_vMappingX;
out vec3 v_vMappingY;

void main() {
  vec3 e1 = g_vPosition[1] - g_vPosition[0];
  vec3 e2 = g_vPosition[2] - g_vPosition[0];
  vec2 t1 = g_vTexCoord[1] - g_vTexCoord[0];
  vec2 t2 = g_vTexCoord[2] - g_vTexCoord[0];
  float d = t1.x * t2.y - t2.x * t1.y;
  float r = abs(d) > 1e-12 ? 1.0 / d : 0.0;
  vec3 axisX = (e1 * t2.y - e2 * t1.y) * r;
  vec3 axisY = (e2 * t1.x - e1 * t2.x) * r;
  for (int i = 0; i < 3; i++) {
    v_vPosition = g_vPosition[i];
    v_vNormal = g_vNormal[i];
    v_vTexCoord = g_vTexCoord[i];
    v_vMulColor = g_vMulColor[i];
    v_vAddColor = g_vAddColor[i];
    v_vMappingX = axisX;
    v_vMappingY = axisY;
    gl_Position = gl_in[i].gl_Position;
    EmitVertex();
  }
  EndPrimitive();
}
