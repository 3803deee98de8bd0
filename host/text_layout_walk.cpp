/*
 * Walks the sprite tree after a paint and publishes the text it shows, in drawing order, as layout
 * blocks. A first walk only hashes what is visible; a second one collects the blocks, and runs
 * only when that hash differs from the published layout's. Both walks enter sprites and order
 * children through the same helpers, so that they agree on what is shown. The tree is locked
 * during each walk but not between them or while publishing. The session's walk mark remembers the
 * last completed pass and lets an unchanged tree skip even the hashing.
 */
#include "host/text_layout_walk.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <utility>

#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/paint/mgl_paint_types.h"
#include "common/movenaglx/sprite/button/mglx_sprite_button.h"
#include "common/movenaglx/sprite/message/mglx_sprite_message.h"
#include "common/movenaglx/sprite/text/mglx_sprite_text.h"
#include "common/movenaglx/sprite/window/mglx_window_sprite.h"
#include "host/engine_session.h"
#include "host/session_registry.h"
#include "host/text_layout_fingerprint.h"
#include "host/text_layout_publish.h"
#include "bindings/lindrel/objects/sprite/sprite_text_layout.h"

namespace PDRuxalTez {

namespace {

using MovenaGL::MGLSprite;
using MovenaGL::MGLSpriteButton;
using MovenaGL::MGLSpriteMessage;
using MovenaGL::MGLSpriteText;

// The root has depth 0 and depth 64 is still entered, so at most 65 levels are walked.
constexpr std::int32_t kMaxWalkDepth = 64;
// Transparency above this hides a sprite and its subtree.
constexpr std::uint32_t kMostVisibleTransparency = 254;
constexpr std::uint32_t kMessageVertical = 0x1;

// The collecting walk reinterprets the id's wchar_t array as char32_t, which holds only where the
// two have the same size.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "sprite ids are read as 4-byte characters");

// What both walks learn on entering a sprite; `enter` false: the sprite and its subtree show
// nothing.
struct EnteredSprite {
  // Stays false on each early return of EnterSprite, so the other fields count only once this is
  // true.
  bool enter = false;
  LayoutAffine global{};
  std::uint32_t transparency = 0;
  bool buffered = false;
  std::int32_t buffer_width = 0, buffer_height = 0;
};

EnteredSprite EnterSprite(MGLSprite *sprite, const LayoutAffine &parent, std::uint32_t parent_transparency,
                          const MGLSprite::Virtual3DParam *camera, MGLSprite::Stereo3DView view, std::int32_t depth) {
  EnteredSprite e;
  // The null test comes first because the visibility call dereferences the sprite; both walks rely
  // on it and pass children on unchecked.
  if (sprite == nullptr || depth > kMaxWalkDepth || !sprite->IsVisible()) return e;
  MovenaGL::MGLPaintParam param{};
  MovenaGL::MGLAffine local = MovenaGL::kMGLIdentityAffine;
  if (!sprite->ComputeTransform(&param, &local, camera, view)) return e;  // behind the projection plane
  // Negative transparencies read as unsigned, as the drawing does: invisible.
  e.transparency = CombineTransparency(static_cast<std::uint32_t>(param.nTransparency), parent_transparency);
  // Two faint levels can add up to hidden: 240 under 240 gives 256 - (16 * 16 >> 8) = 255.
  // Whatever passes is at most 254, the range that CombineTransparency needs of a parent.
  if (e.transparency > kMostVisibleTransparency) return e;
  // A buffered sprite whose image or size cannot be read is skipped with its whole subtree. Its
  // size is needed later to drop characters lying outside the buffer.
  if (sprite->GetBuffer() != nullptr) {
    MovenaGL::MGLImageObject *image = sprite->GetImage();
    MovenaGL::MGLImageBufferInfo info{};
    if (image == nullptr || image->GetImageInfo(&info) != 0) return e;
    e.buffer_width = static_cast<std::int32_t>(info.width);
    e.buffer_height = static_cast<std::int32_t>(info.height);
    if (e.buffer_width < 1 || e.buffer_height < 1) return e;
    e.buffered = true;
  }
  // Computed last, so a rejected sprite keeps the default affine.
  e.global = ComposeAffine(local, parent);
  e.enter = true;
  return e;
}

bool Is3D(const MGLSprite *sprite) { return (sprite->GetParameter().nSpriteFlags & MGLSprite::flagZScale) != 0; }

// Visits the visible children in the order they are drawn: from the last entry to the first,
// a run of 3D children of one priority farther (larger z) first.
template <class Visit>
void ForEachChildInDrawOrder(const MGLSprite &sprite, Visit &&visit) {
  // Declared outside the loop so that its storage is reused from one run of 3D children to the
  // next.
  std::vector<MGLSprite *> run;
  // Signed and wider than the count, so that a sprite without children starts at -1 and the loop
  // ends at once.
  std::int64_t i = static_cast<std::int64_t>(sprite.GetChildCount()) - 1;
  while (i >= 0) {
    MGLSprite *child = sprite.GetChildAt(static_cast<std::uint32_t>(i--));
    if (child == nullptr || !child->IsVisible()) continue;
    if (!Is3D(child)) {
      visit(child);
      continue;
    }
    run.assign(1, child);
    const std::int32_t priority = child->GetPriority();
    // Null entries and hidden 3D children of the same priority do not end the run; a child of
    // another priority or a 2D child does, even when hidden. `i` then still points at it, and the
    // outer loop takes it up.
    for (; i >= 0; --i) {
      MGLSprite *next = sprite.GetChildAt(static_cast<std::uint32_t>(i));
      if (next == nullptr) continue;
      if (next->GetPriority() != priority || !Is3D(next)) break;  // handled next, normally
      if (next->IsVisible()) run.push_back(next);
    }
    // The sort must be stable: depths 5, 9, 5 are visited as 9 and then the two 5s in the order
    // they were met. Changing that order would change the fingerprint as well as the block order.
    std::stable_sort(run.begin(), run.end(), [](const MGLSprite *a, const MGLSprite *b) {
      return a->GetParameter().vDst[2] > b->GetParameter().vDst[2];
    });
    for (MGLSprite *member : run) visit(member);
  }
}

// The message sprite's characters the player can see at its display time.
bool IsVisibleCharacter(const MGLSpriteMessage::MessageItem *item, std::uint32_t now, std::uint32_t fade) {
  // The start time is compared here first, so the unsigned subtraction below cannot wrap.
  if (item == nullptr || item->isRuby != 0 || item->timeStart > now) return false;
  if (fade == 0) return true;
  const std::uint64_t elapsed = now - item->timeStart;
  // With a fade of 1000 ms, 3 ms gives 768 / 1000 = 0 and is still unseen, while 4 ms gives 1024 /
  // 1000 = 1 and counts. The 64-bit elapsed time keeps the product from overflowing.
  return elapsed >= fade || elapsed * 256 / fade >= 1;  // it has begun to fade in
}

std::uint32_t MessageFade(const MGLSpriteMessage &message) {
  // A zero or negative fade becomes 0, which IsVisibleCharacter reads as appearing at once.
  const std::int32_t fade = message.GetStyle().viewAction.msecFade;
  return fade > 0 ? static_cast<std::uint32_t>(fade) : 0u;
}

std::uint32_t CharacterCode(const MGLSpriteMessage::MessageItem &item) {
  // The display code replaces the character code whenever it is set. Hashing and collecting both
  // go through here, so they see the same letter.
  return static_cast<std::uint32_t>(item.displayCode != 0 ? item.displayCode : item.charCode);
}

// y plus the letter's baseline shift, without overflowing.
std::int64_t CharacterTop(const MGLSpriteMessage::MessageItem &item) {
  return std::int64_t{item.position[1]} + item.letterMetric;
}

bool IsMessageVertical(const MGLSpriteMessage &message) {
  return (message.GetContext().flagVertical & kMessageVertical) != 0;
}

// The button status whose caption shows, or null.
const std::vector<MovenaGL::MGLLetterBox> *ShownCaption(const MGLSpriteButton &button, std::int32_t &status) {
  // The status is written even when null is returned. It is checked against the range before it is
  // used to ask for an image or letters.
  status = button.GetButtonStatus();
  if (status < 0 || status >= MGLSpriteButton::statusCount || button.GetStatusImage(status) == nullptr) {
    return nullptr;
  }
  return button.GetLetterList(status);
}

// Each step multiplies after the xor, so the order of the values matters, and so does the order in
// which sprites are visited. The sprite's address is mixed in, which ties the result to the
// running process: equal text on another sprite object gives another fingerprint.
std::uint64_t MixRun(std::uint64_t h, std::uint32_t tag, const MGLSprite *sprite, std::uint64_t revision,
                     std::size_t count, const LayoutAffine &global) {
  h = FingerprintMix(FingerprintMix(h, tag), reinterpret_cast<std::uintptr_t>(sprite));
  h = FingerprintMix(FingerprintMix(h, revision), count);
  return MixAffineIntoFingerprint(h, global);
}

// Buttons count no layout generations: their caption letters stand in for one.
std::uint64_t CaptionDigest(const std::vector<MovenaGL::MGLLetterBox> &run) {
  std::uint64_t d = kLayoutFingerprintSeed;
  for (const MovenaGL::MGLLetterBox &box : run) {
    d = FingerprintMix(FingerprintMix(d, box.code), box.second_code);
    // Packs the raw bits of two floats into one value, x in the upper half and y in the lower, so
    // even the smallest change of a letter box shows.
    d = FingerprintMix(d, std::uint64_t{std::bit_cast<std::uint32_t>(box.x)} << 32 | std::bit_cast<std::uint32_t>(box.y));
    d = FingerprintMix(d, std::uint64_t{std::bit_cast<std::uint32_t>(box.width)} << 32 |
                              std::bit_cast<std::uint32_t>(box.height));
    d = FingerprintMix(d, box.separator);
  }
  return d;
}

// Hashes the visible characters into a digest of their own, then mixes that digest with their
// count, the direction and the affine. A character enters once it has begun to fade in, and the
// rest of its fade changes nothing here, so a text being typed out gets a new fingerprint per step
// rather than per frame.
std::uint64_t FingerprintMessage(std::uint64_t h, const MGLSpriteMessage &message, const LayoutAffine &global) {
  const std::uint32_t count = message.GetItemCount();
  if (count == 0) return h;
  const std::uint32_t now = message.GetTimeShown(), fade = MessageFade(message);
  std::uint64_t c = kLayoutFingerprintSeed;
  std::uint64_t n = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const MGLSpriteMessage::MessageItem *item = message.GetItem(i);
    if (!IsVisibleCharacter(item, now, fade)) continue;
    const std::uint32_t code = CharacterCode(*item);
    if (!IsValidLayoutCodePoint(code)) continue;
    // The casts to 32 bits keep a negative coordinate from spreading its sign over the other half
    // of the packed value.
    const std::uint64_t p1 = std::uint64_t{static_cast<std::uint32_t>(item->position[0])} << 32 |
                             static_cast<std::uint32_t>(CharacterTop(*item));
    const std::uint64_t p2 = std::uint64_t{static_cast<std::uint32_t>(item->size[0])} << 32 |
                             static_cast<std::uint32_t>(item->size[1]);
    c = FingerprintMix(FingerprintMix(FingerprintMix(FingerprintMix(c, code), p1), p2), item->separatorBefore);
    ++n;
  }
  // A message with no visible character leaves the hash as if the sprite were not there.
  if (n == 0) return h;
  h = FingerprintMix(FingerprintMix(h, kLayoutTagMessage), reinterpret_cast<std::uintptr_t>(&message));
  h = FingerprintMix(h, n);
  h = FingerprintMix(h, IsMessageVertical(message) ? 1 : 0);
  h = FingerprintMix(h, c);
  return MixAffineIntoFingerprint(h, global);
}

// A character's own size when positive, else its glyph image's.
std::int32_t CharacterExtent(std::int32_t own, const MGLSpriteMessage::MessageItem &item, bool width) {
  if (own > 0) return own;
  MovenaGL::MGLImageBufferInfo info{};
  // The 0 makes CollectMessage pass over the character, as it has no box to report.
  if (item.image == nullptr || item.image->GetImageInfo(&info) != 0) return 0;
  return static_cast<std::int32_t>(width ? info.width : info.height);
}

// Turns the message's visible characters into one block. The first two filters match
// FingerprintMessage; characters without a size, outside the buffer or rejected by the transform
// to the canvas are dropped as well.
void CollectMessage(const MGLSpriteMessage &message, const EnteredSprite &e, const LayoutSpriteView &view,
                    const LayoutCanvas &canvas, std::vector<TextLayoutBlock> &blocks) {
  const std::uint32_t count = message.GetItemCount();
  // Stops before any work when the block list is already full.
  if (count == 0 || blocks.size() >= kMaxLayoutBlocks) return;
  const std::uint32_t now = message.GetTimeShown(), fade = MessageFade(message);
  TextLayoutBlock block;
  block.from_message = true;
  block.clusters.reserve(std::min<std::size_t>(count, kMaxLayoutClusters));
  bool rtl = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const MGLSpriteMessage::MessageItem *item = message.GetItem(i);
    if (!IsVisibleCharacter(item, now, fade)) continue;
    const std::uint32_t code = CharacterCode(*item);
    if (!IsValidLayoutCodePoint(code)) continue;
    const std::int64_t w = CharacterExtent(item->size[0], *item, true);
    const std::int64_t h = CharacterExtent(item->size[1], *item, false);
    if (w <= 0 || h <= 0) continue;
    const std::int64_t x = item->position[0], y = CharacterTop(*item);
    // Keeps characters that overlap the buffer even partly. With a buffer 100 wide, one at x = -5
    // with width 10 stays, and one at x = 100 goes. The sums are 64-bit, so large positions cannot
    // overflow.
    if (e.buffered && !(x + w > 0 && y + h > 0 && x < e.buffer_width && y < e.buffer_height)) continue;
    LayoutRect rect;
    if (!TransformGlyphRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                            static_cast<float>(h), e.global, canvas.width, canvas.height, rect)) {
      continue;
    }
    AppendCluster(rect, block, rtl, code, static_cast<std::uint32_t>(item->letterExtra), item->separatorBefore);
  }
  FinishLayoutBlock(std::move(block), IsMessageVertical(message), rtl, TextLayoutKind::kMessage, view, canvas,
                    blocks);
}

