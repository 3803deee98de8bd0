/*
 * Carries out the script commands that create, change, move and delete screens and layers, and
 * links them into one list for the processor. A handler gets its processor through Graphics, finds
 * its target, reads attributes and then acts; when it gives up early it answers commandDone, so
 * the script goes on. Reading an attribute can run game code that retires the thread, which is why
 * Gone is asked between reading and acting. A move takes several commands: layer_pre_move opens
 * the key queue, layer_add_move fills it, layer_start_move plays it, and layer_wait_move or
 * layer_flush_move sees it end.
 */
#include "scenario/graphics/ngl_graphics_commands.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

#include "common/movenaglx/sprite/filter/mglx_sprite_filter.h"
#include "scenario/graphics/ngl_graphics_processor.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_code.h"
#include "scenario/thread/ngl_thread.h"

namespace SellundraGL {

namespace {

using MovenaGL::MGLSprite;

// Moves wait with this skip type.
constexpr int32_t kMoveSkipType = waitEffect;
// Layers below a screen: a script that nests layers in a loop never builds a tree deeper than
// the walks over it can afford.
constexpr uint32_t kMaxLayerDepth = 256;
// Keys a layer may queue before a start consumes them.
constexpr size_t kMaxPendingKeys = 65536;

// The handlers use the result without a test, so these commands belong only to a processor that is
// an NGLGraphicsProcessor.
NGLGraphicsProcessor *Graphics(NGLEpicFuncProcessor *processor) {
  return static_cast<NGLGraphicsProcessor *>(processor->DynamicCast(&NGLGraphicsProcessor::kClassRecord));
}

// Builds a string of its own, so its c_str() does not depend on the source text staying alive.
std::wstring Wide(const SSystem::SString &text) {
  std::wstring out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

// Clamps instead of wrapping: -5 becomes 0, and 5000000000 becomes 4294967295.
uint32_t Milliseconds(int64_t value) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX)); }

// The base is added in 64 bits before the clamp, so a sum outside the 32-bit range stops at its
// end instead of changing sign.
int32_t Priority(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value + NGLGraphicsProcessor::kScreenPriorityBase, INT32_MIN, INT32_MAX));
}

// Both sides must agree: the thread lets this type be skipped, and the kernel has a request for
// it. Asking does not use the request up; ConsumeSkip does.
bool SkipRequested(NGLEpicFuncProcessor *processor, NGLThread *thread, int32_t type) {
  NGLKernel *kernel = processor->GetKernel();
  return kernel != nullptr && thread != nullptr && thread->IsSkippable(type) && kernel->IsSkipRequested(type);
}

// Called after the moves have been ended, so that the same request does not also skip a later
// wait.
void ConsumeSkip(NGLEpicFuncProcessor *processor, int32_t type) {
  if (NGLKernel *kernel = processor->GetKernel()) kernel->ConsumeSkipRequest(type);
}

// An attribute's evaluation may call out to the game's own natives: one that loads a game or
// clears the kernel retires the thread and lets the screens and their layers go. A command
// asks after its reads, before it touches what it found.
bool Gone(NGLThread *thread) { return thread != nullptr && thread->IsRetired(); }

// Counts the sprite itself, so a root gives 1. The walk ends at kMaxLayerDepth + 1, which is
// enough for LayerCreate to refuse: a target at 256 still takes a child, and that child, at 257,
// takes none.
uint32_t DepthBelowRoot(MGLSprite *sprite) {
  uint32_t depth = 0;
  for (MGLSprite *up = sprite; up != nullptr && depth <= kMaxLayerDepth; up = up->GetParent()) ++depth;
  return depth;
}

// Screens.

