// A small Lindrel context without image and a Calmeth machine that sees Lindrel objects
// through wrappers: the globals-like object "g" (menu, numbers, count, negative, title) as
// the machine's top-level name "g", as the evaluation of String.Execute shows a game's globals.
#pragma once

#include <gtest/gtest.h>

#include "bindings/calmeth/lindrel/cm_lindrel_object.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/class/cm_class.h"
#include "lindrel/runtime/containers/bvs_array.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/globals/bvs_global.h"
#include "lindrel/runtime/numbers/bvs_integer.h"
#include "lindrel/runtime/references/bvs_reference.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "tests/bindings/calmeth/bindings_fixture.h"
#include "tests/lindrel/compiler/support/whole_program.h"

namespace CalmethBindingsTest {

// The Lindrel runtime (and the system it starts) comes first and ends last: the machine's
// locks are then the system's.
struct LindrelRuntimeHold {
  compilertest::ProgramRuntime runtime_;
};

class LindrelViewTest : private LindrelRuntimeHold, public ProgramTest {
 protected:
  LindrelViewTest() {
    menu_ = new BVSArray();
    for (const wchar_t *entry : {L"Start", L"Load", L"Quit"}) menu_->Elements().Add(new BVSString(entry));
    numbers_ = new BVSArray();
    numbers_->Elements().Add(new BVSInteger(1));
    numbers_->Elements().Add(new BVSInteger(2));
    count_ = new BVSInteger(3);
    negative_ = new BVSInteger(-8);
    title_ = new BVSString(L"Title");
    globals_.AddElement(L"menu", menu_);
    globals_.AddElement(L"numbers", numbers_);
    globals_.AddElement(L"count", count_);
    globals_.AddElement(L"negative", negative_);
    globals_.AddElement(L"title", title_);
    Prepare();
  }
  ~LindrelViewTest() override {
    // Every wrapper goes back to the context before the context ends.
    EndMachine();
  }

  // The wrappers' class and the name "g", on every fresh machine.
  void Prepare() override {
    Calmeth::CMContext *ctx = machine_->GetMainContext();
    cls_ = new Calmeth::CMClass(machine_->GetCachedClass(Calmeth::kCachedClass), L"LindrelObject");
    machine_->RegisterClass(cls_, false);
    machine_->SetUpQueuedClasses();
    Calmeth::CMObject::ReleaseDirect(cls_);
    g_ = Wrap(&globals_);
    g_->AddRef();  // the test's own, given back by EndMachine's release of the machine's
    ctx->ReleaseObject(machine_->DefineMember(ctx, L"g", g_));
    ctx->ReleaseObject(g_);
  }

  // A new wrapper of the context on object (the caller's reference).
  Calmeth::CMLindrelObject *Wrap(BVSObject *object) {
    return new Calmeth::CMLindrelObject(cls_, &context_, Calmeth::AimedLindrelTemporary(&context_, object));
  }
  Calmeth::CMContext *Ctx() { return machine_->GetMainContext(); }
  // Runs source on a fresh machine that also knows a wrapper of object as name.
  std::string RunWith(const wchar_t *name, BVSObject *object, const char *source) {
    FreshMachine();
    Ctx()->ReleaseObject(machine_->DefineMember(Ctx(), name, Wrap(object)));
    used_ = false;
    return Run(source);
  }
  // The message of the pending exception ("" for none), cleared.
  std::string TakePending() {
    Calmeth::CMObject *pending = Ctx()->GetPendingException();
    SSystem::SString text;
    if (pending != nullptr) pending->ToText(text);
    Ctx()->ClearPendingException();
    return pending != nullptr ? Utf8(text) : "";
  }

  BVSContext context_;
  BVSGlobal globals_;
  BVSArray *menu_ = nullptr;
  BVSArray *numbers_ = nullptr;
  BVSInteger *count_ = nullptr;
  BVSInteger *negative_ = nullptr;
  BVSString *title_ = nullptr;
  Calmeth::CMClass *cls_ = nullptr;
  Calmeth::CMLindrelObject *g_ = nullptr;  // held by the machine
};

}  // namespace CalmethBindingsTest
