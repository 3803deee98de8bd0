// `ButtonSprite`'s class object and methods: looks from images, a text style and colour lists
// or a whole ButtonStyle, status, repeat, notifications, dragging and the script listener.
#include "bindings/calmeth/ui/cm_button_sprite_class.h"

#include <vector>

#include "bindings/calmeth/cm_engine_argument.h"
#include "bindings/calmeth/cm_integer_constants.h"
#include "bindings/calmeth/cm_member_value.h"
#include "bindings/calmeth/cm_structure_bytes.h"
#include "bindings/calmeth/imaging/cm_image_class.h"
#include "bindings/calmeth/sprite/cm_sprite_access.h"
#include "bindings/calmeth/ui/cm_text_style_mapping.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/corelib/declaration/cm_native_wrapper.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/values/native/cm_native_object.h"
#include "common/movenagl/audio/mgl_audio_player_interface.h"

namespace Calmeth {

// Lets scripts create, restyle and listen to the engine's push button. A method resolves the
// script object to its MGLSpriteButton, through CMHeldThis or under the sprite lock, and returns
// null when that fails. The creation methods gather their arguments in one Simple record and hand
// it to the engine in a single call, so a bad argument stops them before the button changes.
// getButtonStyle and setButtonStyle convert between the engine's style and a script record,
// finding members by name. DeclareMembers binds these functions to their script signatures.
BSL_IMPLEMENT_RUNTIME_CLASS(CMButtonSpriteClass, "Calmeth::CMButtonSpriteClass", CMSpriteDerivedClass)
BSL_IMPLEMENT_RUNTIME_CLASS(CMButtonSpriteClass::ButtonStyleClass, "Calmeth::CMButtonSpriteClass::ButtonStyleClass",
                            CMClass)

namespace button_members {

using MovenaGL::MGLImageObject;
using MovenaGL::MGLSpriteButton;
// The length of the per-status arrays here; a status number is the index into them.
constexpr uint32_t kStatuses = MGLSpriteButton::statusCount;
// The mask used when a script leaves out maskStatus. The declared signatures name the same
// default, so the two have to change together.
constexpr int64_t kNormal4Buttons = MGLSpriteButton::flagNormal4Buttons;

// A status's flag is 1 shifted left by its number: statusDisabled is 6, so flagDisabled is 64.
// flagNormal4Buttons is 64 + 4 + 2 + 1 = 71, that is normal, focus, pushed and disabled;
// flagAllStatus, 255, sets all eight bits.
constexpr CMIntegerConstant kConstants[] = {
    {L"typeNormal", 0},        {L"typeCheck", 1},          {L"typeRadio", 2},
    {L"statusInvalid", -1},    {L"statusNormal", 0},       {L"statusFocus", 1},
    {L"statusPushed", 2},      {L"statusPushedFocus", 3},  {L"statusActive", 4},
    {L"statusPushedActive", 5}, {L"statusDisabled", 6},    {L"statusPushDisabled", 7},
    {L"statusCount", 8},       {L"flagNormal", 1},         {L"flagFocus", 2},
    {L"flagPushed", 4},        {L"flagPushedFocus", 8},    {L"flagActive", 16},
    {L"flagPushedActive", 32}, {L"flagDisabled", 64},      {L"flagPushDisabled", 128},
    {L"flagNormal4Buttons", 71}, {L"flagAllStatus", 255},
};

// Callers test the result for null before they touch the button.
MGLSpriteButton *This(CMContext *ctx, CMObject *self) {
  return ResolveEngineThis<MGLSpriteButton>(ctx, self, CMThisForm::kPlain, L"ButtonSprite", nullptr);
}

// Null when the value resolves to no engine object or to one that is not an image, so a wrong type
// in a script's list counts as a missing picture and raises nothing here.
MGLImageObject *ImageOf(CMObject *value) {
  SSystem::SObject *engine = ResolveEngineObject(value != nullptr ? value->Dereference() : nullptr);
  return engine != nullptr ? BSLCast<MGLImageObject>(engine) : nullptr;
}

// The first eight elements of a list argument, one entry per status; false without a list.
bool ReadImages(CMContext *ctx, CMObject *list, MGLImageObject *out[kStatuses]) {
  // Cleared before the list is looked at, because SetButtonStyle ignores the answer and uses the
  // array even when there was no list.
  for (uint32_t i = 0; i < kStatuses; ++i) out[i] = nullptr;
  if (list == nullptr) return false;
  // A list of four fills entries 0 to 3 and leaves 4 to 7 null; of a list of ten, the last two are
  // ignored.
  const uint32_t n = std::min(list->GetElementCount(), kStatuses);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = list->GetElement(ctx, static_cast<int32_t>(i));
    out[i] = ImageOf(element);  // the list keeps the image alive
    // Gives back the reference from GetElement. Only the raw image pointer is kept, so the list
    // has to outlive the use of out.
    ctx->ReleaseObject(element);
  }
  return true;
}

// The counterpart of ReadImages for colours, with 0 in place of null. Word is int32_t for text
// colours and uint32_t for backgrounds; the cast keeps the low 32 bits, so -16777216 and
// 4278190080 both arrive as 0xFF000000.
template <class Word>
bool ReadWords(CMContext *ctx, CMObject *list, Word out[kStatuses]) {
  for (uint32_t i = 0; i < kStatuses; ++i) out[i] = 0;
  if (list == nullptr) return false;
  const uint32_t n = std::min(list->GetElementCount(), kStatuses);
  for (uint32_t i = 0; i < n; ++i) {
    CMObject *element = list->GetElement(ctx, static_cast<int32_t>(i));
    int64_t value = 0;
    CMObject *at = element != nullptr ? element->Dereference() : nullptr;
    // A failed read may have written to value, so the zero is put back; an element that is no
    // integer becomes colour 0.
    if (at != nullptr && !at->GetInteger(value)) value = 0;
    out[i] = static_cast<Word>(value);
    ctx->ReleaseObject(element);
  }
  return true;
}

// A required Size argument: its two ints, or false after the message.
bool RequiredSize(CMContext *ctx, const CMNativeArguments &args, uint32_t i, const wchar_t *message, int32_t size[2]) {
  // The 8 asks for room for two 32-bit ints, which are then read at offsets 0 and 4.
  const uint8_t *bytes = StructureArgument(args, i, 8);
  if (bytes == nullptr) {
    RaiseOnce(ctx, message, L"NullPointerException");
    return false;
  }
  size[0] = LoadInt32(bytes);
  size[1] = LoadInt32(bytes + 4);
  return true;
}

// The arguments of one CreateSimpleButton call. The initial values matter: a creation method fills
// in only what its script signature offers, and the rest reaches the engine as set here, with no
// images, no mask, a size of 0 by 0 and the default text style.
struct Simple {
  MGLImageObject *images[kStatuses] = {};
  bool haveImages = false;
  bool hitRect = false;
  MGLImageObject *mask = nullptr;
  int32_t size[2] = {0, 0};
  MovenaGL::MGLSpriteTextStyle::TextStyle style;
  // The text style points at strings kept in here, so texts has to live as long as style does,
  // until Apply has run.
  CMTextStyleTexts texts;
  int32_t textColors[kStatuses] = {};
  // Tells a missing list from a list of zeros, which would look the same in the array alone.
  bool haveTextColors = false;
  uint32_t backColors[kStatuses] = {};
  bool haveBackColors = false;
  uint32_t maskStatus = kNormal4Buttons;
  int32_t type = 0;