int32_t ScreenInit(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const int64_t n = graphics->ReadIndex(thread, command, L"screen", 0);
  // A screen that exists is kept as it is. Leaving here also means the remaining attributes are
  // not evaluated.
  if (graphics->GetScreen(n) != nullptr || n >= NGLGraphicsProcessor::kMaxScreens) return commandDone;
  const int64_t priority = graphics->ReadInteger(thread, command, L"priority", 0);
  const bool visible = graphics->ReadBoolean(thread, command, L"visible", true);
  SSystem::SString style;
  const bool named = graphics->ReadText(thread, command, L"style", style);
  const int32_t type = graphics->ReadLayerType(command, layerFrameRam);
  // Asked after the last read and before the layer is made, so nothing has to be undone.
  if (Gone(thread)) return commandDone;
  const std::wstring name = Wide(style);
  // Without a style attribute the name is null, not an empty string, so the callee can tell the
  // two apart.
  NGLGraphicsLayer *layer = graphics->CreateScreenLayer(named ? name.c_str() : nullptr, type);
  layer->SetVisible(visible);
  layer->ChangePriority(Priority(priority));
  // The layer becomes a screen only once its visibility and priority are set.
  graphics->SetScreen(n, layer);
  return commandDone;
}

int32_t ScreenClone(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const int64_t d = graphics->ReadIndex(thread, command, L"screen", 0);
  const int64_t s = graphics->ReadIndex(thread, command, L"src_screen", 1);
  const int64_t priority = graphics->ReadInteger(thread, command, L"priority", 0);
  if (Gone(thread)) return commandDone;
  // The source is looked up after all reads, because an expression among them could have replaced
  // or deleted that screen.
  NGLGraphicsLayer *source = graphics->GetScreen(s);
  if (source == nullptr || d >= NGLGraphicsProcessor::kMaxScreens) return commandDone;
  auto *copy = new NGLGraphicsLayer(*source);
  // The copy's priority comes from the attribute, not from the source; when it is left out, the
  // value is 0 plus the screen base.
  copy->ChangePriority(Priority(priority));
  graphics->SetScreen(d, copy);
  return commandDone;
}

int32_t ScreenDelete(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const int64_t n = graphics->ReadIndex(thread, command, L"screen", 0);
  if (!Gone(thread)) graphics->DeleteScreen(n);
  return commandDone;
}

int32_t ScreenSwap(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const int64_t a = graphics->ReadIndex(thread, command, L"screen", 0);
  // With neither attribute given, screens 0 and 1 change places.
  const int64_t b = graphics->ReadIndex(thread, command, L"src_screen", 1);
  if (!Gone(thread)) graphics->SwapScreens(a, b);
  return commandDone;
}

int32_t ScreenSelect(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const int64_t n = graphics->ReadIndex(thread, command, L"screen", 0);
  if (!Gone(thread)) graphics->SelectScreen(n);
  return commandDone;
}

// Layers.

NGLGraphicsLayer *TargetLayer(NGLGraphicsProcessor *graphics, NGLThread *thread, NGLCode *command) {
  // Null also when the sprite found is not an NGLGraphicsLayer, so commands that need images or
  // move keys pass over plain sprites.
  return BSLCast<NGLGraphicsLayer>(graphics->FindLayer(thread, command));
}

int32_t LayerCreate(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const SSystem::SString *classText = command->FindAttrText(L"class");
  // The class is the one attribute that must be there; without it no layer is looked for.
  if (classText == nullptr) return commandDone;
  const std::wstring className = Wide(*classText);
  MGLSprite *target = graphics->FindLayer(thread, command);
  if (target == nullptr) return commandDone;
  // The -1 stands for "no type given", so that the style's own layer type can stay.
  const int32_t type = graphics->ReadLayerType(command, -1);
  SSystem::SString styleName;
  // The style is built in steps: the default first, then a named style replaces it whole, then the
  // type attribute replaces only the layer type. A name that is not found keeps the default. The
  // named style is copied, so no pointer to it is held over the later calls.
  NGLLayerStyle style = graphics->GetDefaultStyle();
  if (graphics->ReadText(thread, command, L"style", styleName)) {
    if (const NGLLayerStyle *named = graphics->FindStyle(&styleName)) style = *named;
  }
  if (type != -1) style.layerType = type;
  if (Gone(thread) || DepthBelowRoot(target) > kMaxLayerDepth) return commandDone;
  MGLSprite *layer = graphics->CreateLayer(className.c_str(), style, thread, command);
  if (layer == nullptr) return commandDone;
  // CreateLayer gets the thread and the command as well, so the thread may have been retired since
  // the check above.
  if (Gone(thread)) {
    delete layer;  // made for a screen that is gone: no one else owns it
    return commandDone;
  }
  SSystem::SString id(layer->GetId());
  // The older layer of the same id is looked up before the new one is added; afterwards the search
  // could find the new one instead.
  MGLSprite *old = target->FindSprite(id.GetWideCharArray() != nullptr ? id.GetWideCharArray() : L"");
  // CreateLayer may already have put the layer under the target, and then it must not be added
  // twice.
  if (layer->GetParent() != target) target->AddOwnedChild(layer);
  // Only a direct child of the target is replaced. A layer of that id further down, or the target
  // itself, stays.
  if (old != nullptr && old != target && old->GetParent() == target) target->RemoveChild(old);
  return commandDone;
}

