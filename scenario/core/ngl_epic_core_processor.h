// The "core" processor: control flow (jumps, calls, returns, conditional and loop blocks),
// script threads, script statements, waits and timers, skip permissions, holding off
// interrupts and trace output. It keeps no state: what its commands change lives in the
// threads and the kernel.
#pragma once

#include "scenario/object/ngl_epic_processor.h"

namespace SellundraGL {

class NGLEpicCoreProcessor : public NGLEpicFuncProcessor {
  BSL_DECLARE_RUNTIME_CLASS(NGLEpicCoreProcessor)

 public:
  NGLEpicCoreProcessor();
  static BSLObject *Create() { return new NGLEpicCoreProcessor; }

  int32_t SaveState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  int32_t LoadState(SSystem::SXMLDocument *, NGLKernel *) override { return 0; }
  void OnLoaded(NGLKernel *) override {}
};

// The skip kinds by name: "all" 0x1F, "time" 1, "message" 2, "effect" 4, "event" 8.
uint32_t ReadSkipFlags(const SSystem::SXMLDocument *element, const wchar_t *attribute);

}  // namespace SellundraGL
