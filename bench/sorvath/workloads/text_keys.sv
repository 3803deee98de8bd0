// 200,000 text keys put into a Map, then each read back.
Map map = {};
for (long i = 1; i <= 200000; i++) map["key" + i] = new Integer(i);
long sum = 0;
for (long i = 1; i <= 200000; i++) sum += (Integer) map["key" + i];
Console.print("" + sum + "\n");