  void Apply(MGLSpriteButton *button) const {
    // An array whose list was missing goes out as a null pointer, not as eight empty entries, so
    // the engine can tell that nothing was given.
    button->CreateSimpleButton(haveImages ? images : nullptr, hitRect, mask, size[0], size[1], style,
                               haveTextColors ? textColors : nullptr, haveBackColors ? backColors : nullptr,
                               maskStatus, type);
  }
};

// The engine's answer is not passed on: scripts have always seen 0 here.
CMObject *Zero(CMContext *ctx) { return ctx->NewInteger(0, 7); }

// The button is created only once the wrapper is known, and the wrapper then owns it; without a
// wrapper nothing is allocated.
CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  CMNativeObject *wrapper = WrapperConstructorThis(ctx, self, L"ButtonSprite");
  if (wrapper != nullptr) AttachOwnedObject(wrapper, new MGLSpriteButton());
  return nullptr;
}

CMObject *AttachButtonListener(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // Held from before the current link is read until the new one is in place, so that the
  // comparison and the replacement are one step to other holders of the lock.
  CMSpriteLockScope lock;
  MGLSpriteButton *button = This(ctx, self);
  if (button == nullptr) return nullptr;
  // An argument of another type gives null here and so detaches the listener, just as a null
  // argument does.
  auto *listener = BSLCast<CMButtonSpriteClass::Listener>(CMNativeArguments(arguments, count).GetObject(0));
  // Null when the button has no listener or has one that is not a ListenerLink; in both cases a
  // new link replaces it.
  auto *current = BSLCast<CMButtonSpriteClass::ListenerLink>(button->GetButtonListener());
  if (listener == nullptr) {
    button->AttachButtonListener(nullptr);
  } else if (current == nullptr || current->GetListener() != listener) {
    // Reached only for a different listener. Attaching the same one again keeps the existing link
    // and its count. The button owns the new link, and destroying that link releases the listener.
    button->AttachOwnedButtonListener(new CMButtonSpriteClass::ListenerLink(listener));
  }
  return nullptr;
}

