// Geometry, hit tests, focus, capture, scroll bars, commands and the 3D view camera of the
// drawing dispatcher. Item paths name descendants of the native sprite; an empty path is the
// native sprite itself.
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "common/movenaglx/sprite/core/mglx_sprite.h"
#include "common/movenaglx/sprite/core/mglx_sprite_lists.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/numbers/bvs_real.h"
#include "bindings/lindrel/objects/sprite/bvs_sprite.h"
#include "bindings/lindrel/objects/sprite/legacy_sprite_draw_state.h"
#include "bindings/lindrel/objects/sprite/sprite_arguments.h"
#include "lindrel/runtime/strings/stored_text.h"
#include "bindings/lindrel/objects/sprite/sprite_drawing_methods.h"
#include "lindrel/runtime/strings/bvs_string.h"
#include "lindrel/runtime/structures/bvs_structure.h"
#include "lindrel/runtime/structures/bvs_structure_interface.h"
#include "lindrel/runtime/structures/member_calls.h"
#include "system/platform/port_log.h"
#include "system/xml/s_xml_document.h"

namespace BVSSpriteObjects {

namespace {

const char kMissingRectClass[] = "Missing Rect class";
const char kMissingVectorClass[] = "Missing Vector class";
const char kSendCommandRejected[] = "Sprite.SendCommand XML was rejected by the native control";
const char kCameraPositionNeeded[] = "Set3DViewCamera needs the camera position";
const char kCameraTargetNeeded[] = "Set3DViewCamera needs the target position";
const char kCameraVectorsNeeded[] = "Get3DViewCamera needs camera and target Vectors";
const char kCameraRollNeeded[] = "Get3DViewCamera needs a Real for the roll angle";
constexpr int32_t kScreenPositionLockLine = 5220;

// Replaces a null text by an empty one, so that lookups, property calls and the %ls log arguments
// always receive a valid pointer.
const wchar_t *PathText(const EWideString &path) { return path.GetText() != nullptr ? path.GetText() : L""; }

// Null means that there is no execution context or that no structure of that name came back. The
// callers turn either into their missing-class message.
BVSStructureInterface *CreateGeometryStructure(BVSContextServices *context, const wchar_t *name) {
  BVSContext *execution = BVSMemberCalls::ExecutionContextOf(context);
  return execution != nullptr ? execution->CreateStructureByName(name) : nullptr;
}

// The rectangle of the sprite or of a descendant, in the coordinates of the sprite's parent.
MovenaGL::MGLSpriteRect GetLegacySpriteRectangle(BVSSprite *sprite, const wchar_t *path) {
  // This inverted rectangle, with right and bottom at -1, is the answer for a path that names no
  // item.
  MovenaGL::MGLSpriteRect rect = {0, 0, -1, -1};
  MovenaGL::MGLSprite *native = sprite->GetNative();
  MovenaGL::MGLSprite *target = sprite->FindItem(path);
  if (target == nullptr) return rect;
  bool reported = false;
  MovenaGL::MGLSpriteRect text = {0, 0, -1, -1};
  // Sprites with a text rectangle take a separate route, because their text area is placed without
  // the revolution centre that their record may hold.
  if (target->GetTextRectangle(&text)) {
    // A text sprite's text rectangle is placed by its parameters alone, turned about its own
    // top-left corner: a plain sprite with the same record and no revolution centre places it.
    MovenaGL::MGLSprite::Parameter placed = target->GetParameter();
    placed.vCenter[0] = 0;
    placed.vCenter[1] = 0;
    MovenaGL::MGLSprite plain;
    plain.SetParameter(placed);
    // Converted in place by the temporary sprite; only on success does the text area replace the
    // inverted default.
    reported = plain.LocalToGlobalRect(&text);
    if (reported) rect = text;
  } else {
    reported = target->GetRectangle(&rect);
  }
  if (target != native && reported) {
    // The rectangle already includes the target's own placement, so the climb starts at its
    // parent. It ends after the called sprite has applied its transform, which leaves the result
    // in the coordinates of that sprite's parent. For the path a\b the steps are a, then the
    // sprite.
    for (MovenaGL::MGLSprite *walk = target->GetParent(); walk != nullptr; walk = walk->GetParent()) {
      walk->LocalToGlobalRect(&rect);
      if (walk == native) break;
    }
  }
  return rect;
}

// The projection centre with its two scale factors. They are read together because
// SetScreenPosition replaces the centre but has to hand the factors back to the native sprite.
struct ScreenRecord {
  float centre[3];
  double horizontal, vertical;
};

ScreenRecord ReadScreenRecord(MovenaGL::MGLSprite *native) {
  // Held until return, so the camera record and the image size are read under one lock.
  MovenaGL::SpriteLists::LockScope lock(native, kScreenPositionLockLine);
  ScreenRecord out = {{0, 0, 0}, 1.0, 1.0};
  // A virtual camera's own record takes precedence; the image is consulted only for sprites
  // without one.
  if (const MovenaGL::MGLSprite::Virtual3DParam *camera = native->GetVirtualCamera()) {
    out.centre[0] = camera->vScreen[0];
    out.centre[1] = camera->vScreen[1];
    out.centre[2] = camera->vScreen[2];
    out.horizontal = camera->zScale;
    out.vertical = camera->pixelAspect;
    return out;
  }
  MovenaGL::MGLImageBufferInfo info = {};
  MovenaGL::MGLImageObject *image = native->GetImage();
  if (image != nullptr && image->GetImageInfo(&info) == 0) {
    // Without a camera the centre is derived from the image: 640 x 480 gives x 320, y 240 and,
    // from the shorter side, z 480. Both factors stay 1.0, and without a readable image the centre
    // stays at zero.
    out.centre[0] = static_cast<float>(info.width) / 2.0f;
    out.centre[1] = static_cast<float>(info.height) / 2.0f;
    out.centre[2] = static_cast<float>(std::min(info.width, info.height));
  }
  return out;
}

// The stored camera catches up with the native record while the camera is on.
void SyncCameraFromNative(MovenaGL::MGLSprite *native, LegacySpriteDrawState &state) {
  const MovenaGL::MGLSprite::Virtual3DParam *camera = native->GetVirtualCamera();
  // While the camera is off the stored values must not be overwritten. Enable3DViewCamera then has
  // the native camera at the origin, and copying that would lose the position it is to restore.
  // The roll is not synchronised, as it is kept only in the state.
  if (!state.cameraEnabled || camera == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    state.cameraPosition[i] = camera->vCamera[i];
    state.cameraTarget[i] = camera->vTarget[i];
  }
}

// Argument n as a Vector read into xyz (defaults: its values); false when absent, not a
// structure or not finite.
bool ReadVectorArgument(const ObjectList &arguments, uint32_t n, double xyz[3]) {
  // The null type name accepts any structure, so an object with x, y and z members serves as well
  // as a Vector.
  BVSStructure *vector = SpriteStructureArgument(arguments, n, nullptr);
  if (vector == nullptr) return false;
  // Missing members keep the incoming value: with defaults (0, 0, -500), a structure holding only
  // x = 10 gives (10, 0, -500). The locals keep xyz whole if one member turns out not to be
  // finite.
  const double x = vector->GetMemberReal(L"x", xyz[0]);
  const double y = vector->GetMemberReal(L"y", xyz[1]);
  const double z = vector->GetMemberReal(L"z", xyz[2]);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  xyz[0] = x;
  xyz[1] = y;
  xyz[2] = z;
  return true;
}

// Serves all eight scroll methods by taking the name apart, which relies on the dispatcher
// admitting only listed names. SetVertScrollRange, for example, yields isSet, bar 2 and range, and
// so the key vscrollrange.
const char *ScrollMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                         ObjectList &arguments) {
  const bool isSet = name[0] == L'S';
  const int32_t bar = std::wcsstr(name, L"Vert") != nullptr ? 2 : 1;
  const bool range = std::wcsstr(name, L"Range") != nullptr;
  EWideString path;
  int32_t value = 0;
  if (isSet) {
    // Setters take the value first and an optional item path second; getters take only the
    // optional path, so the path's index differs between the two branches.
    if (arguments.count != 2 && arguments.count != 3) return BVSMessage::kArgumentCount;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &value)) return failed;
    if (const char *failed = SpriteStringArgument(context, arguments, 2, L"", &path)) return failed;
  } else {
    if (arguments.count != 1 && arguments.count != 2) return BVSMessage::kArgumentCount;
    if (const char *failed = SpriteStringArgument(context, arguments, 1, L"", &path)) return failed;
  }
  MovenaGL::MGLSprite *item = sprite->FindItem(PathText(path));
  // An unknown item answers 0 for getters and setters alike, which a script cannot tell from a
  // real position of 0.
  if (item == nullptr) return PushSpriteInteger(context, 0);
  if (!isSet) return PushSpriteInteger(context, range ? item->GetScrollRange(bar) : item->GetScrollPos(bar));
  if (range) {
    item->SetScrollRange(value, bar);
  } else {
    item->SetScrollPos(value, bar);
  }
  const wchar_t *key = bar == 2 ? (range ? L"vscrollrange" : L"vscrollpos") : (range ? L"hscrollrange" : L"hscrollpos");
  // The value is also stored as a property of the item, under a key that matches the bar and the
  // kind of value. This is reached only after the native item has been found and updated.
  sprite->SetItemIntegerProperty(PathText(path), key, value);
  return PushSpriteInteger(context, 0);
}

