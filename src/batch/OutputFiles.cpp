#include "batch/OutputFiles.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(const QString& name, int error)
{
    if (name == QLatin1String("-"))
        throw Error(QStringLiteral("Cannot write to standard output: %1").arg(reason(error)));
    throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(name, reason(error)));
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Writes all of it, also to a pipe that takes it in pieces or a descriptor left non-blocking;
// while such a descriptor keeps it waiting, `whileWaiting` runs every fifth of a second (and
// may raise to stop).
bool writeAll(int fd, const QByteArray& bytes, const std::function<void()>& whileWaiting = {})
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd wait{fd, POLLOUT, 0};
                ::poll(&wait, 1, 200);
                if (whileWaiting)
                    whileWaiting();
                continue;
            }
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The scratch files and kept copies of the process, for removeScratchFiles().
std::mutex scratchLock;
std::vector<QByteArray>& scratchFiles()
{
    static std::vector<QByteArray> files;
    return files;
}

void rememberScratch(const QByteArray& path)
{
    const std::lock_guard lock(scratchLock);
    scratchFiles().push_back(path);
}

void forgetScratch(const QByteArray& path)
{
    const std::lock_guard lock(scratchLock);
    std::erase(scratchFiles(), path);
}

void fsyncFolder(const QByteArray& path);

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    int get() const { return fd_; }
    // Closes and tells whether the close succeeded: the last write error of an NFS file or
    // a full disk may show only here.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// What a name reaches: the file's identity when it exists, else its absolute path with the
// folder's links resolved.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString path;
};

Identity identityOf(const QString& name)
{
    Identity id;
    struct stat st {};
    const bool found = name == QLatin1String("-") ? ::fstat(STDOUT_FILENO, &st) == 0
                                                  : ::stat(QFile::encodeName(name).constData(), &st) == 0;
    if (found) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    if (name == QLatin1String("-")) {
        id.path = name;
        return id;
    }
    const QFileInfo info(name);
    const QString folder = info.absoluteDir().canonicalPath();
    id.path = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
    return id;
}

bool standardOutputClosed = false;

} // namespace

