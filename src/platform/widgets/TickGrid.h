#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QVariant>
#include <QWidget>

class QBoxLayout;
class QLineEdit;
class QTableView;

namespace quorvel {

// One column of a tick grid: bound to a field of the list, or an unbound tick box.
struct GridColumn {
    QString name;      // component name, e.g. "Selected"
    QString caption;   // header text; empty for none
    QString fieldName; // bound field; empty for the tick column
    int designWidth;   // columns share the view's width in proportion to these
    bool isTick() const { return fieldName.isEmpty(); }
};

// The records of a list as the dataset delivered them, with one tick value per record
// (null at load, then true or false). Records keep their load index whatever the view
// does with sorting and filtering.
class TickListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TickListModel(QList<GridColumn> columns, QObject* parent = nullptr);

    // Replaces the records; every tick starts null. `fieldNames` names the values of
    // each record in order.
    void load(const QStringList& fieldNames, QList<QVariantList> records);
    void clear();

    int recordCount() const { return int(records_.size()); }
    const QList<GridColumn>& columns() const { return columns_; }
    // The tick column by its component name, exactly; bound columns by field name,
    // without regard to case. -1 when there is none.
    int columnIndex(const QString& nameOrField) const;
    // The value of a column for a record index: the field's value (null stays null) or the
    // tick value (null, true or false).
    QVariant value(int record, int column) const;
    void setTick(int record, int column, const QVariant& value);
    void toggle(int record, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static constexpr int SortRole = Qt::UserRole + 1;
    // What a cell shows, greyed, for a null field and for an empty text.
    static const QString& nullMark();
    static const QString& blankMark();
    // The colour of those marks: grey, yet readable on every row and on the selection.
    static QColor markColour();

private:
    QList<GridColumn> columns_;
    QList<int> fieldOfColumn_; // index into a record's values, -1 for a tick column
    QList<QVariantList> records_;
    QList<QList<QVariant>> ticks_; // per tick column, per record
};

// A grid view over a TickListModel: a filter box above that hides the rows not
// containing the typed text, sorting by a click on a column header, tick boxes toggled
// by a click or the space bar.
class TickGrid : public QWidget {
    Q_OBJECT
public:
    explicit TickGrid(QList<GridColumn> columns, QWidget* parent = nullptr);

    TickListModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    QLineEdit* filterBox() const { return filter_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }

    int recordCount() const { return model_->recordCount(); }
    QVariant value(int record, const QString& column) const;

    // Whether a record has a tick (true) in any tick column.
    bool isTicked(int record) const;
    // Whether the filter box's text lets a record through (the "ticked only" choice aside).
    bool matchesFilterText(int record) const;
    // Shows only the ticked records (and of them those the filter text lets through).
    void setTickedOnly(bool on);
    bool tickedOnly() const;

    // Room for further controls: in the row of the filter box, after it, and in a line below
    // the list. The grid keeps its size; the list gives up the room.
    QBoxLayout* filterRow() const { return filterRow_; }
    QBoxLayout* belowList() const { return belowList_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    TickListModel* model_;
    QSortFilterProxyModel* proxy_;
    QTableView* view_;
    QLineEdit* filter_;
    QBoxLayout* filterRow_;
    QBoxLayout* belowList_;
};

} // namespace quorvel