CMObject *AttachSoundEffect(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  // Argument 0 is the focus sound and argument 1 the pushed sound, as in the declared signature.
  button->AttachSoundEffect(EngineArgumentAs<MovenaGL::MGLAudioPlayerInterface>(args, 0),
                            EngineArgumentAs<MovenaGL::MGLAudioPlayerInterface>(args, 1));
  return nullptr;
}

CMObject *CreateSimpleButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  // The button pointer comes from held, which therefore stays in scope for the whole method.
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Simple simple;
  simple.haveImages = ReadImages(ctx, args.GetObject(0), simple.images);
  simple.hitRect = args.GetBoolean(1);
  simple.mask = ImageOf(args.GetObject(2));
  // Checked before the text style, so a script that passes null for both gets the size message.
  // Either way the method ends before Apply and the button keeps its look.
  if (!RequiredSize(ctx, args, 3, L"sizeButton 引数が null です", simple.size)) return nullptr;
  CMObject *style = args.GetObject(4);
  if (style == nullptr) return RaiseOnce(ctx, L"textStyle 引数が null です", L"NullPointerException");
  ReadScriptTextStyle(ctx, simple.style, simple.texts, style);
  simple.haveTextColors = ReadWords(ctx, args.GetObject(5), simple.textColors);
  simple.haveBackColors = ReadWords(ctx, args.GetObject(6), simple.backColors);
  simple.maskStatus = static_cast<uint32_t>(args.GetInteger(7, kNormal4Buttons));
  simple.type = static_cast<int32_t>(args.GetInteger(8));
  simple.Apply(button);
  return Zero(ctx);
}

// The image-only form: it reads no size, text style or colours, so the engine gets the initial
// values of Simple for them, and null for both colour arrays.
CMObject *CreateSimpleImageButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Simple simple;
  simple.haveImages = ReadImages(ctx, args.GetObject(0), simple.images);
  simple.hitRect = args.GetBoolean(1);
  simple.mask = ImageOf(args.GetObject(2));
  simple.maskStatus = static_cast<uint32_t>(args.GetInteger(3, kNormal4Buttons));
  simple.type = static_cast<int32_t>(args.GetInteger(4));
  simple.Apply(button);
  return Zero(ctx);
}

