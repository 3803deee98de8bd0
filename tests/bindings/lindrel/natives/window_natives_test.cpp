// The Window natives on real windows of the host video driver (Mesa, surfaceless EGL): the
// argument checks, posted procedures, the callbacks into machine code, render contexts handed
// out and given back, and the saved state a display is rebuilt from.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/movenagl/image/mgl_image_memory.h"
#include "common/movenagl/render/context/mgl_render_mode.h"
#include "sdl3/drivers/pdsdl.h"
#include "platform/sdl/window/sdl_window_state.h"
#include "bindings/lindrel/natives/graphics_natives.h"
#include "bindings/lindrel/natives/image_object.h"
#include "bindings/lindrel/natives/input_device_objects.h"
#include "bindings/lindrel/natives/window/window_object.h"
#include "system/file/s_smart_buffer.h"
#include "system/thread/system_locks.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "tests/support/golden_png.h"

namespace window_natives_test {

using BVSMovena2::WindowObject;

// store.64 [base], source
void StoreQuad(vmtest::Program &code, uint8_t base, uint8_t source) {
  code.Byte(0x85).Byte(static_cast<uint8_t>(base << 3)).Byte(source).U32(0);
}

class WindowNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    BVSMovena2::InstallGraphicsNatives();
    // A window's OpenGL producer makes its formats the process's defaults: given back below.
    MovenaGL::mglGetDefaultImageFormat(&savedImageFormat_, &savedImageDepth_);
    savedRenderMode_ = MovenaGL::mglDefaultRenderMode.load();
    if (SSystem::ReferenceLock == nullptr) SSystem::CreateSystemLocks();
    PDSDL_SetCanvas(320, 240, 60.0f);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "pondrel");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  }
  void TearDown() override {
    NativeCallTest::TearDown();  // the machine's objects close their windows
    SDL_Quit();
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
    MovenaGL::mglSetDefaultImageFormat(savedImageFormat_, savedImageDepth_);
    MovenaGL::mglDefaultRenderMode.store(savedRenderMode_);
  }
  uint32_t savedImageFormat_ = 0, savedImageDepth_ = 0;
  int32_t savedRenderMode_ = 0;

  // A machine object whose table holds the functions the bodies make, in order.
  uint64_t InterfaceOf(const std::vector<void (*)(vmtest::Program &, uint64_t)> &bodies, uint64_t data) {
    vmtest::Program code;
    std::vector<uint32_t> starts;
    for (auto body : bodies) {
      starts.push_back(code.Here());
      body(code, data);
    }
    BVSMovena2::ExecutableModule *module = Module(code.Spec());
    EXPECT_EQ(machine_->AddModule(module, -1), nullptr);
    const uint32_t selector = module->GetCode().GetSelector();
    const uint64_t table = Block(8 * starts.size()), object = Block(8);
    for (size_t i = 0; i < starts.size(); ++i) {
      vmtest::PutQuad(Context(), table + 8 * i, BVSMovena2::MakeAddress(selector, starts[i]));
    }
    vmtest::PutQuad(Context(), object, table);
    return object;
  }

  // A procedure object whose functions 0, 1 and 2 append their number to the log at `log`
  // (a quad with the next free entry's address, then the entries).
  template <int N>
  static void AppendNumber(vmtest::Program &code, uint64_t log) {
    code.MoveImm(1, log).Load(2, 1, 0).MoveImm(3, N);
    StoreQuad(code, 2, 3);
    code.AddImm(2, 2, 8);
    StoreQuad(code, 1, 2);
    code.Ret();
  }
  uint64_t NewLog() {
    const uint64_t log = Block(8 * 16);
    vmtest::PutQuad(Context(), log, log + 8);
    return log;
  }
  std::vector<uint64_t> LogOf(uint64_t log) {
    std::vector<uint64_t> entries;
    for (uint64_t at = log + 8; at < vmtest::Quad(Context(), log); at += 8) entries.push_back(vmtest::Quad(Context(), at));
    return entries;
  }

  // Function N answers the quad at data + 8 N.
  template <int N>
  static void AnswerCell(vmtest::Program &code, uint64_t cells) {
    code.MoveImm(1, cells + 8 * N).Load(0, 1, 0).Ret();
  }

  uint64_t NewDisplay(uint32_t width = 320, uint32_t height = 240) {
    const uint64_t window = New(L"MovenaGL_Window");
    EXPECT_EQ(Call(L"MovenaGL_Window_CreateDisplay", {window, Text(u"display"), 0, width, height, 0, 0}), L"");
    EXPECT_EQ(R0(), 0u) << "no GL window on this machine";
    return window;
  }

  static std::string Saved(WindowObject *window, BVSMovena2::StandardVM *machine, BVSMovena2::ThreadObject *context) {
    SSystem::SSmartBuffer stream;
    EXPECT_EQ(window->SaveObject(&stream, machine, context), 0);
    std::string bytes(stream.GetLength(), '\0');
    stream.Seek(0, SSystem::SeekBegin);
    stream.Read(bytes.data(), bytes.size());
    return bytes;
  }
  int32_t Load(WindowObject *window, const std::string &bytes) {
    SSystem::SSmartBuffer stream;
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0, SSystem::SeekBegin);
    return window->LoadObject(&stream, machine_.get(), Context());
  }
};