const char *SendCommandMethod(BVSContextServices *context, BVSSprite *sprite, ObjectList &arguments) {
  if (arguments.count != 3 && arguments.count != 4) return BVSMessage::kArgumentCount;
  EWideString path, xml;
  if (const char *failed = SpriteStringArgument(context, arguments, 1, L"", &path)) return failed;
  if (const char *failed = SpriteStringArgument(context, arguments, 2, L"", &xml)) return failed;
  MovenaGL::MGLSprite *item = sprite->FindItem(PathText(path));
  // A missing item is an ordinary result of 1, whereas a command that the item rejects fails the
  // call with a message.
  if (item == nullptr) return PushSpriteInteger(context, 1);
  SSystem::SXMLDocument reply;
  const int32_t result = item->InvokeCommands(PathText(xml), &reply);
  if (result != 0) {
    kestrin::platform::sdl::LogMessage(4, "KestrinVantle",
                                       "Sprite.SendCommand rejected by native item id=%ls XML=%ls error=%d",
                                       PathText(path), PathText(xml), result);
    return kSendCommandRejected;
  }
  // The optional third argument receives the reply. Since references are followed, the text is
  // written into the script's own string object; an argument of another kind is ignored without an
  // error.
  BVSObject *answer = SpriteArgumentObject(arguments, 3);
  if (answer != nullptr && answer->GetKind() == BVSKind::kString) {
    auto *text = static_cast<BVSString *>(answer);
    if (reply.GetChildCount() != 0) {
      SSystem::SString written;
      reply.GetXMLText(written, 0);
      text->Stream() = BVSRuntime::CharactersOfStoredText(written).c_str();
    } else {
      // An empty reply clears the string, so text from an earlier command cannot be taken for this
      // answer.
      text->Stream() = L"";
    }
    // Writing moves the stream position, so it is put back to the start for whoever reads the
    // string next.
    text->Stream().SetPosition(0);
  }
  // Recorded only after the item accepted the command; rejected XML returned earlier.
  sprite->SetItemStringProperty(PathText(path), L"command", PathText(xml));
  return PushSpriteInteger(context, 0);
}

