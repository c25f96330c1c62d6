#pragma once

#include "main/PeriodPresets.h"

#include <QByteArrayList>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace quorvel {

// What the user ticked and the period chosen for the last report on one database. Referral
// values are kept as the bytes the database stores them in, so that a Windows-1252 value
// finds its row again whatever the character set.
struct RememberedSelection {
    QList<qint32> companies;
    QByteArrayList gpReferrals;
    QByteArrayList consultantReferrals;
    PeriodPreset preset = PeriodPreset::Last365Days;
    QDate first, last; // the dates of a Custom period
    bool selectionPage = false;

    bool isEmpty() const { return companies.isEmpty() && gpReferrals.isEmpty() && consultantReferrals.isEmpty(); }
};

// The user's own settings of this program, $XDG_CONFIG_HOME/quorvel/quorvel.conf (never the
// practice product's registry export, which is only read): the last selection per database,
// keyed by server and path. A file that cannot be read or written is reported through
// lastError(), never thrown: remembering must not stop a report. A file that cannot be read,
// or that has a line the program does not understand, is never written: what the user keeps in
// it is not lost, and nothing is remembered until the file is fixed or removed.
class SelectionMemory {
public:
    SelectionMemory();
    explicit SelectionMemory(QString fileName);

    static QString defaultFileName();
    QString fileName() const { return fileName_; }

    // Nothing (an empty selection) when none was saved for the database or the file cannot be read.
    RememberedSelection load(const QString& server, const QString& database);
    // False when the file cannot be written; lastError() says why.
    bool save(const QString& server, const QString& database, const RememberedSelection& selection);

    // Whether the preview starts with the selection page: one choice for every database.
    bool selectionPage() { return previewPage(QStringLiteral("selectionPage")); }
    bool saveSelectionPage(bool on) { return savePreviewPage(QStringLiteral("selectionPage"), on); }
    // Whether the preview starts with the companies page: one choice for every database.
    bool companiesPage() { return previewPage(QStringLiteral("companiesPage")); }
    bool saveCompaniesPage(bool on) { return savePreviewPage(QStringLiteral("companiesPage"), on); }

    // "[Report] oneAttachment=true": the report's statements run one after the other on the one
    // connection, for a practice whose server administrator wants one attachment per desktop.
    // Off (statements at once) when absent or unreadable.
    bool oneAttachment();

    // Any other value of the user's settings by its key ("Login/server", "Window/geometry"):
    // an invalid value when it is missing or the file cannot be read.
    QVariant value(const QString& key);
    bool saveValue(const QString& key, const QVariant& value);

    // "Cannot read the settings file ...: ..."; empty after a call that succeeded.
    QString lastError() const { return error_; }

private:
    // A toggle of the preview, under [Preview] by its name.
    bool previewPage(const QString& name);
    bool savePreviewPage(const QString& name, bool on);
    QString fileName_;
    QString error_;
};

} // namespace quorvel
