// The files a resumed run loads are the files the program writes: the
// loader's names and header lines are checked against what the rewrites of
// the student and the course tables put on disk, so the two cannot drift
// apart.
#include <gtest/gtest.h>

#include <string>

#include "courses/course_screens.h"
#include "records/file_format.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

using testing_support::readable;

class ResumeFileFormat : public testing_support::ScriptedSession {};

// With an empty table an export is its header line and nothing else.
TEST_F(ResumeFileFormat, StudentHeaderIsWhatTheStudentExportWrites) {
  ASSERT_EQ(students::renew_stu(files()), console::Flow::go_on);
  EXPECT_EQ(readable(file(std::string(records::student_file_name))),
            readable(records::student_header() + "\r\n"));
  EXPECT_EQ(records::student_file_name, records::student_file().name);
}

TEST_F(ResumeFileFormat, CourseHeaderIsWhatTheCourseExportWrites) {
  ASSERT_EQ(courses::renew_cou(files()), console::Flow::go_on);
  EXPECT_EQ(readable(file(std::string(records::course_file_name))),
            readable(records::course_header() + "\r\n"));
  EXPECT_EQ(records::course_file_name, records::course_file().name);
}

}  // namespace
