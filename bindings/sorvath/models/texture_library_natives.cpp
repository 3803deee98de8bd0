// RuxalTez4.TextureLibrary: images under text ids, looked up through a parent and reference
// libraries; every reachable image pushed to a render device or released from it.
#include <cstdint>

#include "bindings/sorvath/frame/engine_text.h"
#include "bindings/sorvath/frame/native_frame.h"
#include "bindings/sorvath/image/borrowed_image_lock.h"
#include "bindings/sorvath/models/library_link_natives.h"
#include "common/movenagl/image/mgl_image_object.h"
#include "common/movenagl/opengl/device/s3d_render_device.h"
#include "scene3d/model/s3d_texture_library.h"
#include "sorvath/vm/l_context.h"
#include "sorvath/vm/l_native_func_entry.h"

namespace Sorvath {

namespace {

using MovenaGL::MGLImageObject;
using MovenaGL::S3DTextureLibrary;

// Both lookups that hand an image back to the script pass this name to ReturnKept together with
// the image.
constexpr char32_t kImageClass[] = U"RuxalTez4.Image";
// Serves as a template argument of Links, so it has to stay an array with static storage: a string
// literal or a local array can't be used there.
constexpr char32_t kLibraryClass[] = U"RuxalTez4.TextureLibrary";

// Takes the receiver from args, so it must be the first read: each later read consumes the next
// argument of the script signature. On null the natives here leave at once and set no result.
S3DTextureLibrary *This(LNativeArgs &args) { return args.NeedEngineObject<S3DTextureLibrary>(); }
using Links = model_natives::LibraryLinkNatives<S3DTextureLibrary, kLibraryClass>;
using model_natives::NextIndex;
using model_natives::ReturnKept;

}  // namespace

// Binds a new, empty library to the script object under construction; the other natives get it
// back through This().
SORVATH_NATIVE(RuxalTez4_TextureLibrary_init) {
  LNativeArgs args(context);
  // The cast to the base is made while the full type is still known, so the pointer handed over is
  // correctly adjusted even if that base doesn't sit at offset zero.
  args.Construct<S3DTextureLibrary>(static_cast<MovenaGL::MGLResourceProducer *>(new S3DTextureLibrary()));
}

// Arguments after the receiver are the id, then the flag; the two reads must stay in that order.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_getTextureAs) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  const bool onlyThisLibrary = args.NextBoolean();
  // The flag goes to FindTexture unchanged, which decides how far the search goes; this native
  // does no walking itself.
  ReturnKept(context, kImageClass, library->FindTexture(EngineTextOf(id), onlyThisLibrary));
}

// A borrowed image (a sprite's shown one) is added under the lock its sprite frees it under.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_addTextureAs) {
  // The number is the image's argument position with the receiver as 0: here the id is 1 and the
  // image 2. Being declared before args, the lock is taken before the image is resolved and let go
  // only after args is destroyed.
  const BorrowedImageLock borrowed(context, {2});
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  MGLImageObject *image = args.NeedEngineObject<MGLImageObject>();
  if (image == nullptr) return;
  library->AddTextureAs(EngineTextOf(id), image);
  // True means that the receiver and the image were both resolved; on the early returns above no
  // result is set.
  context.SetResultBoolean(true);
}

// Works on this library's own entry list, so an image found under the same id in a parent or
// reference library stays reachable.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_removeTextureAs) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  const LString id = args.Reader().NextString();
  const int64_t found = library->GetEntries().Find(EngineTextOf(id));
  // The sign test has to come before the cast: a -1 for an absent id would turn into 4294967295 as
  // uint32_t.
  if (found >= 0) library->GetEntries().RemoveRange(static_cast<uint32_t>(found), 1);
  // An absent id gives true as well, so the result doesn't tell whether an entry was removed.
  context.SetResultBoolean(true);
}

// Empties only this library's own entries and leaves linked libraries as they are. It sets no
// result.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_removeAllTextures) {
  LNativeArgs args(context);
  if (S3DTextureLibrary *library = This(args)) library->GetEntries().RemoveRange(0, library->GetEntries().GetCount());
}

// A borrowed image (a sprite's shown one) is looked up under the lock its sprite frees it under:
// one gone is no image, not an address a later image may take.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_findTexture) {
  // The image directly follows the receiver here, hence position 1 and not 2 as in addTextureAs.
  const BorrowedImageLock borrowed(context, {1});
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  MGLImageObject *image = args.NeedEngineObject<MGLImageObject>();
  if (image == nullptr) return;
  context.SetResultInteger(library->IndexOfTexture(image));
}

SORVATH_NATIVE(RuxalTez4_TextureLibrary_getTextureCount) {
  LNativeArgs args(context);
  if (S3DTextureLibrary *library = This(args)) context.SetResultInteger(library->GetTextureCount());
}

