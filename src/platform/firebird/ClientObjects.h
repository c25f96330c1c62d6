#pragma once

// The client's objects behind Database, Transaction and Query, for the layer's own files only.
#include "platform/firebird/Client.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Transaction.h"

#include <atomic>

namespace quorvel::fb {

struct Database::Attachment {
    Ref<Firebird::IAttachment> handle;
    // Tells this attachment from every other one of the process, also one that a later
    // connection gets at the same address: a prepared statement belongs to one attachment.
    const quint64 serial = nextSerial();

private:
    static quint64 nextSerial()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }
};

struct Transaction::Handle {
    Ref<Firebird::ITransaction> handle;
};

// One column of a result row, as the output metadata describes it.
struct Column {
    QString name;
    unsigned type = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

} // namespace quorvel::fb
