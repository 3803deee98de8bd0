// The bounding-sphere tree of a collision set: single insertions by descent, batches by
// greedy bottom-up pairing.
#include <cmath>
#include <utility>

#include "scene3d/scene/collision/s3d_collision.h"

namespace MovenaGL {

namespace {

double Distance(const double a[3], const double b[3]) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return std::sqrt(x * x + y * y + z * z);
}

// Grows sphere (c, a) to hold (other, A).
void Enclose(double c[3], double &a, const double other[3], double A) {
  // Works along the line from c to the other centre: far and near are the outermost points of both
  // spheres measured from c, and the new sphere spans them. With a = 1, A = 1 and d = 4, far is 5
  // and near is -1, so the centre moves by 2 and the radius becomes about 3.
  double u[3] = {other[0] - c[0], other[1] - c[1], other[2] - c[2]};
  const double d = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  // Written so that a NaN radius gives way to the child's extent.
  const double far = a >= d + A ? a : d + A;
  const double near = -a <= d - A ? -a : d - A;
  // Coincident centres give no direction: u stays zero, the centre does not move and the larger
  // radius wins.
  if (d != 0.0)
    for (double &x : u) x /= d;
  const double shift = (far + near) / 2;
  for (int i = 0; i < 3; ++i) c[i] += u[i] * shift;
  a = (far - near) * 0.50005;
}

// Puts n where child x hung under q (or at the root).
void TakePlace(S3DCollisionNode *&root, S3DCollisionNode *x, S3DCollisionNode *n) {
  // Reads x's parent, so this must run before x is given its new one; setting that link is left to
  // the caller.
  S3DCollisionNode *q = x->parent;
  n->parent = q;
  if (q == nullptr)
    root = n;
  else if (q->left == x)
    q->left = n;
  else
    q->right = n;
}

}  // namespace

// Works from the node's own object and its direct children only, so the children must be current
// first. A node may carry an object and children at once, and its sphere then holds them all.
void S3DCollision::RefitNode(Node *node) {
  if (node == nullptr) return;
  double *c = node->centre;
  double &a = node->radius;
  const Node *skip = nullptr;
  if (const S3DCollisionObject *object = node->object) {
    const float *m = object->matrix;
    const float *l = object->localCentre;
    const float r = object->localRadius;
    double extent[3];
    for (int i = 0; i < 3; ++i) {
      const float *row = m + 4 * i;
      c[i] = static_cast<double>(row[0] * l[0] + row[1] * l[1] + row[2] * l[2]) + object->translation[i];
      extent[i] = static_cast<double>((row[0] + row[1] + row[2]) * r);
    }
    // This is the length of the matrix applied to (r, r, r): under a pure rotation r = 1 gives
    // about 1.73.
    a = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
  } else if (node->left != nullptr) {
    for (int i = 0; i < 3; ++i) c[i] = node->left->centre[i];
    a = node->left->radius;
    skip = node->left;
  } else if (node->right != nullptr) {
    for (int i = 0; i < 3; ++i) c[i] = node->right->centre[i];
    a = node->right->radius;
    return;
  } else {
    c[0] = c[1] = c[2] = 0.0;
    a = 0.0;
    return;
  }
  for (const Node *child : {node->left, node->right})
    if (child != nullptr && child != skip) Enclose(c, a, child->centre, child->radius);
}

// The place is chosen by n's centre and radius, so n must be refitted before the call; it may
// bring children of its own.
void S3DCollision::AttachNodeTree(Node *n) {
  if (n == nullptr) return;
  if (root_ == nullptr) {
    root_ = n;
    n->parent = nullptr;
    return;
  }
  const double d = n->radius;
  auto hangLeft = [n](Node *q) {
    q->left = n;
    n->parent = q;
  };
  // Replaces child x of its parent by n, n adopting x where it has room.
  auto replace = [this, n](Node *x) {
    if (n->left == nullptr || n->right == nullptr) {
      TakePlace(root_, x, n);
      (n->left == nullptr ? n->left : n->right) = x;
      x->parent = n;
      return;
    }
    // With both slots of n taken, a joint holds x and n side by side. It is obtained before any
    // link changes, so a failed allocation leaves the tree as it was.
    Node *joint = NewNode();
    if (joint == nullptr) return;
    TakePlace(root_, x, joint);
    joint->left = x;
    joint->right = n;
    x->parent = joint;
    n->parent = joint;
  };
  Node *q = root_;
  if (q->left == nullptr) {
    hangLeft(q);
  } else {
    // Each round steps one level down, so the walk ends at the tree's depth.
    for (;;) {
      Node *left = q->left;
      const double gL = Distance(left->centre, n->centre);
      // n wholly contains the left child, as with radius 5 against 2 at distance 2, so n goes
      // above it.
      if (d > left->radius + gL) {
        replace(left);
        break;
      }
      Node *right = q->right;
      if (right == nullptr) {
        q->right = n;
        n->parent = q;
        break;
      }
      const double gR = Distance(right->centre, n->centre);
      if (d > right->radius + gR) {
        replace(right);
        break;
      }
      Node *nearer = gL <= gR ? left : right;
      const double g = gL <= gR ? gL : gR;
      // Goes down if the nearer child wholly contains n (radius 4 against 1 + 2), or if n is no
      // larger than that child and lies within q's radius of it.
      if (nearer->radius > d + g || (!(g > q->radius) && d <= nearer->radius)) {
        q = nearer;
        if (q->left == nullptr) {
          hangLeft(q);
          break;
        }
        continue;
      }
      // n is too far out to go below q, so a joint takes q's place, even at the root.
      if (g > q->radius) {
        Node *joint = NewNode();
        if (joint == nullptr) return;
        TakePlace(root_, q, joint);
        joint->left = q;
        joint->right = n;
        q->parent = joint;
        n->parent = joint;
        break;
      }
      replace(nearer);
      break;
    }
  }
  // Adopted subtrees keep their spheres; only n and its ancestors can have changed, and they are
  // refitted from the bottom up.
  for (Node *x = n; x != nullptr; x = x->parent) RefitNode(x);
}

