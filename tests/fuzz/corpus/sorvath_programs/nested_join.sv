// A task that joins a task nobody proceeds waits for good; proceeding it until it waits
// blocks, and only the time limit ends that.
Task<long> idle = Task<long> { return 1; };
Task<long> joiner = Task<long> [idle] { idle.join(); return 2; };
joiner.proceed(-1);
joiner.proceed(-1);
throw "the wait ended by itself";
