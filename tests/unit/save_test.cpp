// The file layer in process: how a save replaces an export file, what it
// refuses at once, where it falls back to writing in place, and what the
// process is given before any file is opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expected_records.h"
#include "expected_texts.h"
#include "fail_if_blocked.h"
#include "platform/file_system.h"
#include "saving/whole_file.h"
#include "scripted_session.h"
#include "students/student_screens.h"

namespace {

namespace fs = std::filesystem;
using files::Access;
using files::Content;
using files::Opened;
using files::Saved;
using files::Written;
using testing_support::readable;

using namespace expected;

// Runs saves and appends on real files in the session's folder, then looks at what the disk holds:
// bytes, permission bits, inode numbers, links and leftover hidden names. Many tests walk a table
// of cases in one shared folder, so a round first clears the name and resets the folder's mode,
// which an earlier round may have changed. Where permissions matter, the case is arranged with the
// runner's own rights and only the call under test runs inside an AsOrdinaryUser scope. Checks
// that alter a whole process run in a forked child, which answers through its exit status.
const std::string old_content = file_of({zhang, li});
const std::string new_content = file_of({wang});

// Used as both user and group number, since setegid is given it too.
constexpr uid_t nobody = 65534;

// Permission bits bind an ordinary user only: root may write anything. So
// while the tests run as root, a case about them takes nobody's effective
// ids for as long as it needs them.
class AsOrdinaryUser {
 public:
  // The group is changed first: once the effective user is no longer root, the process may not
  // change its group. When the tests do not run as root, nothing is changed.
  AsOrdinaryUser() {
    if (geteuid() == 0 && (setegid(nobody) != 0 || seteuid(nobody) != 0))
      ADD_FAILURE() << "could not take nobody's ids";
  }
  // The reverse order of the constructor, because root's uid is needed to set the gid. Only the
  // effective ids were changed, so the process may still return to 0. Testing the two separately
  // also undoes a constructor that got no further than the group.
  ~AsOrdinaryUser() {
    if (geteuid() == nobody && seteuid(0) != 0) ADD_FAILURE() << "could not take root's uid back";
    if (getegid() == nobody && setegid(0) != 0) ADD_FAILURE() << "could not take root's gid back";
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
};

using testing_support::FailIfBlocked;

// lstat describes a link itself and not the file it leads to. The word struct is needed because a
// function named stat hides the type.
struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}
// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky.
mode_t permissions(const std::string& path) { return status_of(path).st_mode & 07777; }

// The names in a directory that begin with a dot: where a save's hidden
// file would show.
std::vector<std::string> hidden_names(const std::string& dir) {
  std::vector<std::string> names;
  // The iterator leaves out "." and "..", so a folder without hidden files gives an empty list.
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// Sets the umask for as long as it lives.
class Umask {
 public:
  // umask sets the new mask and returns the old one, so this one call does both.
  explicit Umask(mode_t mask) : before_(umask(mask)) {}
  ~Umask() { umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before_;  // the umask to give back
};

class Saving : public testing_support::ScriptedSession {
 protected:
  std::string at(const std::string& name) const { return (fs::path(dir()) / name).string(); }
  // A file's bytes, or what else stands at the name.
  std::string what_is_at(const std::string& name) const {
    // symlink_status does not follow links, so a link counts as "<not a file>" even when it leads
    // to a regular file.
    auto type = fs::symlink_status(at(name)).type();
    if (type == fs::file_type::regular) return file(name);
    if (type == fs::file_type::not_found) return "<nothing>";
    return "<not a file>";
  }
  // A failed ASSERT_EQ returns from this helper only; the calling test records the failure and
  // goes on.
  void make_dir_mode(mode_t mode) const { ASSERT_EQ(chmod(dir().c_str(), mode), 0); }
  void put_file(const std::string& name, const std::string& bytes, mode_t mode) const {
    write_file(name, bytes);
    // The mode is set after the write: the umask would cut a mode given at creation, and 0444
    // would keep an ordinary user from writing the bytes.
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
  }
};

// === A save by rename ==============================================================

TEST_F(Saving, ANewFileIsRenamedIntoPlaceAndKeepsThePermissions) {
  struct Case {
    const char* what;
    std::optional<mode_t> before;  // the old file's bits; none when it is missing
    mode_t mask;
    mode_t after;
  };
  // A new file gets 0666 without the mask's bits: 022 leaves 0644 and 027 leaves 0640. In the last
  // case 0666 under 077 would give 0600, so 0646 can only come from the old file's bits being put
  // on the new one.
  const Case cases[] = {
      {"a new file: 0666 less the umask", std::nullopt, 022, 0644},
      {"a new file, another umask", std::nullopt, 027, 0640},
      {"an old 0600 file stays 0600", 0600, 022, 0600},
      {"the old bits win over a narrower umask", 0646, 077, 0646},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("student.txt"));
    ino_t old_inode = 0;
    if (c.before) {
      put_file("student.txt", old_content, *c.before);
      // Old and new file exist side by side until the rename, so the new one cannot have been
      // handed the old inode number.
      old_inode = status_of(at("student.txt")).st_ino;
    }
    Umask mask(c.mask);
    EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed), Saved::saved);
    EXPECT_EQ(file("student.txt"), new_content);
    EXPECT_EQ(permissions(at("student.txt")), c.after);
    // Another inode: the new content came in by rename, not by a rewrite.
    if (c.before) {
      EXPECT_NE(status_of(at("student.txt")).st_ino, old_inode);
    }
    EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
  }
}

