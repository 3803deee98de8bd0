// The process-wide allocation hooks through which engine code takes and returns its own
// memory. They start on the C library; the engine page heap points them at itself when the
// system starts and hands them back when it ends.
#pragma once

#include <cstddef>

namespace SSystem {

using AllocateMemoryHook = void *(*)(std::size_t bytes);
using ReallocateMemoryHook = void *(*)(void *block, std::size_t bytes);
using FreeMemoryHook = void (*)(void *block);

extern AllocateMemoryHook AllocateMemory;
extern ReallocateMemoryHook ReallocateMemory;
extern FreeMemoryHook FreeMemory;

// A memory owner that is not the C library (the page heap, also after it was removed while
// blocks were still held): the C library hooks hand it every block it claims, so a block
// reaches its owner whichever hooks are installed.
struct ForeignMemoryOwner {
  bool (*owns)(const void *block);
  void *(*reallocate)(void *block, std::size_t bytes);
  void (*free)(void *block);
};

// The C library hooks, routing blocks of the foreign owner to it.
void *CLibraryAllocate(std::size_t bytes);
void *CLibraryReallocate(void *block, std::size_t bytes);
void CLibraryFree(void *block);

// Installs the owner (null removes it).
void SetForeignMemoryOwner(const ForeignMemoryOwner *owner);
// Points the three hooks back at the C library.
void RestoreCLibraryMemoryHooks();

}  // namespace SSystem
