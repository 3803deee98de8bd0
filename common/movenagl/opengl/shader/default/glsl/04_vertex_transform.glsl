// Vertex inputs, morphing, skinning and instancing, and the shared part of every vertex main.
uniform mat4 u_mat4PerspectiveView;
#ifndef CAMERA_VIEW_DECLARED
#define CAMERA_VIEW_DECLARED 1
uniform mat4 u_mat4CameraView;
uniform mat3 u_mat3CameraViewForNormal;
#endif
uniform mat4 u_mat4ICameraView;
uniform mat3 u_mat3ICameraViewForNormal;
uniform mat4 u_mat4ModelView;
uniform mat3 u_mat3ModelViewForNormal;
uniform float u_fpMorphApplication;
uniform int u_nBoneCount;
#if MAX_BONE > 0
uniform mat3 u_mat3BoneRotation[MAX_BONE];
uniform vec3 u_vBoneTranslate[MAX_BONE];
#endif

ATTRIBUTE vec3 a_vVertexPosition;
ATTRIBUTE vec3 a_vVertexNormal;
#if defined(_USE_UV_AXIS_) && !defined(_DISABLE_UV_AXIS_ATTRIBUTE)
ATTRIBUTE vec3 a_vVertexMappingX;
ATTRIBUTE vec3 a_vVertexMappingY;
#endif
ATTRIBUTE vec2 a_vTextureCoord;
ATTRIBUTE vec4 a_vVertexMulColor;
ATTRIBUTE vec4 a_vVertexAddColor;

#if !defined(_DISABLE_MORPHING) && !defined(_ENABLE_EXTEND_ATTR_)
#define _ATTRIBUTE_MORPHING_ 1
ATTRIBUTE vec3 a_vMorphPosition;
ATTRIBUTE vec3 a_vMorphNormal;
#if defined(_USE_UV_AXIS_) && !defined(_DISABLE_UV_AXIS_ATTRIBUTE)
ATTRIBUTE vec3 a_vMorphMappingX;
ATTRIBUTE vec3 a_vMorphMappingY;
#endif
ATTRIBUTE vec2 a_vMorphTextureCoord;
ATTRIBUTE vec4 a_vMorphMulColor;
ATTRIBUTE vec4 a_vMorphAddColor;
#endif

#if MAX_BONE > 0 && !defined(_ENABLE_EXTEND_ATTR_)
ATTRIBUTE vec4 a_vVertexBoneWeight0;
#if MAX_BONE > 4
ATTRIBUTE vec4 a_vVertexBoneWeight4;
#endif
#if MAX_BONE > 8
ATTRIBUTE vec4 a_vVertexBoneWeight8;
#endif
#if MAX_BONE > 12
ATTRIBUTE vec4 a_vVertexBoneWeight12;
#endif
#endif

// Plain programs join lists of different model-views into one draw: each vertex brings its
// own, and the product is the one the uniform gives.
#ifdef _PLAIN_VERTEX_MODEL_VIEW_
ATTRIBUTE mat4 a_mat4VertexModelView;
#define MODEL_VIEW_MATRIX a_mat4VertexModelView
#else
#define MODEL_VIEW_MATRIX u_mat4ModelView
#endif

#ifdef _ENABLE_INSTANCING
ATTRIBUTE vec4 a_matInstancingModelView0;
ATTRIBUTE vec4 a_matInstancingModelView1;
ATTRIBUTE vec4 a_matInstancingModelView2;
ATTRIBUTE vec4 a_vInstancingMulColor;
ATTRIBUTE vec4 a_vInstancingAddColor;
#endif

#ifdef _ENABLE_EXTEND_ATTR_
uniform sampler2D u_samplerVertex;
uniform vec2 u_vVertexTextureScale;
uniform int u_bVertexMorphing;
uniform int u_bVertexBoneInstance;
uniform float u_yVertexMorphingFirst;
uniform float u_yNormalMorphingFirst;
uniform float u_yVertexMorphingStride;
uniform float u_yVertexMorphingInstance;
uniform float u_xVertexMorphingInstanceStride;
uniform float u_yVertexBoneWeight;
uniform float u_yVertexBoneIndex;
uniform float u_yVertexBoneMatrix;
uniform float u_yVertexBoneMatrixStride;
uniform float u_yVertexExAttrElements;
uniform float u_xVertexExAttrStride;

