#pragma once
// The analysis done the slow, literal way: one library flood fill (no mask)
// per region and a second one to erase a small region, one masked moment
// computation per label, and the result picture painted pixel by pixel with
// each number drawn when the scan reaches its region's first pixel. The
// tests hold the program's own stages against it.

#include <cstdint>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "analysis/labelling/labelling.h"
#include "analysis/levels/binarise.h"
#include "analysis/measures/centroids.h"
#include "analysis/result/result_image.h"
#include "analysis/sample_analysis.h"

namespace objcount_test {

struct LiteralAnalysis {
  bool limit = false;
  std::uint8_t label = 0;
  std::uint8_t number = 0;
  cv::Mat FinalLabel_image;
  cv::Mat Result_image;
  objcount::GravityTable Gravity{};
};

inline int literal_fill(cv::Mat& image, cv::Point seed, int value) {
  return cv::floodFill(image, seed, cv::Scalar::all(value), nullptr,
                       cv::Scalar::all(0), cv::Scalar::all(0), 4);
}

// False at the 255th kept region.
inline bool literal_labelling(cv::Mat& labels, std::uint8_t& label,
                              std::int64_t min_area = objcount::MIN_AREA) {
  label = 1;
  for (int i = 0; i < labels.rows; ++i) {
    for (int j = 0; j < labels.cols; ++j) {
      if (labels.at<uchar>(i, j) != 255) continue;
      const cv::Point seed(j, i);
      if (literal_fill(labels, seed, label) <= min_area) {
        literal_fill(labels, seed, 0);
      } else if (label == 255) {
        return false;
      } else {
        ++label;
      }
    }
  }
  return true;
}

inline void literal_result_image(const cv::Mat& labels, cv::Mat& result,
                                 std::uint8_t& number) {
  number = 1;
  char text[10];
  for (int i = 0; i < labels.rows; ++i) {
    for (int j = 0; j < labels.cols; ++j) {
      const uchar v = labels.at<uchar>(i, j);
      if (v > 0) {
        if (v == number) {
          std::snprintf(text, sizeof text, "%d", number);
          cv::putText(result, text, cv::Point(j, i),
                      cv::FONT_HERSHEY_COMPLEX_SMALL, 0.7,
                      objcount::LABEL_NUMBER_COLOR, 1, cv::LINE_8);
          ++number;
        }
        result.at<cv::Vec3b>(i, j) = {255, 255, 255};
      } else {
        result.at<cv::Vec3b>(i, j) = {0, 0, 0};
      }
    }
  }
}

// The program takes each centroid as the integer mean of a label's columns
// and rows; this takes it from the moments of a one-label mask, m10 / m00
// with weights 255, a quotient of the doubles 255 * sum and 255 * area. The
// two agree: a region's columns add up to less than those of the whole
// picture, H * W * W / 2 <= 2^29 * W (the reader accepts at most 2^30
// pixels), so for any picture up to 2^16 columns wide (and likewise rows)
// 255 * sum is below 2^53 and both doubles are exact. A mean just below an
// integer q < 2^20 then lies at least 1 / area >= 2^-30 under q, more than
// the rounding of one division (at most q * 2^-53 < 2^-33) can close, so
// the truncated quotients are equal. Beyond 2^16 columns the doubles may
// round; the integer mean stays exact.
inline void literal_centroids(const cv::Mat& labels, std::uint8_t label,
                              objcount::GravityTable& Gravity) {
  cv::Mat mask(labels.size(), CV_8UC1, cv::Scalar(0));
  for (int k = 1; k < label; ++k) {
    mask.setTo(255, labels == k);
    const cv::Moments moments = cv::moments(mask, false);
    Gravity[k].x = static_cast<int>(moments.m10 / moments.m00);
    Gravity[k].y = static_cast<int>(moments.m01 / moments.m00);
    mask.setTo(0);
  }
}

inline void literal_marks(cv::Mat& result,
                          const objcount::GravityTable& Gravity,
                          std::uint8_t label) {
  for (int k = 1; k < label; ++k) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const cv::Point p(Gravity[k].x + dx, Gravity[k].y + dy);
        if (p.x >= 0 && p.y >= 0 && p.x < result.cols && p.y < result.rows) {
          result.at<cv::Vec3b>(p) = {0, 255, 0};
        }
      }
    }
  }
}

// The object mask by the library's own threshold: its Otsu's method where
// the rule asks for it (nothing to separate in one red value), else the
// fixed level.
inline cv::Mat literal_mask(const cv::Mat& red,
                            const objcount::ObjectRule& rule) {
  double low = 0;
  double high = 0;
  cv::minMaxLoc(red, &low, &high);
  if ((rule.level.method == objcount::LevelMethod::otsu) && low == high)
    return cv::Mat::zeros(red.size(), CV_8UC1);
  if ((rule.level.method == objcount::LevelMethod::otsu)) {
    cv::Mat mask;
    cv::threshold(
        red, mask, 0, 255,
        (rule.level.dark ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY) |
            cv::THRESH_OTSU);
    return mask;
  }
  return rule.level.dark ? red < rule.level.level : red >= rule.level.level;
}

inline LiteralAnalysis literal_analysis(const cv::Mat& Orig_image,
                                        const objcount::ObjectRule& rule = {}) {
  LiteralAnalysis a;
  cv::Mat red;
  cv::extractChannel(Orig_image, red,
                     objcount::red_channel_for(Orig_image.channels()));
  a.FinalLabel_image = literal_mask(red, rule);
  a.limit = !literal_labelling(a.FinalLabel_image, a.label, rule.min_area);
  if (a.limit) return a;
  a.Result_image.create(Orig_image.size(), CV_8UC3);
  literal_result_image(a.FinalLabel_image, a.Result_image, a.number);
  literal_centroids(a.FinalLabel_image, a.label, a.Gravity);
  literal_marks(a.Result_image, a.Gravity, a.label);
  return a;
}

}  // namespace objcount_test
