#include "platform/app/Seams.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

namespace quorvel {
namespace {

class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};

// Every box of the program: its icon, the program's name, the summary, the details line and
// one "OK" button, the same button in every box (a standard button would carry an icon in some
// styles and not in others).
void showBox(QMessageBox::Icon icon, const QString& summary, const QString& details, QWidget* parent)
{
    QMessageBox box(icon, programName(), summary, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (!details.trimmed().isEmpty())
        box.setInformativeText(detailsLine(details));
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

class SystemMessageBoxes final : public MessageBoxes {
public:
    void error(const QString& summary, const QString& details) override
    {
        showBox(QMessageBox::Critical, summary, details, QApplication::activeWindow());
    }

    void information(QWidget* parent, const QString& summary, const QString& details) override
    {
        showBox(QMessageBox::Information, summary, details, parent);
    }
};

class SystemRegional final : public Regional {
public:
    RegionalSettings settings() const override { return RegionalSettings::fromSystem(); }
};

// The application-wide pointer: one override at a time, as the program only ever
// switches between the hourglass and the default.
class ApplicationCursor final : public Cursor {
public:
    void setHourglass() override
    {
        if (!busy_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            busy_ = true;
        }
    }
    void setDefault() override
    {
        if (busy_) {
            QApplication::restoreOverrideCursor();
            busy_ = false;
        }
    }
    bool isHourglass() const override { return busy_; }

private:
    bool busy_ = false;
};

} // namespace

QString programName() { return QStringLiteral("Quorvel Insurance Statistics"); }

QString detailsLine(const QString& details)
{
    // The server's text comes as lines, each after the first starting with "-".
    QString joined;
    for (QString line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line.remove(0, 1);
        if (line.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += joined.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral("; ");
        joined += line;
    }
    return QStringLiteral("Details: ") + joined;
}

Seams& seams()
{
    static SystemClock clock;
    static SystemMessageBoxes messages;
    static ApplicationCursor cursor;
    static SystemRegional regional;
    static Seams current{&clock, &messages, &cursor, &regional};
    return current;
}

ScopedSeams::ScopedSeams(Seams replacement) : saved_(seams())
{
    if (replacement.clock)
        seams().clock = replacement.clock;
    if (replacement.messages)
        seams().messages = replacement.messages;
    if (replacement.cursor)
        seams().cursor = replacement.cursor;
    if (replacement.regional)
        seams().regional = replacement.regional;
}

ScopedSeams::~ScopedSeams() { seams() = saved_; }

} // namespace quorvel
