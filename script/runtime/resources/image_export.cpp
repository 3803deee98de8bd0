/*
 * Answers an image save request with result code -1, ignoring its arguments.
 */
#include "script/runtime/context/bvs_context.h"
#include "script/runtime/resources/bvs_resource.h"

const char *BVSResource::SaveImage(const wchar_t *, const wchar_t *, int32_t, BVSContextServices *) {
  return BVSContext::ResultCode(-1);
}
