// What a wheel notch and a drag movement cost to draw on a 12-MP pair
// shown fitted on a 1920 x 1080 screen (953 x 714 a window): the client's
// image of one picture at each zoom, twice per step, since both windows
// are drawn. A drag movement draws the same view moved by a few pixels.
// Pointing: what lies under the pointer and its readout (all a movement
// within one region costs), and a movement onto another region, which
// draws both views again with the region's outline, for a region that
// covers most of the picture.
//
//   build/bench/bench_zoom [--benchmark_filter=...]

#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "bench_pictures.h"
#include "display/windows/pointing.h"
#include "display/windows/zoom_view.h"

namespace {

const objcount::ZoomFrame FRAME{{4000, 3000}, {953, 714}};

const cv::Mat& picture() {
  static const cv::Mat photo = objcount_bench::make_picture(
      objcount_bench::PictureKind::photo_like, FRAME.picture);
  return photo;
}

// The view wheel notches about the middle of the client give, from the
// fitted one on, until the zoom is at least `zoom`.
objcount::ZoomView zoomed_to(double zoom) {
  objcount::ZoomView view = objcount::fitted_view(FRAME);
  while (view.zoom < zoom) {
    view = objcount::zoom_about(view, FRAME, 1, {476, 357});
  }
  return view;
}

// Zoom in, about the middle of the client, to range(0) / 100.
void wheel_step(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100;
  const objcount::ZoomView view = zoomed_to(zoom);
  for (auto _ : state) {
    cv::Mat orig = objcount::render_view(picture(), view, FRAME);
    cv::Mat result = objcount::render_view(picture(), view, FRAME);
    benchmark::DoNotOptimize(orig.data);
    benchmark::DoNotOptimize(result.data);
  }
}

// Drag movements of 3 pixels at zoom range(0) / 100.
void drag_movement(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100;
  const objcount::ZoomView start = zoomed_to(zoom);
  int moved = 0;
  for (auto _ : state) {
    moved = (moved + 3) % 300;
    const objcount::ZoomView view =
        objcount::drag_view(start, FRAME, {moved - 150, moved - 150});
    cv::Mat orig = objcount::render_view(picture(), view, FRAME);
    cv::Mat result = objcount::render_view(picture(), view, FRAME);
    benchmark::DoNotOptimize(orig.data);
    benchmark::DoNotOptimize(result.data);
  }
}

// One region over all the picture but a frame of 10 pixels, and a second
// one in that frame.
const objcount::SampleFacts& facts() {
  static const objcount::SampleFacts made = [] {
    objcount::SampleFacts f;
    f.Orig_image = picture();
    f.FinalLabel_image = cv::Mat(FRAME.picture, CV_8UC1, cv::Scalar(2));
    f.FinalLabel_image(
         cv::Rect(10, 10, FRAME.picture.width - 20, FRAME.picture.height - 20))
        .setTo(1);
    f.Image_name = "Sample0.bmp";
    f.region_count = 2;
    f.Gravity = {{}, {2000, 1500}, {2000, 1500}};
    f.Area = {0, 11880400, 139600};
    return f;
  }();
  return made;
}

// Within one region at zoom range(0) / 100: only what is under the
// pointer and the readout.
void pointer_within_region(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100;
  const objcount::ZoomView view = zoomed_to(zoom);
  int moved = 0;
  for (auto _ : state) {
    moved = (moved + 1) % 200;
    const cv::Point2d at =
        objcount::picture_point(view, FRAME, {400.0 + moved, 300});
    const objcount::Pointed pointed = objcount::what_is_at(
        facts(), {static_cast<int>(at.x), static_cast<int>(at.y)});
    std::string text = objcount::readout(facts(), pointed, view.zoom);
    benchmark::DoNotOptimize(text.data());
  }
}

// Onto the large region at zoom range(0) / 100: both views drawn again,
// each with the outline.
void pointer_onto_region(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100;
  const objcount::ZoomView view = zoomed_to(zoom);
  const objcount::Pointed pointed = objcount::what_is_at(facts(), {2000, 1500});
  const cv::Mat fitted = objcount::render_view(picture(), view, FRAME);
  for (auto _ : state) {
    const cv::Mat outline =
        objcount::outline_mask(view, FRAME, facts(), pointed);
    for (int window = 0; window < 2; ++window) {
      cv::Mat shown = objcount::is_fitted(view, FRAME)
                          ? fitted.clone()
                          : objcount::render_view(picture(), view, FRAME);
      objcount::paint_outline(shown, outline, pointed);
      benchmark::DoNotOptimize(shown.data);
    }
  }
}

BENCHMARK(pointer_within_region)
    ->Arg(24)
    ->Arg(400)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(pointer_onto_region)
    ->Arg(24)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(wheel_step)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(drag_movement)
    ->Arg(50)
    ->Arg(200)
    ->Arg(800)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
