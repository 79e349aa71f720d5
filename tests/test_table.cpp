/*
 * Checks the text table_rows makes from a sample's name and its regions' measures. The tests share
 * the fixed values of region(), so changing one means changing the expected rows too. The locale
 * test alters process-wide state.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/table.h"

namespace {

objcount::RegionMeasures region() {
  objcount::RegionMeasures m;
  m.area = 1234;
  m.x = 10.5;
  // Rounds up to 0.667 in the row, while 0.0004 below becomes 0.000.
  m.y = 2.0 / 3;
  m.box = {3, 4, 50, 60};
  m.red = 200.125;
  m.green = 0.0004;
  m.blue = 255;
  m.perimeter = 140.5;
  m.value_mean = 200.125;
  m.value_min = 3;
  m.value_max = 255;
  m.value_sum = 3000000000LL;  // beyond 32 bits
  return m;
}

TEST(Table, RowsHaveEveryColumnInOrder) {
  // The 0.786 is no field of region(): it equals 4 * pi * 1234 / 140.5^2. The empty region, with
  // perimeter 0, must give 1.000 there.
  EXPECT_EQ(objcount::table_rows("Sample2.bmp", {region(), {}}),
            "Sample2.bmp,1,1234,10.500,0.667,3,4,50,60,200.125,0.000,255.000,"
            "140.500,0.786,200.125,3,255,3000000000\n"
            "Sample2.bmp,2,0,0.000,0.000,0,0,0,0,0.000,0.000,0.000,0.000,"
            "1.000,0.000,0,0,0\n");
}

TEST(Table, QuotesANameThatHoldsACommaOrAQuote) {
  const struct {
    const char* name;
    const char* field;
  } cases[] = {
      {"a,b.bmp", "\"a,b.bmp\""},
      {"say \"cheese\".bmp", "\"say \"\"cheese\"\".bmp\""},
      {"two\nlines.bmp", "\"two\nlines.bmp\""},
      {"plain name.bmp", "plain name.bmp"},
  };
  for (const auto& c : cases) {
    const std::string rows = objcount::table_rows(c.name, {region()});
    // Cuts at region number and area, since the name may itself hold commas.
    EXPECT_EQ(rows.substr(0, rows.find(",1,1234,")), c.field) << c.name;
  }
}

// The window toolkit sets the locale from the environment; a German one
// writes a comma for decimals with printf.
TEST(Table, WritesAPointWhateverTheLocale) {
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/objcount-locale-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string made = std::string("localedef -i de_DE -f UTF-8 ") +
                           folder + "/de_DE.UTF-8 2>/dev/null";
  ASSERT_EQ(std::system(made.c_str()), 0) << "localedef, of Debian's locales";
  // Must precede setlocale, which looks here for the locale just built.
  setenv("LOCPATH", folder, 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.3f", 0.5);
  EXPECT_STREQ(printed, "0,500");  // the locale is in force
  const std::string rows = objcount::table_rows("x.bmp", {region()});
  // Restored only after the rows are made, so they are written under the German locale.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(std::system((std::string("rm -rf ") + folder).c_str()), 0);
  EXPECT_EQ(rows,
            "x.bmp,1,1234,10.500,0.667,3,4,50,60,200.125,0.000,255.000,"
            "140.500,0.786,200.125,3,255,3000000000\n");
}

}  // namespace
