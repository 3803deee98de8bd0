// A text built of 100,000 pieces, then every place of "77" in it found.
StringBuf buffer = new StringBuf();
for (long i = 1; i <= 100000; i++) buffer += "item" + i + ";";
String text = buffer;
long count = 0;
int at = 0;
forever {
  int found = text.find("77", at);
  if (found < 0) break;
  count++;
  at = found + 1;
}
Console.print("" + text.length() + " " + count + "\n");
