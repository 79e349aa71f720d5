#pragma once
// Ctrl-C (SIGINT), a closed terminal (SIGHUP), a kill (SIGTERM) and a quit
// from the keyboard (SIGQUIT) end the run as they would by default, with
// the status a shell shows for them, at once. Nothing they leave is torn:
// the run's files are written under no name and named only once whole
// (support/new_file.h).
//
// The four signals are blocked in every thread but one, which waits for
// them. When one comes, that thread lets a file being named have its name
// (an instant), removes the run's hidden files, lets no other file be
// named, and ends the process by the signal.
//
//   watch_for_ending_signals   call first, before any other thread starts:
//                              the threads started later inherit the
//                              blocked signals

namespace objcount {

// A signal the process was started with ignored (nohup, a shell's
// background job) stays ignored. SIGPIPE is ignored as well: standard
// output read by a program that has stopped reading neither cuts a save
// short nor changes the exit status. So is SIGXFSZ: a file that would
// pass the file-size limit fails to be written, as on a full disk.
void watch_for_ending_signals();

}  // namespace objcount
