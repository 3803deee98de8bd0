// Script functions that reach back into the host from an expression, as a game's own natives
// do: Game.load() restores the state kept before (once), Game.clear() clears the kernel. Both
// give the empty text, so that a "%( )" or an expression around them reads nothing of them.
#pragma once

#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/class/cm_class.h"
#include "scenario/kernel/ngl_kernel_host.h"
#include "system/xml/s_xml_document.h"

namespace scenario_test {

struct GameNatives {
  SellundraGL::NGLKernelHost *host = nullptr;
  SSystem::SXMLDocument *saved = nullptr;  // taken by the first load
  int loads = 0;
  int clears = 0;
};

inline GameNatives *&CurrentGameNatives() {
  static GameNatives *current = nullptr;
  return current;
}

class GameClass : public Calmeth::CMClass {
 public:
  using CMClass::CMClass;
  void DeclareMembers(Calmeth::CMContext *ctx) override {
    Calmeth::CMNativeDeclarer d(ctx, this);
    d.Function(L"load", L"String", L"", &Load);
    d.Function(L"clear", L"String", L"", &ClearKernel);
  }

 private:
  static Calmeth::CMObject *Load(Calmeth::CMContext *ctx, void *, Calmeth::CMObject *, Calmeth::CMObject **, uint32_t) {
    GameNatives *game = CurrentGameNatives();
    if (game != nullptr && game->host != nullptr && game->saved != nullptr) {
      ++game->loads;
      SSystem::SXMLDocument *saved = game->saved;
      game->saved = nullptr;
      game->host->LoadState(*saved);
    }
    return ctx->NewString(L"");
  }
  static Calmeth::CMObject *ClearKernel(Calmeth::CMContext *ctx, void *, Calmeth::CMObject *, Calmeth::CMObject **,
                                        uint32_t) {
    if (GameNatives *game = CurrentGameNatives(); game != nullptr && game->host != nullptr) {
      ++game->clears;
      game->host->GetKernel().Clear();
    }
    return ctx->NewString(L"");
  }
};

// Declares Game on the machine (once per machine).
inline void DeclareGameNatives(Calmeth::CMVirtualMachine &machine) {
  auto *game = new GameClass(machine.GetMainContext()->GetCachedClass(Calmeth::kCachedClass), L"Game");
  machine.RegisterClass(game, false);
  Calmeth::CMObject::ReleaseDirect(game);
  machine.SetUpQueuedClasses();
}

}  // namespace scenario_test