// The text the game drew into a buffered sprite, or false when it drew none.
bool DrawnText(const MGLSprite *sprite, const EnteredSprite &e, BVSSpriteObjects::LegacySpriteTextLayout &drawn) {
  // Short-circuits on unbuffered sprites, for which no copy is asked.
  return e.buffered && BVSSpriteObjects::CopySpriteTextLayout(sprite, &drawn);
}

// Holds the sprites' lock (the process-wide system lock) for a scope.
class SpriteTreeLock {
 public:
  // A failed lock is only remembered, not reported, so the scope runs on and the destructor skips
  // the unlock.
  explicit SpriteTreeLock(MGLSprite *root) : root_(root) { locked_ = root_->Lock(-1) == 0; }
  ~SpriteTreeLock() {
    if (locked_) root_->Unlock();
  }
  // A copy would unlock a second time.
  SpriteTreeLock(const SpriteTreeLock &) = delete;
  SpriteTreeLock &operator=(const SpriteTreeLock &) = delete;

 private:
  MGLSprite *root_;
  bool locked_ = false;
};

// Leaves width and height untouched on failure, so the caller can go on to its next source. Sizes
// below 1 count as failure.
bool DisplaySize(MovenaGL::MGLAbstractWindow *window, std::int32_t &width, std::int32_t &height) {
  if (window == nullptr) return false;
  MovenaGL::WindowSize size{};
  if (window->GetDisplaySize(&size) != 0 || size.width < 1 || size.height < 1) return false;
  width = size.width;
  height = size.height;
  return true;
}