TEST_F(Saving, ALinkStaysALinkAndTheFileItLeadsToIsReplaced) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, where it points
    bool target_exists;
  };
  const Case cases[] = {
      {"a link into another folder", {{"student.txt", "data/real"}}, true},
      {"a chain of links", {{"student.txt", "middle"}, {"middle", "data/real"}}, true},
      {"an absolute link", {{"student.txt", at("data/real")}}, true},
      {"a link that leads nowhere yet", {{"student.txt", "data/real"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("data"));
    fs::create_directory(at("data"));
    for (const auto& [name, to] : c.links) {
      // Removes the link left by an earlier round, not what it leads to.
      fs::remove(at(name));
      fs::create_symlink(to, at(name));
    }
    if (c.target_exists) put_file("data/real", old_content, 0640);

    EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed), Saved::saved);
    for (const auto& [name, to] : c.links) {
      ASSERT_TRUE(fs::is_symlink(at(name))) << name;
      // read_symlink gives the stored text unresolved, so a relative link that had been rewritten
      // as an absolute one would fail here.
      EXPECT_EQ(fs::read_symlink(at(name)).string(), to);
    }
    EXPECT_EQ(file("data/real"), new_content);
    // Without an old target the bits depend on the umask the tests run under, so they are compared
    // only when there were bits to keep.
    if (c.target_exists) {
      EXPECT_EQ(permissions(at("data/real")), 0640u);
    }
    // Both folders are searched, because a hidden file could be left beside the target or beside
    // the link.
    EXPECT_EQ(hidden_names(at("data")), std::vector<std::string>{});
    EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
  }
}

TEST_F(Saving, WhatAKilledSaveLeftIsClearedAndNeverRead) {
  // Whatever stands at the hidden name goes, even a link planted there to
  // send the write somewhere else.
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"a half-written file", [&] { write_file(".student.txt.saving", "学号\t姓"); }},
      {"a link to another file", [&] { fs::create_symlink("victim", at(".student.txt.saving")); }},
      {"a link to nowhere", [&] { fs::create_symlink("nowhere", at(".student.txt.saving")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("student.txt", old_content, 0644);
    write_file("victim", "not to be touched");
    c.leave();
    EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed), Saved::saved);
    EXPECT_EQ(file("student.txt"), new_content);
    EXPECT_EQ(file("victim"), "not to be touched");
    // exists on the bare path would follow a dangling link and answer false with the link still
    // there; symlink_status looks at the name itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(".student.txt.saving"))));
    // A write through the planted link would have created this file.
    EXPECT_FALSE(fs::exists(at("nowhere")));
  }
}

