/*
 * Keeps a table of top-level layers, the screens, and carries out the work the graphics commands
 * ask for on them and on the sprites below. Styles come from the configuration first; Reset and
 * the layer builders then turn a style into a placed layer. The table owns its screens, while
 * current_ and the parent sprite merely point at them, so a screen is detached and deselected
 * before it is deleted. Reading an attribute can run script that loads a game and retires the
 * calling thread, so a sprite in the tree must not be touched after a read until IsRetired is
 * tested. Saved screens come back in two steps: LoadState rebuilds them detached, and OnLoaded
 * finishes them and attaches them to the parent.
 */
#include "scenario/graphics/ngl_graphics_processor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/movenagl/object/mgl_class_registry.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_blend_alpha.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_shading_off.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_tone.h"
#include "common/movenaglx/sprite/filter/mglx_sprite_filter_transparency_drawer.h"
#include "common/movenaglx/sprite/movie/mglx_sprite_movie.h"
#include "common/movenagl/movie/mgl_media_player.h"
#include "scenario/graphics/ngl_graphics_commands.h"
#include "scenario/kernel/ngl_kernel.h"
#include "scenario/module/ngl_code.h"
#include "scenario/thread/ngl_thread.h"
#include "system/file/s_memory_reference_file.h"
#include "system/file/s_smart_buffer.h"
#include "system/string/base64.h"
#include "system/xml/s_xml_document.h"

namespace SellundraGL {

using MovenaGL::MGLSprite;

BSL_IMPLEMENT_CREATABLE_CLASS(NGLGraphicsProcessor, "SellundraGL::NGLGraphicsProcessor", NGLGraphicsProcessor::Create,
                              NGLEpicFuncProcessor)

namespace {

// Saved sprite trees create layers and moves by these names; registered in this order.
const MovenaGL::MGLClassRegistration kMoveActionRegistration("SellundraGL::NGLGraphicsLayer::LayerMoveAction",
                                                             &NGLGraphicsLayer::LayerMoveAction::Create);
const MovenaGL::MGLClassRegistration kLayerRegistration("SellundraGL::NGLGraphicsLayer", &NGLGraphicsLayer::Create);
const MovenaGL::MGLClassRegistration kProcessorRegistration("SellundraGL::NGLGraphicsProcessor",
                                                            &NGLGraphicsProcessor::Create);

// Holds a sprite's lock for one scope and accepts null, so callers can pass parent_ without
// testing it. It unlocks the sprite it was built with, even if the variable passed in has since
// been changed.
class SpriteHold {
 public:
  explicit SpriteHold(MGLSprite *sprite) : sprite_(sprite) {
    if (sprite_ != nullptr) sprite_->Lock(-1);
  }
  ~SpriteHold() {
    if (sprite_ != nullptr) sprite_->Unlock();
  }
  SpriteHold(const SpriteHold &) = delete;
  SpriteHold &operator=(const SpriteHold &) = delete;