// The root window sprite's display, else the painted window's, else the last frame's size.
void CanvasSize(EngineSession &session, MovenaGL::MGLAbstractWindow *painted, MGLSprite *root, std::int32_t &width,
                std::int32_t &height) {
  // The cast gives null for a root of another type, which DisplaySize answers with false.
  auto *window_sprite = BSLCast<MovenaGL::MGLWindowSprite>(root);
  if (DisplaySize(window_sprite, width, height)) return;
  if (DisplaySize(painted, width, height)) return;
  // These can still be below 1, in which case UpdateTextLayout gives up.
  width = session.frame_width.load();
  height = session.frame_height.load();
}

}  // namespace

// Mixes a sprite's own text first, then its children, then its message characters, the same order
// in which CollectSpriteTreeBlocks adds blocks. Both must change together: text that only the
// collecting walk saw could change without a new layout being published.
void FingerprintSpriteTree(MGLSprite *sprite, const LayoutAffine &parent, std::uint32_t parent_transparency,
                           const MGLSprite::Virtual3DParam *camera, MGLSprite::Stereo3DView view,
                           std::uint64_t &fingerprint, std::int32_t depth) {
  const EnteredSprite e = EnterSprite(sprite, parent, parent_transparency, camera, view, depth);
  if (!e.enter) return;
  if (auto *text = BSLCast<MGLSpriteText>(sprite)) {
    if (text->GetImage() != nullptr) {
      const std::size_t letters = text->CopyLetterBoxes().size();
      if (letters != 0) {
        fingerprint = MixRun(fingerprint, kLayoutTagText, sprite, text->GetLayoutGeneration(), letters, e.global);
      }
    }
  } else if (auto *button = BSLCast<MGLSpriteButton>(sprite)) {
    std::int32_t status = 0;
    const std::vector<MovenaGL::MGLLetterBox> *caption = ShownCaption(*button, status);
    if (caption != nullptr && !caption->empty()) {
      fingerprint = MixRun(fingerprint, kLayoutTagButton, sprite, CaptionDigest(*caption), caption->size(), e.global);
    }
  }
  // The fingerprint needs the drawn text's revision and length, not its boxes.
  std::uint32_t drawnRevision = 0;
  // Checked apart from the branches above, so a buffered text or button sprite can add drawn text
  // besides its own.
  std::size_t drawnCount = 0;
  if (e.buffered && BVSSpriteObjects::PeekSpriteTextLayout(sprite, &drawnRevision, &drawnCount)) {
    fingerprint = MixRun(fingerprint, kLayoutTagDrawn, sprite, drawnRevision, drawnCount, e.global);
  }
  // Children get this sprite's affine, transparency and camera, not the ones it was entered with.
  ForEachChildInDrawOrder(*sprite, [&](MGLSprite *child) {
    FingerprintSpriteTree(child, e.global, e.transparency, sprite->GetVirtualCamera(), view, fingerprint, depth + 1);
  });
  if (auto *message = BSLCast<MGLSpriteMessage>(sprite)) {
    fingerprint = FingerprintMessage(fingerprint, *message, e.global);
  }
}