// Takes an index of the same numbering as getTextureAt; ids and images can be paired by walking
// both from 0 to getTextureCount() - 1.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_getTextureIdentityAt) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  const int64_t index = args.NextInt64();
  ReturnEngineText(context, library->GetTextureIdentityAt(index));
}

SORVATH_NATIVE(RuxalTez4_TextureLibrary_getTextureIdentityOf) {
  // Held until the id text has been returned, since the image serves as the search key up to that
  // point.
  const BorrowedImageLock borrowed(context, {1});
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  MGLImageObject *image = args.NeedEngineObject<MGLImageObject>();
  if (image == nullptr) return;
  ReturnEngineText(context, library->GetTextureIdentityOf(image));
}

SORVATH_NATIVE(RuxalTez4_TextureLibrary_getTextureAt) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  const int64_t index = args.NextInt64();
  ReturnKept(context, kImageClass, library->GetTextureAt(index));
}

// The device and the wait value are read before the walk starts, so a missing device leaves all
// images untouched.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_commitToDevice) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  auto *device = args.NeedEngineObject<MovenaGL::S3DRenderDevice>();
  if (device == nullptr) return;
  // The same value goes to each CommitImage call, so it applies per image and not to the whole
  // walk: with 3 images and a wait of 100, three calls get 100 each.
  const int64_t wait = args.NextInt64();
  // Each reachable image once: the library walk visits every library once.
  const int64_t count = library->GetTextureCount();
  for (int64_t i = 0; i < count; ++i) {
    // An index without an image is skipped and the walk goes on to the next one.
    if (MGLImageObject *image = library->GetTextureAt(i)) device->CommitImage(image, wait);
  }
  // Tells that the library and the device were resolved and the walk ran to its end; the outcome
  // of single commits isn't part of it.
  context.SetResultBoolean(true);
}

// Needs no device argument, as each image drops its own device buffers. The library's entries
// stay, so the same images can be committed again later.
SORVATH_NATIVE(RuxalTez4_TextureLibrary_releaseAllDeviceResources) {
  LNativeArgs args(context);
  S3DTextureLibrary *library = This(args);
  if (library == nullptr) return;
  // The count covers what GetTextureAt can reach, linked libraries included, so images shared with
  // another library lose their device buffers too.
  const int64_t count = library->GetTextureCount();
  for (int64_t i = 0; i < count; ++i) {
    if (MGLImageObject *image = library->GetTextureAt(i)) image->DetachAllDeviceBuffers();
  }
  context.SetResultBoolean(true);
}

namespace {

// Builds the registered name and the function name from one word, so the two can't drift apart:
// getTextureAt gives U"RuxalTez4_TextureLibrary_getTextureAt" and
// sorvath_func_RuxalTez4_TextureLibrary_getTextureAt. The constructor is written out in the table
// because <init> can't be part of a C++ identifier.
#define TEXTURE_NATIVE(method) {U"RuxalTez4_TextureLibrary_" #method, &sorvath_func_RuxalTez4_TextureLibrary_##method, nullptr}

// A native missing from this table is never registered by this file, even though its function is
// defined. The array isn't const because the registration loop takes each entry by non-const
// reference, and its static storage keeps the entries in place after the loop.
LNativeFuncEntry textureLibraryNatives[] = {
    {U"RuxalTez4_TextureLibrary_<init>", &sorvath_func_RuxalTez4_TextureLibrary_init, nullptr},
    TEXTURE_NATIVE(getTextureAs),
    TEXTURE_NATIVE(addTextureAs),
    TEXTURE_NATIVE(removeTextureAs),
    TEXTURE_NATIVE(removeAllTextures),
    TEXTURE_NATIVE(findTexture),
    TEXTURE_NATIVE(getTextureCount),
    TEXTURE_NATIVE(getTextureIdentityAt),
    TEXTURE_NATIVE(getTextureIdentityOf),
    TEXTURE_NATIVE(getTextureAt),
    TEXTURE_NATIVE(commitToDevice),
    TEXTURE_NATIVE(releaseAllDeviceResources),
    RUXAL_SORVATH_LIBRARY_LINK_NATIVES("TextureLibrary", Links),
};

#undef TEXTURE_NATIVE

// Runs the loop during static initialization; the bool exists only to give the lambda a place to
// run. It must stay below the table in this file. Each link object dies at the end of its pass, so
// the registering is done by its constructor.
const bool textureLibraryRegistered = [] {
  for (LNativeFuncEntry &entry : textureLibraryNatives) LNativeFuncRegistration link(entry);
  return true;
}();

}  // namespace

}  // namespace Sorvath