CMObject *CreateSimpleTextButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Simple simple;
  // This form has neither images nor a mask to hit against, and its signature offers no flag, so
  // the hit area is always the rectangle.
  simple.hitRect = true;
  CMObject *style = args.GetObject(0);
  // Here the style is tested before the size, following the order of the arguments; with both null
  // the script sees the textStyle message.
  if (style == nullptr) return RaiseOnce(ctx, L"textStyle 引数が null です", L"NullPointerException");
  ReadScriptTextStyle(ctx, simple.style, simple.texts, style);
  if (!RequiredSize(ctx, args, 1, L"sizeTextExt 引数が null です", simple.size)) return nullptr;
  simple.haveTextColors = ReadWords(ctx, args.GetObject(2), simple.textColors);
  simple.haveBackColors = ReadWords(ctx, args.GetObject(3), simple.backColors);
  simple.maskStatus = static_cast<uint32_t>(args.GetInteger(4, kNormal4Buttons));
  simple.type = static_cast<int32_t>(args.GetInteger(5));
  simple.Apply(button);
  return Zero(ctx);
}

CMObject *CreateSimpleRectButton(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  Simple simple;
  // As with text buttons, the rectangle is the only hit area there is.
  simple.hitRect = true;
  if (!RequiredSize(ctx, args, 0, L"sizeRect 引数が null です", simple.size)) return nullptr;
  // The list named for text colours gives each status's background.
  simple.haveBackColors = ReadWords(ctx, args.GetObject(1), simple.backColors);
  simple.maskStatus = static_cast<uint32_t>(args.GetInteger(2, kNormal4Buttons));
  simple.type = static_cast<int32_t>(args.GetInteger(3));
  // No text style was read and haveTextColors is false, so the engine gets the default style and a
  // null text colour array.
  simple.Apply(button);
  return Zero(ctx);
}

// A new Image of an entry's image (its clip), or null.
CMObject *EntryImage(CMContext *ctx, const MGLSpriteButton::ImageEntry &entry) {
  MGLImageObject *image = entry.image.Get();
  return image != nullptr ? CMImageClass::WrapImage(ctx, image->NewReference(entry.clip, -1, 0)) : nullptr;
}

// The caller keeps no other pointer to value, so with no array to take it the value is released
// here; otherwise it would leak.
void StoreElement(CMContext *ctx, CMObject *array, uint32_t i, CMObject *value) {
  if (array == nullptr) {
    ctx->ReleaseObject(value);
    return;
  }
  StoreResultElement(ctx, array, static_cast<int32_t>(i), value);
}

CMObject *GetButtonStyle(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // The lock covers the whole method, so the style is copied and the images are referenced without
  // a setter that takes the same lock coming between.
  CMSpriteLockScope lock;
  MGLSpriteButton *button = This(ctx, self);
  if (button == nullptr) return nullptr;
  CMObject *result = ctx->NewObjectByTypeName(L"ButtonSprite.ButtonStyle");
  if (result == nullptr) return nullptr;
  const MGLSpriteButton::ButtonStyle style = button->GetButtonStyle();
  AssignMember(ctx, result, L"typeButton", ctx->NewInteger(style.typeButton, 7));
  AssignMember(ctx, result, L"flagHitRect", ctx->NewBoolean(style.flagHitRect));
  AssignMember(ctx, result, L"maskStatus", ctx->NewInteger(style.maskStatus, 7));
  CMObject *mask = EntryImage(ctx, style.imgMask);
  // A missing mask is stored as a null pointer typed as Image, the same value that the class
  // template gives the member.
  AssignMember(ctx, result, L"imgMask", mask != nullptr ? mask : ctx->NewPointer(nullptr, ctx->FindClass(L"Image")));
  // The arrays that the new record already has are filled in place. A member that is missing
  // designates null: StoreElement then drops the values meant for it.
  CMMemberValue images(ctx, result, L"imgButton");
  CMMemberValue styles(ctx, result, L"textStyle");
  CMMemberValue colors(ctx, result, L"rgbaBackColor");
  for (uint32_t i = 0; i < kStatuses; ++i) {
    StoreElement(ctx, images.Designated(), i, EntryImage(ctx, style.imgButton[i]));
    // A text style object is created only when there is an array to receive it, which saves eight
    // useless objects when the member is missing.
    if (styles.Designated() != nullptr) {
      CMObject *text = ctx->NewObjectByTypeName(L"TextSprite.TextStyle");
      if (text != nullptr) WriteScriptTextStyle(ctx, text, style.textStyle[i]);
      StoreElement(ctx, styles.Designated(), i, text);
    }
    StoreElement(ctx, colors.Designated(), i, ctx->NewInteger(style.rgbaBackColor[i], 7));
  }
  // What filling the members raised is dropped, so the script gets the record as far as it could
  // be filled.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  return result;
}

