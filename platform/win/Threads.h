#pragma once
// The calling thread's scheduling priority, from the class library's seven
// levels (0 idle ... 3 normal ... 6 time-critical). Levels above normal need
// a privilege the user may not have: false then, and the thread keeps the
// priority it had.
bool SetCurrentThreadPriority(int level);
