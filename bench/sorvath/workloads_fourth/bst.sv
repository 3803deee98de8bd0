// A binary search tree of 20,000 pseudo-random keys built by insertion, each key and the one
// after it searched for five times, and the tree's depth.
class Tree {
  public long key;
  public Tree left;
  public Tree right;
  public Tree(long k) { key = k; }
}
Tree insert(Tree root, long k) {
  if (root == null) return new Tree(k);
  Tree p = root;
  while (true) {
    if (k < p.key) {
      if (p.left == null) { p.left = new Tree(k); return root; }
      p = p.left;
    } else if (k > p.key) {
      if (p.right == null) { p.right = new Tree(k); return root; }
      p = p.right;
    } else {
      return root;
    }
  }
  return root;
}
boolean contains(Tree p, long k) {
  while (p != null) {
    if (k == p.key) return true;
    if (k < p.key) p = p.left; else p = p.right;
  }
  return false;
}
long depth(Tree p) {
  if (p == null) return 0;
  long a = depth(p.left);
  long b = depth(p.right);
  return 1 + (a > b ? a : b);
}
Tree root = null;
long seed = 12345;
for (long i = 0; i < 20000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  root = insert(root, seed % 1000000);
}
long found = 0;
for (long r = 0; r < 5; r++) {
  seed = 12345;
  for (long i = 0; i < 20000; i++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    if (contains(root, seed % 1000000)) found++;
    if (contains(root, seed % 1000000 + 1)) found++;
  }
}
Console.print("" + found + " " + depth(root) + "\n");
