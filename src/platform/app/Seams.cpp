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

// Every box of the program: its icon, the text and one "OK" button, the same button in
// every box (a standard button would carry an icon in some styles and not in others).
void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

class SystemMessageBoxes final : public MessageBoxes {
public:
    void error(const QString& text) override
    {
        showBox(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QApplication::activeWindow());
    }

    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        showBox(QMessageBox::Information, title, text, parent);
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
