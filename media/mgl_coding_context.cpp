/*
 * Defines the runtime class records that tie the two abstract coding contexts to their stream
 * bases.
 */
#include "media/mgl_coding_context.h"

BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLAbstractDecodeContext, "OLBIN::MGLAbstractDecodeContext",
                            SSystem::SInputStream)
BSL_IMPLEMENT_RUNTIME_CLASS(OLBIN::MGLAbstractEncodeContext, "OLBIN::MGLAbstractEncodeContext",
                            SSystem::SOutputStream)
