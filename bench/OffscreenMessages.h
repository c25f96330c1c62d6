#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace quorvel::bench {

// The offscreen platform says once per window that it cannot pass size hints on or raise it;
// that is no news, and the tables stay readable without it. Installed before the application
// object; every other message goes where it went before.
inline void quietOffscreenMessages()
{
    static QtMessageHandler otherMessages = nullptr;
    otherMessages = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("support raise()")))
            return;
        if (otherMessages)
            otherMessages(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

} // namespace quorvel::bench
