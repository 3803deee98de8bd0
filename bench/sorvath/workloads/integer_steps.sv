// 3,000,000 steps of integer arithmetic at the top level: multiply, divide, remainder, shift, add.
long s = 0;
for (long i = 1; i <= 3000000; i++) s = (s * 7 + i) % 1000003 + (i >> 2) + i / 13;
Console.print("" + s + "\n");
