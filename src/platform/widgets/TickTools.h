#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

class TickGrid;

// The tick tools of a grid: "All" and "None" beside the filter box, acting on the rows the
// filter shows; a "Ticked only" toggle; and below the list a live count of the ticks, which
// also says when the filter hides ticked rows and when nothing is ticked.
class TickTools : public QObject {
    Q_OBJECT
public:
    explicit TickTools(TickGrid& grid);

    QPushButton* allButton() const { return all_; }
    QPushButton* noneButton() const { return none_; }
    QCheckBox* tickedOnlyBox() const { return tickedOnly_; }
    QLabel* countLabel() const { return count_; }
    // The controls in their tab order, from the filter box to the list.
    QList<QWidget*> tabChain() const;

    void tickShown(bool ticked);
    // "3 of 40 ticked", "3 of 40 ticked; 2 ticked rows hidden by the filter", "0 of 40 ticked:
    // the report needs at least one".
    static QString countText(int ticked, int records, int tickedHidden);

private:
    void updateCount();
    TickGrid& grid_;
    QPushButton* all_;
    QPushButton* none_;
    QCheckBox* tickedOnly_;
    QLabel* count_;
    bool bulk_ = false; // All and None count once, at the end
};

} // namespace quorvel
