// A base that gives a class's objects small heap blocks kept for reuse (small_blocks.h)
// instead of the C allocator's: for the many short-lived records of the script compiler
// (arrays made for one lookup, table elements of an image compiled per function, names held
// in lists).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "base/small_blocks.h"

struct BSLSmallBlockAllocated {
  static void* operator new(std::size_t size) {
    if (void* block = BSLSmallBlocks::Allocate(size)) return block;
    throw std::bad_alloc();
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return BSLSmallBlocks::Allocate(size);
  }
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // Sized: a deleting destructor passes the size of the object's own class.
  static void operator delete(void* block, std::size_t size) noexcept { BSLSmallBlocks::Free(block, size); }
  // Only after a constructor threw in a nothrow new: any small block is a malloc block.
  static void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
  static void operator delete(void*, void*) noexcept {}
};
