#include "platform/reporting/PreviewIcons.h"

#include <QString>

// The resources live in a static library: nothing would pull their registration into the
// program unless it is asked for by name.
static void registerPreviewIcons()
{
    Q_INIT_RESOURCE(previewicons);
}

namespace quorvel::reporting {

QIcon previewIcon(const char* name)
{
    static const bool registered = (registerPreviewIcons(), true);
    Q_UNUSED(registered);
    return QIcon(QStringLiteral(":/preview/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace quorvel::reporting
