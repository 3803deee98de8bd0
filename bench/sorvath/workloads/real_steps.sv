// 3,000,000 steps of real arithmetic at the top level.
double x = 0.0;
double y = 1.0;
for (long i = 1; i <= 3000000; i++) {
  x = x * 0.75 + i / 4.0;
  y = y + x / (i + 1.5);
}
Console.print("" + (long) x + " " + (long) (y * 1000) + "\n");
