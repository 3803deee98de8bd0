// `WindowSprite`'s methods: each forwards to the window part or the sprite part of the engine
// window sprite. Structures are used in place when they hold enough bytes. Each looks its
// sprite up under the sprite lock, which a tick deletes sprites under, and then holds it
// through its owner until it is done (window calls run long and outside the lock).
#include "bindings/calmeth/ui/cm_window_sprite_members.h"

#include <cstring>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/corelib/thread/cm_runnable_procedure.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/window/frame_pacer.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "system/thread/script_system_lock.h"

namespace Calmeth {
namespace window_sprite_members {

using MovenaGL::MGLAbstractWindow;
using MovenaGL::MGLWindowSprite;

namespace {

// Turns script calls on a window sprite into calls on the engine's `MGLWindowSprite`. Apart from
// the constructor, a callback resolves its receiver with `This` through a `CMHeldThis`, answers
// null when there is no sprite, and then decodes its arguments. Window calls go through
// `WindowOf`, the rest to the sprite itself. Engine status codes become booleans in `Code`, and
// structures travel through `InPlace`, which copies them in and back out. `Lock` and `Unlock`
// share the count of script-held levels, so every level taken by the one must be counted before
// the other can return it.
MGLWindowSprite *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLWindowSprite>(ctx, self, CMThisForm::kPlain, L"WindowSprite", nullptr);
}

// Picks the window base of the sprite, so a member name is looked up there and not across both
// bases. The cast also adjusts the address when that base does not lie at the start of the object,
// which a reinterpreting cast would not do.
MGLAbstractWindow *WindowOf(MGLWindowSprite *sprite) { return static_cast<MGLAbstractWindow *>(sprite); }

// The engine reports success as 0, so 0 gives true and any other code, such as 1 or -1, gives
// false. The script does not see the number itself. Do not use it on a call that already answers
// yes or no, as it would invert the answer.
CMObject *Code(CMContext *ctx, int32_t code) { return ctx->NewBoolean(code == 0); }

// A text argument as wide text; null when there is none. The holder keeps it.
const wchar_t *Text(const CMNativeArguments &args, uint32_t i, SSystem::SString &holder) {
  // The pointer returned belongs to `holder`, so callers declare the holder as a local that
  // outlives the engine call. A missing text is passed on as null, and it is the engine call that
  // decides what null means.
  return args.GetText(i, holder) ? holder.GetWideCharArray() : nullptr;
}

// A structure argument copied into an aligned engine record and written back afterwards.
template <class Record>
class InPlace {
 public:
  // `StructureArgument` is asked for at least the size of the record, and its null result marks
  // the argument as unusable for the rest of this object's life. Copying with memcpy puts no
  // alignment demand on the script's bytes.
  InPlace(const CMNativeArguments &args, uint32_t i) : bytes_(StructureArgument(args, i, sizeof(Record))) {
    if (bytes_ != nullptr) std::memcpy(&record_, bytes_, sizeof(Record));
  }
  // Runs when the callback's scope ends, after the return value has been computed from the engine
  // call. The write-back does not depend on the status: if the engine left the record alone, the
  // script gets its own bytes back. The `held` local is declared earlier and so is destroyed
  // later, which keeps the sprite held during the write.
  ~InPlace() {
    if (bytes_ != nullptr) std::memcpy(bytes_, &record_, sizeof(Record));
  }
  // A copy would write to the same bytes a second time on destruction, and the copy destroyed last
  // would overwrite the newer values.
  InPlace(const InPlace &) = delete;
  InPlace &operator=(const InPlace &) = delete;
  // Null tells the caller that the script gave no usable structure. Without this test an engine
  // call would fill the private record and the result would be lost.
  Record *Get() { return bytes_ != nullptr ? &record_ : nullptr; }

