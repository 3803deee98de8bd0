// A 160 x 160 grid of walls and open cells; a breadth-first search from each of 12 starts
// through a queue in a heap array, with the distances in another; the cells reached and the
// farthest distance summed.
long W = 160;
long H = 160;
boolean* wall = new boolean[W * H];
long* dist = new long[W * H];
long* queue = new long[W * H];
long seed = 5;
for (long c = 0; c < W * H; c++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  wall[c] = (seed / 64) % 100 < 28;
}
long search(long start) {
  for (long c = 0; c < W * H; c++) dist[c] = -1;
  long head = 0;
  long tail = 0;
  long far = 0;
  dist[start] = 0;
  queue[tail] = start;
  tail++;
  while (head < tail) {
    long at = queue[head];
    head++;
    long d = dist[at] + 1;
    long x = at % W;
    long y = at / W;
    if (x > 0 && !wall[at - 1] && dist[at - 1] < 0) { dist[at - 1] = d; queue[tail] = at - 1; tail++; }
    if (x < W - 1 && !wall[at + 1] && dist[at + 1] < 0) { dist[at + 1] = d; queue[tail] = at + 1; tail++; }
    if (y > 0 && !wall[at - W] && dist[at - W] < 0) { dist[at - W] = d; queue[tail] = at - W; tail++; }
    if (y < H - 1 && !wall[at + W] && dist[at + W] < 0) { dist[at + W] = d; queue[tail] = at + W; tail++; }
    if (d - 1 > far) far = d - 1;
  }
  return tail * 1000 + far;
}
long reached = 0;
long farthest = 0;
for (long s = 0; s < 12; s++) {
  long start = (s * 2719 + 37) % (W * H);
  wall[start] = false;
  long r = search(start);
  reached += r / 1000;
  farthest += r % 1000;
}
Console.print("" + reached + ":" + farthest + "\n");