// Texel (column, row) of the vertex-data texture. The row uniforms arrive as texture
// coordinates (rows times the texel height): vertex_row turns them back into rows.
float vertex_row(float y) { return y / u_vVertexTextureScale.y; }
vec4 vertex_texel(float x, float y) {
  return TEX2DLOD(u_samplerVertex, (vec2(x, y) + 0.5) * u_vVertexTextureScale, 0.0);
}
// Texel of vertex n in a block of rows that starts at row y.
vec4 vertex_texel_of(float n, float y) {
  float width = 1.0 / u_vVertexTextureScale.x;
  float row = floor(n / width);
  return vertex_texel(n - row * width, y + row);
}
#endif

// The vertex after morphing (set by morph_vertex).
vec3 morphedPosition;
vec3 morphedNormal;

// Morph targets by attributes, or by the vertex-data texture (the four strongest targets of the
// instance with their weights).
void morph_vertex() {
  vec3 position = a_vVertexPosition;
  vec3 normal = a_vVertexNormal;
#ifdef _ATTRIBUTE_MORPHING_
  position += (a_vMorphPosition - position) * u_fpMorphApplication;
  normal += (a_vMorphNormal - normal) * u_fpMorphApplication;
#endif
#ifdef _ENABLE_EXTEND_ATTR_
  if (u_bVertexMorphing != 0) {
    float vertex = float(gl_VertexID);
    float instance = float(gl_InstanceID);
    // An instance's weights and targets are two texels; a row holds width / 2 instances and
    // the later ones go on the rows below, as they are packed.
    float first = instance * u_xVertexMorphingInstanceStride / u_vVertexTextureScale.x;
    vec4 weights = vertex_texel_of(first, vertex_row(u_yVertexMorphingInstance));
    vec4 targets = vertex_texel_of(first + 1.0, vertex_row(u_yVertexMorphingInstance));
    for (int t = 0; t < 4; t++) {
      float w = weights[t];
      if (w == 0.0) continue;
      float stride = u_yVertexMorphingStride * targets[t];
      position += vertex_texel_of(vertex, vertex_row(u_yVertexMorphingFirst + stride)).xyz * w;
      normal += vertex_texel_of(vertex, vertex_row(u_yNormalMorphingFirst + stride)).xyz * w;
    }
  }
#endif
  morphedPosition = position;
  morphedNormal = normal;
}

// Bones: weighted sum of rotated and moved positions.
void skin_vertex(inout vec3 position, inout vec3 normal) {
#if MAX_BONE > 0
#ifdef _ENABLE_EXTEND_ATTR_
  if (u_bVertexBoneInstance != 0) {
    float vertex = float(gl_VertexID);
    vec4 w = vertex_texel_of(vertex, vertex_row(u_yVertexBoneWeight));
    vec4 index = vertex_texel_of(vertex, vertex_row(u_yVertexBoneIndex));
    float base = vertex_row(u_yVertexBoneMatrix + u_yVertexBoneMatrixStride * float(gl_InstanceID));
    vec3 p = vec3(0.0);
    vec3 n = vec3(0.0);
    for (int k = 0; k < 4; k++) {
      float column = index[k] * 3.0;
      vec4 r0 = vertex_texel(column, base);
      vec4 r1 = vertex_texel(column + 1.0, base);
      vec4 r2 = vertex_texel(column + 2.0, base);
      vec4 h = vec4(position, 1.0);
      p += vec3(dot(r0, h), dot(r1, h), dot(r2, h)) * w[k];
      n += vec3(dot(r0.xyz, normal), dot(r1.xyz, normal), dot(r2.xyz, normal)) * w[k];
    }
    position = p;
    normal = n;
    return;
  }
#else
  if (u_nBoneCount > 0) {
    vec3 p = vec3(0.0);
    vec3 n = vec3(0.0);
    for (int b = 0; b < MAX_BONE; b++) {
      if (b >= u_nBoneCount) break;
      float w;
      int k = b - (b / 4) * 4;
      if (b < 4) w = a_vVertexBoneWeight0[k];
#if MAX_BONE > 4
      else if (b < 8) w = a_vVertexBoneWeight4[k];
#endif
#if MAX_BONE > 8
      else if (b < 12) w = a_vVertexBoneWeight8[k];
#endif
#if MAX_BONE > 12
      else w = a_vVertexBoneWeight12[k];
#endif
      if (w == 0.0) continue;
      p += (u_mat3BoneRotation[b] * position + u_vBoneTranslate[b]) * w;
      n += (u_mat3BoneRotation[b] * normal) * w;
    }
    position = p;
    normal = n;
  }
#endif
#endif
}