 private:
  MGLSprite *sprite_;
};

// Null and zero-length text give the same key, and a null pointer is never dereferenced.
std::u16string Units(const SSystem::SString *text) {
  if (text == nullptr || text->GetLength() == 0) return std::u16string();
  return std::u16string(text->GetText(), text->GetLength());
}

// Copies one UTF-16 unit to one wchar_t, so the length is kept and a surrogate pair stays two
// units.
std::wstring Wide(const SSystem::SString &text) {
  std::wstring out;
  out.reserve(text.GetLength());
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<wchar_t>(text.GetText()[i]);
  return out;
}

// The style fields as plain decimal attributes, the record's values as defaults.
void ReadStyleAttributes(const SSystem::SXMLDocument *element, NGLLayerStyle &style) {
  style.reserved = 0;
  if (const SSystem::SString *type = element->FindAttrText(L"layer_type")) {
    // A type name outside the table keeps the type already in the record, be it the default's or
    // that of the style named by "ref".
    style.layerType = LayerTypeOfName(Wide(*type).c_str(), style.layerType);
  }
  auto read = [element](const wchar_t *name, int32_t &field) {
    field = static_cast<int32_t>(element->GetAttrInteger(name, field));
  };
  read(L"priority", style.priority);
  read(L"layer_width", style.width);
  read(L"layer_height", style.height);
  read(L"offset_x", style.offsetX);
  read(L"offset_y", style.offsetY);
  read(L"pivot_x", style.pivotX);
  read(L"pivot_y", style.pivotY);
}

// Places a new layer by its style: pivot as centre, offset added, the position held.
void PlaceLayer(NGLGraphicsLayer *layer, const NGLLayerStyle &style, double dx, double dy) {
  layer->LockAt(NGLGraphicsLayer::kLockSource, __LINE__, -1);
  layer->SetCenterPosition(style.pivotX, style.pivotY);
  // This is a reference into the layer, bound after the pivot is set, so the sums below use the
  // position as it stands then. The held position is read back from the sprite afterwards, so it
  // matches what the sprite really got.
  const MGLSprite::Parameter &p = layer->GetParameter();
  layer->SetPosition(p.vDst[0] + dx, p.vDst[1] + dy);
  layer->SetHeldPosition(static_cast<float>(layer->GetParameter().vDst[0]),
                         static_cast<float>(layer->GetParameter().vDst[1]));
  layer->Unlock();
}

}  // namespace

// Only the last path component is searched for a dot. "bg/v1.2/sky" has its last slash at index 7,
// so the search starts at 8, finds no dot and ".olb" is added; "bg/sky.png" keeps its own
// extension.
SSystem::SString WithDefaultExtension(const SSystem::SString &path, const wchar_t *extension) {
  const char16_t *units = path.GetText();
  const uint32_t n = path.GetLength();
  uint32_t start = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (units[i] == u'/' || units[i] == u'\\') start = i + 1;
  }
  int64_t dot = -1;
  for (uint32_t i = start; i < n; ++i) {
    if (units[i] == u'.') dot = i;
  }
  SSystem::SString out(path);
  if (dot < 0 || static_cast<uint32_t>(dot) + 1 == n) out += extension;
  return out;
}

// The type set here stays the default until a configuration's styles element names another, since
// reading a style changes just the attributes it finds.
NGLGraphicsProcessor::NGLGraphicsProcessor() : NGLEpicFuncProcessor(GraphicsCommandList(), L"graphics") {
  defaultStyle_.layerType = layerFrameRam;
}

NGLGraphicsProcessor::~NGLGraphicsProcessor() {
  // This locks the parent and detaches the screens from it, so a parent that is still set must be
  // alive here. If the parent goes first, call SetParentSprite with null before that.
  DestroyAllScreens();
  styles_.clear();
}

// Attribute readers.

bool NGLGraphicsProcessor::ReadText(NGLThread *thread, NGLCode *element, const wchar_t *name, SSystem::SString &text) {
  const SSystem::SString *found = element != nullptr ? element->FindAttrText(name) : nullptr;
  if (found == nullptr) return false;
  // Expansion works on a local copy of the attribute. A missing attribute returns false and leaves
  // text as the caller had it; without a kernel the text is returned as written.
  SSystem::SString written(*found);
  text = GetKernel() != nullptr ? ExpandText(thread, written.GetWideCharArray()) : written;
  return true;
}

// The fallback serves twice: it is returned when the attribute is missing, and it is handed to the
// evaluator for text that is present.
int64_t NGLGraphicsProcessor::ReadInteger(NGLThread *thread, NGLCode *element, const wchar_t *name, int64_t fallback) {
  const SSystem::SString *found = element != nullptr ? element->FindAttrText(name) : nullptr;
  if (found == nullptr) return fallback;
  SSystem::SString text(*found);
  return EvaluateInteger(thread, text.GetWideCharArray(), fallback);
}

int64_t NGLGraphicsProcessor::ReadIndex(NGLThread *thread, NGLCode *element, const wchar_t *name, int64_t fallback) {
  // Negative results, a negative fallback among them, become 0. There is no upper limit here;
  // GrowScreens refuses an index that is too large.
  return std::max<int64_t>(0, ReadInteger(thread, element, name, fallback));
}

double NGLGraphicsProcessor::ReadReal(NGLThread *thread, NGLCode *element, const wchar_t *name, double fallback) {
  const SSystem::SString *found = element != nullptr ? element->FindAttrText(name) : nullptr;
  if (found == nullptr) return fallback;
  SSystem::SString text(*found);
  return EvaluateReal(thread, text.GetWideCharArray(), fallback);
}

bool NGLGraphicsProcessor::ReadBoolean(NGLThread *thread, NGLCode *element, const wchar_t *name, bool fallback) {
  const SSystem::SString *found = element != nullptr ? element->FindAttrText(name) : nullptr;
  if (found == nullptr) return fallback;
  SSystem::SString text(*found);
  return EvaluateBoolean(thread, text.GetWideCharArray(), fallback);
}