CMObject *SetButtonStyle(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  CMObject *source = CMNativeArguments(arguments, count).GetObject(0);
  // A null style is ignored: the button keeps its look and nothing is raised.
  if (source == nullptr) return nullptr;
  MGLSpriteButton::ButtonStyle style;
  // One set per status, because the eight text styles point at their own strings. It is declared
  // outside the loop so that the strings last until SetButtonStyle has copied them.
  CMTextStyleTexts texts[kStatuses];
  int64_t word = 0;
  CMMemberValue(ctx, source, L"typeButton").ReadInteger(word);
  style.typeButton = static_cast<int32_t>(word);
  // Cleared between reads, so that a member that leaves word untouched does not inherit the
  // previous one: a typeButton of 2 would otherwise turn into a true flagHitRect.
  word = 0;
  CMMemberValue(ctx, source, L"flagHitRect").ReadInteger(word);
  style.flagHitRect = word != 0;
  word = 0;
  CMMemberValue(ctx, source, L"maskStatus").ReadInteger(word);
  style.maskStatus = static_cast<uint32_t>(word);
  // The temporary member value lives to the end of the statement, so the mask is still held while
  // ImageOf resolves it.
  style.imgMask.image = ImageOf(CMMemberValue(ctx, source, L"imgMask").Designated());
  // These three stay in scope until the method returns: the entries of faces are raw pointers that
  // the list keeps alive.
  CMMemberValue images(ctx, source, L"imgButton");
  CMMemberValue styles(ctx, source, L"textStyle");
  CMMemberValue colors(ctx, source, L"rgbaBackColor");
  MGLImageObject *faces[kStatuses];
  ReadImages(ctx, images.Designated(), faces);
  // The answer can be ignored because a missing list leaves zeros in all the entries.
  ReadWords(ctx, colors.Designated(), style.rgbaBackColor);
  for (uint32_t i = 0; i < kStatuses; ++i) {
    style.imgButton[i].image = faces[i];
    CMObject *list = styles.Designated();
    // Skips only the text style. With two styles and eight images, statuses 2 to 7 keep the
    // default text style but still get their images, which leaving the loop here would prevent.
    if (list == nullptr || i >= list->GetElementCount()) continue;
    CMObject *element = list->GetElement(ctx, static_cast<int32_t>(i));
    if (CMObject *at = element != nullptr ? element->Dereference() : nullptr) {
      ReadScriptTextStyle(ctx, style.textStyle[i], texts[i], at);
    }
    ctx->ReleaseObject(element);
  }
  // Failed member reads do not fail the call: their exceptions are dropped and the style is
  // applied with what was read.
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
  // The button keeps its own copies of the texts the record points at.
  button->SetButtonStyle(style);
  return nullptr;
}

CMObject *SetButtonSize(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  const CMNativeArguments args(arguments, count);
  if (button != nullptr) button->SetButtonSize(Signed32Argument(args, 0), Signed32Argument(args, 1));
  return nullptr;
}

CMObject *GetButtonStatus(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  return button != nullptr ? ctx->NewInteger(button->GetButtonStatus(), 7) : nullptr;
}

CMObject *SetButtonStatus(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button != nullptr) button->SetButtonStatus(Signed32Argument(CMNativeArguments(arguments, count), 0));
  return nullptr;
}

CMObject *NewButtonImageReference(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  const CMHeldThis<MGLSpriteButton> held(&This, ctx, self);
  MGLSpriteButton *button = held.Get();
  if (button == nullptr) return nullptr;
  const int64_t status = Signed32Argument(CMNativeArguments(arguments, count), 0);
  // Out-of-range numbers give null without an exception: statusInvalid, -1, and statusCount, 8,
  // both end here. As status has 64 bits, the comparison with the unsigned kStatuses stays signed,
  // and -1 does not turn into a huge number.
  if (status < 0 || status >= kStatuses) return nullptr;
  return CMImageClass::WrapImage(ctx, button->NewButtonImageReference(static_cast<int32_t>(status)));
}

