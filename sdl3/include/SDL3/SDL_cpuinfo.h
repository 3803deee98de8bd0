/* Processor features and system memory. */
#ifndef RUXAL_SDL3_SDL_CPUINFO_H
#define RUXAL_SDL3_SDL_CPUINFO_H

#include <SDL3/SDL_stdinc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A compile-time constant for padding and alignment, where a runtime result can't be used.
   SDL_GetCPUCacheLineSize reports the size for the running machine, which may be smaller, for
   example 64. */
#define SDL_CACHELINE_SIZE 128

int SDL_GetNumLogicalCPUCores(void);
int SDL_GetCPUCacheLineSize(void);
bool SDL_HasAltiVec(void);
bool SDL_HasMMX(void);
bool SDL_HasSSE(void);
bool SDL_HasSSE2(void);
bool SDL_HasSSE3(void);
bool SDL_HasSSE41(void);
bool SDL_HasSSE42(void);
bool SDL_HasAVX(void);
bool SDL_HasAVX2(void);
bool SDL_HasAVX512F(void);
bool SDL_HasARMSIMD(void);
bool SDL_HasNEON(void);
bool SDL_HasLSX(void);
bool SDL_HasLASX(void);
int SDL_GetSystemRAM(void);
size_t SDL_GetSIMDAlignment(void);
int SDL_GetSystemPageSize(void);

#ifdef __cplusplus
}
#endif

#endif
