// SIGINT and SIGTERM belong to the program: the batch report and the wizard end their run in
// order on them (cancel, close, remove what they staged). The Firebird client catches both too
// and would shut every attachment down from a thread of its own meanwhile; it is asked, and
// must be told no, so the connection still answers after the signal.

#include "FirebirdFixture.h"
#include "Waiting.h"

#include "platform/core/Error.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QTest>

#include <ibase.h>

#include <atomic>
#include <csignal>

using namespace quorvel;

namespace {

std::atomic<int> signalsSeen{0};
std::atomic<int> shutdownsAsked{0};

void countSignal(int) { ++signalsSeen; }

// Only watches: the answer that counts is the program's own.
int watchShutdown(const int reason, const int /*mask*/, void* /*arg*/)
{
    if (reason == fb_shutrsn_signal)
        ++shutdownsAsked;
    return 0;
}

} // namespace

class TestClientSignal : public QObject {
    Q_OBJECT
    QString path_;

private slots:
    void initTestCase()
    {
        // The program's own handlers come first, as in the batch report and the application;
        // the client adds its own when it is first used.
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        QCOMPARE(::sigaction(SIGTERM, &action, nullptr), 0);
        QCOMPARE(::sigaction(SIGINT, &action, nullptr), 0);
        path_ = test::makeScriptDatabase(QStringLiteral("clientsignal.fdb"), "NONE",
                                         "create table t (id integer);\ninsert into t values (7);\n");
    }

    void theConnectionOutlivesASignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void theConnectionOutlivesASignal()
    {
        QFETCH(int, signalNumber);
        fb::Database db;
        db.setDatabaseName(path_);
        db.setParam(QStringLiteral("user_name"), test::firebirdUser());
        db.setParam(QStringLiteral("password"), test::firebirdPassword());
        db.open();
        static const bool watching = [] {
            ISC_STATUS_ARRAY status{};
            return fb_shutdown_callback(status, watchShutdown, fb_shut_confirmation, nullptr) == 0;
        }();
        QVERIFY(watching);

        const int signalsBefore = signalsSeen, askedBefore = shutdownsAsked;
        QCOMPARE(::raise(signalNumber), 0);
        // Both have it: the program's handler, and the client, which asks whether to shut down.
        QVERIFY(test::waitUntil([&] { return signalsSeen > signalsBefore && shutdownsAsked > askedBefore; }));

        try {
            fb::Transaction transaction(&db);
            fb::Query q;
            q.setDatabase(&db);
            q.setTransaction(&transaction);
            q.setSql(QStringLiteral("select id from t"));
            q.open();
            QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 7);
            q.close();
            transaction.commit();
            db.close();
        } catch (const Error& e) {
            QFAIL(qPrintable(QStringLiteral("the connection was shut down: ") + e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestClientSignal)
#include "tst_clientsignal_db.moc"
