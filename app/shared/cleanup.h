#pragma once
// A file that is being written under a name of its own is removed when the program is
// ended by SIGTERM, SIGINT or SIGHUP (a logout, a shutdown, Ctrl-C), so that nothing half
// written is left behind; SIGXFSZ is ignored, so that a file too large is a failed write.
// The handlers are installed once, by every front end.

namespace Module1 {

void installSignalCleanup();

// Opens /dev/null on each of standard input, output and error that is closed, so that no
// file opened later takes its number and gets the messages meant for it.
void openStandardDescriptors();
// Whether standard input, output or error (0, 1, 2) was closed when the program started:
// data read from it or written to it then fails, as with no descriptor at all (EBADF).
bool closedAtStart(int fd);

// The name to remove should a signal come, until forgetOnSignal; the text must stay as it
// is until then. One at a time. It may be given before the file is made, so that no moment
// is left in which the file stands unregistered.
void removeOnSignal(const char* path);
void forgetOnSignal();
// Removes it now: the program is about to end at once.
void removePendingNow();

}  // namespace Module1
