// The real program on a database on the test server: a session shows byte
// for byte what the same session shows with --resume and writes no file;
// a second run sees the first's records; the refusals at the start are
// one line and status 2.
#include <gtest/gtest.h>

#include "database_sessions.h"
#include "run_program.h"
#include "server_fixture.h"

namespace server_tests {
namespace {

using testing_support::Invocation;
using testing_support::ProgramDir;
using testing_support::ProgramRun;

using testing_support::base_session;
using testing_support::change_session;
using testing_support::look_session;

TEST_F(ServerTest, EverySessionScreenIsTheResumedRunsAndNoFileIsWritten) {
  ProgramDir resumed, server;
  for (const std::string* input : {&base_session, &change_session, &look_session}) {
    ProgramRun r = resumed.run(Invocation{.args = {"--resume"}, .input = *input});
    ProgramRun d = server.run(Invocation{.args = {"--database", uri_}, .input = *input});
    EXPECT_EQ(d.out, r.out);
    EXPECT_EQ(d.err, r.err);
    EXPECT_EQ(d.exit_status, 0);
  }
  EXPECT_TRUE(server.files().empty());
  EXPECT_EQ(sql("SELECT count(*) FROM course_select.selection"), "3");
  // The keys in the order of the resumed run's student.txt, after its header.
  std::string text = resumed.files().at("student.txt"), keys;
  for (std::size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1)) {
    std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    if (line.empty()) continue;
    keys += (keys.empty() ? "" : ",") + line.substr(0, line.find('\t'));
  }
  EXPECT_EQ(sql("SELECT string_agg(convert_from(stu_id, 'UTF8'), ',' ORDER BY seq) FROM "
                "course_select.student"),
            keys);
}

TEST_F(ServerTest, TheProgramsRefusalsAtTheStartAreOneLineAndStatusTwo) {
  struct Case {
    std::string uri;
    std::string says;
  };
  char pattern[] = "/tmp/no-server.XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const Case cases[] = {
      {"postgresql://clerk:s3cret@/office?host=/tmp", "密码文件"},
      {"postgresql:///office?host=" + std::string(pattern), "无法连接到数据库服务器（套接字目录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    ProgramDir dir;
    ProgramRun run = dir.run(Invocation{.args = {"--database", c.uri}, .input = "5\n"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("course-select: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
  }
  rmdir(pattern);
}

}  // namespace
}  // namespace server_tests
