/*
 * Turns region measures into CSV rows and holds them in a Table until they are written. open_table
 * comes first, as it puts the header into the pending text; add_sample_to_table then only adds to
 * memory. write_table hands that text to write_pending, which empties it on success. After a
 * failure the text stays, so the next write_table tries the same rows again.
 */
#include "report/table.h"

#include <charconv>
#include <string>

namespace objcount {

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // A field a"b,c comes out as "a""b,c".
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void add_decimal(std::string& row, double value, int places) {
  char text[64];
  // to_chars writes no ending zero, so the pointer it returns bounds what is appended.
  const std::to_chars_result end = std::to_chars(
      text, text + sizeof text, value, std::chars_format::fixed, places);
  row.append(text, end.ptr);
}

namespace {

void add_whole(std::string& row, long long value) {
  row += std::to_string(value);
}

// The order of the fields must stay that of TABLE_HEADER. `picture` arrives already quoted from
// table_rows, which does it once for all the rows.
std::string row_of(const std::string& picture, int label,
                   const RegionMeasures& m) {
  std::string row = picture;
  row += ',';
  add_whole(row, label);
  row += ',';
  add_whole(row, m.area);
  for (const double decimal : {m.x, m.y}) {
    row += ',';
    add_decimal(row, decimal);
  }
  for (const int whole : {m.box.x, m.box.y, m.box.width, m.box.height}) {
    row += ',';
    add_whole(row, whole);
  }
  for (const double decimal :
       {m.red, m.green, m.blue, m.perimeter, circularity(m), m.value_mean}) {
    row += ',';
    add_decimal(row, decimal);
  }
  for (const long long whole : {static_cast<long long>(m.value_min),
                                static_cast<long long>(m.value_max),
                                static_cast<long long>(m.value_sum)}) {
    row += ',';
    add_whole(row, whole);
  }
  return row + '\n';
}

}  // namespace

std::string table_rows(const std::string& picture,
                       const std::vector<RegionMeasures>& measures) {
  const std::string name = csv_field(picture);
  std::string rows;
  for (std::size_t k = 0; k < measures.size(); ++k) {
    rows += row_of(name, static_cast<int>(k) + 1, measures[k]);
  }
  return rows;
}

bool open_table(Table& table, const char* header) {
  table.text = header;
  // Assigning an empty GrowingFile closes any file still open, so write_table makes a new one
  // rather than appending to the old.
  table.file = GrowingFile{};
  return write_table(table);
}

void add_sample_to_table(Table& table, const std::string& picture,
                         const std::vector<RegionMeasures>& measures) {
  table.text += table_rows(picture, measures);
}

bool write_table(Table& table) {
  table.error =
      write_pending(table.file, table.path, table.text, table.text_refused,
                    /*may_be_stream=*/true);
  return table.error == 0;
}

void take_back_table(Table& table, off_t size) {
  take_back_to(table.file, size);
  table.text.clear();
}

}  // namespace objcount