 private:
  // Not owned: it points at the storage of the script's structure. It does not refer to the
  // `CMNativeArguments`, which is why callbacks may pass a temporary to the constructor.
  uint8_t *bytes_;
  Record record_{};
};

using Size = InPlace<MovenaGL::WindowSize>;
using Point = InPlace<MovenaGL::WindowPoint>;
using Rect = InPlace<MovenaGL::WindowRect>;

// Keeps the low 32 bits. 4294967295 becomes -1, and a caller that casts this to `uint32_t` has
// 4294967295 again, so flag words with the top bit set survive the detour through a signed value.
int32_t I32(const CMNativeArguments &args, uint32_t i) { return static_cast<int32_t>(args.GetInteger(i)); }

// Shared body of the two position conversions; `toScreen` chooses the direction. The vector is
// changed in place in the script's structure, and null is the answer for a missing sprite as well
// as for a missing vector.
CMObject *Convert(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool toScreen) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Eight bytes are two 4-byte floats, x at offset 0 and y at offset 4. A smaller structure is
  // refused here, before the loads below could read past its end.
  uint8_t *bytes = StructureArgument(args, 0, 8);
  if (bytes == nullptr) return nullptr;
  MovenaGL::WindowVector vector{LoadFloat(bytes), LoadFloat(bytes + 4)};
  if (toScreen) {
    WindowOf(sprite)->ScreenPositionFromClient(&vector);
  } else {
    WindowOf(sprite)->ClientPositionFromScreen(&vector);
  }
  // The engine call has rewritten `vector`, not the script's bytes, so both components must be
  // stored back. They are narrowed to float because that is the width of the fields in the
  // structure.
  StoreFloat(bytes, static_cast<float>(vector.x));
  StoreFloat(bytes + 4, static_cast<float>(vector.y));
  // Despite the helper's name, the object returned is the argument and not the receiver, so a
  // script can go on using the converted vector in the same expression.
  return ReturnThis(args.GetObject(0));
}

}  // namespace

// `This` cannot be used here, since the wrapper has no engine sprite yet. `WrapperConstructorThis`
// finds the bare wrapper instead, and without one no sprite is allocated.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"WindowSprite");
  // The wrapper takes ownership of the new sprite. It is given the `MGLSprite` base pointer, so
  // later lookups start from that type; `CreateWindow` likewise asks for an `MGLSprite` first and
  // casts down from there.
  if (wrapper != nullptr) AttachOwnedObject(wrapper, static_cast<MovenaGL::MGLSprite *>(new MGLWindowSprite()));
  return nullptr;
}

// Calls the sprite itself where `ChangeDisplaySize` calls the window base. Arguments 2 and 3 are
// passed as unsigned, the other numbers as signed.
CMObject *CreateDisplay(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString name;
  return Code(ctx, sprite->CreateDisplay(Text(args, 0, name), I32(args, 1), static_cast<uint32_t>(I32(args, 2)),
                                         static_cast<uint32_t>(I32(args, 3)), I32(args, 4), I32(args, 5)));
}

// A missing sprite answers null and a failed close answers false, so the two cases stay apart for
// the script.
CMObject *CloseDisplay(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? Code(ctx, sprite->CloseDisplay()) : nullptr;
}

// The unsigned 64-bit flags are handed out as a signed integer with the same bits, so a set top
// bit shows as a negative number. `SetOptionalFlags` casts the other way, and a value read here
// can be written back unchanged.
CMObject *GetOptionalFlags(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? ctx->NewInteger(static_cast<int64_t>(WindowOf(sprite)->GetOptionalFlags()), 7) : nullptr;
}

CMObject *SetOptionalFlags(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite != nullptr) {
    // Takes the integer directly and not through `I32`, which would drop flags above bit 31.
    WindowOf(sprite)->SetOptionalFlags(static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0)));
  }
  return nullptr;
}

CMObject *ChangeCooperationLevel(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  return Code(ctx, WindowOf(sprite)->ChangeCooperationLevel(I32(CMNativeArguments(arguments, count), 0)));
}

CMObject *ChangeDisplaySize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Code(ctx, WindowOf(sprite)->ChangeDisplaySize(I32(args, 0), I32(args, 1), I32(args, 2), I32(args, 3)));
}

CMObject *GetDisplaySize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // The temporary arguments end with this statement while the structure's bytes live on. A missing
  // structure is not refused here: the engine call receives null and its status decides the
  // answer.
  Size size(CMNativeArguments(arguments, count), 0);
  return Code(ctx, WindowOf(sprite)->GetDisplaySize(size.Get()));
}

CMObject *EnableChangePhysicalMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  return Code(ctx, WindowOf(sprite)->EnableChangePhysicalMode(CMNativeArguments(arguments, count).GetBoolean(0)));
}

