// The handles' whole-transaction pipeline against the real server: what
// it leaves the connection in when a statement fails, before its COMMIT
// or in a transaction sent after it.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include "server_fixture.h"
#include "store/pg_handles.h"

namespace server_tests {
namespace {

TEST_F(ServerTest, APipelinedTransactionLeavesTheConnectionIdleWhateverFailed) {
  store::pg::Connection c;
  ASSERT_TRUE(c.open({{"dbname", uri_.c_str()}}));
  sql("CREATE TABLE piped (v integer)");
  const store::pg::Statement insert{"INSERT INTO piped VALUES (1)", {}};
  const store::pg::Statement fails{"SELECT 1 / 0", {}};
  struct Case {
    const char* name;
    std::vector<store::pg::Statement> then, after;
    bool committed;
  };
  const Case cases[] = {
      {"nothing fails", {insert}, {{"BEGIN", {}}, {"SELECT 1", {}}, {"COMMIT", {}}}, true},
      {"a statement of the transaction fails", {insert, fails}, {}, false},
      {"a transaction after it fails", {insert}, {{"BEGIN", {}}, fails, {"COMMIT", {}}}, true},
  };
  int rows = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    {
      store::pg::Transaction t(c);
      std::vector<store::pg::Result> r = t.run_piped(k.then, k.after);
      ASSERT_EQ(r.size(), k.then.size() + 1 + k.after.size());
      EXPECT_EQ(store::pg::Transaction::committed(r[k.then.size()]), k.committed);
    }
    rows += k.committed ? 1 : 0;
    EXPECT_EQ(PQtransactionStatus(c.get()), PQTRANS_IDLE);
    EXPECT_TRUE(c.run("SELECT 1").ok()) << "the connection takes the next statement";
    EXPECT_EQ(sql("SELECT count(*) FROM piped"), std::to_string(rows));
  }
}

}  // namespace
}  // namespace server_tests
