// The real program with piped input through every course screen: entry,
// lookups, the list, the edit and the removal, with course.txt as it is left
// on disk.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/screen_ops.h"
#include "run_program.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramDir;
using testing_support::ProgramRun;
using testing_support::readable;

const std::string banner{console::banner};
const std::string cls{console::clear_sequence};
const std::string start{console::start_colours};
const std::string reset{console::reset_colours};
const std::string pause = std::string(console::pause_prompt) + "\n";

const std::string answer_prompt =
    "\n                                                      "
    "\n                        请输入：";
const std::string home_menu = banner +
    "\n\n                        请选择你要进行的操作："
    "\n\n                             1.学生操作"
    "\n                             2.课程操作"
    "\n                             3.开始选课"
    "\n                             4.选课统计"
    "\n                             5.退出系统" +
    answer_prompt;
const std::string record_choices =
    "\n\n                             1.添加"
    "\n                             2.查询"
    "\n                             3.显示"
    "\n                             4.返回主页面";
const std::string course_menu =
    banner + "\n\n                 请选择你要对课程记录进行的操作：" + record_choices + answer_prompt;
const std::string student_menu =
    banner + "\n\n                 请选择你要对学生记录进行的操作：" + record_choices + answer_prompt;
const std::string bye = cls + cls + "BYE!" + reset;

const std::string titles = "代码\t名称\t性质\t总学时\t学分\t开课学期\n";
const std::string question = "\n录入成功，继续录入输入y，返回上一级请按任意键：";
const std::string file_header = "代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数\r\n";

const std::string search_menu = "\n请选择查询方式：\n  1.课程号查询\n  2.课程名查询\n请选择：";
const std::string header7 = "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期\t选修人数";
const std::string header6 = "\n\n\t代码\t名称\t性质\t总学时\t学分\t开课学期";
const std::string rule_65 = "\n\t-----------------------------------------------------------------";
const std::string rule_57 = "\n\t---------------------------------------------------------";
const std::string rule_61 = "\n\t-------------------------------------------------------------";
const std::string list_menu = "\n\t1.修改\n\t2.删除\n\t3.返回\n\n  选择要进行的操作：";
const std::string key_prompt = "\n输入需要编辑的课程号：";
const std::string before_change = "\n这是修改前的数据，请依次输入修改值：\n\t";
const std::string done = "修改成功！\n";

using Course = std::array<std::string, 6>;
const Course math = {"MA101", "高等数学", "必修", "64", "4", "2024春"};
const Course english = {"EN201", "大学英语", "必修", "48", "3", "2024秋"};
const Course art = {"AR301", "美术鉴赏", "选修", "32", "2", "2025春"};

std::string joined(const Course& c, char sep) {
  std::string out = c[0];
  for (std::size_t f = 1; f < c.size(); ++f) out += sep + c[f];
  return out;
}
std::string typed(const Course& c) { return joined(c, ' ') + "\n"; }
std::string row7(const Course& c, int people) {
  return "\n\t" + joined(c, '\t') + "\t\t" + std::to_string(people) + "\n";
}
std::string file_of(const std::vector<std::pair<Course, int>>& lines) {
  std::string out = file_header;
  for (const auto& [c, people] : lines) out += joined(c, '\t') + "\t\t" + std::to_string(people) + "\r\n";
  return out;
}

// A script and the transcript it should give, built up together.
struct Session {
  std::string input;
  std::string expected = start + home_menu;

  // From the main menu: the courses typed in one entry visit, back home.
  Session& enter_courses(const std::vector<Course>& courses) {
    input += "2\n1\n";
    expected += cls + course_menu + cls + titles;
    for (std::size_t n = 0; n < courses.size(); ++n) {
      input += typed(courses[n]) + (n + 1 < courses.size() ? "y\n" : "n\n");
      expected += question;
    }
    expected += cls + home_menu;
    return *this;
  }

  // From the main menu: students known by number alone, back home.
  Session& enter_students(const std::vector<std::string>& ids) {
    input += "1\n1\n";
    expected += cls + student_menu + cls + "学号\t姓名\t性别\t年龄\t系别\t班级\t联系方式\n";
    for (std::size_t n = 0; n < ids.size(); ++n) {
      input += ids[n] + " 张三 男 20 计算机 一班 123\n" + (n + 1 < ids.size() ? "y\n" : "n\n");
      expected += question;
    }
    expected += cls + home_menu;
    return *this;
  }

  // From the main menu: one selection recorded, back home.
  Session& choose(const std::string& student, const std::string& course) {
    input += "3\n" + student + "\n" + course + "\n\n";
    expected += cls + banner + "\n\n                 请输入选课人学号：" +
                "\n\n                 请输入选修课程号：" + "\n                 录入成功!\n" + pause +
                cls + home_menu;
    return *this;
  }

  // From the main menu to the course menu.
  Session& course_menu_from_home() {
    input += "2\n";
    expected += cls + course_menu;
    return *this;
  }

