// Conway's life on a 48 x 48 torus, 80 generations, the grids held by globals.
long size = 48;
long* grid = new long[48 * 48];
long* next = new long[48 * 48];
long neighbours(long x, long y) {
  long n = 0;
  for (long dy = -1; dy <= 1; dy++) {
    for (long dx = -1; dx <= 1; dx++) {
      if (dx != 0 || dy != 0) n += grid[((y + dy + size) % size) * size + (x + dx + size) % size];
    }
  }
  return n;
}
void step() {
  for (long y = 0; y < size; y++) {
    for (long x = 0; x < size; x++) {
      long n = neighbours(x, y);
      long alive = grid[y * size + x];
      if (alive == 1 && (n == 2 || n == 3)) next[y * size + x] = 1;
      else if (alive == 0 && n == 3) next[y * size + x] = 1;
      else next[y * size + x] = 0;
    }
  }
  for (long i = 0; i < size * size; i++) grid[i] = next[i];
}
long seed = 42;
for (long i = 0; i < size * size; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  grid[i] = seed % 3 == 0 ? 1 : 0;
}
for (long g = 0; g < 80; g++) step();
long alive = 0;
for (long i = 0; i < size * size; i++) alive += grid[i];
Console.print("" + alive + "\n");