// Adds the blocks of one sprite and its subtree to the shared list. The list's size is tested on
// each entry, so a full list ends the recursion without visiting what remains.
void CollectSpriteTreeBlocks(MGLSprite *sprite, const LayoutAffine &parent, std::uint32_t parent_transparency,
                             const MGLSprite::Virtual3DParam *camera, MGLSprite::Stereo3DView view,
                             std::int32_t canvas_width, std::int32_t canvas_height, const std::string &speaker_name,
                             std::vector<TextLayoutBlock> &blocks, std::int32_t depth) {
  if (blocks.size() >= kMaxLayoutBlocks) return;
  const EnteredSprite e = EnterSprite(sprite, parent, parent_transparency, camera, view, depth);
  if (!e.enter) return;
  // Must outlive `self`, whose id_text is a view of this string's characters and not a copy.
  SSystem::SString id = sprite->GetId();
  const wchar_t *id_chars = id.GetWideCharArray();
  LayoutSpriteView self;
  self.global = e.global;
  if (id_chars != nullptr) self.id_text = std::u32string_view(reinterpret_cast<const char32_t *>(id_chars));
  self.buffer_width = e.buffer_width;
  self.buffer_height = e.buffer_height;
  const LayoutCanvas canvas{canvas_width, canvas_height, speaker_name};
  if (auto *text = BSLCast<MGLSpriteText>(sprite)) {
    if (text->GetImage() != nullptr) {
      const std::vector<MovenaGL::MGLLetterBox> letters = text->CopyLetterBoxes();
      AddGlyphRunBlock(letters, text->GetVerticalLayout() != 0, TextLayoutKind::kTextSprite, false, self, canvas,
                       blocks);
    }
  } else if (auto *button = BSLCast<MGLSpriteButton>(sprite)) {
    std::int32_t status = 0;
    if (const std::vector<MovenaGL::MGLLetterBox> *caption = ShownCaption(*button, status)) {
      AddGlyphRunBlock(*caption, button->IsTextVertical(status), TextLayoutKind::kButton, false, self, canvas,
                       blocks);
    }
  }
  BVSSpriteObjects::LegacySpriteTextLayout drawn;
  if (DrawnText(sprite, e, drawn)) {
    AddGlyphRunBlock(drawn.boxes, drawn.vertical, TextLayoutKind::kDrawnText, true, self, canvas, blocks);
  }
  ForEachChildInDrawOrder(*sprite, [&](MGLSprite *child) {
    CollectSpriteTreeBlocks(child, e.global, e.transparency, sprite->GetVirtualCamera(), view, canvas_width,
                            canvas_height, speaker_name, blocks, depth + 1);
  });
  // Message characters come after the children, so a child's text precedes them in the list.
  if (auto *message = BSLCast<MGLSpriteMessage>(sprite)) CollectMessage(*message, e, self, canvas, blocks);
}

