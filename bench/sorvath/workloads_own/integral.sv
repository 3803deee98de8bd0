// The integral of x*x/(1+x) over [0, 10] by the midpoint rule with 2,000,000 pieces.
double f(double x) { return x * x / (1.0 + x); }
long pieces = 2000000;
double width = 10.0 / pieces;
double sum = 0.0;
for (long k = 0; k < pieces; k++) {
  double x = (k + 0.5) * width;
  sum += f(x);
}
Console.print("" + (long) (sum * width * 1000000) + "\n");
