// A change to several files committed whole, in process: the commit
// record's form, a commit and what it leaves, and how a start settles
// what a stopped commit left at each of its moments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saving/commit.h"
#include "saving/commit_record.h"
#include "scripted_session.h"

namespace {

namespace fs = std::filesystem;
using saving::Committed;
using saving::CommittedFile;
using saving::Settled;

// The second path has a blank and a directory in it, so the round trip also shows that these
// survive in a record.
const std::vector<CommittedFile> two_files = {
    saving::committed("student.txt", "new students\r\n"),
    saving::committed("/some where/select.txt", "new selections\r\n"),
};

// Each way a record can tell what a file held before.
const std::vector<CommittedFile> with_states = [] {
  std::vector<CommittedFile> files = two_files;
  files[0].before = {saving::FileState::Known::content, 12, 0xdeadbeef};
  files[1].before = {saving::FileState::Known::absent, 0, 0};
  files.push_back(saving::committed("course.txt", "x"));  // unknown
  return files;
}();

TEST(CommitRecord, WhatIsWrittenReadsBackAsTheSameFiles) {
  for (const std::vector<CommittedFile>& listed :
       {two_files, std::vector<CommittedFile>{}, std::vector<CommittedFile>{two_files[0]},
        with_states}) {
    std::optional<std::string> bytes = saving::record_bytes(listed);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(saving::parse_record(*bytes), listed) << *bytes;
  }
}

TEST(CommitRecord, ARecordCutShortOrChangedAnywhereIsNoRecord) {
  const std::string whole = *saving::record_bytes(two_files);
  // Runs from the empty string to all but the last byte. The strict comparison leaves out the full
  // length, which is a valid record.
  for (std::size_t length = 0; length < whole.size(); ++length)
    EXPECT_FALSE(saving::parse_record(whole.substr(0, length))) << "cut at " << length;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string changed = whole;
    // Flipping the lowest bit always changes the byte, yet turns '0' into '1' and '8' into '9'. A
    // decimal digit stays a digit, so a check of the form alone would miss such a change.
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(saving::parse_record(changed)) << "byte " << at << " changed";
  }
  // Bytes after a complete record spoil it too, so the parser may not stop at the end of what it
  // understands.
  EXPECT_FALSE(saving::parse_record(whole + "x"));
}

TEST(CommitRecord, APathThatALineCannotHoldIsRefused) {
  // The content "x" is the same each time, so the path alone causes the refusal, which comes back
  // as an empty optional.
  for (std::string path : {"a\tb", "a\nb", "a\rb", ""})
    EXPECT_FALSE(saving::record_bytes({saving::committed(path, "x")})) << path;
}

// CRC-32C one bit at a time, the plainest form of it.
std::uint32_t crc32c_bit_by_bit(std::string_view bytes) {
  // The register starts as all ones and is inverted at the end, so empty input gives ~0xFFFFFFFF =
  // 0, the first value in the table of known checksums below.
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied or skipped without a branch. The constant is the bit-reversed CRC-32C polynomial,
    // which goes with shifting right.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
  }
  return ~c;
}

