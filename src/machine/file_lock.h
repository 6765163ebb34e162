// The lock that keeps two programs from writing one learner's file at once.
// A POSIX record lock over the whole file, which network shares pass on, taken
// on the open file description where the system has such locks, so that two
// opens exclude each other even within one program. Waiting for it is waiting
// on the outside world, so it runs on real time in every host.
#pragma once

namespace machine {

// Locks the whole file open on `fd`: exclusively when `exclusive` (the file is
// open for writing), shared otherwise. Waits at most `limitMs` milliseconds of
// real time for another holder and returns false when it kept the lock that
// long. A file system that keeps no locks counts as locked.
bool lockWholeFile(int fd, bool exclusive, int limitMs);

}  // namespace machine
