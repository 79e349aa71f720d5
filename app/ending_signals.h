#pragma once
// Ctrl-C (SIGINT), a closed terminal (SIGHUP), a kill (SIGTERM) and a quit
// from the keyboard (SIGQUIT) end the run as they would by default, with
// the status a shell shows for them, but never in the middle of writing a
// file: a half-written result picture would pass for a result, and half a
// sample's report lines for a sample.
//
// The four signals are blocked in every thread but one, which waits for
// them. When one comes, that thread lets the file being written be
// finished (a picture that cannot be finished is removed by its save),
// lets no other write begin, and ends the process by the signal. With
// nothing being written the run ends at once.
//
//   watch_for_ending_signals   call first, before any other thread starts:
//                              the threads started later inherit the
//                              blocked signals
//   UninterruptedWrite         while one exists, an ending signal waits

namespace objcount {

// A signal the process was started with ignored (nohup, a shell's
// background job) stays ignored. SIGPIPE is ignored as well: standard
// output read by a program that has stopped reading neither cuts a save
// short nor changes the exit status. So is SIGXFSZ: a file that would
// pass the file-size limit fails to be written, as on a full disk.
void watch_for_ending_signals();

struct UninterruptedWrite {
  // Waits for ever once the process is ending: nothing is begun then.
  UninterruptedWrite();
  ~UninterruptedWrite();
  UninterruptedWrite(const UninterruptedWrite&) = delete;
  UninterruptedWrite& operator=(const UninterruptedWrite&) = delete;
};

}  // namespace objcount
