// The editing commands of a bone space (its action parameters): reset the rotations of the
// bones below it, mirror them to the other side of the parent's X = 0 plane with the items and
// meshes they carry, spread physics values over a chain, and keep or expand a pose. With an
// edit host on the composition the writes are undoable and problems are shown; without one the
// edits are applied directly and the pose commands do nothing.
#pragma once

#include <cstdint>

namespace MovenaGL {

class S3DBoneSerializer;
class S3DMeshEditorObject;

// Runs the command of a bone parameter index (cmd_reset_matrix .. cmd_restore_pose); other
// indices do nothing.
void S3DRunBoneEditCommand(S3DBoneSerializer &bone, int64_t index);

// Mirrors every vertex of the object in x and welds its sets and seams again; linked editors
// hear of the moved vertices through the object's delegate.
void S3DMirrorMeshObject(S3DMeshEditorObject &object);

}  // namespace MovenaGL
