/*
 * Builds one picture's summary line with the table's csv_field and add_decimal, so both CSV files
 * quote and round alike.
 */
#include "report/summary.h"

#include "report/table.h"

namespace objcount {

std::string summary_row(const std::string& picture,
                        const PictureSummary& summary) {
  std::string row = csv_field(picture);
  row += ',' + std::to_string(summary.count);
  row += ',' + std::to_string(summary.total_area);
  row += ',';
  // With no region there is no mean: the field stays empty but keeps its commas, so later columns
  // do not shift. An area of 10 over 4 regions gives 2.500.
  if (summary.count > 0) {
    add_decimal(row, static_cast<double>(summary.total_area) / summary.count);
  }
  row += ',';
  const double pixels = static_cast<double>(summary.width) * summary.height;
  add_decimal(row,
              pixels > 0 ? static_cast<double>(summary.total_area) / pixels : 0,
              6);
  row += ',' + csv_field(summary.channel);
  row += ',';
  if (summary.level) row += std::to_string(*summary.level);
  row += summary.dark ? ",1" : ",0";
  row += ',' + std::to_string(summary.width);
  row += ',' + std::to_string(summary.height);
  return row + '\n';
}

}  // namespace objcount