// The settings below are read by the input thread: they change under the sprite lock.
template <typename Apply>
CMObject *SetUnderSpriteLock(CMContext *ctx, CMObject *self, CMObject **arguments, uint32_t count, Apply apply) {
  // Taken before the object is resolved and held until apply has returned, so the arguments are
  // also read inside the lock. The work in apply should therefore stay short.
  CMSpriteLockScope lock;
  MGLSpriteButton *button = This(ctx, self);
  if (button == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  apply(button, args);
  return nullptr;
}

CMObject *SetButtonRepeat(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetUnderSpriteLock(ctx, self, arguments, count, [](MGLSpriteButton *button, const CMNativeArguments &args) {
    // The two times follow the signature: the wait before the first repeat, then the interval
    // between repeats.
    button->SetButtonRepeat(args.GetBoolean(0), Signed32Argument(args, 1), Signed32Argument(args, 2));
  });
}

CMObject *SetRightClickNotify(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetUnderSpriteLock(ctx, self, arguments, count, [](MGLSpriteButton *button, const CMNativeArguments &args) {
    // The parameter is declared long and is passed on whole, without the cut to 32 bits that sizes
    // and statuses get.
    button->SetRightClickNotify(args.GetBoolean(0), args.GetInteger(1));
  });
}

CMObject *SetStatusNotification(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetUnderSpriteLock(ctx, self, arguments, count, [](MGLSpriteButton *button, const CMNativeArguments &args) {
    button->SetStatusNotification(args.GetBoolean(0), args.GetInteger(1));
  });
}

CMObject *EnableDrag(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  return SetUnderSpriteLock(ctx, self, arguments, count, [](MGLSpriteButton *button, const CMNativeArguments &args) {
    // The threshold of 8 for a missing argument repeats the default in the declared signature;
    // change both together.
    button->EnableDrag(args.GetBoolean(0), static_cast<int32_t>(args.GetInteger(1, 8)));
  });
}

// Releases what DefineMember returns and drops what it raised, so that one failed member does not
// stop the rest of the template from being built.
void Define(CMContext *ctx, CMObject *object, const wchar_t *name, CMObject *value) {
  ctx->ReleaseObject(object->DefineMember(ctx, name, value));
  if (ctx->GetPendingException() != nullptr) ctx->ClearPendingException();
}

}  // namespace button_members

void CMButtonSpriteClass::ButtonStyleClass::DeclareMembers(CMContext *ctx) {
  using button_members::Define;
  // The template that new ButtonStyle objects start from. GetButtonStyle and SetButtonStyle look
  // the members up by these names, so renaming one here alone would make them miss it.
  auto *record = new CMGenericObject(this);
  Define(ctx, record, L"typeButton", ctx->NewInteger(0, 7));
  Define(ctx, record, L"flagHitRect", ctx->NewBoolean(false));
  Define(ctx, record, L"maskStatus", ctx->NewInteger(0, 7));
  Define(ctx, record, L"imgMask", ctx->NewPointer(nullptr, ctx->FindClass(L"Image")));
  // The three arrays need one element per status: GetButtonStyle fills them in place by index and
  // does not resize them, so their length has to follow kStatuses.
  Define(ctx, record, L"imgButton", ctx->NewArray(8, ctx->FindClass(L"Image")));
  Define(ctx, record, L"textStyle", ctx->NewArray(8, ctx->FindClass(L"TextSprite.TextStyle")));
  Define(ctx, record, L"rgbaBackColor", ctx->NewArray(8, ctx->GetCachedClass(kCachedInt)));
  // Installed last, when the record has all its members.
  SetInstanceTemplate(ctx, record);
}

