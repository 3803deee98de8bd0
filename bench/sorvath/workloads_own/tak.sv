// Takeuchi's function, called many times over.
long tak(long x, long y, long z) {
  if (y >= x) return z;
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y));
}
long total = 0;
for (long r = 0; r < 20; r++) total += tak(18, 12, 6 + r % 2);
Console.print("" + total + "\n");
