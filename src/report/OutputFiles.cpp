#include "report/OutputFiles.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

// Writes all of it, also to a pipe that takes it in pieces or a descriptor left non-blocking.
bool writeAll(int fd, const QByteArray& bytes)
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
                ::poll(&wait, 1, -1);
                continue;
            }
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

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

void OutputFiles::writeDirect(const Destination& d, const QByteArray& content)
{
    if (d.kind == Kind::StandardOutput) {
        if (!writeAll(STDOUT_FILENO, content))
            fail(d.name, errno);
        return;
    }
    Descriptor fd(::open(d.target.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || !writeAll(fd.get(), content) || !fd.close())
        fail(d.name, errno);
}

void OutputFiles::write(const QList<QByteArray>& contents, const std::function<void()>& beforeCommit)
{
    Q_ASSERT(contents.size() == destinations_.size());
    try {
        for (qsizetype i = 0; i < destinations_.size(); ++i)
            if (destinations_[i].kind == Kind::Replace)
                stage(destinations_[i], contents[i]);
        if (beforeCommit)
            beforeCommit();
        // What cannot be staged goes first: a stream refused (a closed pipe, a full device)
        // then leaves every regular file as it was.
        for (qsizetype i = 0; i < destinations_.size(); ++i)
            if (destinations_[i].kind != Kind::Replace)
                writeDirect(destinations_[i], contents[i]);
        for (Destination& d : destinations_) {
            if (d.kind != Kind::Replace)
                continue;
            if (::rename(d.staged.constData(), d.target.constData()) != 0)
                fail(d.name, errno);
            d.staged.clear();
            // The rename itself reaches the disk with the folder's entry.
            Descriptor folder(::open(folderOf(d.target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (folder.get() >= 0)
                ::fsync(folder.get());
        }
    } catch (...) {
        discardStaged();
        throw;
    }
}

void OutputFiles::discardStaged()
{
    for (Destination& d : destinations_) {
        if (!d.staged.isEmpty())
            ::unlink(d.staged.constData());
        d.staged.clear();
    }
}

} // namespace quorvel
