// Cost of each analysis stage per megapixel on large pictures, on one
// thread and on eight (the picture cut into as many strips), next to the
// library's own single-threaded labelling of the same binary picture.
//
//   build/bench/bench_analysis [--benchmark_filter=...]

#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "analysis/common/working_set.h"
#include "analysis/labelling/labelling.h"
#include "analysis/labelling/strip_labelling.h"
#include "analysis/levels/binarise.h"
#include "analysis/measures/centroids.h"
#include "analysis/result/result_image.h"
#include "analysis/sample_analysis.h"
#include "bench_pictures.h"
#include "passes_apart.h"

namespace {

using objcount_bench::PictureKind;

// What one benchmark times. The stages overlap, as threshold_and_labelling thresholds the picture
// again and the whole analyses start from the original, so their times are not parts of one sum.
enum class Stage {
  red_plane_and_threshold,
  threshold_and_labelling,
  result_picture,
  centroids_and_marks,
  whole_analysis,
  whole_analysis_measured,
  whole_analysis_by_rules,
  library_labelling
};

// The stage's part of the benchmark's name, which --benchmark_filter is matched against.
const char* stage_name(Stage stage) {
  switch (stage) {
    case Stage::red_plane_and_threshold:
      return "red_plane_and_threshold";
    case Stage::threshold_and_labelling:
      return "threshold_and_labelling";
    case Stage::result_picture:
      return "result_picture";
    case Stage::centroids_and_marks:
      return "centroids_and_marks";
    case Stage::whole_analysis:
      return "whole_analysis";
    case Stage::whole_analysis_measured:
      return "whole_analysis_measured";
    case Stage::whole_analysis_by_rules:
      return "whole_analysis_by_rules";
    case Stage::library_labelling:
      return "connectedComponentsWithStats_1thread";
  }
  return "";
}

// The working set of one picture, analysed once so that every stage finds
// its input ready.
struct Prepared {
  // Together with megapixels, the key by which prepared() knows whether it holds the right
  // picture.
  PictureKind kind;
  double megapixels = 0;
  objcount::WorkingSet ws;
  // A deep copy, since other stages write over ws.FinalLabel_image; the drawing and centroid
  // stages take their labels from here.
  cv::Mat labelled;  // FinalLabel_image after labelling
  std::vector<cv::Point> first_pixels;
  objcount::SampleResult result;
  objcount::GravityTable Gravity{};
};

// The benchmarks of one picture run one after another, so one picture is
// kept at a time.
Prepared& prepared(PictureKind kind, double megapixels) {
  static Prepared p;
  // An empty original marks the first call. Comparing the doubles exactly is enough, as main hands
  // over the same few constants each time.
  if (p.ws.Orig_image.empty() || p.kind != kind || p.megapixels != megapixels) {
    // Lets go of the old images before the new picture is made, so that two large pictures are not
    // held at once.
    p = Prepared{};
    p.kind = kind;
    p.megapixels = megapixels;
    p.ws.Orig_image =
        objcount_bench::make_picture(kind, objcount_bench::size_of(megapixels));
    // Fills Result_image, which the marks are later drawn on, and gives the region count. This
    // comes before measure sets its thread count, so the strips follow the setting left by the
    // previous benchmark; none of it is timed.
    p.result = objcount::analyse_sample(
        p.ws,
        objcount::strips_for(p.ws.Orig_image.size(), cv::getNumThreads()));
    // Labels once more to get first_pixels, which the drawing stage needs along with the labels
    // they belong to.
    objcount::label_in_strips(p.ws.Orig_image, p.ws.FinalLabel_image, 2, {},
                              objcount::MIN_AREA, p.first_pixels);
    p.labelled = p.ws.FinalLabel_image.clone();
  }
  return p;
}

// One timed pass of a stage. Everything it writes is written again by the next pass, so a stage
// must find its input in the original or in what prepared() left.
void run_stage(Prepared& p, Stage stage, int strips, cv::Mat& scratch) {
  objcount::WorkingSet& ws = p.ws;
  switch (stage) {
    case Stage::red_plane_and_threshold:
      objcount_bench::threshold_in_strips(ws.Orig_image, ws.FinalLabel_image,
                                          strips);
      break;
    case Stage::threshold_and_labelling:
      // One strip is thresholded and labelled in two calls over the whole picture; with more,
      // label_in_strips does both, starting from the original.
      if (strips == 1) {
        objcount::threshold_picture(ws.Orig_image, ws.FinalLabel_image);
        objcount::label_components(ws.FinalLabel_image);
      } else {
        // A list of its own, so that p.first_pixels goes on matching p.labelled.
        std::vector<cv::Point> first_pixels;
        objcount::label_in_strips(ws.Orig_image, ws.FinalLabel_image, strips,
                                  {}, objcount::MIN_AREA, first_pixels);
      }
      break;
    case Stage::result_picture:
      objcount_bench::draw_result_in_strips(p.labelled, ws.Result_image, strips,
                                            p.first_pixels);
      break;
    case Stage::centroids_and_marks:
      objcount_bench::measure_centroids_in_strips(
          p.labelled, strips, p.result.region_count, p.Gravity);
      objcount::draw_centroid_marks(ws.Result_image, p.Gravity,
                                    p.result.region_count);
      break;
    case Stage::whole_analysis:
      objcount::analyse_sample(ws, strips);
      break;
    case Stage::whole_analysis_measured: {
      objcount::ObjectRule measured;
      measured.measure = true;
      objcount::analyse_sample(ws, strips, measured);
      break;
    }
    case Stage::whole_analysis_by_rules: {
      // A rule that leaves nothing out, through the labelling of rules.
      objcount::ObjectRule by_rules;
      // No area can exceed this bound, and no_limit lifts the cap on the number of regions, so the
      // rules cost their time without changing what is kept.
      by_rules.rules.max_area = INT64_MAX;
      by_rules.rules.no_limit = true;
      objcount::analyse_sample(ws, strips, by_rules);
      break;
    }
    case Stage::library_labelling: {
      // Made anew on each pass, while scratch outlives the passes: its four bytes a pixel are
      // allocated once and then reused.
      cv::Mat stats, centroids;
      objcount::threshold_picture(ws.Orig_image, ws.FinalLabel_image);
      cv::connectedComponentsWithStats(ws.FinalLabel_image, scratch, stats,
                                       centroids, 4, CV_32S);
      break;
    }
  }
}

// Bytes per pixel of the working images, which is what the analysis holds
// at its peak beyond a fill queue of a few kilobytes.
double analysis_bytes_per_pixel(const Prepared& p) {
  // With three bytes a pixel in the original, one in the label image and three in the result, this
  // gives 3 + 1 + 3 = 7.
  const objcount::WorkingSet& ws = p.ws;
  const double pixels = static_cast<double>(ws.Orig_image.total());
  double bytes = 0;
  for (const cv::Mat* m :
       {&ws.Orig_image, &ws.FinalLabel_image, &ws.Result_image}) {
    bytes += static_cast<double>(m->total() * m->elemSize());
  }
  return bytes / pixels;
}

void measure(benchmark::State& state, PictureKind kind, double megapixels,
             Stage stage, int threads) {
  // Ahead of the loop, so that making and analysing the picture stays out of the times.
  Prepared& p = prepared(kind, megapixels);
  cv::setNumThreads(threads);
  const int strips = objcount::strips_for(p.ws.Orig_image.size(), threads);
  cv::Mat scratch;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run_stage(p, stage, strips, scratch);
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    // The benchmarks are registered with UseManualTime, so this is the time they report; whatever
    // else the loop does is left out.
    state.SetIterationTime(took.count());
    seconds += took.count();
    // Makes the compiler treat the images as read, so that it cannot drop the writes to them.
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(p.ws.Orig_image.total());
  // Uses the picture's real pixel count, not the size asked for. For example, 0.6 seconds over 100
  // passes on 3 million pixels is 600 / 100 / 3 = 2 ms.
  state.counters["ms_per_MP"] =
      seconds * 1e3 / static_cast<double>(state.iterations()) / (pixels / 1e6);
  state.counters["regions"] = p.result.region_count;
  // The outcome is that of the preparing analysis under the default rule, so the label shows on
  // every stage of such a picture.
  if (p.result.outcome == objcount::LabellingOutcome::limit_reached) {
    state.SetLabel("stopped at the label limit");
  }
  if (stage == Stage::whole_analysis ||
      stage == Stage::whole_analysis_measured) {
    state.counters["peak_B_per_px"] = analysis_bytes_per_pixel(p);
  }
}

}  // namespace

