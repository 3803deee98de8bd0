// The bake's merge passes by id: materials, and single-mesh groups, whose ids share the text
// after their first "@" become one under that text.
#pragma once

namespace MovenaGL {

class S3DModelBuffer;

// Materials of the library model sharing the text after "@" are packed into one atlas material
// named by that text (numbered on a clash); textures no material uses any more are dropped.
void BakeMergeMaterialsById(S3DModelBuffer &model);

// Meshes that are each the only mesh of a group whose ids share the text after "@" are merged
// into the first; that group is renamed to the text (numbered on a clash).
void BakeMergeMeshesById(S3DModelBuffer &model);

}  // namespace MovenaGL
