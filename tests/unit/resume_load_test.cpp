// Loading the tables from student.txt, course.txt and select.txt: what the
// program writes comes back as the same tables, the courses' counts
// counted again; anything it could not have written is refused with its
// file, line and fault, and the tables stay exactly as they were.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "courses/course_screens.h"
#include "encodings.h"
#include "expected_records.h"
#include "filled_tables.h"
#include "invariants.h"
#include "record_screens/kind.h"
#include "records/tables.h"
#include "resume/load.h"
#include "resume/select_file.h"
#include "scripted_session.h"
#include "store/text_file.h"
#include "students/student_screens.h"

namespace {

using namespace expected;
using namespace testing_support;
using resume::Loaded;
using resume::Refused;
using resume::SavedFiles;

// The export as the program's own screens write it.
std::string export_of(const records::RecordFile& f) { return store::file_content(f, tables()); }

SavedFiles saved_from_tables() {
  return {export_of(records::student_file()), export_of(records::course_file()),
          resume::select_file_content(testing_support::tables())};
}

// Everything the tables hold: the records, the counts as they stand and
// the limits.
struct TablesImage {
  std::vector<Student> stu = live_students();
  std::vector<Course> cou = live_courses();
  Pairs sel = live_selections();
  std::vector<int> people = course_counts();
  records::Limits limits = testing_support::tables().limits;

