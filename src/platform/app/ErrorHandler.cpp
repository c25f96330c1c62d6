#include "platform/app/ErrorHandler.h"

#include "platform/app/ErrorWords.h"
#include "platform/app/Seams.h"
#include "platform/core/Error.h"

namespace quorvel {

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void handleException(std::exception_ptr error) noexcept
{
    QString summary, details;
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // The server's own text is never the only words: it goes below a plain summary.
        summary = errorwords::summary(e);
        details = errorwords::details(e);
    } catch (const std::exception& e) {
        summary = QString::fromLocal8Bit(e.what());
    } catch (...) {
        summary = QStringLiteral("Unknown error");
    }
    try {
        seams().messages->error(errorBoxText(summary), details);
    } catch (...) {
        // Nothing sensible is left to show an error with.
    }
}

} // namespace quorvel