void S3DCollision::SortNodesByRadius(Node **nodes, uint64_t count) {
  // Recurses into the smaller side only, so the depth stays logarithmic.
  while (count > 4) {
    // Both scans also stop on radii equal to the pivot, which keeps them inside the array and
    // splits runs of equal radii near the middle.
    const double pivot = nodes[(count - 1) / 2]->radius;
    uint64_t i = 0, j = count - 1;
    for (;;) {
      while (nodes[i]->radius < pivot) ++i;
      while (nodes[j]->radius > pivot) --j;
      if (i >= j) break;
      std::swap(nodes[i], nodes[j]);
      ++i;
      --j;
    }
    const uint64_t split = j + 1;  // [0, split) <= pivot <= [split, count)
    if (split < count - split) {
      if (split >= 2) SortNodesByRadius(nodes, split);
      nodes += split;
      count -= split;
    } else {
      if (count - split >= 2) SortNodesByRadius(nodes + split, count - split);
      count = split;
    }
  }
  for (uint64_t i = 0; i + 1 < count; ++i) {
    uint64_t smallest = i;
    for (uint64_t k = i + 1; k < count; ++k)
      if (nodes[k]->radius < nodes[smallest]->radius) smallest = k;
    std::swap(nodes[i], nodes[smallest]);
  }
}

S3DCollision::Node *S3DCollision::BuildNodeTree(S3DCollisionArray<Node *> &pending) {
  Node **p = pending.items;
  uint64_t n = pending.count;
  while (n >= 2) {
    SortNodesByRadius(p, n);
    for (uint64_t j = 0; j < n; ++j) {
      Node *q = p[j];
      if (q == nullptr) continue;
      double best = 1e10;
      uint64_t partner = UINT64_MAX;
      for (uint64_t k = j + 1; k < n; ++k) {
        if (p[k] == nullptr) continue;
        const double sum = q->radius + p[k]->radius;
        if (sum > best && partner != UINT64_MAX) break;  // later nodes are larger
        // Radii plus distance is the diameter of a sphere around both when neither contains the
        // other: radii 1 and 2 at distance 4 cost 7. The first candidate is taken whatever its
        // cost, so huge scenes still pair up.
        const double cost = sum + Distance(q->centre, p[k]->centre);
        if (cost < best || partner == UINT64_MAX) {
          best = cost;
          partner = k;
        }
      }
      if (partner == UINT64_MAX) continue;
      Node *r = p[partner];
      Node *merged;
      if (r->left == nullptr) {
        r->left = q, q->parent = r, merged = r;
      } else if (q->left == nullptr) {
        q->left = r, r->parent = q, merged = q;
      } else if (r->right == nullptr) {
        r->right = q, q->parent = r, merged = r;
      } else if (q->right == nullptr) {
        q->right = r, r->parent = q, merged = q;
      } else {
        merged = NewNode();
        if (merged == nullptr) continue;
        merged->left = q, merged->right = r;
        q->parent = r->parent = merged;
      }
      // The next round sorts and pairs by this sphere, so it must be current by then.
      RefitNode(merged);
      p[j] = merged;
      // The gap is skipped until the round ends, which keeps the later nodes in ascending order
      // for the early break above.
      p[partner] = nullptr;
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < n; ++i)
      if (p[i] != nullptr) p[kept++] = p[i];
    // No memory for joints left nothing merged: stop rather than go round again.
    if (kept == n) n = 1;
    else n = kept;
  }
  pending.count = static_cast<uint32_t>(n);
  if (n == 0) return nullptr;
  p[0]->parent = nullptr;
  return p[0];
}

}  // namespace MovenaGL
