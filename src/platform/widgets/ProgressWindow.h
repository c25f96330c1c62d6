#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quorvel {

// A small window-modal window for work that runs elsewhere while the user waits: it names the step
// in progress, the time so far, and offers Cancel. Cancel, Esc and the window's own close
// only ask for the cancel; whoever runs the work decides when the window goes.
class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& title, QWidget* parent = nullptr);

    void setStep(const QString& step);
    void setElapsed(qint64 milliseconds); // "Time so far: 0:07"
    // After a cancel the window says so and takes no second one.
    void showCancelling();

    QLabel* stepLabel() const { return step_; }
    QLabel* elapsedLabel() const { return elapsed_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* step_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quorvel
