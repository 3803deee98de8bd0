// The host SDL drivers as the session sees them: settings written before SDL starts, the hooks
// the drivers call, and the few driver functions the session uses. Everything else of the
// drivers stays inside their files.
#pragma once

#include <cstdint>

struct SDL_Window;

using PDSDL_PumpHook = void (*)(void *user);
using PDSDL_FrameHook = void (*)(void *user, SDL_Window *window);

// --- Video driver "pondrel" ---
// Display mode of the one display; written before SDL_Init.
void PDSDL_SetCanvas(int width, int height, float refresh_rate);
void PDSDL_SetPumpHook(PDSDL_PumpHook hook, void *user);
void PDSDL_SetFrameHook(PDSDL_FrameHook hook, void *user);
// What GL_GetProcAddress returns for "glShaderSource" (null: the GL library's own).
void PDSDL_SetShaderSourceHook(void *hook);
// Raised by one by every successful context recovery.
std::uint64_t PDSDL_GetContextGeneration();
// The main window: the oldest visible OpenGL window that is not being destroyed, or null.
SDL_Window *PDSDL_GetMainWindow();
// The window input goes to, after giving it mouse and keyboard focus; null when none.
SDL_Window *PDSDL_GetInputWindow();
// Window codes 0..4: background, did-background, will-foreground, foreground, quit.
void PDSDL_SendWindowCode(int code);
// Reads the window's pbuffer as RGBA, top row first, into width * height * 4 bytes.
bool PDSDL_ReadPixels(SDL_Window *window, int width, int height, std::uint8_t *destination);
// The same read as GL hands it over most cheaply: bottom row first, and in BGRA order when
// that is the pbuffer's own read format (*bgra set), else RGBA. The frame hook flips and
// reorders while it copies, so the frame is read once and copied once.
bool PDSDL_ReadPixelsNative(SDL_Window *window, int width, int height, std::uint8_t *destination, bool *bgra);

// --- Audio driver "pondrel" ---
void PDSDL_SetAudioSampleRate(int rate);
// Fills frames stereo S16 frames: what SDL mixes for the open device, silence for the rest.
void PDSDL_PullAudio(std::int16_t *out, int frames);
// Frames pulled in which either sample lies outside -16..16.
std::uint64_t PDSDL_GetAudibleFrames();
