/*
 * Implements a single-column tree widget whose nodes store two image indexes in item data roles
 * and show them as the normal and selected modes of one icon. A selection change runs autoExpand,
 * which collapses the branch of the previous selection that the new one does not share and expands
 * the new node. Hover and mouse-move events on the viewport update the persistent index hot_,
 * which the delegate reads by reference to underline the hot node. Enter or Return and left double
 * clicks are turned into signals, and the first arrow key selects the current node rather than
 * moving past it.
 */
#include "platform/widgets/TreeView.h"

#include "platform/widgets/ImageList.h"

#include <QHeaderView>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace quorvel {
namespace {

// Data roles on column 0 holding the normal and selected image indexes.
constexpr int imageRole = Qt::UserRole + 1;
constexpr int selectedImageRole = Qt::UserRole + 2;

// Hot tracking as the Windows tree shows it: the node under the mouse underlined in the
// hot-track blue, over the look's hover background.
class HotTrackDelegate final : public QStyledItemDelegate {
public:
    HotTrackDelegate(TreeView* view, const QPersistentModelIndex& hot) : QStyledItemDelegate(view), hot_(hot)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // hot_ refers to the view's own member, so each paint sees the latest value set by setHot.
        if (hot_.isValid() && index == QModelIndex(hot_)) {
            option->state |= QStyle::State_MouseOver;
            option->font.setUnderline(true);
            option->palette.setColor(QPalette::Text, QColor(0, 70, 213));
        } else {
            // Clears any mouse-over state the style set itself, so only the tracked node looks
            // hot.
            option->state &= ~QStyle::State_MouseOver;
        }
    }

private:
    const QPersistentModelIndex& hot_;
};

bool isAncestorOrSelf(const QTreeWidgetItem* node, const QTreeWidgetItem* of)
{
    // Walks upward from `of`, so this tests whether `node` is `of` or one of its ancestors.
    for (const QTreeWidgetItem* n = of; n; n = n->parent())
        if (n == node)
            return true;
    return false;
}

} // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false); // selecting expands already; a second toggle would undo it
    setAnimated(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setItemDelegate(new HotTrackDelegate(this, hot_));

    // The selection keeps its colours when the tree loses focus.
    QPalette colours = palette();
    // Copies the active highlight colours into the inactive group, which the view uses when it
    // lacks focus.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    connect(this, &QTreeWidget::itemSelectionChanged, this, &TreeView::autoExpand);
}

void TreeView::setImages(const ImageList* images)
{
    images_ = images;
    // Icons are drawn at the list's image size.
    if (images_)
        setIconSize(images_->size());
    // Rebuilds every node's icon, since the icons were built from the previous list.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        showNodeImages(*it);
}

QTreeWidgetItem* TreeView::addRoot(const QString& text)
{
    auto* node = new QTreeWidgetItem(this, QStringList{text});
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setNodeImages(node, 0, 0);
    return node;
}

QTreeWidgetItem* TreeView::addChild(QTreeWidgetItem* parent, const QString& text)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{text});
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setNodeImages(node, 0, 0);
    return node;
}

void TreeView::setNodeImages(QTreeWidgetItem* node, int imageIndex, int selectedIndex)
{
    node->setData(0, imageRole, imageIndex);
    node->setData(0, selectedImageRole, selectedIndex);
    showNodeImages(node);
}

int TreeView::imageIndex(const QTreeWidgetItem* node)
{
    return node->data(0, imageRole).toInt();
}

int TreeView::selectedIndex(const QTreeWidgetItem* node)
{
    return node->data(0, selectedImageRole).toInt();
}

QTreeWidgetItem* TreeView::selected() const
{
    const QList<QTreeWidgetItem*> nodes = selectedItems();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

QTreeWidgetItem* TreeView::hotNode() const
{
    return hot_.isValid() ? itemFromIndex(hot_) : nullptr;
}

// The item views draw an icon's selected mode for a selected node, so the node's two images
// become the two modes of one icon.
void TreeView::showNodeImages(QTreeWidgetItem* node)
{
    if (!images_) {
        node->setIcon(0, QIcon());
        return;
    }
    QIcon icon;
    const int normal = imageIndex(node);
    const int whenSelected = selectedIndex(node);
    // Adds each image at ratios 1 and 2 so high-density screens get a sharper pixmap; an index
    // outside the list leaves that mode without a pixmap.
    for (const qreal ratio : {1.0, 2.0}) {
        if (normal >= 0 && normal < images_->count())
            icon.addPixmap(images_->pixmap(normal, ratio), QIcon::Normal);
        if (whenSelected >= 0 && whenSelected < images_->count())
            icon.addPixmap(images_->pixmap(whenSelected, ratio), QIcon::Selected);
    }
    node->setIcon(0, icon);
}

void TreeView::autoExpand()
{
    QTreeWidgetItem* now = selected();
    // The previous node is looked up first and previous_ then moved to the new one, so the next
    // change collapses from here.
    QTreeWidgetItem* before = previous_.isValid() ? itemFromIndex(previous_) : nullptr;
    previous_ = now ? QPersistentModelIndex(indexFromItem(now)) : QPersistentModelIndex();
    // With before at A/B/C and now at A/D, C and B collapse while A, shared by both paths, stays
    // open.
    for (QTreeWidgetItem* n = before; n; n = n->parent())
        if (!isAncestorOrSelf(n, now))
            n->setExpanded(false);
    if (now && now->childCount() > 0)
        now->setExpanded(true);
}

void TreeView::setHot(const QModelIndex& index)
{
    // Avoids repainting when the mouse stays over the same node.
    if (QModelIndex(hot_) == index)
        return;
    const QModelIndex old = hot_;
    hot_ = index;
    // Repaints only the rows losing and gaining the highlight.
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit dblClick();
}

void TreeView::keyPressEvent(QKeyEvent* event)
{
    // The keypad Enter carries KeypadModifier, so that modifier alone is still accepted; any other
    // modifier falls through to the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        emit enterPressed();
        return;
    }
    // The tree opens with nothing selected and its first node merely current: the first arrow
    // key selects that node (which expands it) instead of moving past it unseen.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    if (arrow && !selected() && topLevelItemCount() > 0) {
        // Selecting the node fires itemSelectionChanged, so autoExpand opens it.
        setCurrentItem(currentItem() ? currentItem() : topLevelItem(0));
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool TreeView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHot(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
        break;
    case QEvent::MouseMove:
        setHot(indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
    // Both leave events clear the hot node, whichever one arrives.
    case QEvent::Leave:
        setHot(QModelIndex());
        break;
    default:
        break;
    }
    // Hot tracking only observes events; every event still reaches the base handler.
    return QTreeWidget::viewportEvent(event);
}

} // namespace quorvel
