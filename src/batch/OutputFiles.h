#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quorvel {

// The files a batch run writes, all or nothing. Each destination is checked before the
// report is made; once every content is ready, each regular file's new content is written
// in full beside it and flushed to disk, every other destination (standard output given as
// "-", a device, a FIFO) is written into directly, and only then are the regular files
// replaced, each at once by a rename. A file about to be replaced is first kept under a
// hidden name beside it, so when a later rename fails the earlier ones are undone and every
// file is as it was; the kept copies go once every rename has succeeded. Scratch files and
// kept copies are removed on every way out, also by removeScratchFiles() when the process
// ends without unwinding. Failures raise Error naming the file and the system's reason.
class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Called first thing in a batch run, before anything opens a file: a standard stream
    // that the caller closed gets /dev/null, so that no file opened later takes its number
    // and receives what was meant for it, and standard output is remembered as closed.
    static void holdStandardStreams();

    // True when two names reach the same destination ("-" and standard output's own file
    // included), whether or not the file exists yet.
    static bool sameDestination(const QString& a, const QString& b);

    // Adds a destination and checks that it can be written: its folder exists and may be
    // written in, it is not a folder, standard output is open.
    void add(const QString& fileName);

    // Writes the contents, one per destination in the order added. `beforeCommit` runs
    // once every content is staged and written into the destinations that cannot be
    // staged, before any file is replaced; it may raise to stop the run, which then
    // replaces no file.
    void write(const QList<QByteArray>& contents, const std::function<void()>& beforeCommit = {});

    // Runs before each file is staged and while a FIFO or a device is waited for; raises to
    // stop the run (a stop request).
    void setStopCheck(std::function<void()> check) { stopCheck_ = std::move(check); }
    // How long a FIFO or a device may keep the output waiting: a FIFO that no one reads
    // fails after this many seconds with a plain message.
    void setWaitLimit(int seconds) { waitLimitSeconds_ = seconds; }

    // Removes the scratch files and kept copies of every OutputFiles of the process; for a
    // process that is about to end without unwinding. Safe from any thread.
    static void removeScratchFiles();

private:
    enum class Kind { StandardOutput, Direct, Replace };
    struct Destination {
        QString name;        // as the user gave it, for messages
        Kind kind = Kind::Replace;
        QByteArray target;   // the file to replace or write into (a link's target for a link)
        QByteArray staged;   // the new content's file beside the target, until renamed
        QByteArray backup;   // the replaced file kept beside it, until every rename is done
        bool renamed = false;
        bool exists = false; // a regular file is there already: keep its mode and owner
        unsigned mode = 0;
        unsigned uid = 0, gid = 0;
    };

    void stage(Destination& d, const QByteArray& content);
    void writeDirect(const Destination& d, const QByteArray& content) const;
    int openDirect(const Destination& d) const;
    void replaceAll();
    static void keepBackup(Destination& d);
    static void undoRenames(QList<Destination>& done);
    void discardStaged();
    void checkStop() const;

    QList<Destination> destinations_;
    std::function<void()> stopCheck_;
    int waitLimitSeconds_ = 15;
};

} // namespace quorvel