// The name is compared as written, without expansion, so this read runs no script. A missing and
// an unknown name both give the fallback.
int32_t NGLGraphicsProcessor::ReadLayerType(NGLCode *element, int32_t fallback) {
  const SSystem::SString *type = element != nullptr ? element->FindAttrText(L"layer_type") : nullptr;
  return type != nullptr ? LayerTypeOfName(Wide(*type).c_str(), fallback) : fallback;
}

// Styles.

const NGLLayerStyle *NGLGraphicsProcessor::FindStyle(const SSystem::SString *name) const {
  const std::u16string key = Units(name);
  // The table is kept sorted by UTF-16 units, and lower_bound yields the first entry not below the
  // key, so equality still has to be tested. The pointer returned leads into the table: copy the
  // style before SetStyle or ClearStyles changes it.
  auto it = std::lower_bound(styles_.begin(), styles_.end(), key,
                             [](const auto &entry, const std::u16string &k) { return entry.first < k; });
  return it != styles_.end() && it->first == key ? &it->second : nullptr;
}

void NGLGraphicsProcessor::SetStyle(const SSystem::SString &name, const NGLLayerStyle &style) {
  const std::u16string key = Units(&name);
  auto it = std::lower_bound(styles_.begin(), styles_.end(), key,
                             [](const auto &entry, const std::u16string &k) { return entry.first < k; });
  if (it != styles_.end() && it->first == key) {
    it->second = style;
  } else {
    // Inserting at the lower bound keeps the order FindStyle searches by. A repeated name takes
    // the branch above and replaces the earlier style.
    styles_.insert(it, {key, style});
  }
}

void NGLGraphicsProcessor::LoadConfiguration(SSystem::SXMLDocument *configuration) {
  if (configuration == nullptr) return;
  SSystem::SXMLDocument *graphics = configuration->FindElement(SSystem::SXMLDocument::xmlTag, L"graphics");
  if (graphics == nullptr) return;
  if (SSystem::SXMLDocument *styles = graphics->FindElement(SSystem::SXMLDocument::xmlTag, L"styles")) {
    // The old table is dropped only when the configuration has a styles element; otherwise the
    // earlier styles stay in use.
    ClearStyles();
    ReadStyleAttributes(styles, defaultStyle_);
    SetStyle(SSystem::SString(L""), defaultStyle_);
    for (uint32_t i = 0; i < styles->GetChildCount(); ++i) {
      SSystem::SXMLDocument *style = styles->GetChildAt(i);
      if (!SSystem::IsXmlTag(style, L"style")) continue;
      const SSystem::SString *id = style->FindAttrText(L"id");
      if (id == nullptr) continue;
      // Styles build on one another in document order, so "ref" finds only styles set before this
      // one, and an unknown name leaves the default. With a default of 1280 by 720, style A with
      // width 640 is 640 by 720, and B with ref A and height 100 is 640 by 100.
      NGLLayerStyle record = defaultStyle_;
      if (const SSystem::SString *ref = style->FindAttrText(L"ref")) {
        if (const NGLLayerStyle *base = FindStyle(ref)) record = *base;
      }
      ReadStyleAttributes(style, record);
      SetStyle(*id, record);
    }
  }
  // Cleared first, so a graphics element without init_screen turns Reset into a no-op. The style
  // is looked up after the table is filled and kept as a copy, so later style changes do not reach
  // the initial screen.
  initialScreen_ = false;
  if (SSystem::SXMLDocument *init = graphics->FindElement(SSystem::SXMLDocument::xmlTag, L"init_screen")) {
    initialScreen_ = true;
    initialIndex_ = init->GetAttrInteger(L"screen", 0);
    const SSystem::SString *name = init->FindAttrText(L"style");
    const NGLLayerStyle *style = name != nullptr ? FindStyle(name) : nullptr;
    initialStyle_ = style != nullptr ? *style : defaultStyle_;
  }
}

// Screens.

NGLGraphicsLayer *NGLGraphicsProcessor::GetScreen(int64_t index) const {
  // Null stands for a negative index, one past the end and an empty slot alike.
  return index >= 0 && static_cast<uint64_t>(index) < screens_.size() ? screens_[index].get() : nullptr;
}