TEST_F(WindowNativesTest, ObjectsThatAreNoWindowsAndShortRecordsAreRefused) {
  const uint64_t menu = New(L"MovenaGL_WindowMenu");
  for (const wchar_t *method : {L"CreateDisplay", L"GetDisplaySize", L"ReleaseRenderContext", L"PostRenderingThread",
                                L"SetTimerInterface", L"PostUIThread"}) {
    EXPECT_EQ(Call((std::wstring(L"MovenaGL_Window_") + method).c_str(), {menu, 0}),
              std::wstring(L"invalid this pointer at Window::") + method);
  }

  const uint64_t window = New(L"MovenaGL_Window");
  const uint64_t good = Block(16);
  const struct {
    const wchar_t *native;
    std::vector<uint64_t> slots;
    const wchar_t *message;
  } rows[] = {
      {L"MovenaGL_Window_GetDisplaySize", {ExactBlock(7)}, L"invalid pointer for sizeDisplay at Window::GetDisplaySize"},
      {L"MovenaGL_Window_GetNormalWindowPosition", {ExactBlock(7), 0},
       L"invalid pointer for ptWindow at Window::GetNormalWindowPosition"},
      {L"MovenaGL_Window_GetInternalDisplayPosition", {ExactBlock(15), good},
       L"invalid pointer for rctRender at Window::GetInternalDisplayPosition"},
      {L"MovenaGL_Window_GetInternalDisplayPosition", {good, ExactBlock(15)},
       L"invalid pointer for rctDisplay at Window::GetInternalDisplayPosition"},
      {L"MovenaGL_Window_ScreenPositionFromClient", {ExactBlock(15)},
       L"invalid pointer for vClient at Window::ScreenPositionFromClient"},
      {L"MovenaGL_Window_ClientPositionFromScreen", {ExactBlock(15)},
       L"invalid pointer for vScreen at Window::ClientPositionFromScreen"},
      {L"MovenaGL_Window_GetCursorPosition", {ExactBlock(7), 0}, L"invalid pointer for ptCursor at Window::GetCursorPosition"},
      // Pointers that are passed as absent when they do not hold their record.
      {L"MovenaGL_Window_InitWindowPosition", {0, 0, ExactBlock(7)}, L""},
      {L"MovenaGL_Window_GetNormalWindowPosition", {good, ExactBlock(7)}, L""},
      {L"MovenaGL_Window_PostUpdate", {ExactBlock(15)}, L""},
      {L"MovenaGL_Window_UpdateWindow", {ExactBlock(31)}, L""},
  };
  for (const auto &row : rows) {
    std::vector<uint64_t> slots{window};
    slots.insert(slots.end(), row.slots.begin(), row.slots.end());
    slots.resize(slots.size() + 8, 0);
    SetR0(77);
    const wchar_t *message = machine_->FindSystemCall(row.native)(Context(), slots.data());
    EXPECT_EQ(std::wstring(message != nullptr ? message : L""), row.message) << row.native;
    if (message != nullptr) { EXPECT_EQ(R0(), 77u) << row.native << ": register 0 stays"; }
  }

  // Without a window: the window's own answers, sign-extended or as -1 / 0.
  ASSERT_EQ(Call(L"MovenaGL_Window_GetDisplaySize", {window, 0}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"MovenaGL_Window_EnableChangePhysicalMode", {window, 1}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  ASSERT_EQ(Call(L"MovenaGL_Window_EnableChangePhysicalMode", {window, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetCursor", {window, Text(u"arrow")}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  ASSERT_EQ(Call(L"MovenaGL_Window_ScreenPositionFromClient", {window, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_ClientPositionFromScreen", {window, good}), L"");
  EXPECT_EQ(R0(), good) << "the pointer argument comes back";

  // Interface natives hand back what was there.
  ASSERT_EQ(Call(L"MovenaGL_Window_SetTimerInterface", {window, 0x0000000700000010ull}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetTimerInterface", {window, 0}), L"");
  EXPECT_EQ(R0(), 0x0000000700000010ull);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetTimerInterface", {window, 5}), L"");
  EXPECT_EQ(R0(), 0u);
}

// Mode 3 is refused and the procedure deleted unrun (a leak or a run shows under ASan and in
// the log); a taken procedure runs its entries 1, 0, 2.
TEST_F(WindowNativesTest, PostedProceduresRunBeginThenBodyThenEnd) {
  const uint64_t log = NewLog();
  const uint64_t procedure = InterfaceOf({AppendNumber<0>, AppendNumber<1>, AppendNumber<2>}, log);
  const uint64_t window = NewDisplay();
  ASSERT_EQ(Call(L"MovenaGL_Window_PostRenderingThread", {window, procedure, 3}), L"");
  EXPECT_EQ(R0(), ~uint64_t{0});
  EXPECT_TRUE(LogOf(log).empty());
  ASSERT_EQ(Call(L"MovenaGL_Window_PostRenderingThread", {window, procedure, 0}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(LogOf(log), (std::vector<uint64_t>{1, 0, 2}));
  ASSERT_EQ(Call(L"MovenaGL_Window_PostUIThread", {window, procedure}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(LogOf(log), (std::vector<uint64_t>{1, 0, 2, 1, 0, 2}));

  ASSERT_EQ(Call(L"MovenaGL_Window_CloseDisplay", {window}), L"");
  EXPECT_EQ(R0(), 0u);
  for (uint64_t mode : {0, 3}) {
    ASSERT_EQ(Call(L"MovenaGL_Window_PostRenderingThread", {window, procedure, mode}), L"");
    EXPECT_EQ(R0(), 1u) << mode;
  }
  EXPECT_EQ(LogOf(log).size(), 6u);
}

// The callers the window object installs call the machine's interface objects: a non-zero
// result, negative ones included, is handled; a removed interface is not called.
TEST_F(WindowNativesTest, CallbacksReachTheMachineInterfaces) {
  const uint64_t cells = Block(8 * 8);
  const uint64_t mouse = InterfaceOf({AnswerCell<0>, AnswerCell<1>, AnswerCell<2>, AnswerCell<3>, AnswerCell<4>,
                                      AnswerCell<5>},
                                     cells);
  const uint64_t log = NewLog();
  const uint64_t keys = InterfaceOf({AppendNumber<0>, AppendNumber<1>, AppendNumber<2>, AppendNumber<3>}, log);
  const uint64_t window = NewDisplay();
  auto *object = ObjectAt<WindowObject>(window);
  ASSERT_NE(object, nullptr);
  MovenaGL::MGLMouseInterface *direct = object->GetMouseInterface();
  MovenaGL::MGLMouseInterface *view = object->GetViewMouseInterface();
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(direct->OnButtonDown(object, 1, 2, 0)) << "no interface yet";

  ASSERT_EQ(Call(L"MovenaGL_Window_SetDirectMouseInterface", {window, mouse}), L"");
  const struct {
    uint64_t answer;
    bool handled;
  } rows[] = {{0, false}, {~uint64_t{0}, true}, {1, true}, {0x8000000000000000ull, true}};
  for (const auto &row : rows) {
    for (int n = 0; n < 6; ++n) vmtest::PutQuad(Context(), cells + 8 * n, row.answer);
    EXPECT_EQ(direct->OnButtonDown(object, 1, 2, 0), row.handled) << row.answer;
    EXPECT_EQ(direct->OnMouseMove(object, -1, 2, 0), row.handled) << row.answer;
    EXPECT_EQ(direct->OnMouseWheel(object, -120, 1, 2, 0), row.handled) << row.answer;
    EXPECT_FALSE(view->OnButtonDown(object, 1, 2, 0)) << "the view's interface is another one";
  }

  // The key interface: down 0, up 1, focus 2 and 3; a cleared interface is not called.
  ASSERT_EQ(Call(L"MovenaGL_Window_SetKeyInterface", {window, keys}), L"");
  MovenaGL::MGLKeyInterface *key = object->GetKeyInterface();
  ASSERT_EQ(key, static_cast<MovenaGL::MGLKeyInterface *>(object));
  key->OnKeyDown(object, 65, 0);
  key->OnSetFocus(object);
  key->OnKillFocus(object);
  key->OnKeyUp(object, 65, 0);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetKeyInterface", {window, 0}), L"");
  EXPECT_EQ(R0(), keys);
  EXPECT_FALSE(key->OnKeyUp(object, 65, 0));
  EXPECT_EQ(LogOf(log), (std::vector<uint64_t>{0, 2, 3, 1}));

  // Commands push their text for the call and take it back after it.
  ASSERT_EQ(Call(L"MovenaGL_Window_SetCommandInterface", {window, mouse}), L"");
  vmtest::PutQuad(Context(), cells, 5);
  BVSMovena2::ThreadObject *callThread = machine_->LockCallThread();
  const uint64_t stack = callThread->registers[BVSMovena2Processor::Register::kSp];
  machine_->UnlockCallThread(callThread);
  EXPECT_TRUE(object->GetCommandInterface()->OnCommand(object, u"ID_APP_EXIT", 0, 0));
  callThread = machine_->LockCallThread();
  EXPECT_EQ(callThread->registers[BVSMovena2Processor::Register::kSp], stack);
  machine_->UnlockCallThread(callThread);
}

// Every call that pushes a record takes all of it back: a game's composition events never walk
// the machine's call stack down.
TEST_F(WindowNativesTest, CompositionCallsTakeTheirPushedRecordsBack) {
  const uint64_t cells = Block(8 * 4);
  const uint64_t interface = InterfaceOf({AnswerCell<0>, AnswerCell<1>, AnswerCell<2>, AnswerCell<3>}, cells);
  const uint64_t window = New(L"MovenaGL_Window");
  auto *object = ObjectAt<WindowObject>(window);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetCharInputInterface", {window, interface}), L"");
  auto stackPointer = [&] {
    BVSMovena2::ThreadObject *thread = machine_->LockCallThread();
    const uint64_t sp = thread->registers[BVSMovena2Processor::Register::kSp];
    machine_->UnlockCallThread(thread);
    return sp;
  };
  const uint64_t stack = stackPointer();
  uint64_t record[6] = {};
  for (int round = 0; round < 3; ++round) {
    object->OnStartComposition(object, record);
    EXPECT_EQ(stackPointer(), stack) << "start, round " << round;
    object->OnCompositionString(object, L"かな");
    EXPECT_EQ(stackPointer(), stack) << "string, round " << round;
  }
}

// A composition start answered with a face text the script writes into its own pushed record:
// the window's record keeps reading that text after the call has taken the record back and
// later calls have pushed over it, also when the script deleted the window inside the call.
TEST_F(WindowNativesTest, AStartCompositionFaceOutlivesThePushedRecord) {
  struct Body {
    static void Zero(vmtest::Program &code, uint64_t) { code.MoveImm(0, 0).Ret(); }
    // flags 7, the face pointer at +40 aimed at "Serif" in 4-byte units at +48, handled
    static void Face(vmtest::Program &code, uint64_t) {
      code.Load(1, 8, 24).MoveImm(2, 7).Store(1, 2, 0).AddImm(2, 1, 48).Store(1, 2, 40);
      code.MoveImm(2, 0x0000006500000053ull).Store(1, 2, 48);
      code.MoveImm(2, 0x0000006900000072ull).Store(1, 2, 56);
      code.MoveImm(2, 0x66).Store(1, 2, 64);
      code.MoveImm(0, 1).Ret();
    }
    static void DeleteThenFace(vmtest::Program &code, uint64_t data) {
      code.Load(1, 8, 16).Push(1);
      code.SyscallTo(u"object_delete").AddSp(8);
      Face(code, data);
    }
  };
  struct Record {
    uint64_t words[5];
    const wchar_t *face;
  };
  for (auto face : {Body::Face, Body::DeleteThenFace}) {
    const bool deletes = face == Body::DeleteThenFace;
    const uint64_t interface = InterfaceOf({Body::Zero, face}, 0);
    const uint64_t window = New(L"MovenaGL_Window");
    auto *object = ObjectAt<WindowObject>(window);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(Call(L"MovenaGL_Window_SetCharInputInterface", {window, interface}), L"");
    ASSERT_EQ(Call(L"MovenaGL_Window_SetCommandInterface", {window, interface}), L"");
    Record record{{1, 2, 3, 4, 5}, nullptr};
    ASSERT_TRUE(object->OnStartComposition(object, &record)) << deletes;
    EXPECT_EQ(record.words[0], 7u) << deletes;
    EXPECT_EQ(record.words[4], 5u) << deletes;
    ASSERT_NE(record.face, nullptr) << deletes;
    EXPECT_EQ(std::wstring(record.face), L"Serif") << deletes;
    // A long command text goes where the record was.
    const std::u16string command(120, u'x');
    if (!deletes) {
      EXPECT_FALSE(object->OnCommand(object, command.c_str(), 0, 0));
    }
    EXPECT_EQ(std::wstring(record.face), L"Serif") << deletes;
    if (deletes) {
      EXPECT_EQ(ObjectAt<WindowObject>(window), nullptr);
    }
  }
}

// A script that deletes its window inside one of the window's own dispatches (a key, a paint
// while the frame is produced, a command, a touch, an SDL event): the handle is gone at once,
// and the window ends only when the dispatch is done with it (its lock given back).
TEST_F(WindowNativesTest, AWindowDeletedInItsOwnDispatchEndsAfterTheDispatch) {
  struct Body {
    static void Delete(vmtest::Program &code, uint64_t) {
      code.Load(1, 8, 16).Push(1);
      code.SyscallTo(u"object_delete").AddSp(8);
      code.MoveImm(0, 1).Ret();
    }
  };
  const uint64_t interface = InterfaceOf({Body::Delete, Body::Delete, Body::Delete, Body::Delete}, 0);
  const struct {
    const char *name;
    const wchar_t *setter;
    void (*dispatch)(WindowObject *);
  } rows[] = {
      {"key down", L"MovenaGL_Window_SetKeyInterface", [](WindowObject *w) { w->DispatchKeyDown(65); }},
      {"key up", L"MovenaGL_Window_SetKeyInterface", [](WindowObject *w) { w->DispatchKeyUp(65); }},
      {"paint", L"MovenaGL_Window_SetPaintInterface", [](WindowObject *w) { w->PaintWindow(); }},
      {"command", L"MovenaGL_Window_SetCommandInterface", [](WindowObject *w) { w->SendCommand(u"ID_APP_EXIT"); }},
      {"touch", L"MovenaGL_Window_SetDirectMouseInterface", [](WindowObject *w) { w->OnPointerDown(1, 4, 4); }},
      {"SDL key event", L"MovenaGL_Window_SetKeyInterface",
       [](WindowObject *w) {
         SDL_Event event{};
         event.type = SDL_EVENT_KEY_DOWN;
         event.key.scancode = SDL_SCANCODE_A;
         event.key.key = SDLK_A;
         w->HandleEvent(event);
       }},
  };
  for (const auto &row : rows) {
    const uint64_t window = NewDisplay();
    auto *object = ObjectAt<WindowObject>(window);
    ASSERT_NE(object, nullptr) << row.name;
    ASSERT_EQ(Call(row.setter, {window, interface}), L"") << row.name;
    row.dispatch(object);
    EXPECT_EQ(ObjectAt<WindowObject>(window), nullptr) << row.name;
  }
}

// The joystick reaches the window behind a window object; any other object is no window.
TEST_F(WindowNativesTest, TheJoystickCapturesWindowObjectsOnly) {
  const uint64_t joystick = New(L"MovenaGL_UI_JoyStick");
  const uint64_t window = New(L"MovenaGL_Window");
  ASSERT_EQ(Call(L"MovenaGL_UI_JoyStick_BeginCapture", {joystick, New(L"MovenaGL_WindowMenu"), 5}), L"");
  EXPECT_EQ(R0(), 1u);
  ASSERT_EQ(Call(L"MovenaGL_UI_JoyStick_BeginCapture", {joystick, window, 5}), L"");
  EXPECT_NE(R0(), 1u);
  EXPECT_EQ(ObjectAt<BVSMovena2::JoyStickObject>(joystick)->GetCaptureWindow(), BVSMovena2::SelectorOf(window));
}

// Only render contexts GetRenderContext made go back through ReleaseRenderContext.
TEST_F(WindowNativesTest, OnlyHandedOutRenderContextsAreReleased) {
  const uint64_t window = NewDisplay();
  auto *object = ObjectAt<WindowObject>(window);
  ASSERT_NE(object, nullptr);
  const uint64_t own = uint64_t{object->GetRenderContextHandle()} << 32;
  ASSERT_NE(own, 0u);
  const uint64_t image = New(L"MovenaGL_Image");
  for (uint64_t other : {own, image, window}) {
    ASSERT_EQ(Call(L"MovenaGL_Window_ReleaseRenderContext", {window, other}), L"");
  }
  EXPECT_NE(ObjectAt<BVSMovena2::WindowRenderContextObject>(own), nullptr) << "the window's own one stays";
  EXPECT_NE(ObjectAt<BVSMovena2::Object>(image), nullptr);
  EXPECT_EQ(ObjectAt<WindowObject>(window), object);

  ASSERT_EQ(Call(L"MovenaGL_Window_GetRenderContext", {window, 0}), L"");
  const uint64_t first = R0();
  ASSERT_NE(first, 0u) << "an open window has a render context to hand out";
  auto *handed = ObjectAt<BVSMovena2::WindowRenderContextObject>(first);
  ASSERT_NE(handed, nullptr);
  EXPECT_STREQ(handed->GetTypeName(), L"MovenaGL::Window::RenderContext");
  EXPECT_NE(handed->GetContext(), nullptr);
  ASSERT_EQ(Call(L"MovenaGL_Window_ReleaseRenderContext", {window, first}), L"");
  EXPECT_EQ(ObjectAt<BVSMovena2::Object>(first), nullptr);

  // One still out when the window closes wraps nothing afterwards, and is only freed.
  ASSERT_EQ(Call(L"MovenaGL_Window_GetRenderContext", {window, 0}), L"");
  const uint64_t second = R0();
  ASSERT_NE(second, 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_CloseDisplay", {window}), L"");
  EXPECT_EQ(ObjectAt<BVSMovena2::WindowRenderContextObject>(second)->GetContext(), nullptr);
  ASSERT_EQ(Call(L"MovenaGL_Window_ReleaseRenderContext", {window, second}), L"");
  EXPECT_EQ(ObjectAt<BVSMovena2::Object>(second), nullptr);

  // Releasing the window object removes its own render context too.
  machine_->RemoveObject(window, Context());
  EXPECT_EQ(ObjectAt<BVSMovena2::Object>(own), nullptr);
}

// A display saved after a size change comes back at that size; a record cut anywhere, or one
// whose text runs past its end, fails the load.
TEST_F(WindowNativesTest, ASavedDisplayIsRebuiltAsItWasLeft) {
  const uint64_t window = NewDisplay();
  ASSERT_EQ(Call(L"MovenaGL_Window_ChangeDisplaySize", {window, 800, 600, 0, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetWindowLayout", {window, 2, 10, 20}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Window_SetPaintInterface", {window, 0x0000000700000040ull}), L"");
  auto *original = ObjectAt<WindowObject>(window);
  const std::string bytes = Saved(original, machine_.get(), Context());
  ASSERT_EQ(bytes.size(), 64u + 4 + 2 * 7 + 4 + 8 + 28 + 64) << "the caption \"display\" is kept";
  uint32_t fields[4] = {};
  std::memcpy(fields, bytes.data(), 16);
  EXPECT_EQ(fields[0], 1u);
  EXPECT_EQ(fields[2], 800u);
  EXPECT_EQ(fields[3], 600u);
  ASSERT_EQ(Call(L"MovenaGL_Window_CloseDisplay", {window}), L"");
  EXPECT_EQ(original->GetState().kind, 0u);

  const uint64_t reloaded = New(L"MovenaGL_Window");
  auto *object = ObjectAt<WindowObject>(reloaded);
  ASSERT_EQ(Load(object, bytes), 0);
  EXPECT_FALSE(object->IsOpen()) << "the load makes no window";
  EXPECT_EQ(object->GetInterface(WindowObject::slotPaint), 0x0000000700000040ull);
  ASSERT_EQ(object->FinishLoading(machine_.get(), Context()), 0);
  ASSERT_TRUE(object->IsOpen());
  const uint64_t size = Block(8);
  ASSERT_EQ(Call(L"MovenaGL_Window_GetDisplaySize", {reloaded, size}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), size), uint64_t{600} << 32 | 800);
  EXPECT_EQ(object->GetState().layoutMode, 2) << "settings recorded while closed stay recorded";
  EXPECT_NE(object->GetPaintInterface(), nullptr) << "the callers are installed again";

  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    WindowObject shortened(machine_.get());
    EXPECT_EQ(Load(&shortened, bytes.substr(0, cut)), 1) << cut;
  }
  std::string overlong = bytes;
  const uint32_t length = 0x7FFFFFFF;
  std::memcpy(overlong.data() + 64, &length, 4);
  WindowObject greedy(machine_.get());
  EXPECT_EQ(Load(&greedy, overlong), 1);
  const struct {
    size_t offset;
    uint32_t value;
  } refused[] = {{0, 3}, {8, 0}, {12, 0x80000000u}, {8, 16385}};
  for (const auto &row : refused) {
    std::string changed = bytes;
    std::memcpy(changed.data() + row.offset, &row.value, 4);
    WindowObject refusing(machine_.get());
    EXPECT_EQ(Load(&refusing, changed), 1) << row.offset << " " << row.value;
  }

  // Kind 0 reads back without a window.
  WindowObject closed(machine_.get());
  ASSERT_EQ(Load(&closed, Saved(original, machine_.get(), Context())), 0);
  ASSERT_EQ(closed.FinishLoading(machine_.get(), Context()), 0);
  EXPECT_FALSE(closed.IsOpen());
}

// A level is recorded only when the window takes it and reads back zero-extended; closing the
// window of an object that has a display forgets the display all the same.
TEST_F(WindowNativesTest, CooperationLevelsAreRecordedWhenTakenAndReadBackUnsigned) {
  const uint64_t closed = New(L"MovenaGL_Window");
  ASSERT_EQ(Call(L"MovenaGL_Window_ChangeCooperationLevel", {closed, 3}), L"");
  EXPECT_EQ(R0(), 1u);
  EXPECT_EQ(ObjectAt<WindowObject>(closed)->GetState().cooperationLevel, 0);

  const uint64_t display = NewDisplay();
  ASSERT_EQ(Call(L"MovenaGL_Window_ChangeCooperationLevel", {display, 0x80000005u}), L"");
  EXPECT_EQ(R0(), 0u);
  ASSERT_EQ(Call(L"MovenaGL_Window_GetCooperationLevel", {display}), L"");
  EXPECT_EQ(R0(), 0x80000005u);
  auto *object = ObjectAt<WindowObject>(display);
  EXPECT_EQ(object->GetState().cooperationLevel, static_cast<int32_t>(0x80000005u));
  ASSERT_EQ(Call(L"MovenaGL_Window_CloseWindow", {display}), L"");
  EXPECT_EQ(object->GetState().kind, 0u);
}

// A window object that notes the values the natives hand its window.
class ValueNotingWindow : public WindowObject {
 public:
  using WindowObject::WindowObject;
  int32_t CaptureMouse(int32_t value) override { return Note(1, value); }
  int32_t ReleaseMouse(int32_t value) override { return Note(2, value); }
  void *GetRenderContext(int32_t value) override {
    Note(3, value);
    return nullptr;
  }
  int32_t Note(int32_t which, int32_t value) {
    noted.push_back({which, value});
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> noted;
};

// The int of CaptureMouse, ReleaseMouse and GetRenderContext reaches the window unchanged, and
// the 64-bit stereo value is kept whole: recorded, saved, and given again to the rebuilt display.
TEST_F(WindowNativesTest, WindowValuesPassThroughWhole) {
  auto *noting = new ValueNotingWindow(machine_.get());
  const uint64_t handle = machine_->AddObject(noting, 0);
  ASSERT_EQ(Call(L"MovenaGL_Window_CaptureMouse", {handle, 7}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Window_ReleaseMouse", {handle, 0xFFFFFFFFull}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Window_GetRenderContext", {handle, 1}), L"");
  EXPECT_EQ(R0(), 0u);
  EXPECT_EQ(noting->noted, (std::vector<std::pair<int32_t, int32_t>>{{1, 7}, {2, -1}, {3, 1}}));

  const uint64_t window = NewDisplay();
  const uint64_t value = 0x0000000500000002ull;
  ASSERT_EQ(Call(L"MovenaGL_Window_SetStereoDisplayMode", {window, Text(u"SideBySide"), value}), L"");
  auto *original = ObjectAt<WindowObject>(window);
  EXPECT_EQ(original->GetStereoValue(), value);
  const std::string bytes = Saved(original, machine_.get(), Context());
  const uint64_t reloaded = New(L"MovenaGL_Window");
  auto *object = ObjectAt<WindowObject>(reloaded);
  ASSERT_EQ(Load(object, bytes), 0);
  ASSERT_EQ(object->FinishLoading(machine_.get(), Context()), 0);
  EXPECT_EQ(object->GetStereoValue(), value) << "the rebuilt display is given the whole value";
}

// A window that notes what the natives hand it and answers with values of its own.
class ArgumentNotingWindow : public WindowObject {
 public:
  using WindowObject::WindowObject;
  MovenaGL::MGLError ShowCursor(bool show) override { return Note("show " + std::to_string(show), 4); }
  MovenaGL::MGLError MoveCursorPosition(int32_t x, int32_t y, uint32_t flag) override {
    return Note("move " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(flag), 5);
  }
  MovenaGL::MGLError GetCursorPosition(MovenaGL::WindowPoint *point, int32_t index) override {
    if (point != nullptr) *point = {11, 12};
    return Note("cursor " + std::to_string(index), 6);
  }
  MovenaGL::MGLError InitWindowPosition(int32_t x, int32_t y, const MovenaGL::WindowSize *size) override {
    return Note("place " + std::to_string(x) + " " + std::to_string(y) + (size != nullptr ? " sized" : ""), 7);
  }
  MovenaGL::MGLError GetNormalWindowPosition(MovenaGL::WindowPoint *point, MovenaGL::WindowSize *size) override {
    if (point != nullptr) *point = {21, 22};
    if (size != nullptr) *size = {23, 24};
    return Note("normal", 0);
  }
  MovenaGL::MGLError GetInternalDisplayPosition(MovenaGL::WindowRect *render, MovenaGL::WindowRect *display) override {
    if (render != nullptr) *render = {1, 2, 3, 4};
    if (display != nullptr) *display = {5, 6, 7, 8};
    return Note("inside", 0);
  }
  void ScreenPositionFromClient(MovenaGL::WindowVector *v) override { v->x += 100; }
  void ClientPositionFromScreen(MovenaGL::WindowVector *v) override { v->y -= 100; }
  bool IsSupportedStereoDisplayMode(const wchar_t *mode) override {
    return mode != nullptr && std::wstring(mode) == L"SideBySide";
  }
  uint32_t GetMonitorFrequency() override { return 0xFFFFFFFEu; }
  MovenaGL::MGLError CreateWindow(const wchar_t *caption, uint32_t width, uint32_t height, uint32_t flags,
                                  MovenaGL::MGLAbstractWindow *parent) override {
    const std::wstring text = caption != nullptr ? caption : L"";
    return Note("window " + std::string(text.begin(), text.end()) + " " + std::to_string(width) + "x" +
                    std::to_string(height) + " " + std::to_string(flags) + (parent != nullptr ? " child" : ""),
                0);
  }
  MovenaGL::MGLError SetExteriorBackgroundFrame(uint32_t layout, uint32_t colour,
                                                SSystem::SObject *const *images) override {
    std::string which;
    for (int i = 0; i < 5; ++i) which += images[i] != nullptr ? "I" : "-";
    return Note("frame " + std::to_string(layout) + " " + std::to_string(colour) + " " + which, 0);
  }
  MovenaGL::MGLError Note(const std::string &what, MovenaGL::MGLError answer) {
    noted.push_back(what);
    return answer;
  }
  std::vector<std::string> noted;
};

// Every argument reaches the window as given, records come back filled, and the answers land
// in register 0 as the natives say (statuses and the frequency sign-extended, booleans -1/0,
// the conversions their own pointer).
TEST_F(WindowNativesTest, ArgumentsReachTheWindowAndItsAnswersComeBack) {
  auto *window = new ArgumentNotingWindow(machine_.get());
  const uint64_t handle = machine_->AddObject(window, 0);
  const struct {
    const wchar_t *native;
    uint64_t a, b, c;  // the slots after this
    uint64_t result;
  } rows[] = {
      {L"MovenaGL_Window_ShowCursor", 0, 0, 0, 4},
      {L"MovenaGL_Window_MoveCursorPosition", 0xFFFFFFFFull, 9, 3, 5},
      {L"MovenaGL_Window_InitWindowPosition", 30, 40, 0, 7},
      {L"MovenaGL_Window_GetMonitorFrequency", 0, 0, 0, ~uint64_t{1}},
  };
  for (const auto &row : rows) {
    ASSERT_EQ(Call(row.native, {handle, row.a, row.b, row.c}), L"") << row.native;
    EXPECT_EQ(R0(), row.result) << row.native;
  }
  const uint64_t point = ExactBlock(8);
  ASSERT_EQ(Call(L"MovenaGL_Window_GetCursorPosition", {handle, point, 2}), L"");
  EXPECT_EQ(R0(), 6u);
  EXPECT_EQ(vmtest::Quad(Context(), point), 0x0000000C0000000Bull);
  const uint64_t normal = ExactBlock(8), size = ExactBlock(8);
  ASSERT_EQ(Call(L"MovenaGL_Window_GetNormalWindowPosition", {handle, normal, size}), L"");
  EXPECT_EQ(vmtest::Quad(Context(), normal), 0x0000001600000015ull);
  EXPECT_EQ(vmtest::Quad(Context(), size), 0x0000001800000017ull);
  const uint64_t render = ExactBlock(16), display = ExactBlock(16);
  ASSERT_EQ(Call(L"MovenaGL_Window_GetInternalDisplayPosition", {handle, render, display}), L"");
  EXPECT_EQ(vmtest::Quad(Context(), render + 8), 0x0000000400000003ull);
  EXPECT_EQ(vmtest::Quad(Context(), display), 0x0000000600000005ull);
  // The frame's images: slot 3 names an image, slot 5 a window (no image), the others none.
  const uint64_t image = New(L"MovenaGL_Image");
  ASSERT_EQ(Call(L"MovenaGL_Window_SetExteriorBackgroundFrame", {handle, 2, 0xFF00, image, 0, handle, 0, 0}), L"");
  // A window made under another window object gets it as its parent; a handle that names no
  // window gives none.
  const uint64_t parent = New(L"MovenaGL_Window");
  ASSERT_EQ(Call(L"MovenaGL_Window_CreateWindow", {handle, Text(u"pane"), 64, 48, 1, parent}), L"");
  ASSERT_EQ(Call(L"MovenaGL_Window_CreateWindow", {handle, Text(u"alone"), 64, 48, 0, image}), L"");
  EXPECT_EQ(window->noted,
            (std::vector<std::string>{"show 0", "move -1 9 3", "place 30 40", "cursor 2", "normal", "inside",
                                      "frame 2 65280 I----", "window pane 64x48 1 child", "window alone 64x48 0"}));

  const uint64_t vector = ExactBlock(16);
  const double start[2] = {1.5, 2.5};
  std::memcpy(vmtest::Bytes(Context(), vector, 16), start, 16);
  ASSERT_EQ(Call(L"MovenaGL_Window_ScreenPositionFromClient", {handle, vector}), L"");
  EXPECT_EQ(R0(), vector);
  ASSERT_EQ(Call(L"MovenaGL_Window_ClientPositionFromScreen", {handle, vector}), L"");
  EXPECT_EQ(R0(), vector);
  double now[2] = {};
  std::memcpy(now, vmtest::Bytes(Context(), vector, 16), 16);
  EXPECT_EQ(now[0], 101.5);
  EXPECT_EQ(now[1], -97.5);
  for (const char16_t *mode : {u"SideBySide", u"Other"}) {
    ASSERT_EQ(Call(L"MovenaGL_Window_IsSupportedStereoDisplayMode", {handle, Text(mode)}), L"");
    EXPECT_EQ(R0(), std::u16string(mode) == u"SideBySide" ? ~uint64_t{0} : 0u);
  }
}

// A saved window whose parent is gone from the read-back heap is made again without one, at
// its recorded size and with its recorded layout (the make itself resets the layout).
TEST_F(WindowNativesTest, ASavedWindowIsRebuiltWithoutAParentThatIsGone) {
  WindowObject blank(machine_.get());
  std::string bytes = Saved(&blank, machine_.get(), Context());
  BVSMovena2::WindowStateRecord state{};
  state.kind = 2;
  state.width = 200;
  state.height = 100;
  state.parent = 0x7777;
  state.layoutMode = 1;
  state.layoutX = 5;
  state.layoutY = 6;
  std::memcpy(bytes.data(), &state, sizeof state);

  const uint64_t reloaded = New(L"MovenaGL_Window");
  auto *object = ObjectAt<WindowObject>(reloaded);
  ASSERT_EQ(Load(object, bytes), 0);
  ASSERT_EQ(object->FinishLoading(machine_.get(), Context()), 0);
  ASSERT_TRUE(object->IsOpen());
  const BVSMovena2::WindowStateRecord &rebuilt = object->GetState();
  EXPECT_EQ(rebuilt.kind, 2u);
  EXPECT_EQ(rebuilt.width, 200);
  EXPECT_EQ(rebuilt.height, 100);
  EXPECT_EQ(rebuilt.parent, 0u);
  EXPECT_EQ(rebuilt.layoutMode, 1);
  EXPECT_EQ(rebuilt.layoutX, 5);
  EXPECT_EQ(rebuilt.layoutY, 6);
}

}  // namespace window_natives_test

namespace window_natives_test {

struct HostFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  int frames = 0;
};

void CaptureHostFrame(void *user, SDL_Window *window) {
  auto *frame = static_cast<HostFrame *>(user);
  SDL_GetWindowSizeInPixels(window, &frame->width, &frame->height);
  frame->rgba.assign(static_cast<size_t>(frame->width) * frame->height * 4, 0);
  if (PDSDL_ReadPixels(window, frame->width, frame->height, frame->rgba.data())) ++frame->frames;
}

void PushImmediate(vmtest::Program &code, uint64_t value) { code.MoveImm(1, value).Push(1); }

// A 320 x 240 display whose machine paint interface clears its render context, draws an image
// and fills a rectangle through the paint natives; the frame the host reads back is compared
// with its golden picture. RUXAL_WRITE_WINDOW_GOLDEN=1 rewrites the picture.
TEST_F(WindowNativesTest, APaintInterfaceDrawsTheHostsFrameThroughThePaintNatives) {
  constexpr uint32_t kImageWidth = 64, kImageHeight = 48;
  const uint64_t image = New(L"MovenaGL_Image");
  const uint64_t info = Block(40);
  // Named, not the default: the default follows the GL device once a window was made.
  const uint32_t fields[4] = {MovenaGL::formatARGB, 32, kImageWidth, kImageHeight};
  std::memcpy(vmtest::Bytes(Context(), info, 16), fields, 16);
  ASSERT_EQ(Call(L"MovenaGL_Image_CreateBuffer", {image, info, 0, 1, 0}), L"");
  ASSERT_EQ(R0(), 0u);
  MovenaGL::MGLImageMemory *memory = ObjectAt<BVSMovena2::BVSImageObject>(image)->GetImageMemory();
  ASSERT_NE(memory, nullptr);
  for (uint32_t y = 0; y < kImageHeight; ++y) {
    uint8_t *row = static_cast<uint8_t *>(memory->pixels) + static_cast<int64_t>(memory->info.pitchLine) * y;
    for (uint32_t x = 0; x < kImageWidth; ++x) {
      const uint8_t bgra[4] = {static_cast<uint8_t>(40 + 3 * y), static_cast<uint8_t>(60 + 2 * x),
                               static_cast<uint8_t>(x < 32 ? 220 : 90), 255};
      std::memcpy(row + 4 * x, bgra, 4);
    }
  }

  const uint64_t window = New(L"MovenaGL_Window");
  auto *object = ObjectAt<WindowObject>(window);
  ASSERT_NE(object, nullptr);
  const uint64_t context = uint64_t{object->GetRenderContextHandle()} << 32;
  const uint64_t param = Block(56);
  const int32_t position[2] = {40, 30};
  std::memcpy(vmtest::Bytes(Context(), param + 8, 8), position, 8);
  double z = 0;
  uint64_t zSlot = 0;
  std::memcpy(&zSlot, &z, 8);

  vmtest::Program code;
  const uint32_t paint = code.Here();
  PushImmediate(code, 0);
  PushImmediate(code, 0xFF183050);
  PushImmediate(code, context);
  code.SyscallTo(u"MovenaGL_PaintContext_FillClearTarget").AddSp(24);
  PushImmediate(code, 0);
  PushImmediate(code, image);
  PushImmediate(code, param);
  PushImmediate(code, context);
  code.SyscallTo(u"MovenaGL_PaintContext_DrawImage").AddSp(32);
  for (uint64_t value : {uint64_t{0}, zSlot, uint64_t{0xFFE04020}, uint64_t{60}, uint64_t{80}, uint64_t{100},
                         uint64_t{180}, context}) {
    PushImmediate(code, value);
  }
  code.SyscallTo(u"MovenaGL_PaintContext_FillRectangle").AddSp(64);
  code.Ret();
  const uint32_t prepare = code.Here();
  code.Ret();
  BVSMovena2::ExecutableModule *module = Module(code.Spec());
  ASSERT_EQ(machine_->AddModule(module, -1), nullptr);
  const uint32_t selector = module->GetCode().GetSelector();
  const uint64_t table = Block(16), interface = Block(8);
  vmtest::PutQuad(Context(), table, BVSMovena2::MakeAddress(selector, paint));
  vmtest::PutQuad(Context(), table + 8, BVSMovena2::MakeAddress(selector, prepare));
  vmtest::PutQuad(Context(), interface, table);
  ASSERT_EQ(Call(L"MovenaGL_Window_SetPaintInterface", {window, interface}), L"");

  HostFrame frame;
  PDSDL_SetFrameHook(CaptureHostFrame, &frame);
  ASSERT_EQ(Call(L"MovenaGL_Window_CreateDisplay", {window, Text(u"paint"), 0, 320, 240, 0, 0}), L"");
  ASSERT_EQ(R0(), 0u) << "no GL window on this machine";
  kestrin::platform::sdl::RenderWindows();
  PDSDL_SetFrameHook(nullptr, nullptr);
  ASSERT_EQ(frame.frames, 1) << "the host read no frame back";
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 240);

  // Points the picture must hold whatever its golden says: the fill, the image, the rectangle.
  auto pixel = [&](int x, int y) { return &frame.rgba[(static_cast<size_t>(y) * 320 + x) * 4]; };
  const struct {
    int x, y;
    uint8_t rgba[3];
  } points[] = {{5, 5, {0x18, 0x30, 0x50}},
                {40 + 10, 30 + 20, {220, 60 + 20, 40 + 60}},
                {40 + 50, 30 + 4, {90, 60 + 100, 40 + 12}},
                {220, 130, {0xE0, 0x40, 0x20}}};
  for (const auto &point : points) {
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(pixel(point.x, point.y)[channel], point.rgba[channel], 2)
          << "(" << point.x << ", " << point.y << ") channel " << channel;
    }
  }

  const std::string path = std::string(RUXAL_FIXTURE_DIR) + "/images/window_natives_paint_320.png";
  if (golden_png::RewriteRequested("RUXAL_WRITE_WINDOW_GOLDEN")) {
    ASSERT_TRUE(golden_png::WriteRGBA(path, 320, 240, frame.rgba));
  }
  const std::vector<uint8_t> golden = golden_png::ReadRGBA(path, 320, 240);
  ASSERT_FALSE(golden.empty()) << path;
  int worst = 0;
  for (size_t i = 0; i < golden.size(); ++i) worst = std::max(worst, std::abs(int{frame.rgba[i]} - int{golden[i]}));
  EXPECT_LE(worst, 2);
}

}  // namespace window_natives_test
