// "SSystem::HttpFile": a file object whose file is one HTTP exchange. A saved heap cannot
// carry a connection: a loaded object holds no exchange.
#pragma once

#include "vm/natives/files/file_object.h"

namespace BVSMovena2 {

class HttpFileObject : public FileObject {
  BSL_DECLARE_RUNTIME_CLASS(HttpFileObject)

 public:
  HttpFileObject();
  const wchar_t *GetTypeName() const override;
};

}  // namespace BVSMovena2