void OutputFiles::holdStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            standardOutputClosed = true;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) { // the lowest free number is this one unless a lower one is free too
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

OutputFiles::~OutputFiles() { discardStaged(); }

bool OutputFiles::sameDestination(const QString& a, const QString& b)
{
    const Identity x = identityOf(a);
    const Identity y = identityOf(b);
    if (x.exists != y.exists)
        return false;
    return x.exists ? x.device == y.device && x.inode == y.inode : x.path == y.path;
}

void OutputFiles::add(const QString& fileName)
{
    Destination d;
    d.name = fileName;
    struct stat st {};
    if (fileName == QLatin1String("-")) {
        if (standardOutputClosed)
            throw Error(QStringLiteral("Cannot write to standard output: it is closed"));
        if (::fstat(STDOUT_FILENO, &st) != 0)
            fail(fileName, errno);
        d.kind = Kind::StandardOutput;
        destinations_ << d;
        return;
    }
    if (fileName.isEmpty())
        fail(fileName, ENOENT);
    d.target = QFile::encodeName(fileName);
    if (::lstat(d.target.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link stays a link: the file it points to gets the new content.
        char resolved[PATH_MAX];
        if (!::realpath(d.target.constData(), resolved))
            throw Error(QStringLiteral("Cannot write \"%1\": it is a link to \"%2\", which cannot be reached (%3)")
                            .arg(fileName, QFileInfo(fileName).symLinkTarget(), reason(errno)));
        d.target = resolved;
    }
    if (::stat(d.target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail(fileName, EISDIR);
        if (!S_ISREG(st.st_mode)) {
            d.kind = Kind::Direct; // a device, a FIFO: written into, never renamed over
            if (::access(d.target.constData(), W_OK) != 0)
                fail(fileName, errno);
            destinations_ << d;
            return;
        }
        if (::access(d.target.constData(), W_OK) != 0)
            fail(fileName, errno);
        d.exists = true;
        d.mode = st.st_mode & 07777;
        d.uid = st.st_uid;
        d.gid = st.st_gid;
    } else if (errno != ENOENT) {
        fail(fileName, errno);
    }
    const QByteArray folder = folderOf(d.target);
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0)
        throw Error(QStringLiteral("Cannot write \"%1\": the folder \"%2\" cannot be reached (%3)")
                        .arg(fileName, QFile::decodeName(folder), reason(errno)));
    if (!S_ISDIR(dir.st_mode))
        throw Error(QStringLiteral("Cannot write \"%1\": \"%2\" is not a folder")
                        .arg(fileName, QFile::decodeName(folder)));
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        throw Error(QStringLiteral("Cannot write \"%1\": the folder \"%2\" may not be written in (%3)")
                        .arg(fileName, QFile::decodeName(folder), reason(errno)));
    destinations_ << d;
}

void OutputFiles::stage(Destination& d, const QByteArray& content)
{
    const QByteArray target = d.target;
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray scratch = folderOf(target) + "/." + target.mid(slash + 1) + ".XXXXXX";
    // mkstemp makes a new file of a name no one could foresee, never following a link.
    Descriptor fd(::mkstemp(scratch.data()));
    if (fd.get() < 0)
        fail(d.name, errno);
    d.staged = scratch;
    rememberScratch(scratch);
    if (d.exists) {
        if (::fchown(fd.get(), d.uid, d.gid) != 0) {
            // Only the superuser may hand a file to someone else; the owner stays this user.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        d.mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode_t(d.mode)) != 0 || !writeAll(fd.get(), content) || ::fsync(fd.get()) != 0)
        fail(d.name, errno);
    if (!fd.close())
        fail(d.name, errno);
}

// A FIFO is opened without blocking: with no reader, open() would wait for ever. It is
// tried again until a reader comes, a stop is asked for, or the wait limit passes.
int OutputFiles::openDirect(const Destination& d) const
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int fd = ::open(d.target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        if (errno == EINTR)
            continue;
        if (errno != ENXIO) // ENXIO: a FIFO that no one has open for reading
            fail(d.name, errno);
        if (waited.elapsed() >= qint64(waitLimitSeconds_) * 1000)
            throw Error(QStringLiteral("Cannot write \"%1\": no program opened it for reading within %2 seconds")
                            .arg(d.name)
                            .arg(waitLimitSeconds_));
        checkStop();
        ::poll(nullptr, 0, 50);
    }
}

void OutputFiles::writeDirect(const Destination& d, const QByteArray& content) const
{
    const auto whileWaiting = [this] { checkStop(); };
    if (d.kind == Kind::StandardOutput) {
        if (!writeAll(STDOUT_FILENO, content, whileWaiting))
            fail(d.name, errno);
        return;
    }
    Descriptor fd(openDirect(d));
    if (!writeAll(fd.get(), content, whileWaiting) || !fd.close())
        fail(d.name, errno);
}

void OutputFiles::checkStop() const
{
    if (stopCheck_)
        stopCheck_();
}

void OutputFiles::write(const QList<QByteArray>& contents, const std::function<void()>& beforeCommit)
{
    Q_ASSERT(contents.size() == destinations_.size());
    try {
        for (qsizetype i = 0; i < destinations_.size(); ++i) {
            checkStop();
            if (destinations_[i].kind == Kind::Replace)
                stage(destinations_[i], contents[i]);
        }
        // What cannot be staged goes before any file is replaced: a stream refused (a closed
        // pipe, a full device, a FIFO no one reads) then leaves every regular file as it was.
        for (qsizetype i = 0; i < destinations_.size(); ++i) {
            checkStop();
            if (destinations_[i].kind != Kind::Replace)
                writeDirect(destinations_[i], contents[i]);
        }
        if (beforeCommit)
            beforeCommit();
        replaceAll();
    } catch (...) {
        discardStaged();
        throw;
    }
}

// Each file about to be replaced is kept first under a hidden name beside it (a second link
// to it, or a copy where the file system has no links), so the renames can be undone.
void OutputFiles::keepBackup(Destination& d)
{
    const QByteArray stem = folderOf(d.target) + "/." + d.target.mid(d.target.lastIndexOf('/') + 1) + ".old-"
                            + QByteArray::number(qint64(::getpid())) + '-';
    for (int n = 0;; ++n) {
        const QByteArray name = stem + QByteArray::number(n);
        if (::link(d.target.constData(), name.constData()) == 0) {
            d.backup = name;
            rememberScratch(name);
            return;
        }
        if (errno == EEXIST)
            continue;
        break;
    }
    QFile old(QFile::decodeName(d.target));
    QByteArray scratch = stem + "XXXXXX";
    Descriptor fd(::mkstemp(scratch.data()));
    if (fd.get() < 0)
        fail(d.name, errno);
    d.backup = scratch;
    rememberScratch(scratch);
    if (!old.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot write \"%1\": the file it replaces cannot be kept (%2)")
                        .arg(d.name, old.errorString()));
    if (::fchmod(fd.get(), mode_t(d.mode)) != 0 || !writeAll(fd.get(), old.readAll()) || ::fsync(fd.get()) != 0
        || !fd.close())
        fail(d.name, errno);
}

// Puts back what the renames done so far replaced, latest first.
void OutputFiles::undoRenames(QList<Destination>& destinations)
{
    for (qsizetype i = destinations.size() - 1; i >= 0; --i) {
        Destination& d = destinations[i];
        if (!d.renamed)
            continue;
        const bool undone = d.backup.isEmpty() ? ::unlink(d.target.constData()) == 0
                                               : ::rename(d.backup.constData(), d.target.constData()) == 0;
        if (undone) {
            forgetScratch(d.backup);
            d.backup.clear();
            d.renamed = false;
            fsyncFolder(d.target);
        }
    }
}

void OutputFiles::replaceAll()
{
    for (Destination& d : destinations_)
        if (d.kind == Kind::Replace && d.exists)
            keepBackup(d);
    for (Destination& d : destinations_) {
        if (d.kind != Kind::Replace)
            continue;
        if (::rename(d.staged.constData(), d.target.constData()) != 0) {
            const int error = errno;
            undoRenames(destinations_);
            fail(d.name, error);
        }
        forgetScratch(d.staged);
        d.staged.clear();
        d.renamed = true;
        // The rename itself reaches the disk with the folder's entry.
        fsyncFolder(d.target);
    }
    for (Destination& d : destinations_) {
        if (!d.backup.isEmpty())
            ::unlink(d.backup.constData());
        forgetScratch(d.backup);
        d.backup.clear();
        d.renamed = false;
    }
}

void OutputFiles::discardStaged()
{
    for (Destination& d : destinations_) {
        for (QByteArray* scratch : {&d.staged, &d.backup}) {
            if (scratch->isEmpty())
                continue;
            ::unlink(scratch->constData());
            forgetScratch(*scratch);
            scratch->clear();
        }
    }
}

void OutputFiles::removeScratchFiles()
{
    const std::lock_guard lock(scratchLock);
    for (const QByteArray& path : scratchFiles())
        ::unlink(path.constData());
    scratchFiles().clear();
}

namespace {

void fsyncFolder(const QByteArray& path)
{
    Descriptor folder(::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

} // namespace

} // namespace quorvel
