/*
 * Drives the report form's before-print step directly, without a window. holder() builds a fresh
 * form with criteria taken from the selection. run() times that step together with reading the
 * result fields of its four queries. statements() repeats the step untimed and captures each
 * query's text, parameters and transaction settings as Statement values, which other clients can
 * replay.
 */
#include "BeforePrintDriver.h"

#include "Samples.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "report/SelectionCriteria.h"
#include "report/TfrmReport.h"

namespace quorvel::bench {

BeforePrintDriver::BeforePrintDriver(fb::Database& db, const Selection& selection)
    : db_(db), selection_(selection)
{
}

std::unique_ptr<TfrmReport> BeforePrintDriver::holder() const
{
    // The criteria as the Report step builds them from the ticks.
    auto holder = std::make_unique<TfrmReport>(db_, RegionalSettings::fromSystem());
    TfrmReport::Criteria c;
    c.CompanyInList = criteria::inList(criteria::companyEntries(selection_.companies));
    c.GPInList = criteria::inList(criteria::referralEntries(selection_.gpReferrals));
    c.ConsultantInList = criteria::inList(criteria::referralEntries(selection_.consultantReferrals));
    // Every name is followed by a space, so "A" and "B" give "A B " with a trailing space.
    for (const QString& name : selection_.companyNames)
        c.CompanyNames += name + QLatin1Char(' ');
    // Both ends of the period are set at midnight, so PeriodEnd is the start of the `to` day.
    c.PeriodStart = QDateTime(selection_.from, QTime(0, 0));
    c.PeriodEnd = QDateTime(selection_.to, QTime(0, 0));
    holder->setCriteria(c);
    return holder;
}

double BeforePrintDriver::run(Digest& digest)
{
    // The form and its criteria are built before the stopwatch starts, so only the before-print
    // step and the reads below are timed.
    std::unique_ptr<TfrmReport> report = holder();
    Stopwatch watch;
    watch.start();
    bool print = true;
    report->QuickRep1BeforePrint(print);
    digest = {};
    // Mixes float sums and integer counts; the total means nothing, and only the reading of each
    // field matters.
    long double money = 0;
    for (fb::Query* q : {&report->IBQuery1(), &report->IBQuery2(), &report->IBQuery3()}) {
        digest.rows += q->recordCount();
        digest.firstColumn += q->fieldByName(QStringLiteral("NUM")).asInteger();
        money += q->fieldByName(QStringLiteral("SUBTOTAL")).asFloat();
        money += q->fieldByName(QStringLiteral("NUMACCOUNTS")).asInteger();
    }
    digest.rows += report->IBQuery4().recordCount();
    digest.firstColumn += report->IBQuery4NUM().asInteger();
    money += report->IBQuery4VALUEALL().asFloat() + report->IBQuery4NUMINS().asInteger() +
             report->IBQuery4VALUEINS().asFloat();
    watch.stop();
    volatile long double keep = money; // the figures are read, not thrown away unseen
    (void)keep;
    return watch.seconds();
}

std::vector<Statement> BeforePrintDriver::statements()
{
    std::unique_ptr<TfrmReport> report = holder();
    bool print = true;
    report->QuickRep1BeforePrint(print);
    std::vector<Statement> result;
    const std::pair<const char*, fb::Query*> queries[] = {{"IBQuery1", &report->IBQuery1()},
                                                          {"IBQuery2", &report->IBQuery2()},
                                                          {"IBQuery3", &report->IBQuery3()},
                                                          {"IBQuery4", &report->IBQuery4()}};
    for (auto [label, query] : queries) {
        Statement s;
        s.label = QString::fromLatin1(label);
        // The text is stored as the database encodes it, after parseMarkers has handled its
        // parameter markers, so a replay sends the same bytes this connection would.
        s.text = db_.encodeStatement(fb::parseMarkers(query->sql()).text);
        // Each parameter is taken as a date-time, so a replayed statement carries only date-time
        // values.
        for (int i = 0; i < query->paramCount(); ++i)
            s.params.push_back(query->param(i).value().toDateTime());
        s.transactionParams = query->transaction()->params();
        result.push_back(std::move(s));
    }
    return result;
}

} // namespace quorvel::bench
