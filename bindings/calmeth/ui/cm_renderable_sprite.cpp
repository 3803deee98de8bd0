#include "bindings/calmeth/ui/cm_renderable_sprite.h"

#include <algorithm>
#include <vector>

#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/machine/cm_engine_call.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "calmeth/values/native/cm_lent_object.h"
#include "calmeth/values/object/cm_object.h"
#include "common/movenagl/object/mgl_object_hold.h"
#include "common/movenagl/paint/mgl_paint_context_interface.h"
#include "system/file/standard_streams.h"
#include "system/string/s_parser_error_logger.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMRenderableSpriteClass::Sprite, "Calmeth::CMRenderableSpriteClass::Sprite",
                            MovenaGL::MGLSprite)

namespace {

// The report of errorStdOut: "exception:" and the message, then where it was raised.
void PrintReports(SSystem::SParserErrorLogger &logger) {
  SSystem::SSyncBufferedFile &out = SSystem::StandardOutput;
  for (uint32_t i = 0; i < logger.errors.GetLength(); ++i) {
    SSystem::SParserErrorLogger::Message *record = logger.errors[i];
    if (record == nullptr) continue;
    SSystem::SString number;
    number.Format(L"%lld", static_cast<long long>(record->line));
    SSystem::SString line;
    line += L"exception:";
    line += record->message;
    line += L"\r\n";
    line += record->file;
    line += L"(";
    line += number;
    line += L"):";
    line += record->lineText;
    line += L"\r\n";
    out.WriteText(line.GetWideCharArray(), line.GetLength());
  }
  out.Flush();
}

}  // namespace

CMRenderableSpriteClass::Sprite::Sprite(CMVirtualMachine *machine, CMObject *script)
    : machine_(machine), script_(script) {
  CMContext ctx(machine_, nullptr);
  renderRect_ = NewStructureResult(&ctx, L"Rect", renderRectData_);
  if (renderRect_ != nullptr && ViewBytes(renderRect_, 16) == nullptr) renderRectData_ = nullptr;
  ctx.ClearPendingException();
}

CMRenderableSpriteClass::Sprite::~Sprite() {
  DetachFromParent();
  CutScriptLink();
}

void CMRenderableSpriteClass::Sprite::CutScriptLink() {
  CMObject *rect = nullptr;
  {
    std::lock_guard<std::mutex> hold(linkMutex_);
    script_ = nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(rectMutex_);
    rect = renderRect_;
    renderRect_ = nullptr;
    renderRectData_ = nullptr;
  }
  // While the machine still lives: the owner goes before it.
  CMObject::ReleaseDirect(rect);
}

void CMRenderableSpriteClass::Sprite::DetachFromParent() {
  if (GetParent() == nullptr) return;
  // No time-out: giving up on a busy lock would leave the parent holding a child that is freed
  // next, and its next pass would read freed memory. The lock is held only for a pass's length.
  Lock(-1);
  if (MGLSprite *parent = GetParent()) parent->DetachChild(this);
  Unlock();
}

CMObject *CMRenderableSpriteClass::Sprite::TakeScript() {
  std::lock_guard<std::mutex> hold(linkMutex_);
  return script_ != nullptr && script_->TryAddRef() ? script_ : nullptr;
}

// One override's call into the machine. The engine holds the sprite through its owner until the
// override has finished with it: a script that lets go of it inside the call ends it only then.
// An engine thread's call into the machine: a machine that ends takes none, and waits for
// one running.
struct CMRenderableSpriteClass::Sprite::Call {
  Call(Sprite *sprite, CMVirtualMachine *machine) : hold(sprite), engine(machine) {}
  ~Call() {
    for (CMObject *value : keep) engine.Context().ReleaseObject(value);
  }
  explicit operator bool() const { return static_cast<bool>(engine); }
  CMContext &Ctx() const { return engine.Context(); }
  // Declared first: dropped after the machine's call has ended.
  MovenaGL::MGLObjectHold hold;
  CMEngineCall engine;
  std::vector<CMObject *> keep;
};

