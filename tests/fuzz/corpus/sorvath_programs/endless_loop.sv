// Never ends by itself: only the time limit stops it.
while (true) {}
