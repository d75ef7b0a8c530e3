// What the POSIX implementation of the kernel calls offers beyond Win32.
#pragma once

// Threads started with CreateThread that have not yet returned from their start routine.
int RunningThreadCount();

// handler runs on each thread started with CreateThread right after the
// thread has left RunningThreadCount(), so that a waiter can wake up.
void SetThreadEndHandler(void (*handler)());

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no later file, socket or display connection takes a standard stream's
// number and receives what is written there. The first thing a program does.
void OpenClosedStandardStreams();
