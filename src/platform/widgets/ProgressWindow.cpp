#include "platform/widgets/ProgressWindow.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

ProgressWindow::ProgressWindow(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(title);
    // Modal to the window it is given (with none, to every window): that window takes no input
    // while the work runs, the rest of the application goes on.
    setWindowModality(Qt::WindowModal);
    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("progressStep"));
    elapsed_ = new QLabel(this);
    elapsed_->setObjectName(QStringLiteral("progressElapsed"));
    auto* buttons = new QDialogButtonBox(this);
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setObjectName(QStringLiteral("progressCancel"));
    connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step_);
    layout->addWidget(elapsed_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // grows with a longer step's text
    setElapsed(0);
    step_->setMinimumWidth(320);
    cancel_->setFocus();
}

void ProgressWindow::setStep(const QString& step)
{
    step_->setText(step);
}

void ProgressWindow::setElapsed(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    elapsed_->setText(QStringLiteral("Time so far: %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void ProgressWindow::showCancelling()
{
    step_->setText(tr("Cancelling..."));
    cancel_->setEnabled(false);
}

void ProgressWindow::reject()
{
    if (cancel_->isEnabled())
        emit cancelRequested();
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

} // namespace quorvel
