#include "platform/firebird/Client.h"

namespace quorvel::fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* const m = Firebird::fb_get_master_interface();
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
