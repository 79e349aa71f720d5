#pragma once
// One sample read and analysed in a working set lent to it, and its result
// picture written into a new file under no name: the work of one sample,
// wherever it runs.
//
//   prepare_sample    reads and analyses picture n in its turn of the
//                     analysis order; a picture whose turn will never come
//                     (a stop before it) is not read, or not analysed, and
//                     its analysis is given up should the stop come while
//                     it runs
//   write_picture     a sample's result picture, whole under no name
//   may_have_run_short
//                     a failure that a shortage of memory could explain

#include <future>
#include <string>
#include <vector>

#include "analysis/sample_analysis.h"
#include "app/analysis_order.h"
#include "app/names.h"
#include "app/working_sets.h"
#include "picture_files/result_picture.h"
#include "support/new_file.h"

namespace objcount {

// no_colours: a grey picture, where the run measures a stain.
enum class Loading {
  loaded,
  not_loaded,
  not_8bit,
  no_colours,
  beyond_depth,  // a level beyond the largest value the picture holds
  cancelled
};

// A sample's result picture written whole under no name, or why not.
struct WrittenPicture {
  int error = 0;  // the system's error number; 0 once written
  NewFile file;   // the picture, whenever error is 0
};

struct PreparedSample {
  SampleNames names;
  // Read only from here on, by the batch and by the picture's writer;
  // given back once both are done.
  SharedWorkingSet ws;
  Loading loading = Loading::not_loaded;
  SampleResult result;
  // Not empty when the library failed or memory ran out.
  std::string failure;
  // Not empty for a picture refused by the program's own reader: why.
  std::string not_loaded_why;
  // Its result picture, being written or written; none before it is asked
  // for where the sample was prepared on the calling thread.
  std::future<WrittenPicture> picture;
};

// How every sample of the run is prepared.
struct Preparation {
  int threads = 1;  // analysing one sample
  // Each sample keeps its original and its own label image, for its
  // windows; otherwise the result is painted over the original and the
  // label image is the one the analysis order lends.
  bool for_windows = false;
  ObjectRule rule;
  // A picture that cannot be counted is left out: it cancels no other.
  bool keep_going = false;
  // For each picture, why it is refused before it is read (its size needs
  // more memory than the run can give it); empty where it fits.
  std::vector<std::string> beyond_memory;
  // How result pictures are written, if at all, and in which folder.
  ResultFormat results = ResultFormat::bmp;
  std::string results_folder = ".";
};

PreparedSample prepare_sample(int n, const SampleNames& names,
                              WorkingSetLease ws, AnalysisOrder& order,
                              const Preparation& how);
bool can_be_written(const PreparedSample& sample);
// The result picture of a sample that can be written; none at all, and no
// error, under ResultFormat::none.
WrittenPicture write_picture(const WorkingSet& ws, const Preparation& how);
bool may_have_run_short(const PreparedSample& sample);

// The analyses begun in this process, and those that ran to their end
// although the run had stopped before their picture, for the tests to
// count.
int analyses_begun();
int analyses_finished_after_stop();

}  // namespace objcount
