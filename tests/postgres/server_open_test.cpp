// Opening a database on the server: what a new one is given, what an old
// one must hold to be taken, the limits it keeps, and the URIs refused
// before any connection is made.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server_fixture.h"
#include "store/server_uri.h"

namespace server_tests {
namespace {

// What a tool sees of the course_select schema: its tables and its meta
// row, so that a refusal can be seen to leave it as it was.
std::string schema_state(ServerTest& t, const std::function<std::string(const std::string&)>& sql) {
  (void)t;
  return sql("SELECT coalesce(string_agg(table_name, ',' ORDER BY table_name), '') FROM "
             "information_schema.tables WHERE table_schema = 'course_select'") +
      "|" +
      sql("SELECT coalesce(string_agg(application || ':' || version, ','), '') FROM "
          "course_select.meta");
}

TEST_F(ServerTest, ANewDatabaseGetsTheSchemaAndTouchesNoOther) {
  sql("CREATE SCHEMA office; CREATE TABLE office.student (id int); INSERT INTO office.student "
      "VALUES (7); CREATE TABLE public.student (x text); INSERT INTO public.student VALUES ('a')");
  {
    auto run = start();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->db->limits().capacity, records::default_capacity);
    EXPECT_FALSE(run->db->limits().width);
    EXPECT_FALSE(run->db->holds_records());
    EXPECT_EQ(run->db->add(student("S1")), ChangeOutcome::committed);
  }
  EXPECT_EQ(sql("SELECT application || ' ' || version FROM course_select.meta"), "course-select 2");
  EXPECT_EQ(
      sql("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
          "information_schema.tables WHERE table_schema = 'course_select'"),
      "capacity,change_log,column_width,course,log_kept,meta,selection,selection_keys,student");
  EXPECT_EQ(sql("SELECT count(*) FROM course_select.student"), "1");
  // The other schemas are as they were.
  EXPECT_EQ(sql("SELECT string_agg(id::text, ',') FROM office.student"), "7");
  EXPECT_EQ(sql("SELECT string_agg(x, ',') FROM public.student"), "a");
  EXPECT_EQ(sql("SELECT count(*) FROM information_schema.tables WHERE table_schema IN "
                "('office', 'public')"),
            "2");
}

TEST_F(ServerTest, ASchemaNotOursIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* name;
    const char* setup;
    const char* says;
  };
  const Case cases[] = {
      {"no meta table", "CREATE SCHEMA course_select; CREATE TABLE course_select.student (id int)",
       "没有 course_select.meta 表"},
      {"another application",
       "CREATE SCHEMA course_select; CREATE TABLE course_select.meta (application text, version "
       "int); INSERT INTO course_select.meta VALUES ('payroll', 1)",
       "属于另一个程序"},
      {"an empty meta",
       "CREATE SCHEMA course_select; CREATE TABLE course_select.meta (application text, version "
       "int)",
       "属于另一个程序"},
      {"a newer version",
       "CREATE SCHEMA course_select; CREATE TABLE course_select.meta (application text, version "
       "int); INSERT INTO course_select.meta VALUES ('course-select', 3)",
       "版本为 3，本程序只能使用版本 2"},
      {"an older version",
       "CREATE SCHEMA course_select; CREATE TABLE course_select.meta (application text, version "
       "int); INSERT INTO course_select.meta VALUES ('course-select', 0)",
       "版本为 0，本程序只能使用版本 2"},
  };
  auto query = [this](const std::string& s) { return sql(s); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DROP SCHEMA IF EXISTS course_select CASCADE");
    sql(c.setup);
    std::string before = schema_state(*this, query);
    std::string line = refusal();
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    EXPECT_NE(line.find(uri_), std::string::npos) << "names the database: " << line;
    EXPECT_EQ(schema_state(*this, query), before);
  }
}

TEST_F(ServerTest, LimitsAreStoredAndOnlyRaised) {
  {
    auto d = open({50, 16});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->limits().capacity, 50);
    EXPECT_EQ(d->limits().width, 16);
  }
  {
    auto d = open();  // the stored limits are the run's
    ASSERT_TRUE(d);
    EXPECT_EQ(d->limits().capacity, 50);
    EXPECT_EQ(d->limits().width, 16);
  }
  std::string line = refusal({49, std::nullopt});
  EXPECT_NE(line.find("容量为 50 条，--capacity 不能把它减小到 49"), std::string::npos) << line;
  line = refusal({std::nullopt, 15});
  EXPECT_NE(line.find("栏宽为 16 字节，--width 不能把它减小到 15"), std::string::npos) << line;
  EXPECT_EQ(sql("SELECT records FROM course_select.capacity"), "50");
  {
    auto d = open({60, 20});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->limits().capacity, 60);
    EXPECT_EQ(d->limits().width, 20);
  }
  EXPECT_EQ(sql("SELECT records FROM course_select.capacity"), "60");
  EXPECT_EQ(sql("SELECT min(width) || ' ' || max(width) FROM course_select.column_width"), "20 20");
}

