// Writes the four example samples, Sample0.bmp to Sample3.bmp, into the
// folder given as the only argument (default: the working directory).
//
// The pictures imitate what the program meets in use: coloured objects on a
// dark, noisy background, a ring, objects touching only at a corner, an
// object against the border, specks too small to count, objects whose red
// is too weak to count, and one grey-palette picture. A fixed seed makes
// every run write the same bytes.

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Background and object brightness vary by about this much.
constexpr int NOISE = 12;

cv::Mat dark_noisy_background(cv::Size size, int channels, cv::RNG& rng) {
  cv::Mat background(size, CV_8UC(channels));
  rng.fill(background, cv::RNG::UNIFORM, cv::Scalar::all(0),
           cv::Scalar::all(32));
  return background;
}

// Adds noise to the whole picture, as a camera would.
void add_noise(cv::Mat& picture, cv::RNG& rng) {
  cv::Mat noise(picture.size(), CV_16SC(picture.channels()));
  const int spread = NOISE / 2;  // whole levels, as the examples were made
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(spread));
  cv::Mat sum;
  picture.convertTo(sum, CV_16S);
  sum += noise;
  sum.convertTo(picture, picture.type());
}

// Bright specks of one to a few pixels, far below the size that counts.
void add_specks(cv::Mat& picture, int count, cv::RNG& rng) {
  for (int s = 0; s < count; ++s) {
    const cv::Point at(rng.uniform(0, picture.cols),
                       rng.uniform(0, picture.rows));
    const int radius = rng.uniform(0, 3);
    cv::circle(picture, at, radius, cv::Scalar(200, 220, 240), cv::FILLED,
               cv::LINE_8);
  }
}

void fill_disc(cv::Mat& picture, cv::Point centre, int radius,
               const cv::Scalar& color) {
  cv::circle(picture, centre, radius, color, cv::FILLED, cv::LINE_8);
}

void fill_box(cv::Mat& picture, cv::Rect box, const cv::Scalar& color) {
  cv::rectangle(picture, box, color, cv::FILLED, cv::LINE_8);
}

// Bench-top objects under warm light: discs, a ring, boxes touching at a
// corner, a box on the left border, a green object that does not count.
cv::Mat bench_top(cv::RNG& rng) {
  cv::Mat picture = dark_noisy_background({400, 300}, 3, rng);
  fill_disc(picture, {70, 60}, 28, {40, 60, 220});
  fill_disc(picture, {200, 70}, 18, {210, 210, 230});
  cv::circle(picture, {320, 80}, 40, {30, 150, 240}, 9, cv::LINE_8);
  fill_box(picture, {120, 150, 40, 40}, {60, 200, 200});
  fill_box(picture, {160, 190, 40, 40}, {60, 200, 200});
  fill_box(picture, {0, 120, 25, 90}, {180, 90, 250});
  cv::ellipse(picture, {300, 220}, {60, 25}, 20, 0, 360, {90, 40, 160},
              cv::FILLED, cv::LINE_8);
  fill_disc(picture, {60, 250}, 30, {40, 220, 30});
  add_specks(picture, 40, rng);
  add_noise(picture, rng);
  return picture;
}

// Shapes cut from a sheet: a U whose arms reach the top first, a cross, a
// triangle, a part in the bottom-right corner and a blue part that does not
// count. The width is not a multiple of four.
cv::Mat cut_shapes(cv::RNG& rng) {
  cv::Mat picture = dark_noisy_background({333, 250}, 3, rng);
  const cv::Scalar copper(50, 110, 200);
  fill_box(picture, {30, 30, 14, 70}, copper);
  fill_box(picture, {86, 30, 14, 70}, copper);
  fill_box(picture, {30, 86, 70, 14}, copper);
  fill_box(picture, {160, 40, 60, 12}, {220, 220, 220});
  fill_box(picture, {184, 16, 12, 60}, {220, 220, 220});
  const std::vector<cv::Point> triangle{{250, 40}, {310, 110}, {240, 120}};
  cv::fillConvexPoly(picture, triangle, {0, 180, 255}, cv::LINE_8);
  fill_disc(picture, {322, 240}, 30, {70, 70, 200});
  fill_disc(picture, {120, 180}, 35, {230, 80, 20});
  fill_disc(picture, {60, 200}, 3, {200, 200, 200});
  add_specks(picture, 30, rng);
  add_noise(picture, rng);
  return picture;
}

// A grey picture of coins on a dark cloth, stored with a grey palette.
cv::Mat coins_in_grey(cv::RNG& rng) {
  cv::Mat picture = dark_noisy_background({320, 240}, 1, rng);
  for (int c = 0; c < 7; ++c) {
    const cv::Point centre(40 + c * 40, 60 + (c % 3) * 60);
    fill_disc(picture, centre, 12 + (c % 4) * 3, cv::Scalar::all(120 + c * 18));
  }
  fill_disc(picture, {300, 220}, 6, cv::Scalar::all(35));
  add_specks(picture, 25, rng);
  add_noise(picture, rng);
  return picture;
}

// A tray of washers and nuts in rows; the smallest ones are too small to
// count and one row is lit too dimly.
cv::Mat parts_tray(cv::RNG& rng) {
  cv::Mat picture = dark_noisy_background({510, 380}, 3, rng);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 6; ++col) {
      const cv::Point centre(50 + col * 82, 50 + row * 90);
      const int radius = 4 + col * 5;
      const int red = row == 3 ? 30 : 150 + row * 30;
      const cv::Scalar metal(red - 20, red - 10, red);
      if (col % 2 == 0) {
        fill_disc(picture, centre, radius, metal);
      } else {
        cv::circle(picture, centre, radius, metal, 4, cv::LINE_8);
      }
    }
  }
  add_specks(picture, 60, rng);
  add_noise(picture, rng);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : "";
  cv::RNG rng(20261218);
  const cv::Mat samples[] = {bench_top(rng), cut_shapes(rng),
                             coins_in_grey(rng), parts_tray(rng)};
  for (int n = 0; n < 4; ++n) {
    const std::string name = folder + "Sample" + std::to_string(n) + ".bmp";
    if (!cv::imwrite(name, samples[n])) return 1;
  }
  return 0;
}