// === Where no file can be made beside it =============================================

TEST_F(Saving, WithoutRoomForTheHiddenFileTheFileIsRewrittenInPlace) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"a folder that takes no new file", [&] { make_dir_mode(0555); }},
      {"a folder in the hidden file's way",
       [&] { fs::create_directory(at(".student.txt.saving")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Folder and file are open to everybody, so that nobody's ids can use them too and the
    // obstacle arranged next is the only thing in the way.
    make_dir_mode(0777);
    put_file("student.txt", old_content, 0666);
    ino_t old_inode = status_of(at("student.txt")).st_ino;
    c.arrange();
    {
      AsOrdinaryUser user;
      EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed),
                Saved::saved);
    }
    EXPECT_EQ(file("student.txt"), new_content);
    // The same inode means that the bytes were rewritten in the existing file; a rename would have
    // brought another.
    EXPECT_EQ(status_of(at("student.txt")).st_ino, old_inode) << "written where it is";
    // Gives the owner back the right to remove names, which 0555 took away; otherwise the cleanup
    // would fail for an ordinary user.
    make_dir_mode(0700);
    fs::remove_all(at(".student.txt.saving"));
  }
}

// === Refusals ===================================================================

TEST_F(Saving, AFileThatMayNotBeWrittenIsRefusedBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // A rename needs rights on the folder only, so in the first case it would succeed over a 0444
  // file. The save has to respect the file's own bits and refuse.
  const Case cases[] = {
      {"a read-only file in a writable folder",
       [&] { put_file("student.txt", old_content, 0444); }},
      {"a folder at the name", [&] { fs::create_directory(at("student.txt")); }},
      {"no file, and a folder that takes none", [&] { make_dir_mode(0555); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_dir_mode(0777);
    fs::remove_all(at("student.txt"));
    c.arrange();
    // Taken before the ids change, to be compared afterwards: a refusal must leave a file's bytes,
    // a folder or an empty name as it was.
    std::string before = what_is_at("student.txt");
    {
      AsOrdinaryUser user;
      EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed),
                Saved::cannot_open);
    }
    EXPECT_EQ(what_is_at("student.txt"), before);
    EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
    make_dir_mode(0700);
  }
}

TEST_F(Saving, AFifoOrASocketIsRefusedWithoutWaiting) {
  // A FIFO nobody reads, one that a reader holds open, and a socket.
  struct Case {
    const char* what;
    std::function<int()> make;  // gives a descriptor to hold, or -1
  };
  const Case cases[] = {
      {"a FIFO without a reader",
       [&] { return mkfifo(at("student.txt").c_str(), 0666) == 0 ? -1 : -2; }},
      {"a FIFO with a reader",
       [&] {
         if (mkfifo(at("student.txt").c_str(), 0666) != 0) return -2;
         // O_NONBLOCK lets the read end open although there is no writer. With this end held,
         // opening the FIFO for writing would succeed at once, so a refusal has to rest on the
         // kind of file and not on a failed open.
         return open(at("student.txt").c_str(), O_RDONLY | O_NONBLOCK);
       }},
      {"a socket",
       [&] {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The bare name is used because sun_path has room for only about a hundred bytes, which
         // the folder's full path could exceed.
         std::strcpy(address.sun_path, "student.txt");
         if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -2;
         listen(fd, 1);
         return fd;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("student.txt"));
    int held = c.make();
    // -2 says that the FIFO or socket could not be set up; -1 only says that there is no
    // descriptor to hold.
    ASSERT_NE(held, -2);
    auto type_before = fs::symlink_status(at("student.txt")).type();
    {
      // Opening a FIFO for writing waits until a reader comes, so a save that opened it plainly
      // would hang here.
      FailIfBlocked guard;
      EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed),
                Saved::cannot_open);
      files::AppendFile appending;
      EXPECT_EQ(appending.open("student.txt", Access::append_only), Opened::cannot_open);
      EXPECT_EQ(appending.open("student.txt", Access::read_and_append), Opened::cannot_open);
    }
    EXPECT_EQ(fs::symlink_status(at("student.txt")).type(), type_before) << "still there";
    EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
    if (held >= 0) close(held);
  }
}