bool CMRenderableSpriteClass::Sprite::CallScript(Call &call, const wchar_t *method,
                                                 std::initializer_list<CMObject *> arguments) {
  CMContext &ctx = call.Ctx();
  std::vector<CMObject *> list(arguments);
  CMObject *script = TakeScript();
  if (script == nullptr) {
    for (CMObject *value : list) ctx.ReleaseObject(value);
    return false;
  }
  CMObject *result = ctx.CallMethodOnValue(script, method, list.data(), static_cast<uint32_t>(list.size()), 1);
  ctx.ReleaseObject(script);
  if (ctx.GetPendingException() != nullptr) {
    if (errorMode_.load(std::memory_order_relaxed) == kErrorStdOut) {
      SSystem::SParserErrorLogger logger;
      ctx.ReportPendingException(&logger);
      PrintReports(logger);
      SSystem::SParserErrorLogger::ClearMessages(logger.errors);
    }
    ctx.ClearPendingException();
    ctx.ReleaseObject(result);
    result = nullptr;
  }
  CMObject *value = result != nullptr ? result->Dereference() : nullptr;
  const bool answer = value != nullptr && value->GetBoolean();
  ctx.ReleaseObject(result);
  for (CMObject *argument : list) ctx.ReleaseObject(argument);
  return answer;
}

bool CMRenderableSpriteClass::Sprite::HasScript() {
  std::lock_guard<std::mutex> hold(linkMutex_);
  return script_ != nullptr;
}

void CMRenderableSpriteClass::Sprite::OnTimer(uint32_t elapsed) {
  MGLSprite::OnTimer(elapsed);
  if (!HasScript()) return;
  Call call(this, machine_);
  if (!call) return;
  CallScript(call, L"onTimer", {call.Ctx().NewInteger(static_cast<int64_t>(elapsed), 7)});
}

void CMRenderableSpriteClass::Sprite::Render(MovenaGL::MGLPaintContextInterface *context, int32_t view) {
  MGLSprite::Render(context, view);
  if (!HasScript()) return;
  Call call(this, machine_);
  if (!call) return;
  // Lent for the call only: the engine takes the context back after its pass (and may use it
  // on its render thread), so the value and every copy the script made of it stand for nothing
  // once the call returns and refuse later calls with the usual error.
  CMLentObject::Lease lease(context);
  CMObject *render = lease.Node() != nullptr ? NewWrappedResult(&call.Ctx(), L"RenderContext", lease.Node(), false)
                                             : nullptr;
  CMObject::AddRef(render);
  CallScript(call, L"onRender", {render, call.Ctx().NewInteger(view, 7)});
  lease.End();
  call.Ctx().ReleaseObject(render);
}

bool CMRenderableSpriteClass::Sprite::GetRectangle(MovenaGL::MGLSpriteRect *rect) {
  MovenaGL::MGLSpriteRect base = {0, 0, -1, -1};
  const bool hasBase = MGLSprite::GetRectangle(&base);
  if (hasBase && rect != nullptr) *rect = base;
  if (!HasScript()) return hasBase;
  Call call(this, machine_);
  if (!call) return hasBase;
  CMObject *value = nullptr;
  {
    std::lock_guard<std::mutex> hold(rectMutex_);
    if (renderRect_ != nullptr && renderRectData_ != nullptr) {
      value = renderRect_;
      CMObject::AddRef(value);
    }
  }
  if (value == nullptr) return hasBase;
  call.keep.push_back(value);
  CMObject::AddRef(value);  // the argument's own reference
  if (!CallScript(call, L"getRenderRect", {value})) return hasBase;
  const uint8_t *data = ViewBytes(value, 16);
  if (data == nullptr) return hasBase;
  const int32_t x = LoadInt32(data), y = LoadInt32(data + 4), w = LoadInt32(data + 8), h = LoadInt32(data + 12);
  MovenaGL::MGLSpriteRect script = {x, y, static_cast<int32_t>(int64_t{x} + w - 1),
                                    static_cast<int32_t>(int64_t{y} + h - 1)};
  if (hasBase) {
    script.left = std::min(script.left, base.left);
    script.top = std::min(script.top, base.top);
    script.right = std::max(script.right, base.right);
    script.bottom = std::max(script.bottom, base.bottom);
  }
  if (rect != nullptr) *rect = script;
  return true;
}

bool CMRenderableSpriteClass::Sprite::IsHitSprite(double x, double y) {
  if (MGLSprite::IsHitSprite(x, y)) return true;
  if (!HasScript()) return false;
  Call call(this, machine_);
  if (!call) return false;
  return CallScript(call, L"isHitTest", {call.Ctx().NewNumber(x), call.Ctx().NewNumber(y)});
}

}  // namespace Calmeth
