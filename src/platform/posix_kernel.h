// What the POSIX implementation of the kernel calls offers beyond Win32.
#pragma once

// Threads started with CreateThread that have not yet returned from their start routine.
int RunningThreadCount();