CMObject *EnableZBuffer(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  return Code(ctx, WindowOf(sprite)->EnableZBuffer(CMNativeArguments(arguments, count).GetBoolean(0)));
}

CMObject *SetStereoDisplayMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Declared outside the call because the method name passed below points into it.
  SSystem::SString method;
  return Code(ctx, WindowOf(sprite)->SetStereoDisplayMode(Text(args, 0, method),
                                                          static_cast<uint32_t>(args.GetInteger(1))));
}

CMObject *IsSupportedStereoDisplayMode(CMContext *ctx, void *, CMObject *self, CMObject **arguments,
                                       uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString method;
  // The engine's answer is already a truth value, so it bypasses `Code`, which would turn a
  // supported mode into false.
  return ctx->NewBoolean(
      WindowOf(sprite)->IsSupportedStereoDisplayMode(Text(CMNativeArguments(arguments, count), 0, method)));
}

CMObject *InitWindowPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The size is optional and comes third, after the two position numbers. When the script gives
  // none, the engine call receives null.
  Size size(args, 2);
  return Code(ctx, WindowOf(sprite)->InitWindowPosition(I32(args, 0), I32(args, 1), size.Get()));
}

CMObject *GetNormalWindowPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // If a script passes one structure for both arguments, the locals are destroyed in reverse
  // order: the size is written back first and the point then overwrites its bytes.
  Point point(args, 0);
  Size size(args, 1);
  // The point is required and the size is not, so a missing size reaches the engine as null. On
  // this early return the destructors still run, and they put back the unchanged bytes they read.
  if (point.Get() == nullptr) return ctx->NewBoolean(false);
  return Code(ctx, WindowOf(sprite)->GetNormalWindowPosition(point.Get(), size.Get()));
}

CMObject *GetInternalDisplayPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments,
                                     uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Rect render(args, 0);
  Rect display(args, 1);
  // Both rectangles are required. The answer is false and not null, since the receiver is valid
  // and just the arguments are unusable.
  if (render.Get() == nullptr || display.Get() == nullptr) return ctx->NewBoolean(false);
  return Code(ctx, WindowOf(sprite)->GetInternalDisplayPosition(render.Get(), display.Get()));
}

CMObject *SetExteriorBackgroundFrame(CMContext *ctx, void *, CMObject *self, CMObject **arguments,
                                     uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // The engine call takes an array of `SObject` pointers, so the conversion from `MGLImageObject`
  // has to happen element by element. An array of the derived pointers could not be passed in its
  // place.
  SSystem::SObject *images[5] = {};
  // Slot i is filled from argument 2 + i, so the five images are arguments 2 to 6, behind the two
  // numbers passed first. A slot without an image is null.
  for (uint32_t i = 0; i < 5; ++i) images[i] = EngineArgumentAs<MovenaGL::MGLImageObject>(args, 2 + i);
  return Code(ctx, WindowOf(sprite)->SetExteriorBackgroundFrame(static_cast<uint32_t>(args.GetInteger(0)),
                                                                static_cast<uint32_t>(args.GetInteger(1)), images));
}

CMObject *CreateWindow(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString name;
  // The parent is found in two steps: first as a sprite, then by a runtime cast to a window
  // sprite. A plain sprite fails the second step and counts as no parent, so the engine call gets
  // null and still goes ahead.
  auto *parent = EngineArgumentAs<MovenaGL::MGLSprite>(args, 4);
  auto *parentWindow = parent != nullptr ? BSLCast<MGLWindowSprite>(parent) : nullptr;
  return Code(ctx, sprite->CreateWindow(Text(args, 0, name), static_cast<uint32_t>(I32(args, 1)),
                                        static_cast<uint32_t>(I32(args, 2)), static_cast<uint32_t>(I32(args, 3)),
                                        parentWindow != nullptr ? WindowOf(parentWindow) : nullptr));
}

CMObject *CloseWindow(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? Code(ctx, sprite->CloseWindow()) : nullptr;
}

CMObject *SetWindowLayout(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Code(ctx, WindowOf(sprite)->SetWindowLayout(I32(args, 0), I32(args, 1), I32(args, 2)));
}

