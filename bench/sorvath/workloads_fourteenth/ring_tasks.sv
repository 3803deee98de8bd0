// A scheduler's 300,000 steps over a ring buffer of its own (a class over a fixed Array whose
// length is its capacity): chores of random sizes are pushed when there is room, the front chore
// runs a slice and goes to the back while work is left. The chores finished, the slices run, the
// refusals and the fullest the ring got are printed.
class Chore {
  public long id; public long left;
  public Chore(long i, long w) { id = i; left = w; }
}
class Ring {
  Array slots; long head; long count;
  public Ring(long capacity) {
    slots = [];
    for (long i = 0; i < capacity; i++) slots.add(null);
    head = 0; count = 0;
  }
  public boolean full() { return count == slots.length(); }
  public long size() { return count; }
  public void push(Chore t) { slots[(head + count) % slots.length()] = t; count++; }
  public Chore pop() {
    Chore t = (Chore) slots[head];
    slots[head] = null;
    head = (head + 1) % slots.length();
    count--;
    return t;
  }
}
Ring ring = new Ring(64);
long seed = 3;
long nextId = 0;
long finished = 0;
long slices = 0;
long refused = 0;
long fullest = 0;
for (long step = 0; step < 300000; step++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 3 != 0) {
    if (ring.full()) refused++;
    else { ring.push(new Chore(nextId, 1 + (seed / 3) % 9)); nextId++; }
  }
  if (ring.size() > fullest) fullest = ring.size();
  if (ring.size() > 0) {
    Chore t = ring.pop();
    t.left -= 2;
    slices++;
    if (t.left > 0) ring.push(t); else finished++;
  }
}
Console.print("" + finished + ":" + slices + ":" + refused + ":" + fullest + ":" + ring.size() + "\n");
