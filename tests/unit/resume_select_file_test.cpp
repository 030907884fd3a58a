// select.txt's content: the selections of the tables by their keys, in
// table order, with CR LF after every line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
  EXPECT_EQ(readable(resume::select_file_content(testing_support::tables())),
            readable(header_line));
  EXPECT_EQ(resume::select_file_content(testing_support::tables()).size(), 13u);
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
  EXPECT_EQ(readable(resume::select_file_content(testing_support::tables())), readable(expected));
}

TEST_F(SelectFile, OnlyTheLiveSelectionsAreWritten) {
  put_student("S1", "张三");
  put_course("C1", "数学");
  put_course("C2", "英语");
  set_selections({{0, 0}, {0, 1}});
  // The course removed takes its selection with it; the other one now
  // names C2 at position 0.
  records::remove_course(testing_support::tables(), 0);
  EXPECT_EQ(readable(resume::select_file_content(testing_support::tables())),
            readable(std::string(header_line) + "S1\tC2\r\n"));
}

// A large content, given in pieces as a save writes it, is the whole
// content cut into pieces of at most 256 KiB; a piece that cannot be
// written is the last one given.
TEST_F(SelectFile, ALargeContentComesInPiecesThatMakeTheWholeOne) {
  testing_support::reset_tables({100000, std::nullopt});
  put_student("S1", "张三");
  put_student("20230003", "王五");
  put_course("C1", "数学");
  put_course("课程二", "英语");
  const std::string student_keys[] = {"S1", "20230003"}, course_keys[] = {"C1", "课程二"};
  Pairs pairs;
  std::string expected = header_line;
  for (int k = 0; k < 60000; ++k) {
    pairs.emplace_back(k % 2, k % 3 == 0 ? 1 : 0);
    expected += student_keys[k % 2] + "\t" + course_keys[k % 3 == 0 ? 1 : 0] + "\r\n";
  }
  set_selections(pairs);
  std::vector<std::string> pieces;
  resume::select_file_pieces(testing_support::tables(), [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), std::size_t{256} << 10);
    joined += piece;
  }
  EXPECT_GT(pieces.size(), 2u);
  EXPECT_TRUE(joined == expected);
  EXPECT_EQ(joined, resume::select_file_content(testing_support::tables()));

  int given = 0;
  resume::select_file_pieces(testing_support::tables(),
                             [&](std::string_view) { return ++given < 2; });
  EXPECT_EQ(given, 2);
}

TEST_F(SelectFile, TheHeaderAloneIsOnePiece) {
  std::vector<std::string> pieces;
  resume::select_file_pieces(testing_support::tables(), [&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  });
  EXPECT_EQ(pieces, std::vector<std::string>{header_line});
}

}  // namespace