// Registers every combination first and runs them afterwards. Kind and size are the outer loops,
// so all stages of a picture follow one another and prepared() makes it once: eight stages on one
// and eight threads, less one for the library, are 15 benchmarks a picture.
int main(int argc, char** argv) {
  const double sizes[] = {1, 3, 6, 12};
  const Stage stages[] = {
      Stage::red_plane_and_threshold, Stage::threshold_and_labelling,
      Stage::library_labelling,       Stage::result_picture,
      Stage::centroids_and_marks,     Stage::whole_analysis,
      Stage::whole_analysis_measured, Stage::whole_analysis_by_rules};
  for (PictureKind kind : objcount_bench::ALL_KINDS) {
    for (double mp : sizes) {
      for (Stage stage : stages) {
        for (int threads : {1, 8}) {
          if (stage == Stage::library_labelling && threads != 1) continue;
          // For 3 megapixels, the drawing stage and 8 threads, the name ends in
          // "/3MP/result_picture/8threads". The cast loses nothing while the sizes are whole
          // numbers.
          const std::string name =
              std::string(objcount_bench::kind_name(kind)) + "/" +
              std::to_string(static_cast<int>(mp)) + "MP/" + stage_name(stage) +
              "/" + std::to_string(threads) + "threads";
          benchmark::RegisterBenchmark(name.c_str(), measure, kind, mp, stage,
                                       threads)
              ->UseManualTime()
              ->Unit(benchmark::kMillisecond)
              ->MinTime(0.3);
        }
      }
    }
  }
  // Takes the library's own options, such as the filter, out of argv; it must come before the run
  // that obeys them.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
