// 20,000 nodes linked into a list by a function, then reversed in place and walked, twenty times.
class Node {
  public long value;
  public Node next;
  public Node(long v, Node n) { value = v; next = n; }
}
Node build(long n) {
  Node head = null;
  for (long i = 0; i < n; i++) head = new Node(i * 7 % 1000, head);
  return head;
}
long walk(Node p) {
  long s = 0;
  long k = 0;
  while (p != null) { s = (s * 31 + p.value) % 1000003; k++; p = p.next; }
  return s + k;
}
Node reverse(Node p) {
  Node done = null;
  while (p != null) { Node rest = p.next; p.next = done; done = p; p = rest; }
  return done;
}
Node list = build(20000);
long check = walk(list);
for (long r = 0; r < 20; r++) {
  list = reverse(list);
  check = (check * 7 + walk(list)) % 1000003;
}
Console.print("" + check + "\n");
