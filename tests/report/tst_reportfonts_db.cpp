// The report's characters that Liberation Sans has no glyph for (a Japanese session's yen
// sign and dates) print from the fallback font, embedded in the PDF.
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

class ReportFontsTest : public QObject {
    Q_OBJECT
private slots:
    void japaneseReportEmbedsTheYenSign()
    {
        const QString database = test::makePracticeDatabase(QStringLiteral("fonts-tiny.fdb"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("ja.pdf"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), test::firebirdUser());
        env.insert(QStringLiteral("ISC_PASSWORD"), test::firebirdPassword());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ja_JP.UTF-8"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess batch;
        batch.setProcessEnvironment(env);
        batch.start(QStringLiteral(QUORVEL_APP),
                    {QStringLiteral("--database"), test::localDatabase(database), QStringLiteral("--from"),
                     QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-03-31"),
                     QStringLiteral("--company"), QStringLiteral("23"), QStringLiteral("--company"),
                     QStringLiteral("24"), QStringLiteral("--gp-referral"), QStringLiteral("Dr Patel"),
                     QStringLiteral("--consultant-referral"), QStringLiteral("Ms Khan (Derm)"),
                     QStringLiteral("--pdf"), pdf});
        QVERIFY(batch.waitForFinished(120000));
        QVERIFY2(batch.exitStatus() == QProcess::NormalExit && batch.exitCode() == 0,
                 batch.readAllStandardError().constData());

        // The ja_JP locale writes money "￥1,234" and dates "2024年01月01日".
        const QString text = test::toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("2024年01月01日")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("valued at ￥")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Value of treatments:\\s*￥[0-9,]+"))) ||
                     text.contains(QRegularExpression(QStringLiteral("￥[0-9,]+\\s*Value of treatments:"))),
                 qPrintable(text));

        // Both fonts are in the file, embedded: the yen sign is drawn from the fallback,
        // not as a missing-glyph box of Liberation Sans.
        const QStringList fonts = test::toolOutput(QStringLiteral("pdffonts"), {pdf}).split(u'\n');
        auto embedded = [&](const QString& family) {
            for (const QString& line : fonts) {
                const QStringList columns = line.simplified().split(u' ');
                // name type... emb sub uni object ID: "emb" is the fifth column from the end.
                if (line.contains(family) && columns.size() >= 7 && columns[columns.size() - 5] == u"yes")
                    return true;
            }
            return false;
        };
        QVERIFY2(embedded(QStringLiteral("DroidSansFallback")), qPrintable(fonts.join(u'\n')));
        QVERIFY2(embedded(QStringLiteral("LiberationSans")), qPrintable(fonts.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(ReportFontsTest)
#include "tst_reportfonts_db.moc"