TEST_F(Saving, ADeviceIsWrittenWhereItIs) {
  struct Case {
    const char* device;
    Saved saved;
  };
  // /dev/full can be opened but refuses the bytes with "no space left", so the result is
  // write_failed and not cannot_open.
  for (const Case& c : {Case{"/dev/null", Saved::saved}, Case{"/dev/full", Saved::write_failed}}) {
    SCOPED_TRACE(c.device);
    fs::remove(at("student.txt"));
    fs::create_symlink(c.device, at("student.txt"));
    EXPECT_EQ(saving::replace("student.txt", new_content, saving::InPlace::allowed), c.saved);
    EXPECT_TRUE(fs::is_symlink(at("student.txt")));
    // Run as root, a save that renamed a new file onto the link's target would have replaced the
    // device itself.
    EXPECT_TRUE(fs::is_character_file(c.device));
    // device + 5 skips "/dev/", so /dev/null is checked for /dev/.null.saving.
    EXPECT_FALSE(fs::exists(fs::symlink_status(std::string("/dev/.") + (c.device + 5) + ".saving")))
        << "nothing made beside it";
  }
}

// === Appending ===================================================================

TEST_F(Saving, AnAppendingFileReadsItsFirstByteAndWritesAtTheEnd) {
  files::AppendFile appending;
  ASSERT_EQ(appending.open("student.txt", Access::read_and_append), Opened::opened);
  EXPECT_EQ(appending.content(), Content::empty) << "made by the open";
  EXPECT_EQ(appending.close(), Written::written);

  write_file("student.txt", old_content);
  ASSERT_EQ(appending.open("student.txt", Access::read_and_append), Opened::opened);
  EXPECT_EQ(appending.content(), Content::not_empty);
  // content() has just read at the start of the file, and the new bytes must still land after the
  // old ones.
  EXPECT_EQ(appending.append("one more\r\n"), Written::written);
  EXPECT_EQ(appending.close(), Written::written);
  EXPECT_EQ(file("student.txt"), old_content + "one more\r\n");
  EXPECT_EQ(appending.close(), Written::write_failed) << "nothing was open";
}

TEST_F(Saving, AppendingAloneNeedsNoRightToRead) {
  make_dir_mode(0777);
  // 0222 lets anyone write and no ordinary user read, which tells the two kinds of access apart.
  put_file("student.txt", old_content, 0222);
  {
    AsOrdinaryUser user;
    files::AppendFile appending;
    EXPECT_EQ(appending.open("student.txt", Access::read_and_append), Opened::cannot_open);
    // The same object opens after a refusal, so a failed open must not leave it unusable.
    ASSERT_EQ(appending.open("student.txt", Access::append_only), Opened::opened);
    EXPECT_EQ(appending.append("x\r\n"), Written::written);
  }
  EXPECT_EQ(file("student.txt"), old_content + "x\r\n");
}

// === What the screens show ===============================================================

