/*
 * Turns a file extension or MIME type into a newly allocated model reader, and hands the same
 * factories, with the reader and writer makers, to the model buffer code as a hook table. Both
 * lookups walk kModelFormatTable from the top, compare with IsSameFormatName and pass the first
 * matching row's kind to MakeLoader. The hooks go in during static initialisation, through the
 * constructor of g_install.
 */
#include "scene3d/model_files/s3d_model_format_table.h"

#include "scene3d/model/s3d_model_file_hooks.h"
#include "scene3d/model_files/binary/s3d_std_model_loader.h"
#include "scene3d/model_files/binary/s3d_std_model_saver.h"
#include "scene3d/model_files/gltf/s3d_model_gltf_importer.h"
#include "scene3d/model_files/legacy/s3d_model_mdf_loader.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_loader.h"
#include "scene3d/model_files/xml/s3d_std_xml_model_saver.h"

namespace MovenaGL {

const ModelFormatEntry kModelFormatTable[4] = {
    {modelFormatStandard, {L"mdfx", nullptr}, L"application/x-mdfx"},
    {modelFormatXML, {L"xmlmdf", nullptr}, L"application/x-xmlmdf"},
    {modelFormatLegacy, {L"mdf", nullptr}, L"application/x-mdf"},
    {modelFormatGLTF, {L"glb", L"vrm", nullptr}, L"modle/gltf+binary"},
};

bool IsSameFormatName(const wchar_t *a, const wchar_t *b) {
  if (a == nullptr || b == nullptr) return false;
  for (;; ++a, ++b) {
    wchar_t x = *a, y = *b;
    // The letters are 32 apart, so 'd' (100) becomes 'D' (68). Doing it by hand keeps the match
    // independent of the process locale.
    if (x >= L'a' && x <= L'z') x -= L'a' - L'A';
    if (y >= L'a' && y <= L'z') y -= L'a' - L'A';
    if (x != y) return false;
    // Reached only when both characters are equal, so both texts end here. "mdf" against "mdfx"
    // fails one line earlier, comparing 0 with 'X'.
    if (x == 0) return true;
  }
}

namespace {

// One new reader per format kind; an unknown kind makes nothing.
S3DModelLoaderInterface *MakeLoader(uint32_t kind) {
  switch (kind) {
    case modelFormatStandard: return new S3DStdModelLoader;
    case modelFormatXML: return new S3DStdXMLModelLoader;
    case modelFormatLegacy: return new S3DModelMDFLoader;
    case modelFormatGLTF: return new S3DModelGLTFImporter;
    default: return nullptr;
  }
}

S3DModelLoaderInterface *MakeBinaryReader() { return new S3DStdModelLoader; }
S3DModelLoaderInterface *MakeXMLReader() { return new S3DStdXMLModelLoader; }
S3DModelSaverInterface *MakeXMLWriter() { return new S3DStdXMLModelSaver; }

S3DModelSaverInterface *MakeBinaryWriter(const wchar_t *imageMimeType) {
  auto *writer = new S3DStdModelSaver;
  // With a null type the writer keeps whatever texture output it was built with.
  if (imageMimeType != nullptr) writer->SetTextureOutput(imageMimeType, nullptr, nullptr);
  return writer;
}

const S3DModelFileHooks kHooks = {
    &CreateModelLoaderByMIME, &CreateModelLoaderByExtension, &MakeBinaryReader, &MakeXMLReader, &MakeBinaryWriter, &MakeXMLWriter,
};

// The scene library is linked whole, so the table is in place before any model is read.
struct InstallAtStartUp {
  // kHooks is defined above g_install in the same file, so it is initialised before its address is
  // passed on.
  InstallAtStartUp() { S3DInstallModelFileHooks(); }
} g_install;

}  // namespace

S3DModelLoaderInterface *CreateModelLoaderByExtension(const wchar_t *extension) {
  if (extension == nullptr) return nullptr;
  for (const ModelFormatEntry &entry : kModelFormatTable) {
    for (const wchar_t *name : entry.extensions) {
      // Slots a row does not fill are null, so the first null ends that row only and the search
      // goes on with the next format.
      if (name == nullptr) break;
      if (IsSameFormatName(extension, name)) return MakeLoader(entry.kind);
    }
  }
  return nullptr;
}

S3DModelLoaderInterface *CreateModelLoaderByMIME(const wchar_t *mimeType) {
  if (mimeType == nullptr) return nullptr;
  for (const ModelFormatEntry &entry : kModelFormatTable) {
    if (IsSameFormatName(mimeType, entry.mimeType)) return MakeLoader(entry.kind);
  }
  return nullptr;
}

void S3DInstallModelFileHooks() { S3DSetModelFileHooks(&kHooks); }

}  // namespace MovenaGL