// Follows the key focus down from the sprite, taking the first focused child at each level, and
// joins the ids with backslashes. The sprite's own id is not part of the path, and an empty string
// means that no child has the focus.
const char *GetFocusMethod(BVSContextServices *context, BVSSprite *sprite) {
  std::wstring path;
  MovenaGL::MGLSprite *walk = sprite->GetNative();
  // The depth limit ends the walk after 256 levels, whatever the tree looks like.
  for (uint32_t depth = 0; walk != nullptr && depth < 256; ++depth) {
    MovenaGL::MGLSprite *focused = nullptr;
    for (uint32_t i = 0; i < walk->GetChildCount(); ++i) {
      MovenaGL::MGLSprite *child = walk->GetChildAt(i);
      if (child != nullptr && (child->GetUIFlags() & MovenaGL::MGLSprite::uiKeyFocused) != 0) {
        focused = child;
        break;
      }
    }
    if (focused == nullptr) break;
    const std::wstring id = BVSRuntime::CharactersOfStoredText(focused->GetId());
    // A focused item without an id adds nothing to the path, but the walk still continues through
    // it: the ids "panel", "" and "edit" give panel\edit.
    if (!id.empty() && id[0] != 0) {
      if (!path.empty()) path.push_back(L'\\');
      // Appending through c_str() stops at the first null character, so terminators stored with
      // the id do not end up inside the path.
      path.append(id.c_str());
    }
    walk = focused;
  }
  context->PushObject(new BVSString(path.c_str()));
  return nullptr;
}