int64_t NGLGraphicsProcessor::IndexOfScreen(const MGLSprite *screen) const {
  // Without this test null would match the first empty slot and be reported as a screen.
  if (screen == nullptr) return -1;
  for (size_t i = 0; i < screens_.size(); ++i) {
    if (screens_[i].get() == screen) return static_cast<int64_t>(i);
  }
  return -1;
}

// Choosing an empty or out-of-range slot leaves no screen selected.
void NGLGraphicsProcessor::SelectScreen(int64_t index) { current_ = GetScreen(index); }

// The table only grows here, and the new slots are empty: index 5 with two slots gives six. A
// refused index changes nothing.
bool NGLGraphicsProcessor::GrowScreens(int64_t index) {
  if (index < 0 || index >= kMaxScreens) return false;
  if (static_cast<uint64_t>(index) >= screens_.size()) screens_.resize(static_cast<size_t>(index) + 1);
  return true;
}

bool NGLGraphicsProcessor::SetScreen(int64_t index, NGLGraphicsLayer *layer) {
  // Ownership is taken before the index is checked, so a refused index deletes the layer, and the
  // caller must not use it after false. The lock is declared later and therefore released before
  // that deletion.
  std::unique_ptr<NGLGraphicsLayer> taken(layer);
  SpriteHold hold(parent_);
  if (!GrowScreens(index)) return false;
  // The old screen goes first. If it was the current one, nothing is selected afterwards: the new
  // screen does not take its place. A null layer just empties the slot.
  DeleteScreen(index);
  screens_[index] = std::move(taken);
  // Added with AddChild rather than AddOwnedChild, because the table already owns the layer.
  if (parent_ != nullptr && layer != nullptr) parent_->AddChild(layer);
  return true;
}

void NGLGraphicsProcessor::DeleteScreen(int64_t index) {
  SpriteHold hold(parent_);
  NGLGraphicsLayer *screen = GetScreen(index);
  if (screen == nullptr) return;
  // Detached and deselected before the reset, so neither the parent nor current_ is left pointing
  // at a deleted layer.
  if (parent_ != nullptr) parent_->DetachChild(screen);
  if (current_ == screen) current_ = nullptr;
  screens_[index].reset();
}

// Both slots are made to exist first, so a screen can be swapped with an empty slot. Only the
// indexes change: the sprite tree is untouched, and current_ follows its layer to the new index.
void NGLGraphicsProcessor::SwapScreens(int64_t a, int64_t b) {
  if (a < 0 || a >= kMaxScreens || b < 0 || b >= kMaxScreens) return;
  GrowScreens(a);
  GrowScreens(b);
  std::swap(screens_[a], screens_[b]);
}

void NGLGraphicsProcessor::DestroyAllScreens() {
  SpriteHold hold(parent_);
  for (std::unique_ptr<NGLGraphicsLayer> &screen : screens_) {
    if (screen != nullptr && parent_ != nullptr) parent_->DetachChild(screen.get());
  }
  screens_.clear();
  current_ = nullptr;
}

void NGLGraphicsProcessor::ReleaseAll() { DestroyAllScreens(); }

void NGLGraphicsProcessor::SetParentSprite(MGLSprite *parent) {
  if (parent == parent_) return;
  {
    // The inner scope releases the old parent's lock before parent_ changes, so the two parents
    // are never locked together by this method. The screens stay in the table throughout, and with
    // a null parent they remain there detached.
    SpriteHold hold(parent_);
    for (std::unique_ptr<NGLGraphicsLayer> &screen : screens_) {
      if (screen != nullptr && parent_ != nullptr) parent_->DetachChild(screen.get());
    }
  }
  parent_ = parent;
  SpriteHold hold(parent_);
  for (std::unique_ptr<NGLGraphicsLayer> &screen : screens_) {
    if (screen != nullptr && parent_ != nullptr) parent_->AddChild(screen.get());
  }
}

// An unknown style name falls back to the default style, and a layerType of -1 keeps the style's
// type. The layer returned is in no table or tree yet; the caller owns it until it is passed on,
// for example to SetScreen.
NGLGraphicsLayer *NGLGraphicsProcessor::CreateScreenLayer(const wchar_t *styleName, int32_t layerType) {
  NGLLayerStyle style = defaultStyle_;
  if (styleName != nullptr) {
    const SSystem::SString name(styleName);
    if (const NGLLayerStyle *named = FindStyle(&name)) style = *named;
  }
  if (layerType != -1) style.layerType = layerType;
  auto *layer = new NGLGraphicsLayer;
  layer->SetStyle(style);
  PlaceLayer(layer, style, style.offsetX, style.offsetY);
  // Needs SetStyle to have run, since this overload takes the type and size from the layer's own
  // style.
  layer->ApplyLayerType(device_);
  return layer;
}

