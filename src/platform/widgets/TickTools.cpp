/*
 * Builds the All, None and "Ticked only" controls into a TickGrid's spare layout rows and keeps a
 * count label under the list current. All and None tick or untick every tick column for the rows
 * the proxy currently shows, while "Ticked only" hands its state to the grid. The count is
 * recomputed over every loaded record whenever the model, the proxy's rows or the filter text
 * changes. During a bulk tick, the bulk_ flag holds back the per-cell recounts so that only the
 * final one runs.
 */
#include "platform/widgets/TickTools.h"

#include "platform/widgets/TickGrid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace quorvel {

TickTools::TickTools(TickGrid& grid) : QObject(&grid), grid_(grid)
{
    // Each button is as wide as its caption without the mnemonic ampersand plus a fixed margin, so
    // "&All" is measured as "All".
    auto makeButton = [&grid](const QString& caption, const QString& tip) {
        auto* button = new QPushButton(caption, &grid);
        button->setToolTip(tip);
        button->setAutoDefault(false);
        // Slim: the row keeps the filter box's height and gives the list its room.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + 20);
        button->setAccessibleDescription(tip);
        return button;
    };
    all_ = makeButton(QStringLiteral("&All"), QStringLiteral("Tick every row the filter shows"));
    all_->setObjectName(QStringLiteral("tickAll"));
    none_ = makeButton(QStringLiteral("Non&e"), QStringLiteral("Untick every row the filter shows"));
    none_->setObjectName(QStringLiteral("tickNone"));
    tickedOnly_ = new QCheckBox(QStringLiteral("Ticked &only"), &grid);
    tickedOnly_->setObjectName(QStringLiteral("tickedOnly"));
    tickedOnly_->setToolTip(QStringLiteral("Show only the ticked rows"));
    tickedOnly_->setAccessibleDescription(tickedOnly_->toolTip());
    count_ = new QLabel(&grid);
    count_->setObjectName(QStringLiteral("tickCount"));

    grid.filterRow()->addWidget(all_);
    grid.filterRow()->addWidget(none_);
    grid.filterRow()->addWidget(tickedOnly_);
    grid.belowList()->addWidget(count_, 1);

    // Links each control to the next, from the filter box through the buttons and checkbox to the
    // list.
    const QList<QWidget*> chain = tabChain();
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    connect(all_, &QPushButton::clicked, this, [this] { tickShown(true); });
    connect(none_, &QPushButton::clicked, this, [this] { tickShown(false); });
    connect(tickedOnly_, &QCheckBox::toggled, this, [this](bool on) {
        grid_.setTickedOnly(on);
        updateCount();
    });
    auto* proxy = grid.proxy();
    // The model's signals catch tick changes and reloads, and the proxy's signals catch rows
    // hidden or shown by filtering and sorting; the filter text is watched too, since it decides
    // the hidden count.
    connect(grid.model(), &QAbstractItemModel::dataChanged, this, &TickTools::updateCount);
    connect(grid.model(), &QAbstractItemModel::modelReset, this, &TickTools::updateCount);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &TickTools::updateCount);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &TickTools::updateCount);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &TickTools::updateCount);
    connect(proxy, &QAbstractItemModel::modelReset, this, &TickTools::updateCount);
    connect(grid.filterBox(), &QLineEdit::textChanged, this, &TickTools::updateCount);
    updateCount();
}

QList<QWidget*> TickTools::tabChain() const
{
    return {grid_.filterBox(), all_, none_, tickedOnly_, grid_.view()};
}

void TickTools::tickShown(bool ticked)
{
    // The rows shown are gathered first: with "Ticked only" on, unticking hides rows as it goes.
    auto* proxy = grid_.proxy();
    QList<int> records;
    records.reserve(proxy->rowCount());
    // Proxy rows are mapped to source record indexes, which setTick expects and which stay valid
    // as the proxy drops rows.
    for (int row = 0; row < proxy->rowCount(); ++row)
        records << proxy->mapToSource(proxy->index(row, 0)).row();
    TickListModel* model = grid_.model();
    // Each setTick raises dataChanged; with bulk_ set those recounts return at once, and the
    // single call at the end does the count.
    bulk_ = true;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->columns()[c].isTick())
            for (int record : records)
                model->setTick(record, c, ticked);
    bulk_ = false;
    updateCount();
}

// Builds the count line; for example (3, 40, 1) gives "3 of 40 ticked; 1 ticked row hidden by the
// filter", and a hidden count of 0 adds nothing.
QString TickTools::countText(int ticked, int records, int tickedHidden)
{
    QString text = QStringLiteral("%1 of %2 ticked").arg(ticked).arg(records);
    // With nothing ticked the hidden part cannot apply, so the warning replaces it.
    if (ticked == 0)
        return text + QStringLiteral(": the report needs at least one");
    if (tickedHidden == 1)
        text += QStringLiteral("; 1 ticked row hidden by the filter");
    else if (tickedHidden > 1)
        text += QStringLiteral("; %1 ticked rows hidden by the filter").arg(tickedHidden);
    return text;
}

void TickTools::updateCount()
{
    // Skipped while tickShown is still setting ticks; it calls this again when done.
    if (bulk_)
        return;
    int ticked = 0;
    int hidden = 0;
    // Walks all loaded records rather than the proxy's rows, so ticks hidden by the filter or by
    // "Ticked only" still count.
    for (int record = 0; record < grid_.recordCount(); ++record)
        if (grid_.isTicked(record)) {
            ++ticked;
            // Only the filter text is tested, so rows hidden just by "Ticked only" are never
            // reported as hidden.
            if (!grid_.matchesFilterText(record))
                ++hidden;
        }
    count_->setText(countText(ticked, grid_.recordCount(), hidden));
}

} // namespace quorvel
