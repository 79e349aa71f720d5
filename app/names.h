#pragma once
// The files a run reads and writes, by name.
//
//   names_of_sample         Sample<n>.bmp and Result<n>.bmp
//   names_of_run            every picture of the run with its result's
//                           name: the four samples where none is named
//   earlier_results_read    the earlier picture whose result each picture is
//   run_file_named_by       the file of the run a path names
//   written_file_named_by   the file the run writes that a path names

#include <string>
#include <vector>

namespace objcount {

// Samples of a run that names no picture: Sample0.bmp to Sample3.bmp.
constexpr int SAMPLE_COUNT = 4;

// The file names of one picture: as it was named (or Sample<n>.bmp), and
// Result<n>.bmp, n its place in the run from 0.
struct SampleNames {
  std::string Image_name;
  std::string Result_name;
};

SampleNames names_of_sample(int n);

// The pictures as named, each with Result<n>.bmp by its place (or another
// extension for results of another format), or, `results_by_name`, named
// after the picture (result_named_after); the four samples for none.
// In `folder` (empty: the working folder; else ending in a slash).
std::vector<SampleNames> names_of_run(const std::vector<std::string>& pictures,
                                      const char* result_extension = ".bmp",
                                      bool results_by_name = false,
                                      const std::string& folder = {});

// The two reports' paths in `folder`, as names_of_run takes it.
std::vector<std::string> report_paths(const std::string& folder = {});

// A picture's result by its name, in the working folder: the last part of
// its path with its last extension made ".result" and `result_extension`
// (IMG_0412.jpg: IMG_0412.result.png).
std::string result_named_after(const std::string& picture,
                               const char* result_extension);

// For each picture n, the last picture before it whose result picture
// n's file is: the same file now, or a symbolic link that leads to that
// name in the working folder (whether or not it is there yet); -1 for
// none.
std::vector<int> earlier_results_read(const std::vector<SampleNames>& names);

// The file of the run that `path` names: a picture, a result picture or a
// report (in `folder`, as names_of_run takes it), whether by its name or
// by being the same file (a hard link included); empty for none.
std::string run_file_named_by(const std::string& path,
                              const std::vector<SampleNames>& names,
                              const std::string& folder = {});

// The first of `paths` that names a file the run writes alone (the
// result pictures and `outputs`, the reports, the table and the summary,
// none where empty) in the same ways: that file, with the path in `path`;
// empty for none. Each path is looked at once, however many there are.
std::string written_file_named_by(const std::vector<std::string>& paths,
                                  const std::vector<SampleNames>& names,
                                  const std::vector<std::string>& outputs,
                                  std::string& path);

}  // namespace objcount