// Shared by IsHitSprite, which tests one item and answers -1 or 0, and GetSpriteAtPoint, which
// answers the id of the sprite hit. Both first bring the point into the sprite's own coordinates,
// and only the item test takes the optional path.
const char *HitMethod(BVSContextServices *context, BVSSprite *sprite, bool itemTest, ObjectList &arguments) {
  if (itemTest ? (arguments.count != 3 && arguments.count != 4) : arguments.count != 3) {
    return BVSMessage::kArgumentCount;
  }
  int32_t x = 0, y = 0;
  if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &x)) return failed;
  if (const char *failed = SpriteIntegerArgument(arguments, 2, 0, &y)) return failed;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  // Kept as doubles because GlobalToLocal rewrites the point in place and its result need not be
  // whole.
  double point[2] = {static_cast<double>(x), static_cast<double>(y)};
  // A point that does not reach a sprite's plane (a scene item seen edge-on) hits nothing.
  if (!native->GlobalToLocal(point)) {
    if (itemTest) return PushSpriteInteger(context, 0);
    context->PushObject(new BVSString(L""));
    return nullptr;
  }
  if (!itemTest) {
    MovenaGL::MGLSprite *hit = native->GetHitSpriteAt(point);
    // A miss leaves the id empty, so the script receives an empty string rather than an error.
    std::wstring id;
    if (hit != nullptr) {
      id = BVSRuntime::CharactersOfStoredText(hit->GetId()).c_str();
    }
    context->PushObject(new BVSString(id.c_str()));
    return nullptr;
  }
  EWideString path;
  if (const char *failed = SpriteStringArgument(context, arguments, 3, L"", &path)) return failed;
  MovenaGL::MGLSprite *target = sprite->FindItem(PathText(path));
  if (target == nullptr) return PushSpriteInteger(context, 0);
  std::vector<MovenaGL::MGLSprite *> chain;
  // Collects the target and its ancestors up to the called sprite, which is left out because the
  // point is already in its coordinates. With an empty path the target is that sprite and the
  // chain stays empty.
  for (MovenaGL::MGLSprite *walk = target; walk != nullptr && walk != native; walk = walk->GetParent()) {
    chain.push_back(walk);
  }
  // The chain was gathered from the inside out, but each conversion needs the point in the
  // parent's coordinates, so it runs backwards: for a\b first a, then b.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->GlobalToLocal(point)) return PushSpriteInteger(context, 0);
  }
  return PushSpriteInteger(context, target->IsHitSprite(point[0], point[1]) ? -1 : 0);
}