// Checks both implementations in three steps: against known values, against the bit-by-bit form on
// many short slices, and with a content split in two. The known values come first because they
// don't depend on the reference function above.
TEST(CommitRecord, TheChecksumIsCrc32cByInstructionAndByTableAlike) {
  // The published check value, and the test vectors of iSCSI's CRC-32C.
  const std::string counting = [] {
    std::string s;
    // Gives 4 * 256 = 1024 bytes, enough for the slices below, which end at byte 280 and byte 703
    // at the furthest.
    for (int round = 0; round < 4; ++round)
      for (int n = 0; n < 256; ++n) s += static_cast<char>(n);
    return s;
  }();
  std::string rising, falling;
  for (int n = 0; n < 32; ++n) {
    rising += static_cast<char>(n);
    falling += static_cast<char>(31 - n);
  }
  // The strings with zero bytes are built by count or by appending, since a plain literal would
  // end at its first zero.
  const std::pair<std::string, std::uint32_t> known[] = {
      {"", 0x00000000u},
      {"123456789", 0xE3069283u},
      {std::string(32, '\0'), 0x8A9136AAu},
      {std::string(32, '\xff'), 0x62A8AB43u},
      {rising, 0x46DD794Eu},
      {falling, 0x113FDB5Cu},
  };
  for (const auto& [bytes, crc] : known) {
    EXPECT_EQ(saving::checksum_of(bytes), crc) << bytes.size() << " bytes";
    EXPECT_EQ(saving::checksum_by_table(bytes), crc) << bytes.size() << " bytes";
  }
  // Every length and every start within a word, high bytes included, so the
  // eight-at-a-time steps and the bytes after them agree with the plain
  // form, both ways.
  for (std::size_t start = 0; start < 8; ++start)
    for (std::size_t length = 0; start + length <= 80; ++length) {
      // Eight neighbouring starts meet every alignment within an eight-byte word, wherever the
      // buffer lies. From offset 200 the longer slices hold values above 127 and then wrap from
      // 255 to 0.
      std::string_view part = std::string_view(counting).substr(200 + start, length);
      EXPECT_EQ(saving::checksum_of(part), crc32c_bit_by_bit(part))
          << "start " << start << ", length " << length;
      EXPECT_EQ(saving::checksum_by_table(part), crc32c_bit_by_bit(part))
          << "start " << start << ", length " << length;
    }
  // A content checksummed piece by piece, cut anywhere, as in one piece.
  const std::string_view whole = std::string_view(counting).substr(3, 700);
  // 0 and 700 leave one side empty, 7, 8 and 9 lie around one eight-byte step, and 699 leaves a
  // tail of a single byte.
  for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 350u, 699u, 700u}) {
    const std::string_view head = whole.substr(0, cut), tail = whole.substr(cut);
    // The second argument is the finished checksum of the head, final inversion included, so the
    // function has to undo that inversion before it goes on. For an empty head it is 0, the same
    // as starting afresh.
    EXPECT_EQ(saving::checksum_of(tail, saving::checksum_of(head)), crc32c_bit_by_bit(whole))
        << "cut at " << cut;
    EXPECT_EQ(saving::checksum_by_table(tail, saving::checksum_by_table(head)),
              crc32c_bit_by_bit(whole))
        << "cut at " << cut;
  }
  EXPECT_TRUE(saving::holds(saving::committed("f", "abc"), "abc"));
  // One content has the right length and a wrong last byte, the next the right beginning and an
  // extra byte; both must be told apart from the recorded one.
  EXPECT_FALSE(saving::holds(saving::committed("f", "abc"), "abd"));
  EXPECT_FALSE(saving::holds(saving::committed("f", "abc"), "abcd"));
}

class Committing : public testing_support::ScriptedSession {
 public:
  // For the moments of the table below.
  using ScriptedSession::dir;
  using ScriptedSession::write_file;

  // The files that settle() is asked to look after; a commit itself takes its names from the
  // change it is given.
  const std::array<std::string_view, 2> names = {"student.txt", "select.txt"};

  // The commits of the test's run.
  saving::Committer commits;

  // The names in the directory that begin with a dot.
  std::vector<std::string> hidden() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir())) {
      std::string name = e.path().filename().string();
      if (name[0] == '.') found.push_back(name);
    }
    return found;
  }
  void put_old() const {
    write_file("student.txt", "old students");
    write_file("select.txt", "old selections");
  }
  // What a commit of the two new contents leaves at each of its moments.
  void put_staged() const {
    write_file(".student.txt.saving", "new students");
    write_file(".select.txt.saving", "new selections");
  }
  // The record of the change from the old contents to the new ones.
  static CommittedFile changed(const char* path, std::string_view before, std::string_view after) {
    CommittedFile f = saving::committed(path, after);
    f.before = {saving::FileState::Known::content, before.size(), saving::checksum_of(before)};
    return f;
  }
  std::string record() const {
    return *saving::record_bytes({changed("student.txt", "old students", "new students"),
                                  changed("select.txt", "old selections", "new selections")});
  }
  void expect_files(std::string_view students, std::string_view selections) const {
    EXPECT_EQ(file("student.txt"), students);
    EXPECT_EQ(file("select.txt"), selections);
  }
};

TEST_F(Committing, EveryFileTakesItsNewContentAndNoPieceIsLeft) {
  put_old();
  const std::array<saving::NewContent, 3> change = {{{"student.txt", "new students"},
                                                     {"select.txt", "new selections"},
                                                     {"course.txt", "new courses"}}};
  EXPECT_EQ(commits.commit(change), Committed::saved);
  expect_files("new students", "new selections");
  EXPECT_EQ(file("course.txt"), "new courses");
  EXPECT_EQ(hidden(), std::vector<std::string>{});
}