void CMButtonSpriteClass::DeclareMembers(CMContext *ctx) {
  namespace m = button_members;
  CMNativeDeclarer declare(ctx, this);
  // The nested classes come first because method signatures below name them as
  // ButtonSprite.ButtonStyle and ButtonSprite.Listener.
  declare.NestedClass(new ButtonStyleClass(ctx->GetCachedClass(kCachedClass), L"ButtonStyle"));
  declare.NestedClass(new ListenerClass(ctx->GetCachedClass(kCachedClass), L"Listener"));
  MakeNativeTemplate(ctx);
  // Declared ahead of the methods, whose default arguments refer to flagNormal4Buttons and
  // typeNormal.
  DeclareIntegerConstants(declare, m::kConstants);
  declare.Constructor(L"", &m::Construct);
  declare.Method(L"attachButtonListener", nullptr, L"ButtonSprite.Listener listener", &m::AttachButtonListener);
  declare.Method(L"attachSoundEffect", nullptr, L"AudioPlayer seFocus, AudioPlayer sePushed", &m::AttachSoundEffect);
  declare.Method(L"createSimpleButton", L"boolean",
                 L"Image[] pImages, boolean flagHitRect, Image pHitMask,Size sizeButton, TextSprite.TextStyle "
                 L"textStyle,int[] pTextColors, int[] pBackColors,int maskStatus = ButtonSprite.flagNormal4Buttons,"
                 L"int typeButton = ButtonSprite.typeNormal",
                 &m::CreateSimpleButton);
  declare.Method(L"createSimpleImageButton", L"boolean",
                 L"Image[] pImages, boolean flagHitRect = false,Image pHitMask = null,int maskStatus = "
                 L"ButtonSprite.flagNormal4Buttons,int typeButton = ButtonSprite.typeNormal",
                 &m::CreateSimpleImageButton);
  declare.Method(L"createSimpleTextButton", L"boolean",
                 L"TextSprite.TextStyle textStyle,Size sizeTextExt,int[] pTextColors, int[] pBackColors,int "
                 L"maskStatus = ButtonSprite.flagNormal4Buttons,int typeButton = ButtonSprite.typeNormal",
                 &m::CreateSimpleTextButton);
  declare.Method(L"createSimpleRectButton", L"boolean",
                 L"Size sizeRect, int[] pTextColors,int maskStatus = ButtonSprite.flagNormal4Buttons,int typeButton "
                 L"= ButtonSprite.typeNormal",
                 &m::CreateSimpleRectButton);
  // The methods that only read the button carry kNativeConst; a new one that changes it should
  // not.
  declare.Method(L"getButtonStyle", L"ButtonSprite.ButtonStyle", L"", &m::GetButtonStyle, kNativeConst);
  declare.Method(L"setButtonStyle", nullptr, L"ButtonSprite.ButtonStyle style", &m::SetButtonStyle);
  declare.Method(L"setButtonSize", nullptr, L"int w, int h", &m::SetButtonSize);
  declare.Method(L"getButtonStatus", L"int", L"", &m::GetButtonStatus, kNativeConst);
  declare.Method(L"setButtonStatus", nullptr, L"int status", &m::SetButtonStatus);
  declare.Method(L"newButtonImageReference", L"Image", L"int status", &m::NewButtonImageReference, kNativeConst);
  declare.Method(L"setButtonRepeat", nullptr, L"boolean flagRepeat, int msecBefore, int msecInterval",
                 &m::SetButtonRepeat);
  declare.Method(L"setRightClickNotify", nullptr, L"boolean flagRightClick, long nRightClickParam",
                 &m::SetRightClickNotify);
  declare.Method(L"setStatusNotification", nullptr, L"boolean flagNotify, long nNotifyParam",
                 &m::SetStatusNotification);
  declare.Method(L"enableDrag", nullptr, L"boolean flagDraggable, int nThreshold = 8", &m::EnableDrag);
}

// Accepts only engine objects that really are push buttons; null and other sprite types are
// refused.
bool CMButtonSpriteClass::CastNativeObject(BSLObject *object) {
  return object != nullptr && BSLCast<MovenaGL::MGLSpriteButton>(object) != nullptr;
}

}  // namespace Calmeth