void NGLGraphicsProcessor::Reset() {
  if (!initialScreen_ || initialIndex_ < 0) return;
  auto *layer = new NGLGraphicsLayer;
  layer->SetStyle(initialStyle_);
  PlaceLayer(layer, initialStyle_, initialStyle_.offsetX, initialStyle_.offsetY);
  layer->ApplyLayerType(device_);
  // Replaces whatever is in that slot and leaves the other screens alone. It does not select the
  // new screen.
  SetScreen(initialIndex_, layer);
}

// Layers.

MGLSprite *NGLGraphicsProcessor::FindLayer(NGLThread *thread, NGLCode *element) {
  if (current_ == nullptr) return nullptr;
  SSystem::SString path;
  // Without the attribute no script has run, so the current screen can be returned without the
  // retired test below.
  if (!ReadText(thread, element, L"layer", path)) return current_;
  // The path's "%( )" may have loaded a game: the screens are the loaded game's, not the
  // command's.
  if (thread != nullptr && thread->IsRetired()) return nullptr;
  return NGLGraphicsLayer::FindLayerByPath(current_, Wide(path).c_str());
}

// "movie" alone gets its own class; "image", other names and null all give a plain graphics layer.
MGLSprite *NGLGraphicsProcessor::NewLayerObject(const wchar_t *className) {
  if (className != nullptr && std::wcscmp(className, L"movie") == 0) return new MovenaGL::MGLSpriteMovie;
  return new NGLGraphicsLayer;
}

void NGLGraphicsProcessor::LoadLayerContent(MGLSprite *sprite, const wchar_t *className, NGLThread *thread,
                                            NGLCode *element) {
  if (className == nullptr) return;
  const bool image = std::wcscmp(className, L"image") == 0;
  const bool movie = std::wcscmp(className, L"movie") == 0;
  SSystem::SString file;
  // The class is tested before the file is read, so for other classes the expression in "file" is
  // not evaluated. A missing file leaves the sprite without content and is not reported.
  if ((!image && !movie) || !ReadText(thread, element, L"file", file)) return;
  SSystem::SString path = WithDefaultExtension(file, image ? L".olb" : L".mxi");
  const std::wstring wide = Wide(path);
  NGLKernel *kernel = GetKernel();
  if (image) {
    auto *layer = BSLCast<NGLGraphicsLayer>(sprite);
    // A failed load is only traced. The layer is kept, and CreateLayer goes on to apply its
    // attributes.
    if (layer != nullptr && layer->LoadLayerImage(wide.c_str(), 0) == 0) return;
    if (kernel != nullptr) {
      const std::wstring message = L"NGLGraphicsProcessor:error:image レイヤーへ \"" + wide + L"\" の読み込みに失敗しました。\n";
      kernel->Trace(message.c_str());
    }
    return;
  }
  auto *movieSprite = BSLCast<MovenaGL::MGLSpriteMovie>(sprite);
  if (movieSprite != nullptr && movieSprite->OpenMovieFile(wide.c_str()) == 0) return;
  if (kernel != nullptr) {
    const std::wstring message = L"NGLGraphicsProcessor:error:movie レイヤーで \"" + wide + L"\" を開けませんでした。\n";
    kernel->Trace(message.c_str());
  }
}

