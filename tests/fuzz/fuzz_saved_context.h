// The script state that every saved-context fuzz input is loaded into, and the saves of richer
// states built on it that seed the target (tools/fuzz_seeds.cpp writes them). Each input gets
// a state of its own, as a game that starts and loads a save does, so no input changes what
// the next one meets (a save's symbol table must agree with the image's, and an accepted one
// adds its names). The caller sets the script runtime up first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/image/bvs_execution_image.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/types/bvs_class_info.h"

namespace fuzz {

struct SavedContextState {
  // The context goes before its image.
  std::unique_ptr<BVSExecutionImage> image = std::make_unique<BVSExecutionImage>();
  std::unique_ptr<BVSContext> context = std::make_unique<BVSContext>();
};

// Two globals, a save-menu frame holding a reference to one, an argument, a heap block and
// the naked stack's address in the heap.
inline void PrepareSavedContext(SavedContextState &state) {
  BVSExecutionImage &image = *state.image;
  BVSContext &context = *state.context;
  context.InitializeContext(&image, false);
  auto *score = new BVSInteger(12);
  image.GetWorkingGlobals().AddElement(L"score", score);
  image.GetWorkingGlobals().AddElement(L"name", new BVSString(L"Ari"));
  context.objectStack.PushBlock(L"UISave::Open");
  context.objectStack.AddNamedElement(L"ref", new BVSReference(score));
  context.arguments.Elements().Add(new BVSInteger(3));
  image.AllocateMemory(16, 1);
  context.nakedStackAddress = uint64_t{0x07000000} << 32;
}

// The native classes a game's prelude declares for the script objects that are made by class
// name (a Sprite is a system class and needs none), so that a load can make them again. Called
// after PrepareSavedContext, before the save and before the load alike, so both images number
// the classes the same way.
inline void DeclareScriptObjectClasses(SavedContextState &state) {
  for (const wchar_t *name : {L"ToneFilter", L"AudioPlayer", L"MovieSprite", L"SuperSprite", L"ParticleSprite"}) {
    auto *info = new BVSClassInfo();
    info->SetName(name);
    info->SetFullName(name);
    info->Flags = BVSClassInfo::kNative;
    state.image->AddClassInfo(info);
  }
}

// The context saved into memory; empty when the save fails.
inline std::vector<uint8_t> SaveOf(BVSContext &context) {
  EMemoryFile out;
  out.SetBufferLength(256);
  if (context.Save(&out) != nullptr) return {};
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetLength());
}

}  // namespace fuzz