// The three camera methods share a camera stored in the draw state, which outlives switching the
// native one off. Each brings it up to date from the native record before using or changing it.
const char *CameraMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                         ObjectList &arguments, bool *handled) {
  *handled = true;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  std::shared_ptr<LegacySpriteDrawState> state = sprite->GetDrawState();
  if (std::wcscmp(name, L"Set3DViewCamera") == 0) {
    if (arguments.count < 3 || arguments.count > 4) return BVSMessage::kArgumentCount;
    // Must come before the defaults are taken, so that a vector with missing members is completed
    // from where the native camera now stands.
    SyncCameraFromNative(native, *state);
    // Without an enabled camera the defaults are the origin, looking along positive z.
    double position[3] = {0, 0, 0}, target[3] = {0, 0, 1}, roll = 0;
    if (state->cameraEnabled) {
      for (int i = 0; i < 3; ++i) {
        position[i] = state->cameraPosition[i];
        target[i] = state->cameraTarget[i];
      }
      roll = state->cameraRoll;
    }
    // The three arguments are read into locals first, so one that is refused does not leave the
    // stored camera half replaced.
    if (!ReadVectorArgument(arguments, 1, position)) return kCameraPositionNeeded;
    if (!ReadVectorArgument(arguments, 2, target)) return kCameraTargetNeeded;
    // Passing roll as both default and destination is fine, because the default is taken by value.
    if (const char *failed = SpriteRealArgument(arguments, 3, roll, &roll)) return failed;
    state->cameraEnabled = true;
    for (int i = 0; i < 3; ++i) {
      state->cameraPosition[i] = position[i];
      state->cameraTarget[i] = target[i];
    }
    // SetVirtualCamera below receives only position and target, so the roll lives in the state,
    // from where Get3DViewCamera returns it.
    state->cameraRoll = roll;
    PrepareLegacyProjection(native);
    native->SetVirtualCamera(position, target);
    return PushSpriteInteger(context, 0);
  }
  if (std::wcscmp(name, L"Enable3DViewCamera") == 0) {
    if (arguments.count != 2) return BVSMessage::kArgumentCount;
    int32_t enable = 0;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 0, &enable)) return failed;
    // Has to run before cameraEnabled changes, since it copies only while the flag is set. When
    // the camera is being switched off, this saves its last native position.
    SyncCameraFromNative(native, *state);
    state->cameraEnabled = enable != 0;
    PrepareLegacyProjection(native);
    const double origin[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    // Switching off moves the native camera to the origin but leaves the stored one alone. After a
    // camera at (0, 0, -500), a call with 0 followed by a call with 1 therefore returns to (0, 0,
    // -500).
    if (state->cameraEnabled) {
      native->SetVirtualCamera(state->cameraPosition, state->cameraTarget);
    } else {
      native->SetVirtualCamera(origin, ahead);
    }
    return PushSpriteInteger(context, 0);
  }
  if (std::wcscmp(name, L"Get3DViewCamera") == 0) {
    if (arguments.count < 3 || arguments.count > 4) return BVSMessage::kArgumentCount;
    SyncCameraFromNative(native, *state);
    // The two structures are filled in place, so they must exist beforehand. While the camera is
    // off they receive the stored values, not the native origin.
    BVSStructure *camera = SpriteStructureArgument(arguments, 1, nullptr);
    BVSStructure *target = SpriteStructureArgument(arguments, 2, nullptr);
    if (camera == nullptr || target == nullptr) return kCameraVectorsNeeded;
    BVSReal *roll = nullptr;
    // The roll is optional, but once a fourth entry is present it must be a Real, because the
    // value is written into that object. The check precedes the writes, so a failed call alters
    // neither structure.
    if (arguments.count == 4) {
      BVSObject *object = SpriteArgumentObject(arguments, 3);
      roll = object != nullptr ? static_cast<BVSReal *>(object->DynamicCast(BSL_RUNTIME_CLASS(BVSReal))) : nullptr;
      if (roll == nullptr) return kCameraRollNeeded;
    }
    static const wchar_t *const kAxes[3] = {L"x", L"y", L"z"};
    for (int i = 0; i < 3; ++i) {
      camera->SetMemberReal(kAxes[i], state->cameraPosition[i]);
      target->SetMemberReal(kAxes[i], state->cameraTarget[i]);
    }
    if (roll != nullptr) roll->SetValue(state->cameraRoll);
    // Success is -1 here, unlike the 0 returned by the two methods that set the camera.
    return PushSpriteInteger(context, -1);
  }
  *handled = false;
  return nullptr;
}

}  // namespace

