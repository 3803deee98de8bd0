// Fragment stage: storage words and the colour output of this language version.
#define _FRAGMENT_SHADER_ 1
#ifdef _GLSL_VERSION_130_LATER_
#define VARYING in
#ifndef _MULTIPLE_RENDER_TARGET
out lowp vec4 fr_FragData[1];
#endif
#else
#define VARYING varying
#endif