int32_t LayerImage(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  NGLGraphicsLayer *layer = TargetLayer(graphics, thread, command);
  if (layer == nullptr) return commandDone;
  SSystem::SString file;
  graphics->ReadText(thread, command, L"file", file);
  // Without the attribute the fade is 0 ms, and a negative value becomes 0 as well.
  const uint32_t fade = Milliseconds(graphics->ReadIndex(thread, command, L"fade", 0));
  if (Gone(thread)) return commandDone;
  // The result is not looked at: a picture that does not load still lets the script go on.
  layer->LoadLayerImage(Wide(WithDefaultExtension(file, L".olb")).c_str(), fade);
  return commandDone;
}

int32_t LayerDelete(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  // Screens are left to screen_delete, which works through the processor's screen table. A sprite
  // without a parent is left alone too.
  if (target == nullptr || graphics->IsScreen(target)) return commandDone;
  if (MGLSprite *parent = target->GetParent()) parent->RemoveChild(target);
  return commandDone;
}

int32_t LayerExist(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  const SSystem::SString *result = command->FindAttrText(L"result");
  if (result == nullptr) return commandDone;
  SSystem::SString expression(*result);
  // The attribute holds an expression that names a variable. Evaluated as a reference, it gives
  // the variable itself, so SetInteger writes where the script can read it: -1 for found, 0 for
  // not found.
  NGLScriptValue reference = processor->EvaluateValue(thread, expression.GetWideCharArray(), true);
  // The layer is searched for after the expression has run, so the answer fits the tree as it is
  // then.
  if (!reference.IsNull()) reference.SetInteger(graphics->FindLayer(thread, command) != nullptr ? -1 : 0);
  reference.Clear();
  return commandDone;
}

int32_t LayerParameter(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  if (target == nullptr) return commandDone;
  // A sprite of another class carries no layer style, so the default style is used for it.
  auto *layer = BSLCast<NGLGraphicsLayer>(target);
  // A copy: the attributes' expressions may let the layer go.
  const NGLLayerStyle style = layer != nullptr ? layer->GetStyle() : graphics->GetDefaultStyle();
  graphics->ApplyLayerAttributes(target, style, thread, command);
  return commandDone;
}

// Moves.

int32_t LayerPreMove(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  NGLGraphicsLayer *layer = TargetLayer(graphics, thread, command);
  if (layer == nullptr) return commandDone;
  const bool offset = graphics->ReadBoolean(thread, command, L"offset", false);
  if (Gone(thread)) return commandDone;
  // Cleared before the current parameters are read: GetCurrentParameters may answer with the last
  // queued key, and a key left from an earlier move would then become the start of this one.
  layer->ClearMoveKeys();
  NGLLayerMoveKey key;
  // For an offset move the first key keeps its initial values, because the keys are added to the
  // layer's place and do not name one.
  if (!offset) key.parameters = layer->GetCurrentParameters();
  layer->AddMoveKey(key);
  return commandDone;
}