TEST_F(Saving, TheRewriteOfTheScreensReportsWhatTheSaveCameTo) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string shown;
    std::string file_after;
  };
  const std::string header_only = student_file_header;
  const Case cases[] = {
      {"a read-only file", [&] { put_file("student.txt", old_content, 0444); },
       open_failed_line + paused, old_content},
      {"a read-only folder, a writable file",
       [&] {
         put_file("student.txt", old_content, 0666);
         make_dir_mode(0555);
       },
       "", header_only},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(at("student.txt").c_str(), 0666), 0); },
       open_failed_line + paused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_dir_mode(0777);
    fs::remove(at("student.txt"));
    c.arrange();
    type("key\n");
    {
      AsOrdinaryUser user;
      FailIfBlocked guard;
      EXPECT_EQ(students::renew_stu(files()), console::Flow::go_on);
    }
    EXPECT_EQ(output(), c.shown) << readable(output());
    if (fs::is_regular_file(at("student.txt"))) {
      EXPECT_EQ(file("student.txt"), c.file_after);
    }
    EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
    make_dir_mode(0700);
  }
}

// === Before any file is opened ========================================================

// Runs `check` in a child process and gives its exit status: the cases
// below change what a whole process has.
int in_child(const std::function<int()>& check) {
  pid_t pid = fork();
  // _exit skips exit handlers and does not flush the output buffers copied from the parent, which
  // would otherwise be printed twice. A gtest failure recorded in the child would be lost, so a
  // check has to answer with a number.
  if (pid == 0) _exit(check());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 100 plus the signal's number, so signal 9 shows as 109, apart
  // from the small codes the checks return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(StandardDescriptors, AClosedOneIsOpenedOnTheNullDevice) {
  struct stat null_device {};
  ASSERT_EQ(stat("/dev/null", &null_device), 0);
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(testing::PrintToString(closed));
    int status = in_child([&] {
      int keep[2];
      if (pipe(keep) != 0) return 90;
      // Every standard descriptor that stays open is the pipe's end, so it
      // is plain to see whether the start left it alone.
      for (int fd = 0; fd <= 2; ++fd) dup2(fd == 0 ? keep[0] : keep[1], fd);
      for (int fd : closed) close(fd);
      files::prepare_process();
      int wrong = 0;
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        // st_rdev tells which device a node stands for, so this holds for the null device by
        // whatever path it was opened.
        bool is_null =
            fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null_device.st_rdev;
        bool is_pipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
        // Descriptors 0 and 2 both wrong give 1 + 4 = 5. With the 8 added below the sum is at most
        // 15, clear of the 90 for a failed pipe.
        if (was_closed ? !is_null : !is_pipe) wrong |= 1 << fd;
      }
      // And the next file opened takes a number past them.
      int next = open("/dev/null", O_RDONLY);
      if (next <= 2) wrong |= 8;
      return wrong;
    });
    EXPECT_EQ(status, 0) << "bit n set: descriptor n is wrong; 8: a file took a standard number";
  }
}

TEST_F(Saving, AFileSizeLimitIsAWriteFailureThatKeepsTheOldFile) {
  const std::string longer = file_of({zhang, li, wang});
  int status = in_child([&] {
    // Must come before the limit is met: by default, writing past it raises SIGXFSZ, which kills
    // the process before the save can report a failure.
    files::prepare_process();
    rlimit limit{};
    // Two records fit with ten bytes to spare; the test relies on the third record's line being
    // longer than that. An ordinary process cannot raise a lowered hard limit again, so the child
    // alone takes it.
    limit.rlim_cur = limit.rlim_max = old_content.size() + 10;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    if (saving::replace("student.txt", old_content, saving::InPlace::allowed) != Saved::saved)
      return 1;
    if (saving::replace("student.txt", longer, saving::InPlace::allowed) != Saved::write_failed)
      return 2;
    return 0;
  });
  EXPECT_EQ(status, 0) << "1: the smaller file failed; 2: the larger one did not fail; 1xx: killed";
  // The parent wrote nothing itself: these bytes come from the child's first save, and the failed
  // second one must have left them whole.
  EXPECT_EQ(file("student.txt"), old_content);
  EXPECT_EQ(hidden_names(dir()), std::vector<std::string>{});
}

}  // namespace