// The engine window names these ResizeDisplay and QueryInternalDisplayPosition.
CMObject *ChangeWindowSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Code(ctx, WindowOf(sprite)->ResizeDisplay(I32(args, 0), I32(args, 1)));
}

CMObject *GetWindowClientRect(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  Rect rect(CMNativeArguments(arguments, count), 0);
  // Checked before the engine call because the rectangle is its sole output. With nowhere to
  // write, the answer is false.
  if (rect.Get() == nullptr) return ctx->NewBoolean(false);
  return Code(ctx, WindowOf(sprite)->QueryInternalDisplayPosition(rect.Get()));
}

CMObject *ScreenPositionFromClient(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Convert(ctx, self, arguments, count, true);
}

CMObject *ClientPositionFromScreen(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return Convert(ctx, self, arguments, count, false);
}

// The script's rectangle is x, y, width and height as four 32-bit integers, 16 bytes in all, while
// the engine's holds left, top, right and bottom with the last two inclusive.
CMObject *PostUpdate(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const uint8_t *bytes = StructureArgument(CMNativeArguments(arguments, count), 0, 16);
  if (bytes == nullptr) {
    // A missing rectangle is not an error: null is passed on to the engine in its place. The cast
    // makes the lookup of `PostUpdate` start in the sprite base.
    static_cast<MovenaGL::MGLSprite *>(sprite)->PostUpdate(nullptr);
    return nullptr;
  }
  // 32-bit wrapping arithmetic, as the record's inclusive edges.
  const auto x = static_cast<uint32_t>(LoadInt32(bytes)), y = static_cast<uint32_t>(LoadInt32(bytes + 4));
  // With x 10, y 20, width 100 and height 50 the result is {10, 20, 109, 69}. A width of 0 gives a
  // right edge one less than the left. The sums are unsigned because signed overflow is undefined:
  // x 2147483647 with width 2 wraps to -2147483648.
  const MovenaGL::MGLSpriteRect rect = {static_cast<int32_t>(x), static_cast<int32_t>(y),
                                        static_cast<int32_t>(x + static_cast<uint32_t>(LoadInt32(bytes + 8)) - 1),
                                        static_cast<int32_t>(y + static_cast<uint32_t>(LoadInt32(bytes + 12)) - 1)};
  static_cast<MovenaGL::MGLSprite *>(sprite)->PostUpdate(&rect);
  return nullptr;
}

CMObject *UpdateWindow(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // Whatever the engine changes in the pacer is written back to the script's structure and read
  // again on the next call, so a script should pass the same structure for every frame. Without
  // one, the engine gets null.
  InPlace<MovenaGL::FramePacer> pacer(CMNativeArguments(arguments, count), 0);
  return Code(ctx, WindowOf(sprite)->UpdateWindow(pacer.Get()));
}

CMObject *ProcessUserInput(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // The cast keeps the bits, so a script's -1 arrives as the largest unsigned 64-bit value, in
  // effect an endless wait and not a negative one.
  const auto timeout = static_cast<uint64_t>(CMNativeArguments(arguments, count).GetInteger(0, 1));
  return Code(ctx, WindowOf(sprite)->ProcessUserInput(timeout));
}

namespace {

// Hands a Runnable to the window's rendering thread; the window takes the procedure over.
CMObject *PostRunnable(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, bool ui) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  CMObject *runnable = args.GetObject(0);
  // Refused before the procedure is allocated, so this path has nothing to free.
  if (runnable == nullptr) return ctx->NewBoolean(false);
  // The procedure is given the machine and not `ctx`, because it runs on the rendering thread and
  // not as part of this call.
  auto *procedure = new CMThread::RunnableProcedure(ctx->GetMachine(), nullptr, runnable, true);
  // A window's UI thread is its rendering thread: a UI post runs there as a synchronous post.
  if (WindowOf(sprite)->PostRenderingThread(procedure, ui ? 0 : I32(args, 1)) != 0) {
    delete procedure;  // never delivered: nothing will run or free it
    return ctx->NewBoolean(false);
  }
  // True means that the window accepted the procedure. It now belongs to the window and may
  // already have run, so it must not be touched after this point.
  return ctx->NewBoolean(true);
}

}  // namespace

