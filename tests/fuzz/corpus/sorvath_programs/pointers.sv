// Pointer arithmetic, subscripts, comparisons, structure copies and operators of structures.
struct V {
  int x;
  int y;
}
long check(long got, long want, String what) {
  if (got != want) throw what + ": " + got;
  return got;
}

int* p = new int[4];
p[0] = 10;
p[1] = 20;
p[3] = 40;
check(p[1] + p[3], 60, "subscripts");
int* q = p + 1;
check(q[0], 20, "a pointer moved by one element");
q += 2;
check(q[0], 40, "a compound move");
check(p + 3 == q ? 1 : 0, 1, "pointers compare by address");
check(p != q ? 1 : 0, 1, "different addresses");
V* a = new V;
a.x = 1;
a.y = 2;
V* b = new V;
b := a;
check(b.x * 10 + b.y, 12, "a structure copied");
a.x = 5;
check(b.x, 1, "the copy is its own");
V* vs = new V[3];
vs[2].y = 7;
check(vs[2].y, 7, "a member of an element");
V* third = vs + 2;
check(third.y, 7, "a structure pointer moved");
// A fetch_addr variable is tested once, for every byte its uses reach.
long fetched() {
  int* p = new int[4];
  p[2] = 7;
  fetch_addr int* q = p;
  long v = q[2];
  q[1] = 5;
  return v * 10 + p[1];
}
check(fetched(), 75, "reads and stores through a fetched address");
long tooFar() {
  int* p = new int[4];
  fetch_addr int* q = p;
  return q[4];
}
long caught = 0;
try { tooFar(); } catch { caught = 1; }
check(caught, 1, "a use past the buffer fails at the fetch");
// A local number is memory too: a pointer at it writes the variable.
long throughLocal() {
  int i = 1;
  int* p = i;
  p[0] = 3;
  return i;
}
check(throughLocal(), 3, "a pointer at a local variable");
// Stepping and dereferencing.
long stepped() {
  int* p = new int[3];
  p[0] = 4;
  p[1] = 5;
  p[2] = 6;
  int* q = p;
  q++;
  long first = *q;
  ++q;
  *q = 9;
  int* before = q--;
  return first * 100 + *q * 10 + p[2] + (before == p + 2 ? 1000 : 0);
}
check(stepped(), 1559, "++, -- and * on pointers");
// ":=" through fetch_addr addresses copies raw memory, both ranges checked against what was fetched.
struct Pair { V a; V b; }
long rawCopies() {
  Pair* w = new Pair;
  w.a.x = 3;
  w.a.y = 4;
  fetch_addr Pair* q = w;
  q.b := q.a;
  V* other = new V;
  other.x = 8;
  q.a := other;
  return w.b.x * 100 + w.b.y * 10 + w.a.x;
}
check(rawCopies(), 348, "structure copies through fetched addresses");
long copyPastTheBuffer() {
  V* vs = new V[2];
  fetch_addr V* q = vs;
  long i = 2;
  q[i] := q[0];
  return 0;
}
caught = 0;
try { copyPastTheBuffer(); } catch { caught = 1; }
check(caught, 1, "a raw copy past the buffer fails");
