// select.txt's content: the selections of the tables by their keys, in
// table order, with CR LF after every line.
#include <gtest/gtest.h>

#include <string>

#include "filled_tables.h"
#include "records/tables.h"
#include "resume/select_file.h"
#include "scripted_session.h"

namespace {

using namespace testing_support;
using testing_support::readable;

class SelectFile : public ScriptedSession {};

constexpr char header_line[] = "学号\t课程号\r\n";

TEST_F(SelectFile, NoSelectionsLeaveTheHeaderAlone) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  EXPECT_EQ(readable(resume::select_file_content()), readable(header_line));
  EXPECT_EQ(resume::select_file_content().size(), 13u);
}

TEST_F(SelectFile, EachSelectionIsALineOfItsStudentsNumberAndItsCoursesCode) {
  put_student("S1", "张三");
  put_student("学生二", "李四");
  put_student("20230003", "王五");
  put_course("C1", "数学");
  put_course("课程二", "英语");
  // In table order, whatever the order of the records they name, and a pair
  // chosen twice is written twice.
  set_selections({{2, 1}, {0, 0}, {1, 1}, {2, 1}});
  const std::string expected = std::string(header_line) +
      "20230003\t课程二\r\n"
      "S1\tC1\r\n"
      "学生二\t课程二\r\n"
      "20230003\t课程二\r\n";
  EXPECT_EQ(readable(resume::select_file_content()), readable(expected));
}

TEST_F(SelectFile, OnlyTheLiveSelectionsAreWritten) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  put_course("C2", "英语");
  set_selections({{0, 0}, {0, 1}});
  // The course removed takes its selection with it; the other one now
  // names C2 at position 0.
  records::remove_course(0);
  EXPECT_EQ(readable(resume::select_file_content()),
            readable(std::string(header_line) + "S1\tC2\r\n"));
}

}  // namespace