// Here argument 1 reaches the window as the second parameter of the post.
CMObject *PostRenderingThread(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return PostRunnable(ctx, self, arguments, count, false);
}

// Argument 1 is not read on this path; `PostRunnable` passes 0 whatever the script gave.
CMObject *PostUIThread(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return PostRunnable(ctx, self, arguments, count, true);
}

CMObject *IsWindowActive(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? ctx->NewBoolean(WindowOf(sprite)->IsWindowActive()) : nullptr;
}

CMObject *SetWindowCaption(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString caption;
  return Code(ctx, WindowOf(sprite)->SetWindowCaption(Text(CMNativeArguments(arguments, count), 0, caption)));
}

// Goes to the sprite itself, whereas `IsShowCursor` asks the window base. Keep that difference
// when changing either of them.
CMObject *ShowCursor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  return Code(ctx, sprite->ShowCursor(CMNativeArguments(arguments, count).GetBoolean(0)));
}

CMObject *IsShowCursor(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? ctx->NewBoolean(WindowOf(sprite)->IsShowCursor()) : nullptr;
}

CMObject *SetCursor(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  SSystem::SString cursor;
  // `id` points into `cursor`, so that local must stay in scope until the engine call returns. The
  // const_cast below merely fits the engine's non-const parameter.
  const wchar_t *id = Text(CMNativeArguments(arguments, count), 0, cursor);
  return Code(ctx, WindowOf(sprite)->SetCursor(const_cast<wchar_t *>(id)));
}

CMObject *MoveCursorPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  return Code(ctx, WindowOf(sprite)->MoveCursorPosition(I32(args, 0), I32(args, 1),
                                                        static_cast<uint32_t>(I32(args, 2))));
}

CMObject *GetCursorPosition(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Point point(args, 0);
  // The position has no other way back to the script, so a missing point is refused before the
  // engine is asked.
  if (point.Get() == nullptr) return ctx->NewBoolean(false);
  return Code(ctx, WindowOf(sprite)->GetCursorPosition(point.Get(), I32(args, 1)));
}

CMObject *GetMonitorFrequency(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  return ctx->NewInteger(static_cast<int32_t>(WindowOf(sprite)->GetMonitorFrequency()), 7);
}

// A receiver that is no window sprite leaves the lock alone: a script must not release a lock
// it does not hold. The wait is taken in slices so that the machine's stop (completion code 1)
// ends it; a level the script still holds when its thread's run ends goes back there.
CMObject *Lock(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // Bounds how long a stop can go unnoticed. If the machine stops 50 ms into the wait, the third
  // slice ends at about 60 ms and the loop then leaves.
  constexpr int64_t kWaitSliceMs = 20;
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  if (sprite == nullptr) return nullptr;
  // A nonzero result means that this slice ended without the lock. `held` keeps the sprite alive
  // for the whole wait, however many slices it takes.
  while (sprite->Lock(kWaitSliceMs) != 0) {
    // Leaves without counting, because no level was taken. Counting here would let a later
    // `Unlock` release a level that belongs to someone else.
    if (ctx->GetCompletionCode() == 1) return nullptr;
  }
  // Must follow the successful wait, once per level taken, since this count is what `Unlock` draws
  // on.
  SSystem::CountScriptSystemLock();
  return nullptr;
}

// The order of the tests matters: `UncountScriptSystemLock` changes the count, so it comes last
// and runs just when there is a sprite with a held lock. Say the engine holds one level and the
// script adds one. The first `Unlock` gives the script's level back; a second finds the script's
// count at 0 and leaves the engine's level in place.
CMObject *Unlock(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  // Only a level the script took on this thread is given back: an engine call that holds the
  // lock around the script keeps its own.
  if (sprite != nullptr && sprite->GetLockCount() > 0 && SSystem::UncountScriptSystemLock()) sprite->Unlock();
  return nullptr;
}

// Answers the number of levels held and not a boolean, so nested locks show as 2 or more. It is
// the same count that `Unlock` tests.
CMObject *TestLocked(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLWindowSprite> held(&This, ctx, self);
  MGLWindowSprite *sprite = held.Get();
  return sprite != nullptr ? ctx->NewInteger(sprite->GetLockCount(), 7) : nullptr;
}

}  // namespace window_sprite_members
}  // namespace Calmeth
