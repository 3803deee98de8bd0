// Collection loops over a map: "in" walks its keys, ":" its values.
Map m = {one: 1, two: 2, three: 3};
long total = 0;
String names = "";
for (k in m) { names = names + k; }
for (v : m) {
  Integer n = (Integer) v;
  total = total + n;
}
if (total != 6) throw "the values of a map";
if (names.length() != 11) throw "the keys of a map";
long seen = 0;
for (v : {}) seen = seen + 1;
if (seen != 0) throw "an empty map";