// A content made piece by piece as it is written is committed as the same
// content given whole, alone or with other files.
TEST_F(Committing, AContentGivenInPiecesIsCommittedAsTheWholeOne) {
  put_old();
  auto pieces = [](const files::PieceSink& put) {
    for (std::string_view piece : {"new ", "", "selec", "tions"})
      if (!put(piece)) return;
  };
  const std::array<saving::NewContent, 2> change = {
      {{"student.txt", "new students"}, {"select.txt", {}, pieces}}};
  EXPECT_EQ(commits.commit(change), Committed::saved);
  expect_files("new students", "new selections");
  EXPECT_EQ(hidden(), std::vector<std::string>{});

  const std::array<saving::NewContent, 1> alone = {{{"select.txt", {}, pieces}}};
  write_file("select.txt", "old");
  EXPECT_EQ(commits.commit(alone), Committed::saved);
  EXPECT_EQ(file("select.txt"), "new selections");
}

TEST_F(Committing, AFailureBeforeTheRecordLeavesEveryFileAsItWas) {
  // Whichever file's new content cannot be made, the one made before it
  // goes too.
  for (const char* blocked : {".student.txt.saving", ".select.txt.saving"}) {
    SCOPED_TRACE(blocked);
    put_old();
    fs::create_directory(fs::path(dir()) / blocked);
    write_file(std::string(blocked) + "/inside", "a directory that cannot be removed");
    const std::array<saving::NewContent, 2> change = {
        {{"student.txt", "new students"}, {"select.txt", "new selections"}}};
    EXPECT_EQ(commits.commit(change), Committed::cannot_open);
    expect_files("old students", "old selections");
    EXPECT_EQ(hidden(), std::vector<std::string>{blocked});
    fs::remove_all(fs::path(dir()) / blocked);
  }
}