int32_t LayerAddMove(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  NGLGraphicsLayer *layer = TargetLayer(graphics, thread, command);
  if (layer == nullptr) return commandDone;
  NGLLayerMoveKey key;
  // The key starts from the layer's current parameters and is then handed to ReadMoveKey, so what
  // that leaves alone carries on unchanged.
  key.parameters = layer->GetCurrentParameters();
  key.time = 1000;
  // A copy: the attributes' expressions may let the layer go.
  const NGLLayerStyle style = layer->GetStyle();
  graphics->ReadMoveKey(key.parameters, style, thread, command);
  // A command without attributes queues a key of 1000 ms with the initial slopes.
  if (command->attributes.count != 0) {
    key.time = Milliseconds(graphics->ReadIndex(thread, command, L"time", 1000));
    key.startSlope = static_cast<float>(graphics->ReadReal(thread, command, L"v0", 1.0));
    key.endSlope = static_cast<float>(graphics->ReadReal(thread, command, L"v1", 1.0));
  }
  if (Gone(thread)) return commandDone;
  // Once the queue is full, further keys are dropped without a message; the move still plays with
  // those it has.
  if (layer->GetMoveKeys().size() < kMaxPendingKeys) layer->AddMoveKey(key);
  return commandDone;
}

int32_t LayerStartMove(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  NGLGraphicsLayer *layer = TargetLayer(graphics, thread, command);
  if (layer == nullptr) return commandDone;
  const bool offset = graphics->ReadBoolean(thread, command, L"offset", false);
  // An absent or unknown loop value plays the move once. Only such a move makes layer_wait_move
  // wait; a looping or turning one does not hold the script.
  uint32_t repeat = MGLSprite::Action::actionOnce;
  if (const SSystem::SString *loop = command->FindAttrText(L"loop")) {
    if (loop->Compare(L"loop") == 0) repeat = MGLSprite::Action::actionLoop;
    if (loop->Compare(L"turn") == 0) repeat = MGLSprite::Action::actionTurn;
  }
  if (Gone(thread)) return commandDone;
  layer->StartMove(offset, repeat);
  return commandDone;
}

bool HasOnceAction(MGLSprite *sprite) {
  // The lock keeps the action list still during the scan. There is no early return inside, so
  // Unlock is always reached.
  sprite->LockAt(NGLGraphicsLayer::kLockSource, __LINE__, -1);
  bool running = false;
  for (uint32_t i = 0; i < sprite->GetActionCount() && !running; ++i) {
    MGLSprite::Action *action = sprite->GetActionAt(i);
    running = action != nullptr && action->type == MGLSprite::Action::actionOnce;
  }
  sprite->Unlock();
  return running;
}

int32_t LayerWaitMove(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  if (target == nullptr) return commandDone;
  auto *layer = BSLCast<NGLGraphicsLayer>(target);
  // A sprite of another class is judged by its own actions only; all_layer is not read for it.
  if (layer == nullptr) {
    const bool skip = SkipRequested(processor, thread, kMoveSkipType);
    if (thread->IsRetired()) return commandDone;
    if (skip) {
      target->FlushActionsOfType(MGLSprite::Action::actionOnce);
      ConsumeSkip(processor, kMoveSkipType);
      return commandDone;
    }
    return HasOnceAction(target) ? commandWait : commandDone;
  }
  const bool all = graphics->ReadBoolean(thread, command, L"all_layer", false);
  // Asked after the attribute has been read, because the evaluation may take time or change what
  // the thread allows.
  const bool skip = SkipRequested(processor, thread, kMoveSkipType);
  if (thread->IsRetired()) return commandDone;
  if (skip) {
    // Ends only the moves that play once, the same kind the wait below looks for; loops go on.
    layer->FinishMoves(all, false);
    ConsumeSkip(processor, kMoveSkipType);
    return commandDone;
  }
  // Waits as long as a move that plays once is running, in the layer itself or, with all_layer,
  // below it too.
  return layer->HasRunningMoves(all) ? commandWait : commandDone;
}

