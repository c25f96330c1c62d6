// The data-access layer against the real server: messages, the order of hooks, markers,
// value conversions and text that keeps its bytes.

#include "FirebirdFixture.h"
#include "ServerWatch.h"

#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace quorvel;

namespace {

// Transaction parameters for lists opened for reading. The first transactionParams row shows what
// the server makes of them: isolation mode 2, lock timeout 0, not read-only. hookOrder,
// commitKeepingDatasetsKeepsTheRows, statementStaysPreparedBetweenOpens and
// severalTransactionsAtOnce start their list transactions with them.
const QStringList listParams{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                             QStringLiteral("nowait")};

// People's names hold Windows-1252 bytes in a column of charset NONE, as the practice product
// writes them; 0x81 is one of the bytes Windows-1252 leaves undefined. isql drops bytes above
// 0x7F from its input, so they go in as binary literals.
const QByteArray mainScript = R"(
create table people (id integer not null, name varchar(40), code char(6), w1252 varchar(40) character set WIN1252);
insert into people values (1, x'4DFC6C6C6572', 'AB', x'4DFC6C6C6572');
insert into people values (2, 'O''Neill', 'CD', 'O''Neill');
insert into people values (3, x'41815A80', '', 'x');
insert into people values (4, '', null, null);
create table nums (id integer, s smallint, i integer, b bigint, n152 numeric(15,2), n41 numeric(4,1),
  d183 decimal(18,3), f float, dp double precision, dt date, ts timestamp, tx varchar(10));
insert into nums values (1, -7, 123456, 9000000000, 1234.56, -12.3, -0.005, 1.5, 2.25, '2024-02-29',
  '2024-03-01 13:45:30', '42');
insert into nums values (2, null, null, null, null, null, null, null, null, null, null, null);
insert into nums values (3, 0, 0, 0, 0.07, 0, 0, 0, 0, '2024-01-01', '2024-01-01 00:00:00', 'abc');
create table nul_values (id integer, v varchar(10));
insert into nul_values values (1, x'410042');
insert into nul_values values (2, 'AB');
)";

// The escaped pair is the UTF-8 form of the letter in the name that the UTF8 row of textRoundTrip
// expects to read back. This database is created with character set UTF8, unlike the other two.
const QByteArray utf8Script = "create table people (id integer not null, name varchar(40));\n"
                              "insert into people values (1, 'M\xc3\xbcller');\n";

// Created in dialect 1 by the last argument to makeScriptDatabase in initTestCase. The dialect 1
// rows of numbers expect this same numeric(15,2) value to come back as a double, and the date to
// carry a time.
const QByteArray dialect1Script = "create table nums (id integer, n152 numeric(15,2), dt date);\n"
                                  "insert into nums values (1, 1234.56, '2024-02-29');\n";

// Chooses which of the three databases built in initTestCase a data row runs against; nameOf turns
// it into a database name.
enum class Db { Main, Utf8, Dialect1 };

} // namespace

// Registers Db with Qt's meta-type system, which QTest::addColumn<Db> and QFETCH need for a column
// of this type.
Q_DECLARE_METATYPE(Db)

class TestFirebirdDb : public QObject {
    Q_OBJECT

    QString main_, utf8_, dialect1_;

    // Any value other than Main or Utf8 yields the dialect 1 database.
    QString nameOf(Db db) const { return db == Db::Main ? main_ : db == Db::Utf8 ? utf8_ : dialect1_; }

    // Opens a new attachment with the fixture's credentials. open() throws Error when the server
    // refuses, so a test that cannot connect stops here. The unique_ptr lets a test destroy the
    // connection while its transactions and queries still live, as hookOrder's destroyDatabase
    // scenario and statementStaysPreparedBetweenOpens do.
    std::unique_ptr<fb::Database> connect(Db which = Db::Main)
    {
        auto db = std::make_unique<fb::Database>();
        db->setDatabaseName(nameOf(which));
        db->setParam(QStringLiteral("user_name"), test::firebirdUser());
        db->setParam(QStringLiteral("password"), test::firebirdPassword());
        db->open();
        return db;
    }

    // A query of the statement on a transaction of its own, on a fresh connection.
    struct Session {
        // Members are built in declaration order, db first, so t is constructed from the
        // connection after it has been moved in. They are destroyed in reverse: query first,
        // connection last. Putting t before db would read db before it is constructed.
        Session(std::unique_ptr<fb::Database> database, const QString& sql)
            : db(std::move(database)), t(db.get())
        {
            q.setDatabase(db.get());
            q.setTransaction(&t);
            q.setSql(sql);
        }
        std::unique_ptr<fb::Database> db;
        fb::Transaction t;
        fb::Query q;
    };

    // Runs the statement on a transaction of its own and returns the first column of the first row
    // as an integer. That transaction is the current one for the statement, so a monitoring query
    // passed here that uses current_transaction sees this helper's transaction, not the test's.
    static qint64 scalar(fb::Database& db, const QString& sql)
    {
        fb::Transaction t(&db);
        fb::Query q;
        q.setDatabase(&db);
        q.setTransaction(&t);
        q.setSql(sql);
        q.open();
        return q.field(0).asInteger();
    }

private slots:
    // The character set given for each database is what characterSetHoldsAValue later expects
    // Database::characterSet() to report. The final argument 1 makes the third database dialect 1.
    void initTestCase()
    {
        main_ = test::makeScriptDatabase(QStringLiteral("firebird-main.fdb"), "NONE", mainScript);
        utf8_ = test::makeScriptDatabase(QStringLiteral("firebird-utf8.fdb"), "UTF8", utf8Script);
        dialect1_ =
            test::makeScriptDatabase(QStringLiteral("firebird-dialect1.fdb"), "NONE", dialect1Script, 1);
    }