MGLSprite *NGLGraphicsProcessor::CreateLayer(const wchar_t *className, const NGLLayerStyle &style, NGLThread *thread,
                                             NGLCode *element) {
  MGLSprite *sprite = NewLayerObject(className);
  if (sprite == nullptr) return nullptr;
  if (auto *layer = BSLCast<NGLGraphicsLayer>(sprite)) {
    // Must be worked out before SetStyle. With a new offset of 40 and an old one of 0 the layer
    // moves by 40; after SetStyle both would read 40 and it would not move.
    const double dx = style.offsetX - layer->GetStyle().offsetX;
    const double dy = style.offsetY - layer->GetStyle().offsetY;
    layer->SetStyle(style);
    PlaceLayer(layer, style, dx, dy);
  } else {
    sprite->LockAt(NGLGraphicsLayer::kLockSource, __LINE__, -1);
    // Copied, not referenced, because the formula needs the centre and position from before
    // SetCenterPosition. With pivot 100, old centre 0, position 0 and offset 20, the new position
    // is 100 - 0 + 0 + 20 = 120.
    const MGLSprite::Parameter p = sprite->GetParameter();
    sprite->SetCenterPosition(style.pivotX, style.pivotY);
    sprite->SetPosition(style.pivotX - p.vCenter[0] + p.vDst[0] + style.offsetX,
                        style.pivotY - p.vCenter[1] + p.vDst[1] + style.offsetY);
    sprite->Unlock();
  }
  // The layer type comes before the content, so the image is loaded into a layer already set up
  // for it. The attributes come last and override what the style placed. The finished sprite is
  // not attached to anything; that is left to the caller.
  NGLGraphicsLayer::ApplyLayerType(sprite, style, device_);
  LoadLayerContent(sprite, className, thread, element);
  ApplyLayerAttributes(sprite, style, thread, element);
  SSystem::SString id;
  ReadText(thread, element, L"id", id);
  sprite->SetId(id);
  return sprite;
}

// Changes only the fields whose attributes are present, so p must come in holding the current
// values. Scripts give x and y without the style's offset, which is taken off the fallback and put
// back on the result: with offset 40 and p.x 140 the fallback is 100, and x="200" stores 240.
void NGLGraphicsProcessor::ReadMoveKey(NGLLayerParameters &p, const NGLLayerStyle &style, NGLThread *thread,
                                       NGLCode *element) {
  if (element->FindAttrText(L"x") != nullptr) {
    p.x = static_cast<float>(ReadReal(thread, element, L"x", p.x - style.offsetX) + style.offsetX);
  }
  if (element->FindAttrText(L"y") != nullptr) {
    p.y = static_cast<float>(ReadReal(thread, element, L"y", p.y - style.offsetY) + style.offsetY);
  }
  // Runs after the absolute x and y and adds to their result: x="200" with dx="10" and offset 40
  // gives 250.
  if (element->FindAttrText(L"dx") != nullptr) p.x = static_cast<float>(p.x + ReadReal(thread, element, L"dx", 0));
  if (element->FindAttrText(L"dy") != nullptr) p.y = static_cast<float>(p.y + ReadReal(thread, element, L"dy", 0));
  if (element->FindAttrText(L"sx") != nullptr) p.zoomX = static_cast<float>(ReadReal(thread, element, L"sx", p.zoomX));
  if (element->FindAttrText(L"sy") != nullptr) p.zoomY = static_cast<float>(ReadReal(thread, element, L"sy", p.zoomY));
  if (element->FindAttrText(L"rz") != nullptr) {
    p.rotation = static_cast<float>(ReadReal(thread, element, L"rz", p.rotation));
  }
  auto integer = [&](const wchar_t *name, int32_t &field) {
    if (element->FindAttrText(name) == nullptr) return;
    const int64_t v = ReadInteger(thread, element, name, field);
    // Keeps the value within what the field can hold before narrowing; -5 becomes 0.
    field = static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
  };
  integer(L"tr", p.transparency);
  integer(L"fp", p.filter);
  integer(L"fp2", p.filter2);
}

