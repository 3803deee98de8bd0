// The EGL calls of the host video driver, through one replaceable table so that tests can make
// EGL fail the way a device does (a lost context, a bad surface).
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

struct PDSDL_EGLFunctions {
  EGLDisplay (*GetPlatformDisplay)(EGLenum platform, void *native_display, const EGLAttrib *attribs);
  EGLDisplay (*GetDisplay)(EGLNativeDisplayType display);
  EGLBoolean (*Initialize)(EGLDisplay display, EGLint *major, EGLint *minor);
  EGLBoolean (*ChooseConfig)(EGLDisplay display, const EGLint *attribs, EGLConfig *configs, EGLint size, EGLint *count);
  EGLSurface (*CreatePbufferSurface)(EGLDisplay display, EGLConfig config, const EGLint *attribs);
  EGLBoolean (*DestroySurface)(EGLDisplay display, EGLSurface surface);
  EGLBoolean (*BindAPI)(EGLenum api);
  EGLContext (*CreateContext)(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint *attribs);
  EGLBoolean (*DestroyContext)(EGLDisplay display, EGLContext context);
  EGLBoolean (*MakeCurrent)(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context);
  EGLBoolean (*QuerySurface)(EGLDisplay display, EGLSurface surface, EGLint attribute, EGLint *value);
  EGLContext (*GetCurrentContext)(void);
  EGLSurface (*GetCurrentSurface)(EGLint which);
  EGLint (*GetError)(void);
  EGLBoolean (*ReleaseThread)(void);
  __eglMustCastToProperFunctionPointerType (*GetProcAddress)(const char *name);
};

// The table of the EGL library itself.
const PDSDL_EGLFunctions &PDSDL_RealEGLFunctions();
// Replaces the table (null restores the real one); returns the previous one.
const PDSDL_EGLFunctions *PDSDL_SetEGLFunctionsForTesting(const PDSDL_EGLFunctions *functions);
