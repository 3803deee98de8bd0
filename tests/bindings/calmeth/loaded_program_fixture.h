// A machine that keeps a program's top level loaded between its runs, so that a test reaches the
// program's names, and the engine objects behind them, while the engine calls into the program.
#pragma once

#include <string>

#include "bindings_fixture.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "common/movenaglx/sprite/core/mglx_sprite.h"

namespace CalmethBindingsTest {

class LoadedProgramTest : public ProgramTest {
 protected:
  Calmeth::CMContext *Ctx() { return machine_->GetMainContext(); }
  // Runs the program's top level on this machine, keeping its names.
  void Load(const std::string &source) {
    SSystem::SString text;
    text.AssignUTF8(source.c_str());
    ASSERT_NE(machine_->CompileScript(Ctx(), text.GetWideCharArray(), L"program.cm"), nullptr);
    ASSERT_EQ(Ctx()->GetPendingException(), nullptr);
  }
  // A top-level value of the program (borrowed).
  Calmeth::CMObject *Global(const wchar_t *name) {
    Calmeth::CMObject *value = machine_->GetMember(Ctx(), name);
    Calmeth::CMObject *at = value != nullptr ? value->Dereference() : nullptr;
    Ctx()->ReleaseObject(value);
    return at;
  }
  // The engine object of that class behind a top-level value, or null.
  template <class Engine>
  Engine *EngineOf(const wchar_t *name) {
    SSystem::SObject *engine = Calmeth::ResolveEngineObject(Global(name));
    return engine != nullptr ? BSLCast<Engine>(engine) : nullptr;
  }
  MovenaGL::MGLSprite *Sprite(const wchar_t *name) { return EngineOf<MovenaGL::MGLSprite>(name); }
  // One timer pass of the tree, under the sprite lock as the tick thread holds it.
  void Tick(MovenaGL::MGLSprite *sprite, uint32_t elapsed) {
    sprite->Lock(-1);
    sprite->OnTimer(elapsed);
    sprite->Unlock();
  }
};

}  // namespace CalmethBindingsTest