  // From the course menu: the list of these rows, then one list choice.
  Session& list(const std::vector<std::pair<Course, int>>& rows, const std::string& answer) {
    input += "3\n" + answer;
    expected += cls + cls + header7 + rule_61;
    for (const auto& [c, people] : rows) expected += row7(c, people);
    expected += list_menu;
    return *this;
  }

  // From the course menu: home, then the end of the run.
  ProgramRun quit(const ProgramDir& dir) {
    input += "4\n5\n";
    expected += cls + home_menu + bye;
    return dir.run(input);
  }
};

void expect_transcript(const ProgramRun& run, const Session& s) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, s.expected) << "got:\n" << readable(run.out) << "\nexpected:\n" << readable(s.expected);
}

TEST(CoursesProgram, EntryThenTheListWithCountsAndBack) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math, english}).course_menu_from_home().list({{math, 0}, {english, 0}}, "3\n");
  s.expected += cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}})) << readable(dir.file("course.txt"));
}

TEST(CoursesProgram, EntryRefusesAUsedCodeAndAnOverLongValue) {
  ProgramDir dir;
  Session s;
  s.input += "2\n1\n" + typed(math) + "y\n" + "MA101 计算机科学导论 选修 32 2 2025春\n计算机\n" +
             typed(english) + "n\n";
  s.expected += cls + course_menu + cls + titles + question +
                "\n名称过长（最多8字节），请重新输入：" + "该课程号已存在，请重新输入！\n" + question + cls +
                home_menu;
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}}));
}

TEST(CoursesProgram, LookupsFoundAndNotFound) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math, english}).course_menu_from_home();
  s.input += "2\n1\nEN201\n\n";
  s.expected += cls + cls + search_menu + cls + "\n输入课程号:" + cls + "查找成功!" + header7 + rule_65 +
                row7(english, 0) + pause + cls + course_menu;
  s.input += "2\n1\nen201\n\n";
  s.expected += cls + cls + search_menu + cls + "\n输入课程号:" + cls + "没有此课程号！\n" + pause + cls +
                course_menu;
  s.input += "2\n2\n高等数学\n\n";
  s.expected += cls + cls + search_menu + cls + "\n输入课程名:" + cls + "查找成功!" + header7 + rule_57 +
                row7(math, 0) + pause + cls + course_menu;
  s.input += "2\n2\n高等\n\n";
  s.expected += cls + cls + search_menu + cls + "\n输入课程名:" + cls + "没有此课程名！" + pause + cls +
                course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

// Two students, three courses, three selections: S1 and S2 take AR301, S1
// takes EN201.
Session with_selections() {
  Session s;
  s.enter_students({"S1", "S2"}).enter_courses({math, english, art});
  s.choose("S1", "AR301").choose("S2", "AR301").choose("S1", "EN201");
  return s;
}

TEST(CoursesProgram, ChoosingRewritesNothingSoTheFileLagsBehind) {
  ProgramDir dir;
  Session s = with_selections();
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {english, 0}, {art, 0}}));
}

TEST(CoursesProgram, EditingShowsSixColumnsAndKeepsTheCounts) {
  ProgramDir dir;
  Session s = with_selections();
  s.course_menu_from_home().list({{math, 0}, {english, 1}, {art, 2}}, "1\n");
  const Course changed = {"EN202", "英语", "选修", "32", "2", "2025秋"};
  s.input += "EN201\nMA101 英语 选修 32 2 2025秋\nEN202\n\n";
  s.expected += key_prompt + cls + header6 + rule_61 + "\n\tEN201\t大学英语\t必修\t48\t3\t2024秋\n" +
                before_change + "\n此课程号已存在，重新输入：" + cls + done + pause + cls + course_menu;
  s.list({{math, 0}, {changed, 1}, {art, 2}}, "3\n");
  s.expected += cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}, {changed, 1}, {art, 2}}))
      << readable(dir.file("course.txt"));
}