TEST_F(Committing, AStartSettlesWhatACommitStoppedAtAnyMomentLeft) {
  struct Case {
    const char* moment;
    void (*leave)(const Committing&);
    Settled settled;
    bool changed;  // the files hold the new contents afterwards
  };
  const Case cases[] = {
      {"nothing pending", [](const Committing&) {}, Settled::nothing_pending, false},
      {"the new contents written, no record", [](const Committing& t) { t.put_staged(); },
       Settled::cleared, false},
      {"the record written but not yet renamed into place",
       [](const Committing& t) {
         t.put_staged();
         t.write_file(saving::commit_record_draft, t.record());
       },
       Settled::cleared, false},
      {"the record in place, no rename yet",
       [](const Committing& t) {
         t.put_staged();
         t.write_file(saving::commit_record_name, t.record());
       },
       Settled::rolled_forward, true},
      {"the record in place, one file renamed",
       [](const Committing& t) {
         t.put_staged();
         fs::rename(fs::path(t.dir()) / ".student.txt.saving", fs::path(t.dir()) / "student.txt");
         t.write_file(saving::commit_record_name, t.record());
       },
       Settled::rolled_forward, true},
      {"every file renamed, the record not yet removed",
       [](const Committing& t) {
         t.write_file("student.txt", "new students");
         t.write_file("select.txt", "new selections");
         t.write_file(saving::commit_record_name, t.record());
       },
       Settled::rolled_forward, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    for (const std::string& h : hidden()) fs::remove(fs::path(dir()) / h);
    put_old();
    c.leave(*this);
    EXPECT_EQ(saving::settle(names).outcome, c.settled);
    if (c.changed)
      expect_files("new students", "new selections");
    else
      expect_files("old students", "old selections");
    EXPECT_EQ(hidden(), std::vector<std::string>{});
    // Settling again finds nothing.
    EXPECT_EQ(saving::settle(names).outcome, Settled::nothing_pending);
  }
}

// What a refused start leaves: every file and every piece as it was.
void expect_untouched(const Committing& t, std::string_view students, std::string_view selections,
                      const std::vector<std::string>& hidden) {
  t.expect_files(students, selections);
  EXPECT_EQ(t.hidden(), hidden);
}

TEST_F(Committing, ARecordIsCarriedOutOnlyWhenEveryFileIsAsItSays) {
  using saving::Refusal;
  const std::string record_name = saving::commit_record_name;
  struct Case {
    const char* state;
    void (*leave)(const Committing&);
    Refusal refusal;
    const char* named;  // the file the refusal names
  };
  const Case cases[] = {
      {"one waiting content is not the recorded one",
       [](const Committing& t) {
         t.write_file(".student.txt.saving", "new studentz");
         t.write_file(".select.txt.saving", "new selections");
       },
       Refusal::file_moved_on, ".student.txt.saving"},
      {"one waiting content is cut short",
       [](const Committing& t) {
         t.write_file(".student.txt.saving", "new students");
         t.write_file(".select.txt.saving", "new select");
       },
       Refusal::file_moved_on, ".select.txt.saving"},
      {"a file moved on since the record was made, its content waiting",
       [](const Committing& t) {
         t.put_staged();
         t.write_file("select.txt", "newer selections");
       },
       Refusal::file_moved_on, "select.txt"},
      {"a file renamed, then changed again",
       [](const Committing& t) {
         t.write_file(".select.txt.saving", "new selections");
         t.write_file("student.txt", "new students and one more");
       },
       Refusal::file_moved_on, "student.txt"},
      {"a waiting content that cannot be read",
       [](const Committing& t) {
         t.write_file(".select.txt.saving", "new selections");
         fs::create_directory(fs::path(t.dir()) / ".student.txt.saving");
       },
       Refusal::step_failed, ".student.txt.saving"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    for (const std::string& h : hidden()) fs::remove_all(fs::path(dir()) / h);
    put_old();
    write_file(record_name, record());
    c.leave(*this);
    const std::string students = file("student.txt"), selections = file("select.txt");
    const std::vector<std::string> left = hidden();
    saving::Settlement s = saving::settle(names);
    EXPECT_EQ(s.outcome, Settled::refused);
    EXPECT_EQ(s.refusal, c.refusal);
    EXPECT_EQ(s.file, c.named);
    expect_untouched(*this, students, selections, left);
  }
}

TEST_F(Committing, ARecordThatIsDamagedUnreadableOrNamesAnotherFileChangesNothing) {
  using saving::Refusal;
  const std::string whole = record();
  struct Case {
    const char* state;
    std::string record;  // its bytes, or empty for a directory in its place
    Refusal refusal;
  };
  const std::vector<Case> cases = {
      {"cut short", whole.substr(0, whole.size() - 3), Refusal::damaged_record},
      {"one byte changed", std::string(whole).replace(30, 1, "x"), Refusal::damaged_record},
      {"a directory in its place", "", Refusal::unreadable_record},
      {"a file outside the directory",
       *saving::record_bytes({saving::committed("../select.txt", "new selections")}),
       Refusal::foreign_path},
      {"a file no save writes",
       *saving::record_bytes({saving::committed("notes.txt", "new selections")}),
       Refusal::foreign_path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    for (const std::string& h : hidden()) fs::remove_all(fs::path(dir()) / h);
    put_old();
    put_staged();
    if (c.record.empty()) {
      fs::create_directory(fs::path(dir()) / saving::commit_record_name);
    } else {
      write_file(saving::commit_record_name, c.record);
    }
    const std::vector<std::string> left = hidden();
    saving::Settlement s = saving::settle(names);
    EXPECT_EQ(s.outcome, Settled::refused);
    EXPECT_EQ(s.refusal, c.refusal);
    expect_untouched(*this, "old students", "old selections", left);
    EXPECT_FALSE(fs::exists(fs::path(dir()).parent_path() / "select.txt"));
    EXPECT_FALSE(fs::exists(fs::path(dir()) / "notes.txt"));
  }
}

TEST_F(Committing, ARecordOfTheFirstVersionIsCarriedOutWhenItsContentsMatch) {
  auto first_version = [](std::vector<CommittedFile> files) {
    // Version 1 had no before fields: the same lines without them.
    std::string body = "course-select commit 1\n";
    for (const CommittedFile& f : files) {
      char sum[9];
      std::snprintf(sum, sizeof sum, "%08x", f.checksum);
      body += std::to_string(f.length) + "\t" + sum + "\t" + f.path + "\n";
    }
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", saving::checksum_of(body));
    return body + "end\t" + sum + "\n";
  };
  const std::string v1 = first_version({saving::committed("student.txt", "new students"),
                                        saving::committed("select.txt", "new selections")});
  ASSERT_TRUE(saving::parse_record(v1));

  put_old();
  put_staged();
  write_file(saving::commit_record_name, v1);
  EXPECT_EQ(saving::settle(names).outcome, Settled::rolled_forward);
  expect_files("new students", "new selections");
  EXPECT_EQ(hidden(), std::vector<std::string>{});

  put_old();
  write_file(".student.txt.saving", "new students");
  write_file(".select.txt.saving", "other selections");
  write_file(saving::commit_record_name, v1);
  EXPECT_EQ(saving::settle(names).outcome, Settled::refused);
  expect_files("old students", "old selections");
  EXPECT_EQ(hidden().size(), 3u);
}

}  // namespace
