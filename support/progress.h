#pragma once
// How far a run over many pictures has got, on one line of standard error
// that rewrites itself ("objcount: 37 of 1000 pictures"), where standard
// error is a terminal alone. Other lines go above it: the run takes it
// away before it writes one, and draws it again after.
//
//   start_progress   for a run of `total` pictures; nothing is ever shown
//                    for a run of MOST_WITHOUT_PROGRESS or fewer, or
//                    where standard error is not a terminal
//   show_progress    `done` of them
//   hide_progress    the line taken away, until it is shown again

namespace objcount {

constexpr int MOST_WITHOUT_PROGRESS = 4;

void start_progress(int total);
void show_progress(int done);
void hide_progress();

}  // namespace objcount