  bool operator==(const TablesImage& o) const {
    return stu == o.stu && cou == o.cou && sel == o.sel && people == o.people &&
        limits.capacity == o.limits.capacity && limits.width == o.limits.width;
  }
};

// The first line of select.txt with its CR LF; the expected contents of that file below start from
// it.
constexpr char select_header_line[] = "学号\t课程号\r\n";

// Sound files of two students, two courses and two selections, with a
// count in course.txt that lags behind them.
const std::string good_students = file_of({s1_zhang, s2_li});
// Both selections below name C2, so the true counts are 0 and 2, not the 5 and 0 written here. A
// load that trusted the file's counts would be noticed.
const std::string good_courses = file_of({{c1_math, 5}, {c2_english, 0}});
const std::string good_selections = std::string(select_header_line) + "S1\tC2\r\nS2\tC2\r\n";

// Returns fresh copies, so a test can replace one file and leave the shared constants as they are.
SavedFiles good_files() { return {good_students, good_courses, good_selections}; }

// Puts the header before the lines and CR LF after each. The line at index n of the list is
// therefore line n + 2 of the file, which is how the expected line numbers of the refusals come
// about.
std::string student_file(const std::vector<std::string>& lines) {
  std::string out = student_file_header;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
// A course line has eight cells with the seventh empty, so callers write two tabs before the
// count.
std::string course_file(const std::vector<std::string>& lines) {
  std::string out = course_file_header;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
std::string select_file(const std::vector<std::string>& lines) {
  std::string out = select_header_line;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// n students "S0".."S(n-1)", and n selections of the first student.
std::string many_students(int n) {
  // The numbers are all different, so a file with too many students is refused for its length and
  // not for a repeated key.
  std::vector<std::string> lines;
  for (int k = 0; k < n; ++k) lines.push_back("S" + std::to_string(k) + "\t名\t男\t19\t系\t班\t1");
  return student_file(lines);
}
// The same pair n times is fine, since a selection may occur more than once. The pair exists in
// the good files, so the length is the one possible fault.
std::string many_selections(int n) {
  return select_file(std::vector<std::string>(static_cast<std::size_t>(n), "S1\tC1"));
}

class ResumeLoad : public ScriptedSession {
 protected:
  // Loads, makes the loaded tables the session's as a run takes them, and
  // expects them to be consistent.
  Loaded load_expecting_success(const SavedFiles& files) {
    resume::LoadOutcome outcome = resume::load_tables(files);
    if (const auto* r = std::get_if<Refused>(&outcome)) {
      ADD_FAILURE() << "refused: " << readable(resume::refusal_text(*r));
      return {};
    }
    Loaded& loaded = std::get<Loaded>(outcome);
    tables() = std::move(loaded.tables);
    EXPECT_EQ(broken_invariants(), std::vector<std::string>{});
    return loaded;
  }
};

// --- The round trip ------------------------------------------------------------

TEST_F(ResumeLoad, WhatTheProgramWritesComesBackWithTheCountsOfTheSelections) {
  put_student(s1_zhang);
  put_student(s2_li);
  put_student(s3_wang);
  put_course(c1_math);
  put_course(c2_english);
  put_course(c3_physics);
  set_selections({{2, 0}, {0, 2}, {2, 2}, {1, 0}});
  const auto students_before = live_students();
  const auto courses_before = live_courses();
  const Pairs selections_before = live_selections();
  // Choosing a course does not rewrite course.txt: its counts lag.
  set_people(0, 0);
  set_people(1, 3);
  set_people(2, 1);
  const SavedFiles files = saved_from_tables();

  testing_support::reset_tables();
  const Loaded loaded = load_expecting_success(files);

  EXPECT_EQ(loaded.students, 3);
  EXPECT_EQ(loaded.courses, 3);
  EXPECT_EQ(loaded.selections, 4);
  EXPECT_EQ(live_students(), students_before);
  EXPECT_EQ(live_courses(), courses_before);
  EXPECT_EQ(live_selections(), selections_before);
  EXPECT_EQ(course_counts(), (std::vector<int>{2, 0, 2}));
}

// Files of many lines, so that every way of taking them in batches reuses
// its batches: the tables come back as the files hold them.
TEST_F(ResumeLoad, ManyLinesComeBackInEveryWayOfCheckingThem) {
  const records::Limits limits{1000, std::nullopt};
  testing_support::reset_tables(limits);
  for (int k = 0; k < 300; ++k) put_student("S" + std::to_string(k), "名");
  for (int k = 0; k < 7; ++k) put_course("C" + std::to_string(k), "课");
  Pairs pairs;
  std::vector<int> counts(7, 0);
  for (int k = 0; k < 900; ++k) {
    pairs.emplace_back(k * 7 % 300, k % 7);
    counts[static_cast<std::size_t>(k % 7)] += 1;
  }
  set_selections(pairs);
  const auto students_before = live_students();
  const auto courses_before = live_courses();
  const SavedFiles files = saved_from_tables();
  const resume::SavedSources sources{resume::whole(files.students), resume::whole(files.courses),
                                     resume::whole(files.selections)};
  for (int threads : {0, 2})
    for (std::size_t batch : {1u, 5u, 64u, 4096u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, batches of " + std::to_string(batch));
      testing_support::reset_tables(limits);
      resume::LoadOutcome outcome =
          resume::load_tables(sources, limits, {threads, threads, threads, batch});
      ASSERT_TRUE(std::holds_alternative<Loaded>(outcome));
      tables() = std::move(std::get<Loaded>(outcome).tables);
      EXPECT_EQ(live_students(), students_before);
      EXPECT_EQ(live_courses(), courses_before);
      EXPECT_EQ(live_selections(), pairs);
      EXPECT_EQ(course_counts(), counts);
    }
}

TEST_F(ResumeLoad, FullTablesOfTheWidestValuesComeBack) {
  for (int k = 0; k < records::default_capacity; ++k)
    put_student({"2023000" + std::to_string(k), "欧阳", "ABCDEFGH", "十九岁半", "计算机系",
                 "一二三四", "13800138"});
  for (int k = 0; k < records::default_capacity; ++k)
    put_course(
        {"COURSE-" + std::to_string(k), "高等数学", "专业必修", "64学时", "4学分", "2024春季"});
  Pairs pairs;
  for (int k = 0; k < records::default_capacity; ++k) pairs.emplace_back(9 - k, k % 3);
  set_selections(pairs);
  const auto students_before = live_students();
  const auto courses_before = live_courses();
  const auto counts_before = course_counts();
  const SavedFiles files = saved_from_tables();

  testing_support::reset_tables();
  const Loaded loaded = load_expecting_success(files);

  EXPECT_EQ(loaded.students, 10);
  EXPECT_EQ(loaded.courses, 10);
  EXPECT_EQ(loaded.selections, 10);
  EXPECT_EQ(live_students(), students_before);
  EXPECT_EQ(live_courses(), courses_before);
  EXPECT_EQ(live_selections(), pairs);
  EXPECT_EQ(course_counts(), counts_before);
}

// A load is the start of a run: what the tables held before is gone, down
// to the slots past the counters.
TEST_F(ResumeLoad, TheLoadedTablesAreThoseOfAFreshRunFilledFromTheFiles) {
  SavedFiles files = good_files();
  testing_support::reset_tables();
  load_expecting_success(files);
  const TablesImage fresh_then_loaded;

  put_student(s3_wang);
  put_student("OLD1", "旧");
  put_student("OLD2", "旧");
  put_course(c3_physics);
  put_course("OLD", "旧");
  put_course("OLD2", "旧");
  set_selections({{2, 2}, {1, 1}, {0, 0}});
  load_expecting_success(files);
  EXPECT_TRUE(TablesImage{} == fresh_then_loaded);
}

// --- Accepted forms --------------------------------------------------------------

std::string without_final_line_end(std::string s) {
  // Takes one CR LF away and no more; a text that ends otherwise is returned as it is.
  if (s.ends_with("\r\n")) s.resize(s.size() - 2);
  return s;
}
std::string with_lf_only(const std::string& s) {
  std::string out;
  // Working on single bytes is harmless in GBK text, because no byte of a two-byte character has
  // the value of CR.
  for (char ch : s)
    if (ch != '\r') out += ch;
  return out;
}

struct SameTablesCase {
  const char* name;
  SavedFiles files;
};

// The ends are added as given, so a case can mix CR LF and LF among its empty lines.
std::string with_empty_lines_at_end(std::string s, std::string_view ends) {
  return s + std::string(ends);
}
std::string as_utf8(std::string_view gbk) { return gbk_to_utf8(gbk); }
// The mark itself takes three bytes in UTF-8 and belongs to no value; the loader has to pass over
// it before it compares the header.
std::string as_utf8_with_mark(std::string_view gbk) { return u8s(u8"\uFEFF") + gbk_to_utf8(gbk); }

// Files edited by hand may end their lines differently, keep empty lines at
// their end or be saved as UTF-8, and mean the same.
TEST_F(ResumeLoad, WhatAnEditorLeavesMeansTheSame) {
  const std::vector<SameTablesCase> cases = {
      {"no line end after the last line",
       {without_final_line_end(good_students), without_final_line_end(good_courses),
        without_final_line_end(good_selections)}},
      {"LF alone",
       {with_lf_only(good_students), with_lf_only(good_courses), with_lf_only(good_selections)}},
      {"some lines with LF alone",
       {good_students.substr(0, good_students.size() - 2) + "\n", with_lf_only(good_courses),
        good_selections}},
      {"empty lines at the end",
       {with_empty_lines_at_end(good_students, "\r\n"),
        with_empty_lines_at_end(good_courses, "\n\n\r\n"),
        with_empty_lines_at_end(with_lf_only(good_selections), "\n\n")}},
      {"an empty line after a last line without its end",
       {without_final_line_end(good_students) + "\n\n", good_courses, good_selections}},
      // Each Chinese value of the fixtures takes more bytes in UTF-8 than
      // its field holds, so its length counts only once it is GBK.
      {"UTF-8", {as_utf8(good_students), as_utf8(good_courses), as_utf8(good_selections)}},
      {"UTF-8 with a byte-order mark",
       {as_utf8_with_mark(good_students), as_utf8_with_mark(good_courses),
        as_utf8_with_mark(good_selections)}},
      {"UTF-8 with LF alone and empty lines at the end, beside GBK",
       {good_students, with_empty_lines_at_end(as_utf8(with_lf_only(good_courses)), "\n\n"),
        as_utf8_with_mark(without_final_line_end(good_selections))}},
  };
  for (const SameTablesCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::reset_tables();
    const Loaded loaded = load_expecting_success(c.files);
    EXPECT_EQ(loaded.students, 2);
    EXPECT_EQ(loaded.courses, 2);
    EXPECT_EQ(loaded.selections, 2);
    EXPECT_EQ(live_students(), (std::vector<Student>{s1_zhang, s2_li}));
    EXPECT_EQ(live_courses(), (std::vector<Course>{c1_math, c2_english}));
    EXPECT_EQ(live_selections(), (Pairs{{0, 1}, {1, 1}}));
    EXPECT_EQ(course_counts(), (std::vector<int>{0, 2}));
  }
}

struct EmptyTablesCase {
  const char* name;
  SavedFiles files;
};

TEST_F(ResumeLoad, MissingEmptyAndHeaderOnlyFilesAreEmptyTables) {
  const std::string course_header_alone = course_file_header;
  const std::vector<EmptyTablesCase> cases = {
      {"all missing", {std::nullopt, std::nullopt, std::nullopt}},
      {"all without a byte", {"", "", ""}},
      {"headers alone", {student_file_header, course_header_alone, select_header_line}},
      {"one line end each", {"\r\n", "\n", "\r\n\r\n"}},
      {"headers alone without line ends",
       {without_final_line_end(student_file_header), without_final_line_end(course_header_alone),
        without_final_line_end(select_header_line)}},
      {"one of each", {std::nullopt, "", select_header_line}},
  };
  for (const EmptyTablesCase& c : cases) {
    SCOPED_TRACE(c.name);
    put_student(s1_zhang);
    put_course(c1_math);
    add_selection(0, 0);
    const Loaded loaded = load_expecting_success(c.files);
    EXPECT_EQ(loaded.students, 0);
    EXPECT_EQ(loaded.courses, 0);
    EXPECT_EQ(loaded.selections, 0);
    EXPECT_EQ(testing_support::tables().i(), -1);
    EXPECT_EQ(testing_support::tables().j(), -1);
    EXPECT_EQ(testing_support::tables().x(), -1);
  }
}

struct FormsCase {
  const char* name;
  SavedFiles files;
  // Listed in the order students, courses, selections, one form for each file. A fault in one
  // file's form must not change that of the other two.
  resume::FileForms forms;
};

// A file loads as its own form only when it holds exactly what the
// program writes, so that a forgiven file is rewritten before anything is
// appended to it.
TEST_F(ResumeLoad, AFileIsInTheProgramsOwnFormOnlyWhenItsBytesAreExactlyThose) {
  using resume::Form;
  const Form own = Form::own;
  const Form forgiven = Form::forgiven;
  const std::vector<FormsCase> cases = {
      {"the program's own files", good_files(), {own, own, own}},
      {"no files", {std::nullopt, std::nullopt, std::nullopt}, {own, own, own}},
      {"headers alone",
       {student_file_header, course_file_header, select_header_line},
       {own, own, own}},
      {"a last line without its end",
       {without_final_line_end(good_students), good_courses, good_selections},
       {forgiven, own, own}},
      {"a header alone without its end",
       {good_students, without_final_line_end(course_file_header), std::nullopt},
       {own, forgiven, own}},
      {"LF alone",
       {good_students, with_lf_only(good_courses), good_selections},
       {own, forgiven, own}},
      {"one line with LF alone",
       {good_students, good_courses, select_file({"S1\tC2"}) + "S2\tC2\n"},
       {own, own, forgiven}},
      {"an empty line at the end",
       {good_students, good_courses, good_selections + "\r\n"},
       {own, own, forgiven}},
      {"UTF-8", {as_utf8(good_students), good_courses, good_selections}, {forgiven, own, own}},
      {"UTF-8 with a byte-order mark",
       {good_students, as_utf8_with_mark(good_courses), std::nullopt},
       {own, forgiven, own}},
      {"a file without a byte", {good_students, good_courses, ""}, {own, own, forgiven}},
      {"a file of one line end", {"\r\n", good_courses, std::nullopt}, {forgiven, own, own}},
  };
  for (const FormsCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::reset_tables();
    const Loaded loaded = load_expecting_success(c.files);
    EXPECT_EQ(loaded.forms.students, c.forms.students);
    EXPECT_EQ(loaded.forms.courses, c.forms.courses);
    EXPECT_EQ(loaded.forms.selections, c.forms.selections);
  }
}

TEST_F(ResumeLoad, SelectionsNeedNoFileWhenThereAreNone) {
  const Loaded loaded = load_expecting_success({good_students, good_courses, std::nullopt});
  EXPECT_EQ(loaded.students, 2);
  EXPECT_EQ(loaded.courses, 2);
  EXPECT_EQ(loaded.selections, 0);
  // The 5 that course.txt gives for the first course is replaced by 0, since no selection supports
  // it.
  EXPECT_EQ(course_counts(), (std::vector<int>{0, 0}));
}

// Keys are equal only byte for byte; a selection names the student with
// exactly its number.
TEST_F(ResumeLoad, KeysThatDifferInLetterCaseAreTwoRecords) {
  // The student S1 is the second record and s1 the first, and likewise for C1 and c1. The line
  // "S1\tc1" is therefore the pair {1, 0}; a comparison that ignored case would refuse the second
  // record as a repeated key.
  const Loaded loaded = load_expecting_success(
      {student_file({"s1\t张三\t男\t19\t系\t班\t1", "S1\t李四\t女\t20\t系\t班\t2"}),
       course_file({"c1\t数学\t必修\t64\t4\t秋\t\t0", "C1\t英语\t必修\t48\t3\t春\t\t0"}),
       select_file({"S1\tc1", "s1\tC1", "S1\tC1"})});
  EXPECT_EQ(loaded.students, 2);
  EXPECT_EQ(loaded.courses, 2);
  EXPECT_EQ(live_selections(), (Pairs{{1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(course_counts(), (std::vector<int>{1, 2}));
}

TEST_F(ResumeLoad, ACountOfAnySizeAnInt32HoldsIsAccepted) {
  // 2147483647 is the largest value of a 32-bit int; one more is refused, as the bad cases show.
  // The number has to be well formed although it is not kept.
  for (std::string count : {"0", "7", "2147483647"}) {
    SCOPED_TRACE(count);
    // No selections here: the file has the single course C1, and the good selections name C2.
    load_expecting_success(
        {good_students, course_file({"C1\t数学\t必修\t64\t4\t秋\t\t" + count}), std::nullopt});
    // Whatever count was written, the table holds the number of selections, which is 0.
    EXPECT_EQ(course_counts(), (std::vector<int>{0}));
  }
}

// --- Refused files -----------------------------------------------------------------

struct BadCase {
  const char* name;
  SavedFiles files;
  std::string_view file;
  int line;
  std::string message;
};

// Replaces one file of the good set. The new students may lack those the good selections name, but
// that is never reached: student.txt is checked before course.txt, and select.txt comes last. The
// two functions below do the same for the other files.
SavedFiles with_students(std::string content) {
  SavedFiles f = good_files();
  f.students = std::move(content);
  return f;
}
SavedFiles with_courses(std::string content) {
  SavedFiles f = good_files();
  f.courses = std::move(content);
  return f;
}
SavedFiles with_selections(std::string content) {
  SavedFiles f = good_files();
  f.selections = std::move(content);
  return f;
}

// Sound lines that stand before a bad one, so that the expected line is 3 and a loader that always
// named the first record would be noticed. Used twice in a file, they make a repeated key.
const std::string zhang_line = "S1\t张三\t男\t19\t计算机\t一班\t1001";
const std::string math_line = "C1\t数学\t必修\t64\t4\t秋\t\t1";

// A first line that is the header neither in GBK nor in UTF-8.
const std::string wrong_header = "表头不对（文件须为GBK或UTF-8编码）";

// GBK text as an editor saving UTF-16 (little end first, with its mark)
// would leave it.
std::string utf16_of(std::string_view gbk) {
  // The two bytes in front are the UTF-16 mark for little end first. The text after it is
  // converted from GBK, so it says the same as the real header and is refused for its encoding
  // alone.
  return "\xFF\xFE" + iconv_whole("UTF-16LE", "GBK", gbk);
}

// The file with each CR LF made CR CR LF, as line ends turned into CR LF
// twice leave it.
std::string with_cr_cr_lf(std::string_view file) {
  std::string out;
  for (char b : file) {
    if (b == '\n') out += '\r';
    out += b;
  }
  return out;
}

std::vector<BadCase> bad_cases() {
  return {
      // The header.
      {"a header short of a column", with_students("学号\t姓名\t性别\t年龄\t系别\t班级\r\n"),
       "student.txt", 1, wrong_header},
      {"the student header in course.txt", with_courses(student_file_header), "course.txt", 1,
       wrong_header},
      {"a byte-order mark before a GBK header",
       with_selections("\xEF\xBB\xBF" + std::string(select_header_line)), "select.txt", 1,
       wrong_header},
      {"a header in UTF-16", with_selections(utf16_of(select_header_line)), "select.txt", 1,
       wrong_header},
      {"the UTF-8 header short of a column",
       with_students(gbk_to_utf8("学号\t姓名\t性别\t年龄\t系别\t班级\r\n")), "student.txt", 1,
       wrong_header},
      // A header with CR CR LF is the header and a lone CR; a header that
      // is no header stays that, CR or none.
      {"student.txt with CR CR LF", with_students(with_cr_cr_lf(good_students)), "student.txt", 1,
       "行中有单独的回车符"},
      {"course.txt with CR CR LF", with_courses(with_cr_cr_lf(good_courses)), "course.txt", 1,
       "行中有单独的回车符"},
      {"select.txt with CR CR LF", with_selections(with_cr_cr_lf(good_selections)), "select.txt", 1,
       "行中有单独的回车符"},
      {"the UTF-8 header with a mark and CR CR LF",
       with_selections(with_cr_cr_lf("\xEF\xBB\xBF" + gbk_to_utf8(select_header_line))),
       "select.txt", 1, "行中有单独的回车符"},
      {"a header short of a column with CR CR LF",
       with_students(with_cr_cr_lf("学号\t姓名\t性别\t年龄\t系别\t班级\r\n")), "student.txt", 1,
       wrong_header},
      {"records without a header", with_students(zhang_line + "\r\n"), "student.txt", 1,
       wrong_header},
      {"an empty line before the header", with_courses("\r\n" + course_file({math_line})),
       "course.txt", 1, "空行"},
      // The shape of a line.
      {"a student line short of a field",
       with_students(student_file({zhang_line, "S2\t李四\t女\t20\t数学\t二班"})), "student.txt", 3,
       "应有7栏，实有6栏"},
      {"a course line with a field too many",
       with_courses(course_file({math_line, "C2\t英语\t必修\t48\t3\t春\t\t0\t9"})), "course.txt", 3,
       "应有8栏，实有9栏"},
      {"a course line with one tab before its count",
       with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t1"})), "course.txt", 2,
       "应有8栏，实有7栏"},
      {"a course line with a value in the empty cell",
       with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\tx\t1"})), "course.txt", 2,
       "第7栏应为空"},
      {"a selection of one key", with_selections(select_file({"S1\tC1", "S1"})), "select.txt", 3,
       "应有2栏，实有1栏"},
      {"an empty line between records",
       with_students(student_file({zhang_line, "", "S2\t李四\t女\t20\t数学\t二班\t1"})),
       "student.txt", 3, "空行"},
      {"an empty line before the empty lines at the end",
       with_selections(select_file({"S1\tC1", "", "S2\tC2", "", ""})), "select.txt", 3, "空行"},
      {"a line of one space at the end", with_selections(select_file({"S1\tC1", " "})),
       "select.txt", 3, "应有2栏，实有1栏"},
      {"a CR inside a line",
       with_students(student_file({"S1\t张三\r\t男\t19\t计算机\t一班\t1001"})), "student.txt", 2,
       "行中有单独的回车符"},
      {"CR alone as line end", with_students(student_file_header + zhang_line + "\r"),
       "student.txt", 2, "行中有单独的回车符"},
      // One field.
      {"a name of three Chinese characters",
       with_students(student_file({zhang_line, "S2\t欧阳修\t男\t19\t系\t班\t1"})), "student.txt", 3,
       "姓名过长（最多4字节；可用 --width 放宽）"},
      {"a student number of nine bytes",
       with_students(student_file({"123456789\t张三\t男\t19\t系\t班\t1"})), "student.txt", 2,
       "学号过长（最多8字节；可用 --width 放宽）"},
      {"a course name of five Chinese characters",
       with_courses(course_file({"C1\t高等代数学\t必修\t64\t4\t秋\t\t0"})), "course.txt", 2,
       "名称过长（最多8字节；可用 --width 放宽）"},
      {"a selection naming a key longer than any", with_selections(select_file({"S1\tCOURSE123"})),
       "select.txt", 2, "课程号过长（最多8字节；可用 --width 放宽）"},
      {"an empty name", with_students(student_file({"S1\t\t男\t19\t计算机\t一班\t1001"})),
       "student.txt", 2, "姓名为空"},
      {"an empty student number in a selection", with_selections(select_file({"\tC1"})),
       "select.txt", 2, "学号为空"},
      {"a selection line ending in its tab", with_selections(select_file({"S1\tC1", "S1\t"})),
       "select.txt", 3, "课程号为空"},
      {"an escape byte in a field",
       with_students(student_file({"S1\t张三\t男\t19\t计算机\t一班\t13\x1b[2J"})), "student.txt", 2,
       "联系方式含控制字符"},
      {"a DEL byte in a course field",
       with_courses(course_file({"C1\t数学\t必\x7f\t64\t4\t秋\t\t0"})), "course.txt", 2,
       "性质含控制字符"},
      {"a space in a field", with_students(student_file({"S1\t张三\t男\t1 9\t计算机\t一班\t1001"})),
       "student.txt", 2, "年龄含空格"},
      {"GBK cut in the middle of a character",
       with_students(student_file({"S1\t张\xD5\t男\t19\t计算机\t一班\t1001"})), "student.txt", 2,
       "姓名不是有效的GBK文字"},
      {"a lead byte without a trail byte",
       with_courses(course_file({"C1\t数\xD1"
                                 "1\t必修\t64\t4\t秋\t\t0"})),
       "course.txt", 2, "名称不是有效的GBK文字"},
      {"a lead byte before 0x7F",
       with_students(student_file({"S1\t张三\t男\t19\t计算机\t\xD5\x7F\t1001"})), "student.txt", 2,
       "班级不是有效的GBK文字"},
      {"a pair of GBK's shape that no character has",
       with_students(student_file({"S1\t张三\t男\t19\t\xD7\xFA\t一班\t1001"})), "student.txt", 2,
       "系别不是有效的GBK文字"},
      {"a lone 0xFF", with_selections(select_file({"S1\tC\xFF"})), "select.txt", 2,
       "课程号不是有效的GBK文字"},
      // Keys and capacities.
      {"a student number twice",
       with_students(student_file({zhang_line, "S2\t李四\t女\t20\t数学\t二班\t1", zhang_line})),
       "student.txt", 4, "学号重复"},
      {"a course code twice",
       with_courses(course_file({math_line, "C1\t英语\t必修\t48\t3\t春\t\t0"})), "course.txt", 3,
       "代码重复"},
      {"eleven students", with_students(many_students(11)), "student.txt", 12,
       "记录超过10条（可用 --capacity 放宽）"},
      {"eleven selections", with_selections(many_selections(11)), "select.txt", 12,
       "记录超过10条（可用 --capacity 放宽）"},
      // A lone CR in a student line is found before the table is full; in a
      // selection line, after.
      {"eleven students, the last with a lone CR",
       with_students(many_students(10) + "S99\t名\t男\t19\t系\t班\t1\r2\r\n"), "student.txt", 12,
       "行中有单独的回车符"},
      {"eleven selections, the last with a lone CR",
       with_selections(many_selections(10) + "S1\tC\r1\r\n"), "select.txt", 12,
       "记录超过10条（可用 --capacity 放宽）"},
      // A full table of selections is the fault of the line past it, whatever
      // that line holds; the fault of a line within the table comes first.
      {"eleven selections, the last of an unknown student",
       with_selections(select_file({"S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1",
                                    "S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1", "S9\tC1"})),
       "select.txt", 12, "记录超过10条（可用 --capacity 放宽）"},
      {"eleven selections, the tenth of an unknown student",
       with_selections(select_file({"S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1", "S1\tC1",
                                    "S1\tC1", "S1\tC1", "S1\tC1", "S9\tC1", "S1\tC1"})),
       "select.txt", 11, "没有学号为S9的学生"},
      {"a selection of an unknown student", with_selections(select_file({"S1\tC1", "S9\tC1"})),
       "select.txt", 3, "没有学号为S9的学生"},
      {"a selection of an unknown course", with_selections(select_file({"S1\tC9"})), "select.txt",
       2, "没有课程号为C9的课程"},
      {"a selection by a key that differs in case", with_selections(select_file({"s1\tC1"})),
       "select.txt", 2, "没有学号为s1的学生"},
      // The count.
      {"a negative count", with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t\t-1"})),
       "course.txt", 2, "选修人数应为不带前导零的非负整数"},
      {"a count with a leading zero",
       with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t\t01"})), "course.txt", 2,
       "选修人数应为不带前导零的非负整数"},
      {"a count that is no number", with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t\t三"})),
       "course.txt", 2, "选修人数应为不带前导零的非负整数"},
      {"an empty count", with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t\t"})), "course.txt",
       2, "选修人数应为不带前导零的非负整数"},
      {"a count past int32", with_courses(course_file({"C1\t数学\t必修\t64\t4\t秋\t\t2147483648"})),
       "course.txt", 2, "选修人数过大（最大2147483647）"},
      // The first fault wins: files in order, lines in order, cells in order.
      {"faults in all three files",
       {student_file({zhang_line, zhang_line}), course_file({"C1"}), select_file({"X"})},
       "student.txt",
       3,
       "学号重复"},
      {"faults in course.txt and select.txt",
       {good_students, course_file({"C1"}), select_file({"X"})},
       "course.txt",
       2,
       "应有8栏，实有1栏"},
      {"two faults in one line", with_students(student_file({"S1\t\t男\t19\t计算机\t一班\t1\x1b"})),
       "student.txt", 2, "姓名为空"},
      // A file read as UTF-8: its values must be characters GBK holds.
      {"a UTF-8 name GBK cannot hold",
       with_students(gbk_to_utf8(student_file_header) + "S1\t" + u8s(u8"김철") +
                     "\t男\t19\t计算机\t一班\t1001\r\n"),
       "student.txt", 2, "姓名含GBK无法表示的字符（文件按UTF-8读取）"},
      {"a GBK line in a UTF-8 file",
       with_courses(gbk_to_utf8(course_file_header) + math_line + "\r\n"), "course.txt", 2,
       "名称含GBK无法表示的字符（文件按UTF-8读取）"},
      {"a UTF-8 character cut short",
       with_selections(u8s(u8"\uFEFF") + gbk_to_utf8(select_header_line) + "S1\tC\xE4\xB8\r\n"),
       "select.txt", 2, "课程号含GBK无法表示的字符（文件按UTF-8读取）"},
      {"a UTF-8 value too long once in GBK",
       with_students(gbk_to_utf8(student_file({"S1\t欧阳修\t男\t19\t系\t班\t1"}))), "student.txt",
       2, "姓名过长（最多4字节；可用 --width 放宽）"},
      {"a control byte in a UTF-8 file",
       with_students(gbk_to_utf8(student_file({"S1\t张三\t男\t19\t系\t班\t1\x08"}))), "student.txt",
       2, "联系方式含控制字符"},
      {"a UTF-8 student number twice",
       with_students(gbk_to_utf8(
           student_file({"学1\t张三\t男\t19\t系\t班\t1", "学1\t李四\t女\t20\t系\t班\t2"}))),
       "student.txt", 3, "学号重复"},
      {"a UTF-8 selection of an unknown student",
       with_selections(gbk_to_utf8(select_file({"学9\tC1"}))), "select.txt", 2,
       "没有学号为学9的学生"},
  };
}

TEST_F(ResumeLoad, AFileTheProgramCouldNotHaveWrittenIsRefusedAndTheTablesStayAsTheyWere) {
  // The tables must not be empty for this test, or a refusal that wiped them would look the same
  // as one that left them alone.
  put_student(s3_wang);
  put_course(c3_physics);
  put_course(c2_english);
  set_selections({{0, 1}});
  // Nobody has chosen the course at 0, so a count of 4 is wrong for it. If a refused load counted
  // again, this number would change.
  set_people(0, 4);  // any bytes at all must stay
  const TablesImage before;

  // There is no reset between the cases. Each one must leave the tables as it found them, so the
  // single snapshot taken before the loop is right for all.
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.name);
    resume::LoadOutcome outcome = resume::load_tables(c.files);
    const auto* refused = std::get_if<Refused>(&outcome);
    // Ends the test when a bad file is accepted, because the lines below read through this
    // pointer.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->file, c.file);
    EXPECT_EQ(refused->line, c.line);
    EXPECT_EQ(readable(refused->message), readable(c.message));
    // Checked for faults in select.txt too, where the students and courses had already been read
    // without a fault: they must not have replaced the old records.
    EXPECT_TRUE(TablesImage{} == before);
  }
}

// The sound files the bad cases start from load, so each refusal is its
// own fault's.
TEST_F(ResumeLoad, TheFilesTheBadCasesChangeAreSound) {
  // If this test fails, look at it before the refusals above, whose expected lines and messages
  // rest on these files.
  const Loaded loaded = load_expecting_success(good_files());
  EXPECT_EQ(loaded.students, 2);
  EXPECT_EQ(loaded.selections, 2);
}

// --- Files that come in blocks -----------------------------------------------------------

// The content given `block` bytes at a time, as a file read from the disk
// comes: a line, a CR LF, a GBK character or a key may be cut anywhere.
resume::FileSource in_blocks(const resume::FileBytes& bytes, std::size_t block) {
  // A file that does not exist has no function to read it, so the loader must look at the flag
  // before it calls.
  if (!bytes) return {false, nullptr};
  // A copy that the function below captures by value, so the source stays usable after the bytes
  // it was made from are gone.
  std::string content = *bytes;
  return {true,
          [content, block](const resume::BlockTaker& take) -> std::optional<std::string> {
            // The last block may be shorter, since substr stops at the end: ten bytes in blocks of
            // 4 come as 4, 4 and 2. Empty content gives no block at all. When the taker returns
            // false it wants no more, and the reading stops.
            for (std::size_t at = 0; at < content.size(); at += block)
              if (!take(std::string_view(content).substr(at, block))) break;
            return std::nullopt;
          },
          content.size()};
}

// What a load came to, as text: the refusal, or the counts, the forms and
// every record loaded.
std::string outcome_of(const resume::LoadOutcome& outcome) {
  if (const auto* r = std::get_if<Refused>(&outcome)) return "refused " + resume::refusal_text(*r);
  const Loaded& l = std::get<Loaded>(outcome);
  std::string out = resume::loaded_summary(l);
  for (resume::Form f : {l.forms.students, l.forms.courses, l.forms.selections})
    out += f == resume::Form::own ? " own" : " forgiven";
  // The loaded tables, read as the test reads its own.
  records::Tables& session = tables();
  records::Tables loaded = l.tables;
  use_tables(loaded);
  for (const Student& st : live_students()) out += " " + joined(st, ',');
  for (const Course& co : live_courses()) out += " " + joined(co, ',');
  for (auto [st, co] : live_selections())
    out += " " + std::to_string(st) + ":" + std::to_string(co);
  for (int people : course_counts()) out += " " + std::to_string(people);
  use_tables(session);
  return out;
}

// Many selections, so that a fault falls among those read ahead of the
// ones being added: the first fault is still the first line's.
std::vector<BadCase> faults_among_many_selections() {
  std::vector<std::string> lines(40, "S1\tC2");
  std::vector<BadCase> out;
  // Places at the start, in the middle and on both sides of 16 and 32, where lines read ahead in
  // groups of that size would change from one group to the next. The largest is 36, because the
  // later fault three lines on must still fall within the 40 lines.
  for (std::size_t at : {0u, 5u, 15u, 16u, 17u, 31u, 32u, 36u}) {
    std::vector<std::string> bad = lines;
    bad[at] = "S9\tC2";
    // An unknown course, so its message differs from the first fault's. If the later line were
    // reported, both the line and the text would be wrong.
    bad[at + 3] = "S1\tC9";  // a later fault, read ahead with it
    out.push_back({"an unknown student among many", with_selections(select_file(bad)), "select.txt",
                   static_cast<int>(at) + 2, "没有学号为S9的学生"});
    std::vector<std::string> gap = lines;
    // An empty line is a fault of the line's shape and needs no look at the tables, so it could be
    // found earlier than an unknown key. With sound lines after it, it is not one of the empty
    // lines allowed at the end.
    gap[at] = "";
    out.push_back({"an empty line among many", with_selections(select_file(gap)), "select.txt",
                   static_cast<int>(at) + 2, "空行"});
  }
  return out;
}

// Sound files, each kind of refused file, faults among many selections, a
// full table of selections and what an editor leaves.
std::vector<SavedFiles> every_kind_of_file() {
  std::vector<SavedFiles> all{good_files()};
  for (const BadCase& c : bad_cases()) all.push_back(c.files);
  for (const BadCase& c : faults_among_many_selections()) all.push_back(c.files);
  // Ten selections fill the default table exactly and must load. With a capacity of 5, the same
  // file is refused.
  all.push_back(with_selections(select_file(std::vector<std::string>(10, "S2\tC1"))));
  all.push_back({with_lf_only(good_students) + "\n\n", as_utf8_with_mark(good_courses),
                 without_final_line_end(good_selections)});
  // Twelve selections in UTF-8: too many for the default capacity, but loaded where the limit is
  // 100. Both ends of a converted file are compared in this way.
  all.push_back(with_selections(gbk_to_utf8(select_file(std::vector<std::string>(12, "S1\tC2")))));
  return all;
}

TEST_F(ResumeLoad, FilesThatComeInBlocksOfAnySizeLoadAsTheWholeFiles) {
  const std::vector<SavedFiles> all = every_kind_of_file();
  for (const records::Limits& limits : {records::Limits{}, records::Limits{100, 16}}) {
    for (std::size_t n = 0; n < all.size(); ++n) {
      testing_support::reset_tables();
      const std::string whole = outcome_of(resume::load_tables(all[n], limits));
      for (std::size_t block : {1u, 2u, 3u, 7u, 64u}) {
        testing_support::reset_tables();
        const resume::LoadOutcome outcome =
            resume::load_tables(resume::SavedSources{in_blocks(all[n].students, block),
                                                     in_blocks(all[n].courses, block),
                                                     in_blocks(all[n].selections, block)},
                                limits);
        EXPECT_EQ(readable(outcome_of(outcome)), readable(whole))
            << "case " << n << ", blocks of " << block << ", capacity " << limits.capacity;
      }
    }
  }
}

// Lines checked in batches of any size, on threads or not, load as line by
// line: the same records, or the same first fault, also when a full table
// falls within a batch.
TEST_F(ResumeLoad, LinesCheckedOnThreadsInBatchesOfAnySizeLoadAsLineByLine) {
  const std::vector<SavedFiles> all = every_kind_of_file();
  for (const records::Limits& limits :
       {records::Limits{}, records::Limits{5, std::nullopt}, records::Limits{100, 16}}) {
    for (std::size_t n = 0; n < all.size(); ++n) {
      const resume::SavedSources sources{resume::whole(all[n].students),
                                         resume::whole(all[n].courses),
                                         resume::whole(all[n].selections)};
      testing_support::reset_tables();
      const std::string one_by_one = outcome_of(resume::load_tables(sources, limits, {0, 0, 0, 1}));
      for (int threads : {0, 1, 3})
        for (std::size_t batch : {1u, 2u, 3u, 7u, 4096u}) {
          testing_support::reset_tables();
          const resume::LoadOutcome outcome =
              resume::load_tables(sources, limits, {threads, threads, threads, batch});
          EXPECT_EQ(readable(outcome_of(outcome)), readable(one_by_one))
              << "case " << n << ", " << threads << " threads, batches of " << batch
              << ", capacity " << limits.capacity;
        }
    }
  }
}

TEST_F(ResumeLoad, AmongSelectionsReadAheadTheFirstFaultIsNamed) {
  for (const BadCase& c : faults_among_many_selections()) {
    SCOPED_TRACE(c.name);
    // Room for all 40 selections. With the default of ten, the line past the full table would be
    // refused before most of these faults were reached.
    resume::LoadOutcome outcome = resume::load_tables(c.files, {100, std::nullopt});
    const auto* refused = std::get_if<Refused>(&outcome);
    // As in the test of the bad cases, the pointer is read below, so an accepted file ends the
    // test here.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->file, c.file);
    EXPECT_EQ(refused->line, c.line);
    // The message names S9 or the empty line. That of the fault planted three lines later would
    // name C9.
    EXPECT_EQ(readable(refused->message), readable(c.message));
  }
}

// --- Texts -----------------------------------------------------------------------------

TEST(ResumeTexts, ARefusalNamesTheFileTheLineAndTheFault) {
  EXPECT_EQ(readable(resume::refusal_text({"student.txt", 3, "学号重复"})),
            readable("student.txt 第3行：学号重复"));
  EXPECT_EQ(
      readable(resume::refusal_text({"select.txt", 12, "记录超过10条（可用 --capacity 放宽）"})),
      readable("select.txt 第12行：记录超过10条（可用 --capacity 放宽）"));
  EXPECT_EQ(readable(resume::refusal_text({"course.txt", 0, "无法读取"})),
            readable("course.txt：无法读取"));
}

TEST(ResumeTexts, TheSummaryCountsWhatWasLoaded) {
  // The three numbers are students, courses and selections in this order. The forms are not given
  // and do not show in the text.
  EXPECT_EQ(readable(resume::loaded_summary({3, 2, 4})),
            readable("已载入学生 3 条、课程 2 条、选课记录 4 条。"));
  // A table without records is still named, with 0, so the sentence has the same three parts
  // whatever was loaded.
  EXPECT_EQ(readable(resume::loaded_summary({10, 0, 0})),
            readable("已载入学生 10 条、课程 0 条、选课记录 0 条。"));
}

}  // namespace