TEST_F(ServerTest, RaisedLimitsReachTheOtherRunsAtTheirNextLook) {
  auto a = start();
  ASSERT_TRUE(a);
  auto b = open({30, std::nullopt});
  ASSERT_TRUE(b);
  EXPECT_TRUE(look_until(*a, [&] { return a->tables.limits.capacity == 30; }));
  EXPECT_EQ(a->db->limits().capacity, 30);
}

TEST(ServerUri, NamesAServerByItsScheme) {
  EXPECT_TRUE(store::names_server("postgresql://host/db"));
  EXPECT_TRUE(store::names_server("postgres://host/db"));
  EXPECT_TRUE(store::names_server("postgresql:///db?host=/tmp"));
  EXPECT_FALSE(store::names_server("office.db"));
  EXPECT_FALSE(store::names_server("./postgresql://x"));
  EXPECT_FALSE(store::names_server("postgresql:"));
}

TEST(ServerUri, APasswordAnywhereInTheUriIsRefusedWithoutShowingIt) {
  const char* uris[] = {
      "postgresql://clerk:s3cret@db.example/office",
      "postgres://clerk:s3cret@/office?host=/tmp",
      "postgresql://db.example/office?password=s3cret",
      "postgresql://db.example/office?sslmode=disable&password=s3cret",
      "postgresql://db.example/office?pass%77ord=s3cret",
      "postgresql://clerk:s3cret@[::1/office",  // one libpq cannot read
  };
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    store::UriReading r = store::read_server_uri(uri);
    EXPECT_FALSE(r.uri);
    EXPECT_NE(r.refusal.find("密码文件"), std::string::npos) << r.refusal;
    EXPECT_NE(r.refusal.find("服务文件"), std::string::npos) << r.refusal;
    EXPECT_NE(r.refusal.find("PGPASSWORD"), std::string::npos) << r.refusal;
    EXPECT_EQ(r.refusal.find("s3cret"), std::string::npos) << r.refusal;
  }
  // A user without a password is no password.
  EXPECT_TRUE(store::read_server_uri("postgresql://clerk@db.example/office").uri);
}

TEST(ServerUri, TheConnectTimeoutIsTenSecondsUnlessTheUriSetsIt) {
  store::UriReading plain = store::read_server_uri("postgresql://db.example/office");
  ASSERT_TRUE(plain.uri);
  EXPECT_EQ(plain.uri->connect_timeout_s, 10);
  EXPECT_FALSE(plain.uri->timeout_given);
  store::UriReading set =
      store::read_server_uri("postgresql://db.example/office?connect_timeout=3");
  ASSERT_TRUE(set.uri);
  EXPECT_EQ(set.uri->connect_timeout_s, 3);
  EXPECT_TRUE(set.uri->timeout_given);
  store::UriReading bad = store::read_server_uri("postgresql://db.example/office?colour=red");
  EXPECT_FALSE(bad.uri);
  EXPECT_NE(bad.refusal.find("不是有效的 PostgreSQL 连接 URI"), std::string::npos) << bad.refusal;
}

TEST_F(ServerTest, AnUnreachableServerIsNamedByItsSocketDirectoryOrHostAndPort) {
  char pattern[] = "/tmp/no-server.XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  std::string dir = pattern;
  std::string line = refusal({}, "postgresql:///office?host=" + dir);
  rmdir(dir.c_str());
  EXPECT_EQ(line.rfind("无法连接到数据库服务器（套接字目录 " + dir + "，端口 5432）：", 0), 0u)
      << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;

  // A port on 127.0.0.1 that nothing listens on: taken, then let go.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  int port = ntohs(a.sin_port);
  close(s);
  line = refusal({}, "postgresql://127.0.0.1:" + std::to_string(port) + "/office");
  EXPECT_EQ(line.rfind(
                "无法连接到数据库服务器（主机 127.0.0.1，端口 " + std::to_string(port) + "）：", 0),
            0u)
      << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
}

TEST_F(ServerTest, ADatabaseThatIsNotThereIsRefusedWithTheServersWords) {
  std::string line = refusal({}, test_server().uri("no_such_database"));
  EXPECT_EQ(line.rfind("无法连接到数据库服务器（套接字目录 " + test_server().socket_dir(), 0), 0u)
      << line;
  EXPECT_NE(line.find("no_such_database"), std::string::npos) << line;
}

}  // namespace
}  // namespace server_tests
