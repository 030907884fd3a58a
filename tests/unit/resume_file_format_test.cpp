// The files a resumed run loads are the files the program writes: the
// loader's names and header lines are checked against what the exports of
// the student and the course screens put on disk, so the two cannot drift
// apart.
#include <gtest/gtest.h>

#include <string>

#include "courses/course_screens.h"
#include "resume/file_format.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

using testing_support::readable;

class ResumeFileFormat : public testing_support::ScriptedSession {};

// With an empty table an export is its header line and nothing else.
TEST_F(ResumeFileFormat, StudentHeaderIsWhatTheStudentExportWrites) {
  ASSERT_EQ(students::renew_stu(), console::Flow::go_on);
  EXPECT_EQ(readable(file(std::string(resume::student_file_name))),
            readable(resume::student_header() + "\r\n"));
  EXPECT_EQ(resume::student_file_name, students::kind().file_name);
}

TEST_F(ResumeFileFormat, CourseHeaderIsWhatTheCourseExportWrites) {
  ASSERT_EQ(courses::renew_cou(), console::Flow::go_on);
  EXPECT_EQ(readable(file(std::string(resume::course_file_name))),
            readable(resume::course_header() + "\r\n"));
  EXPECT_EQ(resume::course_file_name, courses::kind().file_name);
}

}  // namespace