void NGLGraphicsProcessor::ApplyLayerAttributes(MGLSprite *sprite, const NGLLayerStyle &style, NGLThread *thread,
                                                NGLCode *element) {
  // Each evaluation may load a game or clear the kernel, letting the layer go with its screen.
  auto gone = [thread] { return thread != nullptr && thread->IsRetired(); };
  if (auto *layer = BSLCast<NGLGraphicsLayer>(sprite)) {
    NGLLayerParameters p = layer->GetCurrentParameters();
    // The values are gathered in the local p first, and the sprite is changed only after the
    // retired test. Any read added to this method needs the same test before the sprite is used
    // again.
    ReadMoveKey(p, style, thread, element);
    if (gone()) return;
    layer->SetLayerParameters(p);
  } else {
    NGLLayerParameters p = NGLGraphicsLayer::ParametersOf(*sprite);
    ReadMoveKey(p, style, thread, element);
    if (gone()) return;
    sprite->SetPosition(p.x, p.y);
    sprite->SetZoom(p.zoomX, p.zoomY);
    sprite->SetRotation(p.rotation);
    sprite->SetTransparency(p.transparency);
    sprite->LockAt(NGLGraphicsLayer::kLockSource, __LINE__, -1);
    // Reading and writing back the whole parameter record happens under one lock, so no change
    // made under that lock in between is overwritten. The write is left out when both filter
    // values already match.
    MGLSprite::Parameter param = sprite->GetParameter();
    if (param.paramFilter != static_cast<uint32_t>(p.filter) || param.paramFilter2 != static_cast<uint32_t>(p.filter2)) {
      param.paramFilter = static_cast<uint32_t>(p.filter);
      param.paramFilter2 = static_cast<uint32_t>(p.filter2);
      sprite->SetParameter(param);
    }
    sprite->Unlock();
  }
  const bool visible = ReadBoolean(thread, element, L"visible", sprite->IsVisible());
  if (gone()) return;
  sprite->SetVisible(visible);
  if (element->FindAttrText(L"priority") != nullptr) {
    // Scripts give a priority relative to the screen base plus the style's own: with style
    // priority 10, priority="5" becomes the base plus 15. The fallback takes the same base off, so
    // it is in the script's terms too. The sum is made in 64 bits and clamped before narrowing.
    const int64_t base = int64_t{kScreenPriorityBase} + style.priority;
    const int64_t priority = ReadInteger(thread, element, L"priority", sprite->GetPriority() - base) + base;
    if (gone()) return;
    sprite->ChangePriority(static_cast<int32_t>(std::clamp<int64_t>(priority, INT32_MIN, INT32_MAX)));
  }
}

// Returns a new filter that the caller has to take over, or null for a null or unknown name. An
// alpha or tone filter is returned even when its file attribute is missing.
MovenaGL::MGLSpriteFilter *NGLGraphicsProcessor::CreateFilter(const wchar_t *filter, NGLThread *thread,
                                                              NGLCode *element) {
  if (filter == nullptr) return nullptr;
  const std::wstring name(filter);
  if (name == L"transparency") return new MovenaGL::MGLSpriteFilterTransparencyDrawer;
  if (name == L"alpha_mask") {
    auto *made = new MovenaGL::MGLSpriteFilterBlendAlpha;
    SSystem::SString file;
    if (ReadText(thread, element, L"alpha_file", file)) {
      made->LoadAlphaImage(Wide(WithDefaultExtension(file, L".olb")).c_str());
    }
    made->SetAlphaParameter(static_cast<int32_t>(ReadInteger(thread, element, L"alpha_coef", 256)));
    return made;
  }
  if (name == L"tone_curve") {
    auto *made = new MovenaGL::MGLSpriteFilterTone;
    SSystem::SString file;
    if (ReadText(thread, element, L"tone_file", file)) {
      made->LoadToneFile(Wide(WithDefaultExtension(file, L".tcf")).c_str());
    }
    return made;
  }
  if (name == L"shading_off") {
    auto *made = new MovenaGL::MGLSpriteFilterShadingOff;
    const bool transition = ReadBoolean(thread, element, L"transition", false);
    // Read as plain hexadecimal straight from the element, unlike "transition", which goes through
    // the evaluator.
    const uint32_t over = static_cast<uint32_t>(element->GetAttrHexInteger(L"over_color", 0));
    made->SetTransitionOption(transition, over);
    return made;
  }
  return nullptr;
}

int32_t NGLGraphicsProcessor::OperateLayer(MGLSprite *sprite, const wchar_t *operation, NGLThread *thread,
                                           NGLCode *element) {
  auto *movie = BSLCast<MovenaGL::MGLSpriteMovie>(sprite);
  // A sprite that is not a movie, an unknown operation and a null one all count as done, so they
  // never hold up the thread.
  if (movie == nullptr || operation == nullptr) return commandDone;
  const std::wstring name(operation);
  MovenaGL::MGLMediaPlayer *player = movie->GetPlayer();
  if (name == L"movie_play") {
    const bool loop = ReadBoolean(thread, element, L"loop", false);
    if (thread != nullptr && thread->IsRetired()) return commandDone;  // the movie went with a load
    if (player != nullptr) movie->SetMovieLoop(loop, -1, -1);
    movie->PlayMovie(0);
    return commandDone;
  }
  if (name == L"movie_stop") {
    if (player != nullptr) player->Stop();
    return commandDone;
  }
  if (name == L"movie_wait") {
    NGLKernel *kernel = GetKernel();
    // The order matters: the kernel is asked only for a thread that may be skipped, and only after
    // its null test. A true skip thus proves the kernel is not null, which the consume call below
    // relies on.
    const bool skip =
        thread != nullptr && thread->IsSkippable(waitEvent) && kernel != nullptr && kernel->IsSkipRequested(waitEvent);
    // The ask runs every processor's hook, host callbacks among them: one that loads a game
    // retires this thread and lets the movie and its player go with the screens.
    if (thread != nullptr && thread->IsRetired()) return commandDone;
    if (skip) {
      if (player != nullptr) player->Stop();
      kernel->ConsumeSkipRequest(waitEvent);
      return commandDone;
    }
    return player != nullptr && player->IsPlaying() ? commandWait : commandDone;
  }
  return commandDone;
}

