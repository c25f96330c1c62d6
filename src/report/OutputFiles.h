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
// replaced, each at once by a rename. A failure before that point changes no file.
// Failures raise Error naming the file and the system's reason.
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
    // once every content is staged and before anything a user can see changes; it may
    // raise to stop the run, which then changes nothing.
    void write(const QList<QByteArray>& contents, const std::function<void()>& beforeCommit = {});

private:
    enum class Kind { StandardOutput, Direct, Replace };
    struct Destination {
        QString name;        // as the user gave it, for messages
        Kind kind = Kind::Replace;
        QByteArray target;   // the file to replace or write into (a link's target for a link)
        QByteArray staged;   // the new content's file beside the target, until renamed
        bool exists = false; // a regular file is there already: keep its mode and owner
        unsigned mode = 0;
        unsigned uid = 0, gid = 0;
    };

    void stage(Destination& d, const QByteArray& content);
    static void writeDirect(const Destination& d, const QByteArray& content);
    void discardStaged();

    QList<Destination> destinations_;
};

} // namespace quorvel
