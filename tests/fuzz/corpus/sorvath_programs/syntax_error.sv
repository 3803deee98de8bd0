// The second statement is cut short.
long ok = 1;
long broken = (1 + ;