// Saved state.

int32_t NGLGraphicsProcessor::SaveState(SSystem::SXMLDocument *element, NGLKernel *) {
  if (element == nullptr) return 1;
  SpriteHold hold(parent_);
  // Written only when a screen is selected; LoadState reads a missing value as -1, which selects
  // none.
  if (current_ != nullptr) element->SetAttrInteger(L"current_screen", IndexOfScreen(current_));
  int32_t result = 0;
  for (size_t i = 0; i < screens_.size(); ++i) {
    NGLGraphicsLayer *screen = screens_[i].get();
    if (screen == nullptr) continue;
    SSystem::SSmartBuffer stream;
    // A failure marks the result but does not stop the loop, so the remaining screens are still
    // saved.
    if (screen->SaveObject(&stream) != 0) result = 1;
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetLength()));
    // Saving leaves the stream positioned after the data, so it has to go back to the start before
    // the bytes are read.
    stream.Seek(0, SSystem::SeekBegin);
    if (!bytes.empty() && stream.Read(bytes.data(), bytes.size()) != bytes.size()) result = 1;
    SSystem::SString text;
    text.EncodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SSystem::SXMLDocument *saved = element->AddElement(L"screen");
    // Empty slots are not written, so the index has to be stored: screens in slots 0 and 3 give
    // two elements, and loading them rebuilds a table of four slots.
    saved->SetAttrInteger(L"index", static_cast<int64_t>(i));
    SSystem::SString wideText(text);
    saved->SetAttrString(L"base64", wideText.GetWideCharArray());
  }
  return result;
}

int32_t NGLGraphicsProcessor::LoadState(SSystem::SXMLDocument *element, NGLKernel *) {
  // The old screens go even when there is no saved element, which counts as a successful load of
  // an empty state.
  ReleaseAll();
  if (element == nullptr) return 0;
  for (uint32_t i = 0; i < element->GetChildCount(); ++i) {
    SSystem::SXMLDocument *saved = element->GetChildAt(i);
    if (!SSystem::IsXmlTag(saved, L"screen")) continue;
    const SSystem::SString *text = saved->FindAttrText(L"base64");
    if (text == nullptr) continue;
    const int64_t index = saved->GetAttrInteger(L"index", 0);
    // An entry with a bad index, no text or undecodable text is skipped by itself, and the others
    // still load.
    if (index < 0 || index >= kMaxScreens) continue;
    SSystem::SByteArray bytes;
    const std::wstring wide = Wide(*text);
    if (SSystem::DecodeBase64(bytes, wide.c_str(), static_cast<int64_t>(wide.size())) != 0) continue;
    SSystem::SMemoryReferenceFile stream(bytes.items, bytes.count);
    auto layer = std::make_unique<NGLGraphicsLayer>();
    layer->LoadObject(&stream);
    if (!GrowScreens(index)) continue;
    // No detaching is needed here, because screens made in this loop are not yet under the parent.
    // If an index occurs twice, the later entry replaces the earlier one.
    screens_[index] = std::move(layer);
  }
  // Resolved after the loop, because the slot has to be filled before GetScreen can return its
  // layer.
  current_ = GetScreen(element->GetAttrInteger(L"current_screen", -1));
  return 0;
}

void NGLGraphicsProcessor::OnLoaded(NGLKernel *) {
  SpriteHold hold(parent_);
  for (std::unique_ptr<NGLGraphicsLayer> &screen : screens_) {
    if (screen == nullptr) continue;
    // Each screen finishes loading before it joins the parent, all under the parent's lock. This
    // relies on LoadState having left the screens detached.
    screen->FinishLoading();
    if (parent_ != nullptr) parent_->AddChild(screen.get());
  }
}

}  // namespace SellundraGL
