// Vertex stage: storage words of this language version.
#define _VERTEX_SHADER_ 1
#ifdef _GLSL_VERSION_130_LATER_
#define ATTRIBUTE in
#define VARYING out
#else
#define ATTRIBUTE attribute
#define VARYING varying
#endif
