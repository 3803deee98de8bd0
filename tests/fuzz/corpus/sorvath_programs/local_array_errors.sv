long f() { int a[0]; int b[2][3] = [[1,2,3],[4]]; int c[2] = [1 2]; long d[4]; long* p = d; return p[3] + b[1][0]; }
f();