    // Each row names a situation acted out by messages and the exact text of the Error it must
    // raise. For afterConnectFails the expected text is the hook's own message, followed by a note
    // on whether the connection was still open after open() threw.
    void messages_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("connect without a name") << "noName"
                                                << "Database name is missing";
        QTest::newRow("start on a closed database") << "startClosed"
                                                    << "Cannot perform operation -- DB is not open";
        QTest::newRow("start without a database") << "startNoDb"
                                                  << "Cannot perform operation -- DB is not open";
        QTest::newRow("open a query on a closed database") << "queryClosed"
                                                           << "Cannot perform operation -- DB is not open";
        QTest::newRow("rename an open database") << "renameOpen"
                                                 << "Cannot perform operation -- DB is currently open";
        QTest::newRow("set a parameter of an open database")
            << "paramOpen"
            << "Cannot perform operation -- DB is currently open";
        QTest::newRow("start an active transaction") << "startTwice"
                                                     << "Transaction is active";
        QTest::newRow("an error of afterConnect passes out, the connection stays open")
            << "afterConnectFails"
            << "list failed; connected";
        QTest::newRow("wrong password, in the server's words")
            << "wrongPassword"
            << "Your user name and password are not defined. Ask your database administrator to set up a "
               "Firebird "
               "login.";
    }

    // caught stays empty when no Error escapes. Every row expects a non-empty message, so a
    // situation that raises nothing fails the final comparison.
    void messages()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QString caught;
        try {
            if (situation == QLatin1String("noName")) {
                // open() without any database name set.
                fb::Database db;
                db.open();
            } else if (situation == QLatin1String("startClosed")) {
                // The database has a name but was never opened, so starting a transaction on it
                // must fail.
                fb::Database db;
                db.setDatabaseName(main_);
                fb::Transaction t(&db);
                t.startTransaction();
            } else if (situation == QLatin1String("startNoDb")) {
                // A transaction built without a database gives the same message as one on a closed
                // database.
                fb::Transaction t;
                t.startTransaction();
            } else if (situation == QLatin1String("queryClosed")) {
                fb::Database db;
                db.setDatabaseName(main_);
                fb::Transaction t(&db);
                fb::Query q;
                q.setDatabase(&db);
                q.setTransaction(&t);
                q.setSql(QStringLiteral("select 1 from rdb$database"));
                q.open();
            } else if (situation == QLatin1String("renameOpen")) {
                auto db = connect();
                // The new name is never used: renaming an open connection must throw.
                db->setDatabaseName(QStringLiteral("elsewhere:x"));
            } else if (situation == QLatin1String("paramOpen")) {
                auto db = connect();
                db->setParam(QStringLiteral("password"), QStringLiteral("x"));
            } else if (situation == QLatin1String("startTwice")) {
                auto db = connect();
                fb::Transaction t(db.get());
                t.startTransaction();
                // The second start, on a transaction that is already running, is the one expected
                // to throw.
                t.startTransaction();
            } else if (situation == QLatin1String("afterConnectFails")) {
                fb::Database db;
                db.setDatabaseName(main_);
                db.setParam(QStringLiteral("user_name"), test::firebirdUser());
                db.setParam(QStringLiteral("password"), test::firebirdPassword());
                db.afterConnect = [] { throw Error(QStringLiteral("list failed")); };
                try {
                    db.open();
                } catch (const Error& e) {
                    // Rethrown with a suffix that records connected() at the moment open() failed.
                    // The row expects "; connected", so an exception from afterConnect passes out
                    // of open() while the attachment stays open.
                    throw Error(e.message() + (db.connected() ? "; connected" : "; closed"));
                }
            } else if (situation == QLatin1String("wrongPassword")) {
                fb::Database db;
                db.setDatabaseName(main_);
                db.setParam(QStringLiteral("user_name"), test::firebirdUser());
                db.setParam(QStringLiteral("password"), QStringLiteral("not-the-password"));
                db.open();
                // Reached only if open() returns without throwing. The row then fails, here or at
                // the final comparison, since caught stays empty.
                QVERIFY(!db.connected());
            }
        } catch (const Error& e) {
            caught = e.message();
        }
        QCOMPARE(caught, message);
    }

    // Credentials the server must never be sent are refused before any attach. Each row is
    // first tried on a silent listener that notices any connection; only when nothing reached
    // it is the same row tried on the real server, whose attachments to the database stay as
    // many and whose process stays up (a user name past 31 bytes brings the server down).
    void credentialsRefusedBeforeAnyAttach_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString password = test::firebirdPassword();
        // QChar(0xFC) takes two bytes in UTF-8, so 20 of them make 40 bytes although the name is
        // 20 characters long.
        QTest::newRow("20 non-ASCII characters, 40 bytes")
            << QString(20, QChar(0xFC)) << password
            << "The user name is 40 bytes long in UTF-8 (20 characters); the server takes at most 31 bytes";
        QTest::newRow("32 ASCII characters")
            << QString(32, QLatin1Char('u')) << password
            << "The user name is 32 bytes long in UTF-8 (32 characters); the server takes at most 31 bytes";
        // Each emoji is four bytes in UTF-8 and two UTF-16 units in a QString, giving 7 × 4 + 4 =
        // 32 bytes. The character count the message expects is the QString length, 7 × 2 + 4 = 18,
        // not the 11 code points.
        QTest::newRow("seven emoji and four letters, 32 bytes")
            << QString::fromUtf8("\U0001F642\U0001F642\U0001F642\U0001F642\U0001F642\U0001F642\U0001F642abcd")
            << password
            << "The user name is 32 bytes long in UTF-8 (18 characters); the server takes at most 31 bytes";
        QTest::newRow("a NUL inside the user name")
            << (QStringLiteral("SYS") + QChar(0) + QStringLiteral("DBA")) << password
            << "The user name holds a NUL character, which no user name can hold";
        // QChar(0xE9) also takes two bytes in UTF-8: 128 × 2 = 256 bytes, one past the limit.
        QTest::newRow("a password of 256 bytes")
            << test::firebirdUser() << QString(128, QChar(0xE9))
            << "The password is 256 bytes long in UTF-8; the server takes at most 255 bytes";
        QTest::newRow("a NUL inside the password")
            << test::firebirdUser() << (password + QChar(0) + QStringLiteral("x"))
            << "The password holds a NUL character, which no password can hold";
    }

    void credentialsRefusedBeforeAnyAttach()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Returns the Error's message, or "connected" if the attach succeeded. The two-second
        // connect_timeout bounds the wait should a row ever reach a listener that never answers.
        auto attempt = [&](const QString& database) {
            fb::Database db;
            db.setDatabaseName(database);
            db.setParam(QStringLiteral("user_name"), user);
            db.setParam(QStringLiteral("password"), password);
            db.setParam(QStringLiteral("connect_timeout"), QStringLiteral("2"));
            try {
                db.open();
            } catch (const Error& e) {
                return e.message();
            }
            return QStringLiteral("connected");
        };
        // The first target is a listener that records any connection. Trying it before the real
        // server means a row that slipped past the check reaches only the listener, never the
        // server.
        const test::SilentServer silent;
        // An empty database name means the listener could not be set up, and the rest of the test
        // would prove nothing.
        QVERIFY(!silent.database().isEmpty());
        QCOMPARE(attempt(silent.database()), message);
        QVERIFY2(!silent.connectionAttempted(), "the credentials were sent");

        // The server's process id is taken before the attempt. Finding the same id, still running,
        // afterwards shows the server neither fell nor restarted.
        const qint64 server = test::firebirdServerPid();
        QVERIFY(server != 0);
        const int before = test::attachmentCount(main_);
        QCOMPARE(attempt(main_), message);
        // The number of attachments to the main database must not change.
        QCOMPARE(test::attachmentCount(main_), before);
        QVERIFY(test::processRunning(server));
        QCOMPARE(test::firebirdServerPid(), server);
    }

    // The limits count bytes: the longest names the server takes pass the check.
    void credentialsAtTheLimitPass_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // 31 ASCII bytes is the longest user name the limit allows. An empty password is not a
        // problem.
        QTest::newRow("31 ASCII characters") << QString(31, QLatin1Char('u')) << QString();
        // 15 × 2 + 1 = 31 bytes, one byte under the 32 refused in
        // credentialsRefusedBeforeAnyAttach.
        QTest::newRow("15 non-ASCII characters and one letter, 31 bytes")
            << QString(15, QChar(0xFC)) + QLatin1Char('a') << QString();
        // 127 × 2 + 1 = 255 bytes, the most a password may take.
        QTest::newRow("a password of 255 bytes") << test::firebirdUser() << QString(127, QChar(0xE9)) + QLatin1Char('x');
    }

    void credentialsAtTheLimitPass()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        // The check is static and needs no connection, so these rows never touch a server. An
        // empty string means no problem was found.
        QCOMPARE(fb::Database::credentialsProblem(user, password), QString());
    }

    void params()
    {
        // Only the parameter bookkeeping is tested; the database is never named or opened.
        fb::Database db;
        db.setParam(QStringLiteral("user_name"), QStringLiteral("a"));
        db.setParam(QStringLiteral("password"), QStringLiteral("b"));
        // Names match without regard to case. This replaces the first line in place, taking the
        // new spelling and value, rather than adding a third line.
        db.setParam(QStringLiteral("USER_NAME"), QStringLiteral("c"));
        QCOMPARE(db.params(), (QStringList{"USER_NAME=c", "password=b"}));
        QCOMPARE(db.param(QStringLiteral("User_Name")), QStringLiteral("c"));
        // An empty value removes the line altogether.
        db.setParam(QStringLiteral("user_name"), QString());
        QCOMPARE(db.params(), QStringList{"password=b"});
        // Forgetting the password leaves the other lines; an owner does so once it has
        // attached, which the login's test shows on a live connection.
        db.setParam(QStringLiteral("user_name"), QStringLiteral("c"));
        // After its removal, user_name was added again at the end, behind password, and
        // connect_timeout follows it.
        db.setParam(QStringLiteral("connect_timeout"), QStringLiteral("5"));
        // Only the password line goes; the rest keep their order.
        db.forgetPassword();
        QCOMPARE(db.params(), (QStringList{"user_name=c", "connect_timeout=5"}));
    }

    // Each row names a scenario and the exact list of hook calls and state notes it must log. In
    // "connect" the connection is already open when the hooks are set, so the log starts with a
    // disconnect. The last of the three closes adds nothing.
    void hookOrder_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("connect and disconnect; a second close does nothing")
            << "connect"
            << QStringList{"beforeDisconnect", "afterDisconnect", "afterConnect", "beforeDisconnect",
                           "afterDisconnect"};
        // Both afterClose hooks see their own transactions still active, so the datasets close
        // before any transaction ends. Only after close() returns are both transactions reported
        // ended.
        QTest::newRow("closing the connection closes datasets, then commits, then detaches")
            << "disconnect" << QStringList{"beforeDisconnect",
                                           "afterClose A (A active)",
                                           "afterClose B (B active)",
                                           "afterDisconnect",
                                           "A ended",
                                           "B ended"};
        // The hook sees A still active, so qa is closed before the commit ends its transaction.
        QTest::newRow("commit closes only its own datasets")
            << "commitOwn" << QStringList{"afterClose A (A active)", "B still open"};
        // afterClose of A commits A again while the outer commit is still under way. The log shows
        // that the hook ran once and A ended, and no error escaped.
        QTest::newRow("commit entered again from afterClose ends once")
            << "commitReentered" << QStringList{"afterClose A (A active)", "A ended"};
        // No afterClose line appears for the destroyed query, and its transaction is still running
        // afterwards.
        QTest::newRow("a destroyed query closes without its hook")
            << "destroyQuery" << QStringList{"A still active"};
        // beforeOpen runs and the statement fails, yet the transaction the open started stays
        // active and the query reports closed. No afterClose is logged, not even for the later
        // close().
        QTest::newRow("a failed open stays closed, no hook, transaction active")
            << "failedOpen" << QStringList{"beforeOpen", "error", "closed", "A active"};
        // An empty log: destroying the database runs none of its hooks and no afterClose, though
        // the check in that scenario shows everything closed and ended.
        QTest::newRow("a destroyed database closes everything without hooks")
            << "destroyDatabase" << QStringList{};
    }

    // One connection carries two transactions; a gets listParams and b none. The hooks write to
    // seen, and the afterClose hooks read a and b by reference, so the log records the calls in
    // the order they happened.
    void hookOrder()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, log);
        QStringList seen;
        auto db = connect();
        fb::Transaction a(db.get()), b(db.get());
        a.setParams(listParams);
        fb::Query qa, qb;
        qa.setDatabase(db.get());
        qa.setTransaction(&a);
        qb.setDatabase(db.get());
        qb.setTransaction(&b);
        qa.setSql(QStringLiteral("select id from people order by id"));
        qb.setSql(QStringLiteral("select id from nums order by id"));
        qa.afterClose = [&](fb::Query&) {
            seen << QStringLiteral("afterClose A (A %1)").arg(a.inTransaction() ? "active" : "ended");
        };
        qb.afterClose = [&](fb::Query&) {
            seen << QStringLiteral("afterClose B (B %1)").arg(b.inTransaction() ? "active" : "ended");
        };
        db->afterConnect = [&] { seen << QStringLiteral("afterConnect"); };
        db->beforeDisconnect = [&] { seen << QStringLiteral("beforeDisconnect"); };
        db->afterDisconnect = [&] { seen << QStringLiteral("afterDisconnect"); };

        // Closes the open connection, reopens it, then closes twice.
        if (scenario == QLatin1String("connect")) {
            db->close();
            db->open();
            db->close();
            db->close();
        } else if (scenario == QLatin1String("disconnect")) {
            qa.open();
            qb.open();
            db->close();
            seen << QStringLiteral("A %1").arg(a.inTransaction() ? "active" : "ended")
                 << QStringLiteral("B %1").arg(b.inTransaction() ? "active" : "ended");
        } else if (scenario == QLatin1String("commitOwn")) {
            qa.open();
            qb.open();
            a.commit();
            if (qb.isOpen() && b.inTransaction() && !qa.isOpen())
                seen << QStringLiteral("B still open");
        } else if (scenario == QLatin1String("commitReentered")) {
            // Replaces A's hook for this scenario only. The inner commit is guarded by
            // inTransaction(), so it runs only while A is still active.
            qa.afterClose = [&](fb::Query&) {
                seen << QStringLiteral("afterClose A (A %1)").arg(a.inTransaction() ? "active" : "ended");
                if (a.inTransaction())
                    a.commit();
            };
            qa.open();
            a.commit();
            seen << QStringLiteral("A %1").arg(a.inTransaction() ? "active" : "ended");
        } else if (scenario == QLatin1String("destroyQuery")) {
            // Held by a unique_ptr so reset() destroys the open query while a and the connection
            // stay alive.
            auto q = std::make_unique<fb::Query>();
            q->setDatabase(db.get());
            q->setTransaction(&a);
            q->setSql(QStringLiteral("select id from people"));
            q->afterClose = [&](fb::Query&) { seen << QStringLiteral("afterClose of destroyed"); };
            q->open();
            q.reset();
            if (a.inTransaction())
                seen << QStringLiteral("A still active");
        } else if (scenario == QLatin1String("failedOpen")) {
            // The table does not exist, so the statement fails at the server with the codes
            // checked below.
            qa.setSql(QStringLiteral("select id from no_such_table"));
            qa.beforeOpen = [&](fb::Query&) { seen << QStringLiteral("beforeOpen"); };
            try {
                qa.open();
            } catch (const Error& e) {
                seen << QStringLiteral("error");
                // -204 and 42S02 are also the codes the unknown-table row of serverCodes expects.
                QCOMPARE(e.server().sqlCode, -204);
                QCOMPARE(e.server().sqlState, QStringLiteral("42S02"));
            }
            seen << QString::fromLatin1(qa.isOpen() ? "open" : "closed")
                 << QStringLiteral("A %1").arg(a.inTransaction() ? "active" : "ended");
            qa.close(); // closed already: no hook
        } else if (scenario == QLatin1String("destroyDatabase")) {
            qa.open();
            qb.open();
            // Destroys the connection while both queries are open and both transactions running.
            // The QVERIFY below checks that all were closed and ended.
            db.reset();
            QVERIFY(!qa.isOpen() && !qb.isOpen() && !a.inTransaction() && !b.inTransaction());
        }
        QCOMPARE(seen, log);
        // The hooks capture seen, a and b by reference. Clearing them means nothing done in
        // teardown can run them after the log was compared. db is null after the destroyDatabase
        // scenario.
        qa.afterClose = nullptr;
        qb.afterClose = nullptr;
        if (db)
            db->beforeDisconnect = db->afterDisconnect = nullptr;
    }

    // Each row gives a statement and the marker names expected, one per occurrence, in text order.
    // A colon inside a string literal (doubled quotes included), a quoted identifier or either
    // comment style is not a marker. A repeated name is listed again, with its own spelling.
    void markers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain markers in text order")
            << "select * from t where a = :a and b = :B" << QStringList{"a", "B"};
        QTest::newRow("a colon inside a string literal") << "where a = ':x' and b = :y" << QStringList{"y"};
        QTest::newRow("a doubled quote inside a literal")
            << "where a = 'it'':s' and b = :y" << QStringList{"y"};
        QTest::newRow("a quoted identifier") << "where \"col:x\" = :y" << QStringList{"y"};
        QTest::newRow("a line comment") << "select 1 -- :x\nfrom t where a = :y" << QStringList{"y"};
        QTest::newRow("a block comment") << "select /* :x */ 1 from t where a = :y" << QStringList{"y"};
        QTest::newRow("one name, several markers, any case")
            << "between :date1 and :date2 or x between :DATE1 and :Date2"
            << QStringList{"date1", "date2", "DATE1", "Date2"};
        QTest::newRow("no markers") << "select 1 from rdb$database" << QStringList{};
    }

    void markers()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        fb::Query q;
        // Three markers are set first. A row expecting fewer, or none, then fails if setSql added
        // to the old list instead of replacing it.
        q.setSql(QStringLiteral("select :first, :second, :third from rdb$database"));
        q.setSql(sql); // rebuilds the list
        QStringList got;
        for (int i = 0; i < q.paramCount(); ++i)
            got << q.param(i).name();
        QCOMPARE(got, names);
    }

    void valueByNameReachesEveryMarker()
    {
        auto db = connect();
        fb::Transaction t(db.get());
        fb::Query q;
        q.setDatabase(db.get());
        q.setTransaction(&t);
        // With both dates at 2024-02-29 00:00, only nums row 1 qualifies. Its date lies in the
        // range, and its timestamp 2024-03-01 13:45:30 is at or past the first date and before
        // 2024-03-02. Row 3's date falls outside, and row 2's are null.
        q.setSql(QStringLiteral("select count(*) as num from nums where dt between :date1 and :date2 and ts "
                                ">= :DATE1 and ts < :Date2 + 2"));
        // :date1 and :DATE1 share one name, as do :date2 and :Date2, and paramByName must set
        // every marker of that name. The check below compares param(2), the :DATE1 marker, with
        // param(0).
        q.paramByName(QStringLiteral("Date1")).setDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        q.paramByName(QStringLiteral("Date2")).setDateTime(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        QCOMPARE(q.param(2).value(), q.param(0).value());
        q.open(); // auto-starts the transaction
        QVERIFY(t.inTransaction());
        QCOMPARE(q.fieldByName(QStringLiteral("NUM")).asInteger(), 1);

        q.close();
        // Row 2 matches by id and no row has the name "nobody", so only O'Neill comes back.
        q.setSql(QStringLiteral("select name from people where id = :id or name = :name"));
        QCOMPARE(q.paramCount(), 2);
        q.param(0).setInteger(2);
        q.param(1).setString(QStringLiteral("nobody"));
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("O'Neill"));
        // The server reports the column name in capitals. fieldByName finds it without regard to
        // case and gives it as the server spelled it.
        QCOMPARE(q.fieldByName(QStringLiteral("name")).name(), QStringLiteral("NAME"));
        // findField returns nullptr for an unknown name, while fieldByName throws Error.
        QCOMPARE(q.findField(QStringLiteral("missing")), nullptr);
        QVERIFY_THROWS_EXCEPTION(Error, q.fieldByName(QStringLiteral("missing")));
    }

    // Each row gives the expected result of every accessor of the first field: asString,
    // asInteger, asFloat, value() with its type, and exactDecimal with its mantissa and scale.
    // Rows that omit the last three arguments to row expect exactDecimal to return false.
    void numbers_data()
    {
        QTest::addColumn<Db>("db");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("floating");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<qint64>("mantissa");
        QTest::addColumn<int>("scale");
        auto row = [](const char* name, Db db, const char* sql, const char* text, qint64 i, double f,
                      QVariant v, bool exact = false, qint64 m = 0, int scale = 0) {
            QTest::newRow(name) << db << QString::fromLatin1(sql) << QString::fromUtf8(text) << i << f << v
                                << exact << m << scale;
        };
        const QVariant null;
        row("smallint, negative", Db::Main, "select s from nums where id = 1", "-7", -7, -7, qlonglong(-7),
            true, -7, 0);
        row("integer", Db::Main, "select i from nums where id = 1", "123456", 123456, 123456,
            qlonglong(123456), true, 123456, 0);
        row("bigint beyond 32 bits", Db::Main, "select b from nums where id = 1", "9000000000", 9000000000LL,
            9000000000.0, qlonglong(9000000000LL), true, 9000000000LL, 0);
        // 1234.56 is mantissa 123456 at scale -2. asInteger gives 1235, the value rounded, not cut
        // to 1234.
        row("numeric(15,2)", Db::Main, "select n152 from nums where id = 1", "1234.56", 1235, 1234.56,
            1234.56, true, 123456, -2);
        row("numeric(15,2) below one keeps its zeros", Db::Main, "select n152 from nums where id = 3", "0.07",
            0, 0.07, 0.07, true, 7, -2);
        row("numeric(4,1), negative", Db::Main, "select n41 from nums where id = 1", "-12.3", -12, -12.3,
            -12.3, true, -123, -1);
        // -0.005 is mantissa -5 at scale -3, and asInteger gives 0.
        row("decimal(18,3) below minus one", Db::Main, "select d183 from nums where id = 1", "-0.005", 0,
            -0.005, -0.005, true, -5, -3);
        // The column holds 1234.56, 0.07 and a null, so the sum is 1234.63, mantissa 123463; the
        // null adds nothing.
        row("sum of numeric(15,2) is scaled", Db::Main, "select sum(n152) as total from nums", "1234.63",
            1235, 1234.63, 1234.63, true, 123463, -2);
        row("count(*) is bigint", Db::Main, "select count(*) as num from nums", "3", 3, 3, qlonglong(3), true,
            3, 0);
        // Float and double values are not exact decimals. asInteger gives 2 for 1.5 here and 2 for
        // 2.25 below.
        row("float", Db::Main, "select f from nums where id = 1", "1.5", 2, 1.5, 1.5);
        row("double precision", Db::Main, "select dp from nums where id = 1", "2.25", 2, 2.25, 2.25);
        // Date and timestamp fields give 0 from asInteger and asFloat, and their value() is a
        // QDate or QDateTime.
        row("date", Db::Main, "select dt from nums where id = 1", "2024-02-29", 0, 0, QDate(2024, 2, 29));
        row("timestamp", Db::Main, "select ts from nums where id = 1", "2024-03-01 13:45:30", 0, 0,
            QDateTime(QDate(2024, 3, 1), QTime(13, 45, 30)));
        row("text holding digits", Db::Main, "select tx from nums where id = 1", "42", 42, 42, QString("42"));
        // A null field gives an empty string, 0 from both numeric accessors, and an invalid
        // QVariant.
        row("null smallint", Db::Main, "select s from nums where id = 2", "", 0, 0, null);
        row("null numeric", Db::Main, "select n152 from nums where id = 2", "", 0, 0, null);
        row("null double", Db::Main, "select dp from nums where id = 2", "", 0, 0, null);
        row("null timestamp", Db::Main, "select ts from nums where id = 2", "", 0, 0, null);
        row("sum over no rows is null", Db::Main, "select sum(n152) as total from nums where id < 0", "", 0,
            0, null);
        // The same column, declared numeric(15,2) in dialect 1, comes back as a double, not as an
        // exact decimal.
        row("dialect 1: numeric(15,2) is a double", Db::Dialect1, "select n152 from nums where id = 1",
            "1234.56", 1235, 1234.56, 1234.56);
        row("dialect 1: date carries a time", Db::Dialect1, "select dt from nums where id = 1",
            "2024-02-29 00:00:00", 0, 0, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    }

    void numbers()
    {
        QFETCH(Db, db);
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(double, floating);
        QFETCH(QVariant, value);
        QFETCH(bool, exact);
        QFETCH(qint64, mantissa);
        QFETCH(int, scale);
        auto database = connect(db);
        fb::Transaction t(database.get());
        fb::Query q;
        q.setTransaction(&t); // the database comes from the transaction
        q.setSql(sql);
        q.open();
        QVERIFY(!q.eof());
        fb::Field& f = q.field(0);
        // isNull must be true exactly for the rows whose expected value is an invalid QVariant.
        QCOMPARE(f.isNull(), !value.isValid());
        QCOMPARE(f.asString(), text);
        QCOMPARE(f.asInteger(), integer);
        QCOMPARE(double(f.asFloat()), floating);
        // The type is compared on its own, so a row passes only if the field hands back the very
        // type listed: qlonglong for integer columns, double for scaled ones.
        QCOMPARE(f.value().typeId(), value.typeId());
        QCOMPARE(f.value(), value);
        qint64 m = 0;
        int s = 0;
        // m and s are checked only for rows that expect an exact decimal.
        QCOMPARE(f.exactDecimal(m, s), exact);
        if (exact) {
            QCOMPARE(m, mantissa);
            QCOMPARE(s, scale);
        }
    }

    // A refusal of the server carries its codes beside its text; a text parameter too long
    // for the message it travels in is refused before it reaches the server.
    void serverCodes_data()
    {
        // Each row gives a statement, the text bound to :t, and the server's SQLCODE, SQLSTATE and
        // error code. Rows refused before the server expect 0, an empty state, no error codes and
        // the layer's own message.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("textBytes"); // the length of the text given for :t, -1 for none
        QTest::addColumn<int>("sqlCode");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<qint64>("errorCode");
        QTest::addColumn<QString>("ourMessage");
        const qint64 relationUnknown = 335544580; // isc_dsql_relation_err
        const qint64 tokenUnknown = 335544634;    // isc_dsql_token_unk_err
        const qint64 truncated = 335544914;       // isc_string_truncation
        QTest::newRow("unknown table") << "select id from no_such_table" << -1 << -204 << "42S02"
                                       << relationUnknown << "";
        QTest::newRow("empty IN-list") << "select id from people where id in )" << -1 << -104 << "42000"
                                       << tokenUnknown << "";
        // Eleven characters into varchar(10) is one too many, so the server refuses with a
        // truncation.
        QTest::newRow("a text too long for its cast")
            << "select cast(:t as varchar(10)) from rdb$database" << 11 << -303 << "22001" << truncated << "";
        QTest::newRow("a text over 65,533 bytes is refused before the server")
            << "select cast(:t as varchar(10)) from rdb$database" << 65534 << 0 << "" << qint64(0)
            << "The value of parameter \"t\" is 65534 bytes long; a text parameter holds at most 65533 bytes";
        // 65536 + 5 = 65541 bytes, and the message must report all of them.
        QTest::newRow("a text over 65,535 bytes is not cut to fit")
            << "select cast(:t as varchar(10)) from rdb$database" << 65536 + 5 << 0 << "" << qint64(0)
            << "The value of parameter \"t\" is 65541 bytes long; a text parameter holds at most 65533 bytes";
    }

    void serverCodes()
    {
        QFETCH(QString, sql);
        QFETCH(int, textBytes);
        QFETCH(int, sqlCode);
        QFETCH(QString, sqlState);
        QFETCH(qint64, errorCode);
        QFETCH(QString, ourMessage);
        // Session gives the query its own connection and transaction.
        Session session(connect(), sql);
        fb::Query& q = session.q;
        // Rows with -1 bind nothing; their statements have no marker.
        if (textBytes >= 0)
            q.paramByName(QStringLiteral("t")).setString(QString(textBytes, QLatin1Char('x')));
        try {
            q.open();
            // Reached only if open() succeeds, while every row expects a refusal.
            QFAIL("the statement was accepted");
        } catch (const Error& e) {
            QCOMPARE(e.server().sqlCode, sqlCode);
            QCOMPARE(e.server().sqlState, sqlState);
            // errorCode 0 marks the rows refused before the server, whose Error carries no server
            // codes at all.
            if (errorCode)
                QVERIFY2(e.server().has(errorCode), qPrintable(e.message()));
            else
                QVERIFY(e.server().errorCodes.isEmpty());
            if (!ourMessage.isEmpty())
                QCOMPARE(e.message(), ourMessage);
        }
        // Whether refused by the server or before it, the query must not be left open.
        QVERIFY(!q.isOpen());
        // The query is still usable: the same statement with a short text runs.
        if (textBytes >= 0) {
            q.paramByName(QStringLiteral("t")).setString(QStringLiteral("short"));
            q.open();
            QCOMPARE(q.field(0).asString(), QStringLiteral("short"));
        }
    }

    void longTextArrivesWhole_data()
    {
        // Lengths in bytes of an ASCII text. 65533 is also the largest length serverCodes lets
        // through.
        QTest::addColumn<int>("bytes");
        QTest::newRow("over a VARCHAR's 32,765 bytes") << 40000;
        QTest::newRow("the longest a text parameter holds") << 65533;
    }

    void longTextArrivesWhole()
    {
        QFETCH(int, bytes);
        // The cast to a text blob keeps the length from being bounded by a VARCHAR. octet_length
        // counts bytes, which for 'x' equal characters.
        Session session(connect(),
                        QStringLiteral("select octet_length(cast(:t as blob sub_type text)) from rdb$database"));
        fb::Query& q = session.q;
        q.paramByName(QStringLiteral("t")).setString(QString(bytes, QLatin1Char('x')));
        q.open();
        QCOMPARE(q.field(0).asInteger(), qint64(bytes));
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<Db>("db");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("NONE column, Windows-1252 u-umlaut")
            << Db::Main << 1 << "name" << QStringLiteral("M\u00fcller");
        QTest::newRow("NONE column, apostrophe") << Db::Main << 2 << "name" << QStringLiteral("O'Neill");
        // Row 3 was inserted as raw bytes. The expected text keeps the undefined byte as U+0081,
        // so it can travel back unchanged.
        QTest::newRow("NONE column, undefined byte and euro")
            << Db::Main << 3 << "name" << QStringLiteral("A\u0081Z\u20ac");
        QTest::newRow("WIN1252 column") << Db::Main << 1 << "w1252" << QStringLiteral("M\u00fcller");
        // The CHAR(6) column stores 'AB' padded to six characters; asString returns it without the
        // trailing spaces.
        QTest::newRow("CHAR column loses its padding") << Db::Main << 1 << "code" << QStringLiteral("AB");
        // Row 4 has an empty name, not a null. The checks in textRoundTrip require the text read
        // to be an empty but non-null QString.
        QTest::newRow("empty text is a value, not null")
            << Db::Main << 4 << "name" << QString::fromLatin1("");
        QTest::newRow("UTF8 database") << Db::Utf8 << 1 << "name" << QStringLiteral("M\u00fcller");
    }

    void textRoundTrip()
    {
        QFETCH(Db, db);
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, text);
        auto database = connect(db);
        fb::Transaction t(database.get());
        fb::Query q;
        q.setDatabase(database.get());
        q.setTransaction(&t);
        // Column and id are formatted into the text. The value read is then used to find its row
        // twice: as a literal and as a parameter.
        q.setSql(QStringLiteral("select %1 from people where id = %2").arg(column).arg(id));
        q.open();
        const QString read = q.field(0).asString();
        QCOMPARE(read, text);
        QVERIFY(!q.field(0).isNull());
        // value().toString() must not be null either, so an empty text stays distinct from SQL
        // null through the QVariant too.
        QVERIFY(!q.field(0).value().toString().isNull());
        q.close();

        // Sent back as a literal, the value finds its own row again ...
        QString literal = read;
        // Apostrophes are doubled for the literal, so O'Neill goes into the statement as
        // 'O''Neill'.
        literal.replace(QLatin1String("'"), QLatin1String("''"));
        QCOMPARE(
            scalar(*database, QStringLiteral("select id from people where %1 = '%2'").arg(column, literal)),
            id);
        // ... and as a parameter.
        q.setSql(QStringLiteral("select id from people where %1 = :v").arg(column));
        // The marker is :v; the name is looked up without regard to case.
        q.paramByName(QStringLiteral("V")).setString(read);
        q.open();
        QCOMPARE(q.field(0).asInteger(), qint64(id));
        // Exactly one row must match.
        QCOMPARE(q.recordCount(), 1);
    }

    // A value holding a NUL byte, read from the database, finds its row again as a literal in a
    // statement's text (a referral value goes so into the report's statements) and as a
    // parameter.
    void aNulByteReachesTheServer()
    {
        // Row 1 holds the bytes A, NUL, B and row 2 holds AB. A value that lost its NUL on the way
        // would find row 2, and the comparisons with 1 below would fail.
        auto db = connect();
        fb::Transaction t(db.get());
        fb::Query q;
        q.setDatabase(db.get());
        q.setTransaction(&t);
        q.setSql(QStringLiteral("select v from nul_values where id = 1"));
        q.open();
        // The read keeps all three characters, the NUL included.
        const QString value = q.field(0).asString();
        QCOMPARE(value, QString::fromLatin1("A\0B", 3));
        // The NUL goes into the statement text itself. The value has no apostrophe, so it needs no
        // quoting.
        QCOMPARE(scalar(*db, QStringLiteral("select id from nul_values where v in ('%1')").arg(value)), 1);
        q.setSql(QStringLiteral("select id from nul_values where v = :v"));
        q.paramByName(QStringLiteral("v")).setString(value);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(0).asInteger(), 1);
    }

    void transactionParams_data()
    {
        // Each row gives a parameter list and the MON$TRANSACTIONS values expected: isolation
        // mode, lock timeout and read-only flag. The rows pair a lock timeout of -1 with waiting
        // and 0 with nowait.
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("isolation"); // MON$ISOLATION_MODE
        QTest::addColumn<int>("lockTimeout");
        QTest::addColumn<int>("readOnly"); // MON$READ_ONLY
        QTest::newRow("list transactions: read committed, record version, no wait") << listParams << 2 << 0 << 0;
        QTest::newRow("read-only list transactions")
            << QStringList{"read", "read_committed", "rec_version", "nowait"} << 2 << 0 << 1;
        // An empty list sets nothing, so the server's default applies.
        QTest::newRow("empty list: the server's default, concurrency and wait") << QStringList{} << 1 << -1 << 0;
        QTest::newRow("consistency, wait") << QStringList{"consistency", "wait"} << 0 << -1 << 0;
        QTest::newRow("read committed without record version")
            << QStringList{"read_committed", "no_rec_version", "nowait"} << 3 << 0 << 0;
    }

    // The monitoring query runs on t itself and picks its row by current_transaction, so the
    // values read are t's own. open() starts t with the parameters just set.
    void transactionParams()
    {
        QFETCH(QStringList, params);
        QFETCH(int, isolation);
        QFETCH(int, lockTimeout);
        QFETCH(int, readOnly);
        auto db = connect();
        fb::Transaction t(db.get());
        t.setParams(params);
        fb::Query q;
        q.setDatabase(db.get());
        q.setTransaction(&t);
        q.setSql(QStringLiteral("select mon$isolation_mode, mon$lock_timeout, mon$read_only from mon$transactions "
                                "where mon$transaction_id = current_transaction"));
        q.open();
        QCOMPARE(q.field(0).asInteger(), qint64(isolation));
        QCOMPARE(q.field(1).asInteger(), qint64(lockTimeout));
        QCOMPARE(q.field(2).asInteger(), qint64(readOnly));
    }

    void unknownTransactionParamIsRefusedWhenSet()
    {
        // The transaction has no database. setParams checks each name when the list is set, and
        // the message quotes the unknown one.
        fb::Transaction t;
        try {
            t.setParams({QStringLiteral("read"), QStringLiteral("snapshot_please")});
            QFAIL("accepted");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown transaction parameter \"snapshot_please\""));
        }
    }

    // A list read once ends its transaction at the server and keeps its rows; closing it later
    // runs its hook and commits nothing more.
    void commitKeepingDatasetsKeepsTheRows()
    {
        auto db = connect();
        fb::Transaction t(db.get());
        t.setParams(listParams);
        fb::Query q;
        q.setDatabase(db.get());
        q.setTransaction(&t);
        int closes = 0;
        q.afterClose = [&](fb::Query&) { ++closes; };
        q.setSql(QStringLiteral("select id, name from people order by id"));
        q.open();
        // Ends the transaction while q stays open with all four rows, and without running
        // afterClose.
        t.commitKeepingDatasets();
        QVERIFY(!t.inTransaction());
        QVERIFY(q.isOpen());
        QCOMPARE(q.recordCount(), 4);
        QCOMPARE(q.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("O'Neill"));
        QCOMPARE(closes, 0);
        // scalar's own transaction is the current one. Counting this attachment's other
        // transactions gives 0 only if t's transaction is gone at the server.
        QCOMPARE(scalar(*db, QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = "
                                            "current_connection and mon$transaction_id <> current_transaction")),
                 0);
        q.close();
        // The later close runs the hook once and does not start t again.
        QCOMPARE(closes, 1);
        QVERIFY(!t.inTransaction());
    }

    // A list is opened again and again (each time the connection opens): its statement stays
    // prepared at the server between opens, runs in whichever transaction is current, and is
    // prepared afresh for a new text or a new connection.
    void statementStaysPreparedBetweenOpens()
    {
        auto db = connect();
        // The comment in the text makes it match only this statement in MON$STATEMENTS. The count
        // query looks for that exact text on this attachment.
        const QString text = QStringLiteral("select count(*) from people /* kept prepared */");
        const QString prepared = QStringLiteral(
            "select count(*) from mon$statements where mon$attachment_id = current_connection "
            "and mon$sql_text = '%1'").arg(text);
        // The part of main_ after its first colon is the path isql gets. With no colon, indexOf
        // gives -1 and the whole name is kept.
        const QString path = main_.mid(main_.indexOf(QLatin1Char(':')) + 1);
        fb::Transaction t(db.get());
        t.setParams(listParams);
        fb::Query q;
        q.setDatabase(db.get());
        q.setTransaction(&t);
        q.setSql(text);
        q.open();
        QCOMPARE(q.field(0).asInteger(), 4);
        q.close();
        t.commit();
        // Another connection adds a fifth row. The optional lets the undo run at a chosen point
        // through reset(), and still at scope exit if a check returns early.
        test::runIsql(path, QStringLiteral("insert into people (id, name) values (99, 'New');"));
        std::optional<test::UndoWithIsql> undo(std::in_place, path,
                                               QStringLiteral("delete from people where id = 99;"));
        q.open(); // a new transaction sees the row another connection added
        QCOMPARE(q.field(0).asInteger(), 5);
        q.close();
        // After the close, exactly one statement with this text stays prepared on the attachment.
        QCOMPARE(scalar(*db, prepared), 1);
        undo.reset(); // the rest of the test counts without the row

        q.setSql(QStringLiteral("select count(*) from nums"));
        QCOMPARE(scalar(*db, prepared), 0); // a new text lets the old statement go
        q.open();
        QCOMPARE(q.field(0).asInteger(), 3);

        db->close();
        db->open(); // a new connection: the statement is prepared there anew
        q.open();
        // The freshly prepared statement still counts the three rows of nums.
        QCOMPARE(q.field(0).asInteger(), 3);
        db->close();
        db.reset(); // the query outlives its connection's handles without harm
        QVERIFY(!q.isOpen());
    }

    // Another thread stops the statement in progress; the connection stays usable. The
    // cancel is repeated until the statement has failed, so it cannot miss the start.
    // A cancel stops the statement that runs, and every statement after it, without reaching
    // the server, until it is cleared; then the connection works as before. Before, while and
    // after a statement runs.
    void cancelOperation_data()
    {
        // Each row says when the cancel is asked for relative to the statement that must fail.
        QTest::addColumn<QString>("when");
        QTest::newRow("before a statement: it never starts") << "before";
        QTest::newRow("while a statement runs, from another thread") << "during";
        QTest::newRow("after a statement: nothing is sent, the next one is refused") << "after";
    }

    void cancelOperation()
    {
        QFETCH(QString, when);
        fb::Database closed;
        // A database never opened has nothing to cancel and returns false.
        QVERIFY(!closed.cancelOperation());
        auto db = connect();
        // A cross join of rdb$fields with itself four times, long enough to still be running when
        // the cancel arrives.
        const QString slow = QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, "
                                            "rdb$fields d");
        // Returns the Error's message, or "ran to the end". Every row expects a message containing
        // "cancelled".
        auto failure = [&](const QString& sql) {
            try {
                scalar(*db, sql);
            } catch (const Error& e) {
                return e.message();
            }
            return QStringLiteral("ran to the end");
        };
        QString message;
        if (when == QLatin1String("before")) {
            // The request is accepted on an open connection while nothing runs.
            QVERIFY(db->cancelOperation());
            message = failure(slow);
        } else if (when == QLatin1String("during")) {
            // Asked as the progress window's tick asks: again and again while the statement
            // runs; the connection sends a request at most once a second.
            std::atomic<bool> ended{false};
            // Loops until ended is set, calling cancelOperation only while statementRunning
            // reports a running statement.
            std::thread canceller([&] {
                while (!ended) {
                    if (db->statementRunning())
                        db->cancelOperation();
                    std::this_thread::yield();
                }
            });
            // The guard stops and joins the thread on every way out of this branch, including a
            // failed check that returns early. Destroying a joinable std::thread calls
            // std::terminate.
            const auto stop = qScopeGuard([&] {
                ended = true;
                canceller.join();
            });
            message = failure(slow);
        } else {
            // A statement first runs to the end, so the cancel is asked for while nothing runs.
            QCOMPARE(scalar(*db, QStringLiteral("select 2 from rdb$database")), 2);
            QVERIFY(db->cancelOperation());
            message = failure(QStringLiteral("select 3 from rdb$database"));
        }
        QVERIFY2(message.contains(QStringLiteral("cancelled")), qPrintable(message));
        // The request stays recorded after the failure until clearCancel. Only after that must
        // statements run again.
        QVERIFY(db->cancelRequested());
        db->clearCancel();
        QVERIFY(!db->cancelRequested());
        QCOMPARE(scalar(*db, QStringLiteral("select 1 from rdb$database")), 1);
        QCOMPARE(scalar(*db, QStringLiteral("select 1 from rdb$database")), 1);
    }

    // What a statement can carry: a value the database's character set cannot hold would
    // reach the server with "?" in its place.
    void characterSetHoldsAValue_data()
    {
        // Each row gives a database, the character set it must report, and whether canHold accepts
        // the value.
        QTest::addColumn<Db>("database");
        QTest::addColumn<QString>("characterSet");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("held");
        QTest::newRow("NONE: Windows-1252 letters") << Db::Main << "NONE" << QString::fromUtf8("Dr Müller €") << true;
        // A question mark already in the value must not count as a lost character.
        QTest::newRow("NONE: a literal question mark") << Db::Main << "NONE" << "Dr ?" << true;
        // Ł is not a Windows-1252 letter, so the NONE database cannot hold it, while the UTF8
        // database further down can.
        QTest::newRow("NONE: a Polish letter") << Db::Main << "NONE" << QString::fromUtf8("Dr Łukasz") << false;
        QTest::newRow("NONE: an emoji") << Db::Main << "NONE" << QString::fromUtf8("Dr 🙂") << false;
        QTest::newRow("UTF8: a Polish letter") << Db::Utf8 << "UTF8" << QString::fromUtf8("Dr Łukasz") << true;
        QTest::newRow("UTF8: an emoji") << Db::Utf8 << "UTF8" << QString::fromUtf8("Dr 🙂") << true;
    }

    void characterSetHoldsAValue()
    {
        QFETCH(Db, database);
        QFETCH(QString, characterSet);
        QFETCH(QString, value);
        QFETCH(bool, held);
        auto db = connect(database);
        QCOMPARE(db->characterSet(), characterSet);
        QCOMPARE(db->canHold(value), held);
    }

    void severalTransactionsAtOnce()
    {
        auto db = connect();
        // t3 is built without a database.
        fb::Transaction t1(db.get()), t2(db.get()), t3;
        t1.setParams(listParams);
        t2.setParams(listParams);
        db->setDefaultTransaction(&t3); // t3 learns its database from here
        QCOMPARE(t3.defaultDatabase(), db.get());
        fb::Query list1, list2, stepwise;
        list1.setDatabase(db.get());
        list1.setTransaction(&t1);
        list1.setSql(QStringLiteral("select name, id from people order by id"));
        list2.setDatabase(db.get());
        list2.setTransaction(&t2);
        list2.setSql(QStringLiteral("select id from nums order by id"));
        stepwise.setDatabase(db.get()); // runs on the default transaction
        stepwise.setSql(QStringLiteral("select id from people order by id desc"));
        // t1 is started by hand. list2 and stepwise start t2 and t3 by opening.
        t1.startTransaction();
        list1.open();
        list2.open();
        stepwise.open();
        QVERIFY(t1.inTransaction() && t2.inTransaction() && t3.inTransaction());
        QCOMPARE(list1.recordCount(), 4);
        // value(row, name) reads a row by index. list1.field(0) further down still reads the first
        // row, so this does not move the cursor.
        QCOMPARE(list1.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("O'Neill"));
        QCOMPARE(list1.value(3, QStringLiteral("id")).toLongLong(), 4);
        QCOMPARE(list2.recordCount(), 3);

        // Committing t2 closes list2 only; list1 and stepwise keep their cursors.
        t2.commit();
        QVERIFY(!list2.isOpen() && list1.isOpen() && stepwise.isOpen());
        QList<qint64> ids;
        // stepwise is read row by row until eof, in descending id order.
        for (; !stepwise.eof(); stepwise.next())
            ids << stepwise.field(0).asInteger();
        QCOMPARE(ids, (QList<qint64>{4, 3, 2, 1}));
        QCOMPARE(list1.field(0).asString(), QStringLiteral("M\u00fcller"));
        list1.next();
        QCOMPARE(list1.field(1).asInteger(), 2);

        db->close();
        // Closing the connection ends each of its transactions checked here and closes each of its
        // queries checked here.
        QVERIFY(!t1.inTransaction() && !t3.inTransaction() && !list1.isOpen() && !stepwise.isOpen());
        db->open(); // prepared statements went with the old attachment
        stepwise.open();
        // Opening stepwise again starts its default transaction on the new attachment and reads id
        // 4 first.
        QCOMPARE(stepwise.field(0).asInteger(), 4);
    }
};

// QTEST_GUILESS_MAIN builds a main() that runs the slots without a GUI. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFirebirdDb)
#include "tst_firebird_db.moc"