int32_t LayerFlushMove(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  if (target == nullptr) return commandDone;
  // With all_move, looping and turning moves end as well; without it, only those that play once.
  // Each read is followed by its own check, because each one can retire the thread.
  const bool everyMove = graphics->ReadBoolean(thread, command, L"all_move", false);
  if (Gone(thread)) return commandDone;
  if (auto *layer = BSLCast<NGLGraphicsLayer>(target)) {
    const bool all = graphics->ReadBoolean(thread, command, L"all_layer", false);
    if (Gone(thread)) return commandDone;
    layer->FinishMoves(all, everyMove);
  } else if (everyMove) {
    target->FlushAction();
  } else {
    target->FlushActionsOfType(MGLSprite::Action::actionOnce);
  }
  return commandDone;
}

// Other operations.

int32_t LayerAddFilter(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  SSystem::SString name;
  // The order of the tests matters: Gone comes last, after the read that could retire the thread.
  if (target == nullptr || !graphics->ReadText(thread, command, L"filter", name) || Gone(thread)) return commandDone;
  if (MovenaGL::MGLSpriteFilter *filter = graphics->CreateFilter(Wide(name).c_str(), thread, command)) {
    // CreateFilter is given the thread and the command too, so the check is repeated. A filter not
    // yet added to a sprite has no owner but this function.
    if (Gone(thread)) {
      delete filter;
    } else {
      target->AddFilterObject(filter);
    }
  }
  return commandDone;
}

int32_t LayerClearFilter(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  if (MGLSprite *target = Graphics(processor)->FindLayer(thread, command)) target->RemoveAllFilters();
  return commandDone;
}

int32_t LayerOperate(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  NGLGraphicsProcessor *graphics = Graphics(processor);
  MGLSprite *target = graphics->FindLayer(thread, command);
  SSystem::SString operation;
  if (target == nullptr || !graphics->ReadText(thread, command, L"operate", operation) || Gone(thread)) {
    return commandDone;
  }
  // The operation's own result code is passed on, so an operation can make the script wait.
  return graphics->OperateLayer(target, Wide(operation).c_str(), thread, command);
}

int32_t LayerFreeze(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  // Passes +1 where layer_defrost passes -1, so the two are meant to be used in pairs.
  if (MGLSprite *target = Graphics(processor)->FindLayer(thread, command)) target->AdjustBufferFreeze(1);
  return commandDone;
}

int32_t LayerDefrost(NGLEpicFuncProcessor *processor, NGLThread *thread, NGLCode *command) {
  if (MGLSprite *target = Graphics(processor)->FindLayer(thread, command)) target->AdjustBufferFreeze(-1);
  return commandDone;
}

}  // namespace

const NGLCommandNode *GraphicsCommandList() {
  // Static, because the list points into this table for the rest of the run, and not const,
  // because the nodes are handed over to be linked.
  static NGLCommandNode commands[] = {
      {L"screen_init", ScreenInit, nullptr},
      {L"screen_clone", ScreenClone, nullptr},
      {L"screen_delete", ScreenDelete, nullptr},
      {L"screen_swap", ScreenSwap, nullptr},
      {L"screen_select", ScreenSelect, nullptr},
      {L"layer_create", LayerCreate, nullptr},
      {L"layer_image", LayerImage, nullptr},
      {L"layer_delete", LayerDelete, nullptr},
      {L"layer_exist", LayerExist, nullptr},
      {L"layer_parameter", LayerParameter, nullptr},
      {L"layer_pre_move", LayerPreMove, nullptr},
      {L"layer_add_move", LayerAddMove, nullptr},
      {L"layer_start_move", LayerStartMove, nullptr},
      {L"layer_wait_move", LayerWaitMove, nullptr},
      {L"layer_flush_move", LayerFlushMove, nullptr},
      {L"layer_add_filter", LayerAddFilter, nullptr},
      {L"layer_clear_filter", LayerClearFilter, nullptr},
      {L"layer_operate", LayerOperate, nullptr},
      {L"layer_freeze", LayerFreeze, nullptr},
      {L"layer_defrost", LayerDefrost, nullptr},
  };
  // The nodes are linked once, on the first call; later calls return the same head.
  static const NGLCommandNode *const head = LinkCommandNodes(commands, std::size(commands));
  return head;
}

}  // namespace SellundraGL