// The last group the dispatcher tries. handled is set at the start and only CameraMethod clears
// it, so names that match nothing above have to end there for the dispatcher to learn that they
// are unknown.
const char *CallGeometryMethod(BVSContextServices *context, BVSSprite *sprite, const wchar_t *name,
                               ObjectList &arguments, bool *handled) {
  *handled = true;
  MovenaGL::MGLSprite *native = sprite->GetNative();
  auto is = [name](const wchar_t *candidate) { return std::wcscmp(name, candidate) == 0; };
  if (is(L"GetRectangle")) {
    if (arguments.count != 1 && arguments.count != 2) return BVSMessage::kArgumentCount;
    EWideString path;
    // An omitted path becomes an empty one, which FindItem resolves to the sprite itself.
    if (const char *failed = SpriteStringArgument(context, arguments, 1, L"", &path)) return failed;
    BVSStructureInterface *rect = CreateGeometryStructure(context, L"Rect");
    if (rect == nullptr) return kMissingRectClass;
    // An unknown path is no error: the script gets a Rect of 0, 0, -1, -1.
    const MovenaGL::MGLSpriteRect area = GetLegacySpriteRectangle(sprite, PathText(path));
    rect->SetMemberInteger(L"left", area.left);
    rect->SetMemberInteger(L"top", area.top);
    rect->SetMemberInteger(L"right", area.right);
    rect->SetMemberInteger(L"bottom", area.bottom);
    context->PushObject(rect->GetStructureObject());
    return nullptr;
  }
  if (is(L"GetScreenPosition")) {
    if (arguments.count != 1) return BVSMessage::kArgumentCount;
    const ScreenRecord screen = ReadScreenRecord(native);
    BVSStructureInterface *vector = CreateGeometryStructure(context, L"Vector");
    if (vector == nullptr) return kMissingVectorClass;
    vector->SetMemberReal(L"x", screen.centre[0]);
    vector->SetMemberReal(L"y", screen.centre[1]);
    vector->SetMemberReal(L"z", screen.centre[2]);
    context->PushObject(vector->GetStructureObject());
    return nullptr;
  }
  if (is(L"SetScreenPosition")) {
    if (arguments.count != 4) return BVSMessage::kArgumentCount;
    double xyz[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 3; ++i) {
      // The count guarantees three entries, but one that leads to nothing still reads as 0.0.
      if (const char *failed = SpriteRealArgument(arguments, i + 1, 0.0, &xyz[i])) return failed;
      // Checked before anything is handed over, so one bad coordinate leaves the projection as it
      // was.
      if (!std::isfinite(xyz[i])) return InvalidSpriteParameter();
    }
    // Read only for the two scale factors, which go back unchanged with the new centre; without
    // this, moving the centre would reset them.
    const ScreenRecord screen = ReadScreenRecord(native);
    const float values[3] = {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])};
    native->SetProjectionScreen(values, screen.horizontal, screen.vertical);
    return PushSpriteInteger(context, 0);
  }
  if (is(L"IsHitSprite")) return HitMethod(context, sprite, true, arguments);
  if (is(L"GetSpriteAtPoint")) return HitMethod(context, sprite, false, arguments);
  if (is(L"GetFocus")) {
    if (arguments.count != 1) return BVSMessage::kArgumentCount;
    return GetFocusMethod(context, sprite);
  }
  if (is(L"SetFocus") || is(L"KillFocus") || is(L"SetCapture") || is(L"ReleaseCapture")) {
    if (arguments.count != 1 && arguments.count != 2) return BVSMessage::kArgumentCount;
    EWideString path;
    if (const char *failed = SpriteStringArgument(context, arguments, 1, L"", &path)) return failed;
    MovenaGL::MGLSprite *item = sprite->FindItem(PathText(path));
    // A missing item gives 1, the same answer as in SendCommand; otherwise the native call's own
    // result is passed on.
    if (item == nullptr) return PushSpriteInteger(context, 1);
    if (is(L"SetFocus")) return PushSpriteInteger(context, item->SetKeyFocus());
    if (is(L"KillFocus")) return PushSpriteInteger(context, item->KillKeyFocus());
    if (is(L"SetCapture")) return PushSpriteInteger(context, item->SetMouseCapture());
    return PushSpriteInteger(context, item->ReleaseMouseCapture());
  }
  if (is(L"MoveFocus")) {
    if (arguments.count > 2) return BVSMessage::kArgumentCount;
    int32_t direction = 1;
    if (const char *failed = SpriteIntegerArgument(arguments, 1, 1, &direction)) return failed;
    // An omitted direction reads as 1 and moves forward. Only 0 moves back, so -1 also goes to the
    // next item.
    if (direction != 0) {
      native->MoveNextKeyFocus();
    } else {
      native->MovePrevKeyFocus();
    }
    return PushSpriteInteger(context, 0);
  }
  if (is(L"SendCommand")) return SendCommandMethod(context, sprite, arguments);
  // Among the dispatcher's names only the eight scroll methods contain this word, so a substring
  // test is enough to select them.
  if (std::wcsstr(name, L"Scroll") != nullptr) return ScrollMethod(context, sprite, name, arguments);
  return CameraMethod(context, sprite, name, arguments, handled);
}

}  // namespace BVSSpriteObjects
