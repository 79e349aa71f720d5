#pragma once
// The table of every counted region: a CSV file (RFC 4180: a header row,
// commas between fields, a field holding a comma, a quote or a line end
// quoted, lines ended by \n), made whole with its header, replacing the
// one before, then each picture's rows appended, as the reports are: it
// holds whole pictures.
//
//   table_text_of    the rows of one sample
//   write_table      the file brought up to its text
//
// A table named as a device or a FIFO is written into as a stream, never
// replaced (support/growing_file.h).
//
// Numbers are written with a point for decimals whatever the locale,
// which the window toolkit sets from the environment.

#include <string>
#include <vector>

#include "analysis/measures/region_measures.h"
#include "support/growing_file.h"

namespace objcount {

constexpr const char* TABLE_HEADER =
    "picture,label,area,x,y,left,top,width,height,red,green,blue,perimeter,"
    "circularity,mean,min,max,sum\n";

struct Table {
  std::string path;  // none: no table in this run
  GrowingFile file;
  std::string text;  // not in the file yet
  int error = 0;     // the system's error number of the last failed write
  bool text_refused = false;
};

// A field as RFC 4180 has it: quoted, with its quotes doubled, when it
// holds a comma, a quote or a line end.
std::string csv_field(const std::string& text);
// `places` decimals and a point, whatever the locale.
void add_decimal(std::string& row, double value, int places = 3);

// One row for each of `measures` (label k at entry k - 1).
std::string table_rows(const std::string& picture,
                       const std::vector<RegionMeasures>& measures);

// Starts the table with its header and writes it; false on a failure
// (why, in table.error). The summary is a table with a header of its own.
bool open_table(Table& table, const char* header = TABLE_HEADER);
void add_sample_to_table(Table& table, const std::string& picture,
                         const std::vector<RegionMeasures>& measures);
// Writes the table when its file does not hold its text yet; false on a
// failure (the file keeps what it held). May be called again after one.
bool write_table(Table& table);

// The table's file cut back to `size` bytes and the text not written yet
// dropped, as for the reports (reports.h).
void take_back_table(Table& table, off_t size);

}  // namespace objcount