// Bones, the instance and the model-view: the view-space position and unit normal (pushed out
// along the normal by the border offset).
void transform_vertex(out vec3 viewPosition, out vec3 viewNormal, vec3 position, vec3 normal) {
  skin_vertex(position, normal);
#ifdef _ENABLE_INSTANCING
  vec4 h = vec4(position, 1.0);
  position = vec3(dot(a_matInstancingModelView0, h), dot(a_matInstancingModelView1, h),
                  dot(a_matInstancingModelView2, h));
  normal = vec3(dot(a_matInstancingModelView0.xyz, normal), dot(a_matInstancingModelView1.xyz, normal),
                dot(a_matInstancingModelView2.xyz, normal));
#endif
#ifdef _PLAIN_NO_OUTLINE_
  // No outline pass draws through a plain program: its border offset stays 0.0, and the
  // position takes no normal term (view + n * 0.0 is view for every finite normal).
  viewPosition = (MODEL_VIEW_MATRIX * vec4(position, 1.0)).xyz;
  viewNormal = vec3(0.0);
#else
  vec3 n = u_mat3ModelViewForNormal * normal * u_fpInverseNormal;
  float l = length(n);
  n = l > 0.0 ? n / l : n;
  vec4 view = MODEL_VIEW_MATRIX * vec4(position, 1.0);
  viewPosition = view.xyz + n * u_fpBorderOffset;
  viewNormal = n;
#endif
}

// The view-space position and normal of the vertex (set by vertex_common).
vec3 vertexViewPosition;
vec3 vertexViewNormal;

// Writes every varying of the vertex and the clip position; answers the view-space position
// and unit normal.
void vertex_common(out vec3 viewPosition, out vec3 viewNormal) {
  morph_vertex();
  transform_vertex(viewPosition, viewNormal, morphedPosition, morphedNormal);
  vertexViewPosition = viewPosition;
  vertexViewNormal = viewNormal;
  // Colour words are 0xAARRGGBB: their bytes arrive blue first.
  vec4 mulColor = a_vVertexMulColor.bgra;
  vec4 addColor = a_vVertexAddColor.bgra;
  // A material without vertex alpha leaves the vertex's alpha out here rather than in the
  // fragment, so that an instance's alpha still fades it.
  if (u_bMaterialVertexAlpha == 0) mulColor.a = 1.0;
#ifdef _ENABLE_INSTANCING
  mulColor *= a_vInstancingMulColor.bgra;
  addColor += a_vInstancingAddColor.bgra;
#endif
  v_vPosition = viewPosition;
  v_vNormal = viewNormal;
  v_vTextureCoord = a_vTextureCoord;
  v_vVertexMulColor = mulColor;
  v_vVertexAddColor = addColor;
#if defined(_USE_UV_AXIS_) && !defined(_DISABLE_UV_AXIS_ATTRIBUTE)
  v_vMappingX = u_mat3ModelViewForNormal * a_vVertexMappingX;
  v_vMappingY = u_mat3ModelViewForNormal * a_vVertexMappingY;
#endif
#ifdef _ENABLE_EXTEND_ATTR_
  v_vExAttrElement0 = u_xVertexExAttrStride > 0.0 ?
      vertex_texel_of(float(gl_VertexID) * u_xVertexExAttrStride, u_yVertexExAttrElements / u_vVertexTextureScale.y) :
      vec4(0.0);
#endif
  gl_Position = u_mat4PerspectiveView * vec4(viewPosition, 1.0);
  gl_PointSize = 1.0;
}
