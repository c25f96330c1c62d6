#include "platform/reporting/Preview.h"

#include "platform/reporting/PreviewWindow.h"

#include <QPrintPreviewWidget>
#include <QScreen>

namespace quorvel::reporting {

PreviewWindow* preview(Report& report, ErrorReporter reportError, std::shared_ptr<void> owner, QWidget* asking)
{
    auto* window = new PreviewWindow(report, std::move(reportError));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->keep(std::move(owner));
    // Without a window manager nobody maximises: fill the screen by hand as well.
    if (const QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
    window->previewWidget()->fitInView();
    window->generate(asking);
    return window;
}

} // namespace quorvel::reporting
