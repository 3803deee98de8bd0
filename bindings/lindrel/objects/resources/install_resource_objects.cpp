/*
 * Connects script resources to the engine by registering plain function pointers with it. Two
 * factories create the script objects, one function forwards form page building to the script
 * sprites, and one turns a sprite's picture into bitmap bytes. That preview path runs from the
 * sprite's image through a scaled copy and a memory file into the caller's vector. The functions
 * here keep no state, so registering them is the only setup step.
 */
#include "bindings/lindrel/objects/resources/install_resource_objects.h"

#include <new>
#include <vector>

#include "base/e_memory_file.h"
#include "common/movenagl/image/mgl_image.h"
#include "bindings/lindrel/objects/dialogs/install_dialog_objects.h"
#include "bindings/lindrel/objects/input/install_input_objects.h"
#include "lindrel/runtime/context/bvs_context.h"
#include "lindrel/runtime/files/save_files.h"
#include "bindings/lindrel/objects/resources/bvs_resource.h"
#include "bindings/lindrel/objects/resources/bvs_resource_manager.h"
#include "bindings/lindrel/objects/resources/image_export.h"
#include "bindings/lindrel/objects/resources/system_functions.h"
#include "lindrel/runtime/setup/script_runtime.h"
#include "bindings/lindrel/objects/sprite/form_pages.h"
#include "bindings/lindrel/objects/window/bvs_window.h"

namespace {

// Gives null instead of throwing when memory runs out, so the caller has to check the result.
BVSObject *CreateResourceObject(BVSContext &, const wchar_t *) { return new (std::nothrow) BVSResource(); }

BVSObject *CreateResourceManagerObject(BVSContextServices *) { return new (std::nothrow) BVSResourceManager(); }

// The manager's CreateFormPage builds through the script sprites.
int32_t BuildResourceFormPage(BVSObject *sprite, std::shared_ptr<MovenaGL::MGLSkinManager> skin, const wchar_t *form,
                              BVSResourceManager *manager) {
  return BVSSpriteObjects::BuildFormPageForScript(sprite, std::move(skin), form, manager);
}

// A save preview: the sprite's picture drawn at the preview size over black, as a bitmap file.
int32_t CaptureResourcePreview(BVSObject *sprite, uint32_t width, uint32_t height, std::vector<uint8_t> &bmp) {
  // A Window's picture is its snapshot, renewed unless a fresh one exists.
  if (auto *window = BSLCast<BVSWindow>(sprite)) window->RefreshSavePreview();
  auto *resource = BSLCast<BVSResource>(sprite);
  MovenaGL::MGLImageObject *image = resource != nullptr ? resource->GetImage() : nullptr;
  // A sprite that is not a Resource ends here too, because its failed cast left the image null.
  if (image == nullptr) return 1;
  MovenaGL::MGLImage scaled;
  if (const char *failure = ResourceExport::RenderScaledImage(image, scaled, static_cast<int32_t>(width),
                                                              static_cast<int32_t>(height))) {
    // Small codes travel inside the pointer value and are unpacked to a number; a real message
    // pointer has no such number and becomes 1.
    return BVSContext::IsResultCode(failure) ? static_cast<int32_t>(reinterpret_cast<intptr_t>(failure)) : 1;
  }
  EMemoryFile file;
  if (ResourceExport::ExportImage(&scaled, file, L"image/bmp", -1) != nullptr) return 1;
  bmp.resize(file.GetLength());
  // The export leaves the position at the end, so without this step the read would find no bytes.
  file.Seek(0, 0);
  return file.Read(bmp.data(), bmp.size()) == bmp.size() ? 0 : 1;
}

}  // namespace

namespace BVSScriptObjects {

void InstallResourceObjects() {
  BVSContext::InstallSystemObjectFactory(L"Resource", &CreateResourceObject);
  BVSRuntime::InstallPlatformObjectFactory(L"ResourceManager", &CreateResourceManagerObject);
  BVSResourceManager::InstallFormPageBuilder(&BuildResourceFormPage);
  SaveFiles::InstallThumbnailCapture(&CaptureResourcePreview);
  InstallDialogObjects();
  InstallInputObjects();
  InstallSystemFunctions();
}

}  // namespace BVSScriptObjects
