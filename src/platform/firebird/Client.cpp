#include "platform/firebird/Client.h"

namespace quorvel::fb {

namespace {

// The client library catches SIGINT and SIGTERM itself and then shuts down every attachment
// from a thread of its own, while the program is still ending its run in order (cancelling,
// closing, removing what it staged): the two meet in the library's locks, and the process
// hangs or aborts. The program decides how it stops on a signal; the library's own shutdown
// for that reason is declined (the one for the process's exit still runs).
int declineShutdownOnSignal(const int reason, const int /*mask*/, void* /*arg*/)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

Firebird::IMaster* master()
{
    static Firebird::IMaster* const m = [] {
        Firebird::IMaster* const loaded = Firebird::fb_get_master_interface();
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, declineShutdownOnSignal, fb_shut_confirmation, nullptr);
        return loaded;
    }();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* const u = master()->getUtilInterface();
    return u;
}

QString statusText(const Firebird::IStatus* status)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus*>(status));
    return QString::fromLocal8Bit(buffer).trimmed();
}

Error serverError(const Firebird::IStatus* status)
{
    auto* writable = const_cast<Firebird::IStatus*>(status);
    const intptr_t* vector = writable->getErrors();
    ServerCodes codes;
    // The vector is a run of (kind, value...) items up to isc_arg_end; a counted string
    // takes two values, every other kind one.
    for (const intptr_t* item = vector; item && *item != isc_arg_end;) {
        if (item[0] == isc_arg_gds)
            codes.errorCodes << qint64(item[1]);
        item += item[0] == isc_arg_cstring ? 3 : 2;
    }
    codes.sqlCode = int(isc_sqlcode(vector));
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, vector);
    codes.sqlState = QString::fromLatin1(state);
    return Error(statusText(status), std::move(codes));
}

} // namespace quorvel::fb