// Runs in three stages, each able to end the call: compare the walk mark, hash the tree and
// compare with the published fingerprint, collect and publish. The mark is stored only after a
// stage has settled the layout.
void UpdateTextLayout(EngineSession &session, MovenaGL::MGLAbstractWindow *painted, MGLSprite *root,
                      MGLSprite::Stereo3DView view) {
  if (root == nullptr) return;
  try {
    std::int32_t width = 0, height = 0;
    CanvasSize(session, painted, root, width, height);
    if (width < 1 || height < 1) return;
    const LayoutAffine identity = MovenaGL::kMGLIdentityAffine;
    // Seeding with the canvas size makes a resize alone produce a new fingerprint.
    std::uint64_t fingerprint = FingerprintMix(FingerprintMix(kLayoutFingerprintSeed, width), height);
    EngineSession::LayoutWalkMark mark{true, root, 0, width, height, static_cast<std::int32_t>(view)};
    EngineSession::LayoutWalkMark &last = session.layout_walk_mark;
    {
      SpriteTreeLock hold(root);
      // Every change a player could see posts an update: none since the last walk, nothing to
      // walk for (a frame of thousands of sprites walked them all again).
      mark.posted_updates = MGLSprite::GetPostedUpdateCount();
      // The count is read under the lock and before the walk. A change made later leaves a
      // different count, so the next call does not stop here.
      if (last.valid && last.root == mark.root && last.posted_updates == mark.posted_updates &&
          last.width == width && last.height == height && last.view == mark.view) {
        return;
      }
      FingerprintSpriteTree(root, identity, 0, nullptr, view, fingerprint, 0);
    }
    // If collecting or publishing throws, the mark stays invalid and the next call walks again.
    last.valid = false;
    // Updates were posted but the visible text is the same, so only the mark moves on. The
    // published sequence stays as it is.
    if (TextLayoutIsCurrent(session, fingerprint)) {
      last = mark;
      return;
    }
    // Taken between the two locked scopes, so the session mutex is not acquired while this
    // function holds the sprite lock.
    const std::string speaker = LayoutSpeakerName(session);
    std::vector<TextLayoutBlock> blocks;
    {
      // The tree may have changed since it was hashed, and the blocks may then be newer than the
      // fingerprint. The mark still carries the earlier update count, so the next call hashes the
      // tree again.
      SpriteTreeLock hold(root);
      CollectSpriteTreeBlocks(root, identity, 0, nullptr, view, width, height, speaker, blocks, 0);
    }
    PublishTextLayout(session, fingerprint, width, height, std::move(blocks));
    last = mark;
  } catch (...) {
    // The layout keeps its previous state; the paint goes on.
  }
}

void CaptureTextLayout(MovenaGL::MGLAbstractWindow *window, MGLSprite *root, std::int32_t view) {
  // The paint runs on the session's SDL thread, which the session outlives.
  EngineSession *session = LiveSession();
  // Without a live session there is nowhere to publish, and the paint goes on without a layout.
  if (session == nullptr) return;
  // View 0 is walked as the right eye's view and any other value without stereo.
  UpdateTextLayout(*session, window, root, view == 0 ? MGLSprite::viewRight : MGLSprite::viewNone);
}

}  // namespace PDRuxalTez
