// A machine that keeps a program's top level loaded between its runs, so that a test reaches the
// program's names, and the engine objects behind them, while the engine calls into the program.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
  // The message a statement list leaves pending on this machine ("" for none).
  std::string Raised(const std::string &source) {
    SSystem::SString text;
    text.AssignUTF8(source.c_str());
    machine_->CompileScript(Ctx(), text.GetWideCharArray(), L"program.cm");
    auto *exception = BSLCast<Calmeth::CMExceptionValue>(Ctx()->GetPendingException());
    std::string out = exception != nullptr ? Utf8(exception->GetMessage()) : "";
    Ctx()->ClearPendingException();
    return out;
  }
  // Raised(source) while another thread holds the sprite lock and then runs one timer pass of
  // the tree, as the tick thread does: the statements reach the lock while the pass waits.
  std::string RaisedDuringAHeldTick(MovenaGL::MGLSprite *sprite, uint32_t elapsed, const std::string &source) {
    std::atomic<bool> held{false};
    std::thread tick([&] {
      sprite->Lock(-1);
      held = true;
      // Long enough for the statements below to reach the lock.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sprite->OnTimer(elapsed);
      sprite->Unlock();
    });
    while (!held) std::this_thread::yield();
    const std::string raised = Raised(source);
    tick.join();
    return raised;
  }
};

}  // namespace CalmethBindingsTest
