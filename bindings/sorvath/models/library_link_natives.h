// What the texture, material and pose libraries' natives share: engine objects they hand back
// wrapped under their class, unsigned indices, and the natives of a library's links (a parent
// asked first, then the libraries it refers to), the same for each kind of library.
#pragma once

#include <cstdint>

#include "bindings/sorvath/frame/native_frame.h"
#include "sorvath/vm/l_context.h"

namespace Sorvath {
namespace model_natives {

// A script object of classPath referring to kept, or null when kept is null.
void ReturnKept(LContext &context, const char32_t *classPath, SSystem::SObject *kept);
// The next argument as an index below limit; a negative one names nothing.
bool NextIndex(LNativeArgs &args, uint32_t limit, uint32_t &index);

template <class Library, const char32_t *kLibraryClass>
struct LibraryLinkNatives {
  static Library *This(LNativeArgs &args) { return args.template NeedEngineObject<Library>(); }

  static void SetParentLibrary(LContext &context) {
    LNativeArgs args(context);
    Library *library = This(args);
    if (library == nullptr) return;
    // Anything that is not a library of this kind clears the parent.
    library->SetParentLibrary(args.template NextEngineObject<Library>());
  }

  static void AddReferenceLibrary(LContext &context) {
    LNativeArgs args(context);
    Library *library = This(args);
    if (library == nullptr) return;
    Library *reference = args.template NeedEngineObject<Library>();
    if (reference == nullptr) return;
    context.SetResultInteger(library->AddReferenceLibrary(reference));
  }

  static void GetParentLibrary(LContext &context) {
    LNativeArgs args(context);
    if (Library *library = This(args)) ReturnKept(context, kLibraryClass, library->GetParentLibrary());
  }

  static void GetReferenceLibraryCount(LContext &context) {
    LNativeArgs args(context);
    if (Library *library = This(args)) context.SetResultInteger(library->GetReferenceLibraryCount());
  }

  static void GetReferenceLibraryAt(LContext &context) {
    LNativeArgs args(context);
    Library *library = This(args);
    if (library == nullptr) return;
    uint32_t index = 0;
    const bool inRange = NextIndex(args, library->GetReferenceLibraryCount(), index);
    ReturnKept(context, kLibraryClass, inRange ? library->GetReferenceLibraryAt(index) : nullptr);
  }

  static void DetachReferenceLibraryAt(LContext &context) {
    LNativeArgs args(context);
    Library *library = This(args);
    if (library == nullptr) return;
    uint32_t index = 0;
    if (NextIndex(args, library->GetReferenceLibraryCount(), index)) library->DetachReferenceLibraryAt(index);
  }

  static void DetachReferenceLibraryOf(LContext &context) {
    LNativeArgs args(context);
    Library *library = This(args);
    if (library == nullptr) return;
    Library *reference = args.template NeedEngineObject<Library>();
    if (reference != nullptr) library->DetachReferenceLibraryOf(reference);
  }

  static void DetachAllReferenceLibraries(LContext &context) {
    LNativeArgs args(context);
    if (Library *library = This(args)) library->DetachAllReferenceLibraries();
  }
};

}  // namespace model_natives
}  // namespace Sorvath

// The table rows of a library's link natives, named "RuxalTez4_<Class>_<method>".
#define RUXAL_SORVATH_LIBRARY_LINK_NATIVES(className, Links)                                          \
  {U"RuxalTez4_" className "_setParentLibrary", &Links::SetParentLibrary, nullptr},                   \
      {U"RuxalTez4_" className "_addReferenceLibrary", &Links::AddReferenceLibrary, nullptr},         \
      {U"RuxalTez4_" className "_getParentLibrary", &Links::GetParentLibrary, nullptr},               \
      {U"RuxalTez4_" className "_getReferenceLibraryCount", &Links::GetReferenceLibraryCount, nullptr}, \
      {U"RuxalTez4_" className "_getReferenceLibraryAt", &Links::GetReferenceLibraryAt, nullptr},     \
      {U"RuxalTez4_" className "_detachReferenceLibraryAt", &Links::DetachReferenceLibraryAt, nullptr}, \
      {U"RuxalTez4_" className "_detachReferenceLibraryOf", &Links::DetachReferenceLibraryOf, nullptr}, \
  {                                                                                                   \
    U"RuxalTez4_" className "_detachAllReferenceLibraries", &Links::DetachAllReferenceLibraries, nullptr \
  }