TEST(CoursesProgram, RemovingTheFirstCourseMovesTheOthersWithTheirSelections) {
  ProgramDir dir;
  Session s = with_selections();
  s.course_menu_from_home().list({{math, 0}, {english, 1}, {art, 2}}, "2\n");
  s.input += "MA101\n\n";
  s.expected += key_prompt + cls + cls + done + pause + cls + course_menu;
  s.list({{english, 1}, {art, 2}}, "3\n");
  s.expected += cls + course_menu;
  // The statistics screen still pairs every selection with its course.
  s.input += "4\n4\n\n";
  s.expected += cls + home_menu + cls + banner;
  ProgramRun run = dir.run(s.input + "5\n");
  ASSERT_EQ(run.exit_status, 0);
  ASSERT_GE(run.out.size(), s.expected.size());
  EXPECT_EQ(run.out.substr(0, s.expected.size()), s.expected) << readable(run.out);
  std::string statistics = run.out.substr(s.expected.size());
  EXPECT_EQ(dir.file("course.txt"), file_of({{english, 1}, {art, 2}}));
  // Each remaining selection names its own course: AR301 twice, EN201 once.
  auto count = [&](const std::string& word) {
    int n = 0;
    for (std::size_t at = statistics.find(word); at != std::string::npos; at = statistics.find(word, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("AR301"), 2) << readable(statistics);
  EXPECT_EQ(count("EN201"), 1) << readable(statistics);
  EXPECT_EQ(count("MA101"), 0) << readable(statistics);
}

TEST(CoursesProgram, RemovingTheOnlyCourseClearsOnceAndLeavesTheHeader) {
  ProgramDir dir;
  Session s;
  s.enter_students({"S1", "S2"}).enter_courses({art}).choose("S1", "AR301").choose("S2", "AR301");
  s.course_menu_from_home().list({{art, 2}}, "2\n");
  s.input += "AR301\n\n";
  s.expected += key_prompt + cls + done + pause + cls + course_menu;
  s.input += "3\n\n";
  s.expected += cls + "\n还没有录入信息！\n" + pause + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_header);
}

TEST(CoursesProgram, AnUnknownCodeOnTheEditAndRemovalScreens) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  for (const char* choice : {"1\n", "2\n"}) {
    s.list({{math, 0}}, choice);
    s.input += "MA1011\n\n";
    s.expected += key_prompt + "\n此课程号不存在！\n" + pause + cls + course_menu;
  }
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, AnEntryFileThatCannotBeOpenedLeadsToTheCourseMenu) {
  ProgramDir dir;
  fs::create_directory(fs::path(dir.path()) / "course.txt");
  Session s;
  s.input += "2\n1\n\n";
  s.expected += cls + course_menu + cls + "打开文件失败！" + pause + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

TEST(CoursesProgram, WriteFailuresAreShownAndPausedOn) {
  ProgramDir dir;
  fs::create_symlink("/dev/full", fs::path(dir.path()) / "course.txt");
  const std::string failed = "\n写入文件失败,无法保存至文件。\n";
  Session s;
  s.input += "2\n1\n" + typed(math) + "\nn\n\n";
  s.expected += cls + course_menu + cls + titles + failed + pause + question + failed + pause + cls + home_menu;
  ProgramRun run = dir.run(s.input + "5\n");
  s.expected += bye;
  expect_transcript(run, s);
}

TEST(CoursesProgram, TheEleventhCourseIsRefused) {
  ProgramDir dir;
  std::vector<Course> ten;
  std::vector<std::pair<Course, int>> lines;
  for (int n = 0; n < 10; ++n) {
    ten.push_back({"K" + std::to_string(n), "课程" + std::to_string(n), "必修", "16", "1", "2024春"});
    lines.emplace_back(ten.back(), 0);
  }
  Session s;
  s.input += "2\n1\n";
  s.expected += cls + course_menu + cls + titles;
  for (const Course& c : ten) {
    s.input += typed(c) + "y\n";
    s.expected += question;
  }
  s.input += "\n";
  s.expected += "课程记录已满（最多10条），无法继续录入！\n" + pause + cls + home_menu;
  s.course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of(lines));
}

TEST(CoursesProgram, EndOfInputInsideARecordKeepsWhatWasAccepted) {
  ProgramDir dir;
  // The earlier run's line goes only if the accepted course is saved by a
  // rewrite, not merely appended.
  dir.write_file("course.txt", file_of({{art, 4}}));
  ProgramRun run = dir.run("2\n1\n" + typed(math) + "y\nEN201 大学英语 必修");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, start + home_menu + cls + course_menu + cls + titles + question + reset)
      << readable(run.out);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, EndOfInputInsideTheEditLeavesTheCourseAndTheFile) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home().list({{math, 0}}, "1\n");
  s.input += "MA101\nMA102 线性代数";
  s.expected += key_prompt + cls + header6 + rule_61 + "\n\tMA101\t高等数学\t必修\t64\t4\t2024春\n" +
                before_change + reset;
  ProgramRun run = dir.run(s.input);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

TEST(CoursesProgram, ATypoAtTheSearchModeShowsItAgainAfterOneClear) {
  ProgramDir dir;
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  s.input += "2\n7\nabc\n1\nMA101\n\n";
  s.expected += cls + cls + search_menu + cls + search_menu + cls + search_menu + cls + "\n输入课程号:" + cls +
                "查找成功!" + header7 + rule_65 + row7(math, 0) + pause + cls + course_menu;
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
}

TEST(CoursesProgram, AnEarlierRunsFileIsCutToTheTable) {
  ProgramDir dir;
  dir.write_file("course.txt", file_of({{english, 3}, {art, 1}}));
  Session s;
  s.enter_courses({math}).course_menu_from_home();
  ProgramRun run = s.quit(dir);
  expect_transcript(run, s);
  EXPECT_EQ(dir.file("course.txt"), file_of({{math, 0}}));
}

}  // namespace
