// What a wheel notch and a drag movement cost to draw on a 12-MP pair
// shown fitted on a 1920 x 1080 screen (953 x 714 a window): the client's
// image of one picture at each zoom, twice per step, since both windows
// are drawn. A drag movement draws the same view moved by a few pixels.
//
//   build/bench/bench_zoom [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "bench_pictures.h"
#include "display/windows/zoom_view.h"

namespace {

const objcount::ZoomFrame FRAME{{4000, 3000}, {953, 714}};

const cv::Mat& picture() {
  static const cv::Mat photo = objcount_bench::make_picture(
      objcount_bench::PictureKind::photo_like, FRAME.picture);
  return photo;
}

// Zoom in, about the middle of the client, to range(0) / 100.
void wheel_step(benchmark::State& state) {
  const double zoom = static_cast<double>(state.range(0)) / 100;
  objcount::ZoomView view = objcount::fitted_view(FRAME);
  while (view.zoom < zoom) {
    view = objcount::zoom_about(view, FRAME, 1, {476, 357});
  }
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
  objcount::ZoomView start = objcount::fitted_view(FRAME);
  while (start.zoom < zoom) {
    start = objcount::zoom_about(start, FRAME, 1, {476, 357});
  }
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
