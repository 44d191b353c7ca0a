/*
 * Shows a list whose rows are not stored. The view keeps only the row count and the column
 * captions, and asks the view's OnData handler for each cell's text and tooltip when Qt needs
 * them. TModel stands between QTableView and OnData: AddColumn and SetItemCount reach Qt as column
 * and row insertions or removals, and Refresh announces every cell as changed. While paintEvent
 * runs, FPainting lets Row reuse the last filled row for that row's other columns. Every count
 * change and every refresh drops that row and lets a new failure be reported.
 */
#include "qt/VirtualListView.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <optional>

#include "qt/Application.h"
#include "qt/Text.h"

namespace marlovent::qt {

class TVirtualListView::TModel final : public QAbstractTableModel {
 public:
  explicit TModel(TVirtualListView& View) : FView(View) {}

  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FCount; }
  int columnCount(const QModelIndex& Parent) const override {
    return Parent.isValid() ? 0 : int(FColumns.size());
  }

  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    if (Section < 0 || std::size_t(Section) >= FColumns.size()) return {};
    return ToQt(FColumns[std::size_t(Section)]);
  }

  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Index.row() >= FCount) return {};
    if (Role != Qt::DisplayRole && Role != Qt::ToolTipRole) return {};
    const TListItem& Item = Row(Index.row());
    // The tooltip is the row's Hint in every column; an empty Hint gives none.
    if (Role == Qt::ToolTipRole) return Item.Hint.empty() ? QVariant() : ToQt(Item.Hint);
    if (Index.column() == 0) return ToQt(Item.Caption);
    const std::size_t Sub = std::size_t(Index.column() - 1);
    // Column 0 is Caption and column n is SubItems[n-1]: with two sub-items, columns 1 and 2 show
    // them and column 3 is blank.
    return Sub < Item.SubItems.size() ? ToQt(Item.SubItems[Sub]) : QString();
  }

  void AddColumn(const std::string& Caption) {
    const int At = int(FColumns.size());
    beginInsertColumns({}, At, At);
    FColumns.push_back(Caption);
    endInsertColumns();
  }

  int Count() const { return FCount; }

  void SetCount(int Count) {
    Count = std::max(Count, 0);
    // Runs even when the count does not change, so every row is asked for again and a new failure
    // is reported.
    Forget();
    if (Count > FCount) {
      // Going from 3 to 5 announces rows 3 and 4 as inserted; going from 5 to 2 announces rows 2
      // to 4 as removed.
      beginInsertRows({}, FCount, Count - 1);
      FCount = Count;
      endInsertRows();
    } else if (Count < FCount) {
      beginRemoveRows({}, Count, FCount - 1);
      FCount = Count;
      endRemoveRows();
    }
  }

  void RefreshAll() {
    Forget();
    // With no rows or no columns there is no valid range to announce.
    if (FCount > 0 && !FColumns.empty())
      emit dataChanged(index(0, 0), index(FCount - 1, int(FColumns.size()) - 1));
  }

 private:
  // A paint asks for a row once per column and role: within one paint the last row asked
  // is kept. Outside a paint every question goes to OnData, so nothing shown is stale.
  const TListItem& Row(int RowIndex) const {
    if (!FView.FPainting || !FLast || FLast->Index != RowIndex) {
      FLast.emplace();
      FLast->Index = RowIndex;
      Fill(*FLast);
      // Set again after Fill, because the handler, or the reset on failure, may overwrite the
      // whole item, its index included.
      FLast->Index = RowIndex;
    }
    return *FLast;
  }

  // OnData runs under the program's exception handling: a row whose handler fails stays
  // empty, and the failure is reported once the paint is over, once until the rows change.
  void Fill(TListItem& Item) const {
    if (!FView.OnData) return;
    try {
      FView.OnData(Item);
    } catch (const std::exception& Error) {
      // Nothing the handler set before it failed is shown.
      Item = TListItem{};
      Report(Error.what());
    }
  }

  void Report(const std::string& Message) const {
    if (FReported) return;
    FReported = true;
    // Queued on the view and capturing the message by value, because it runs later from the event
    // loop; without an application object it does nothing.
    QMetaObject::invokeMethod(
        &FView,
        [Message] {
          if (TApplication* App = TApplication::Current())
            App->HandleException(std::runtime_error(Message));
        },
        Qt::QueuedConnection);
  }

 public:
  void Forget() {
    FLast.reset();
    FReported = false;
  }

 private:
  TVirtualListView& FView;
  std::vector<std::string> FColumns;
  int FCount = 0;
  // Mutable because Qt's data() is const, yet it fills this cache and the report flag.
  mutable std::optional<TListItem> FLast;
  mutable bool FReported = false;
};

TVirtualListView::TVirtualListView(QWidget* Parent)
    : QTableView(Parent), FModel(std::make_unique<TModel>(*this)) {
  setModel(FModel.get());
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  setTextElideMode(Qt::ElideMiddle);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  // Fixed row heights: the view never measures rows, whatever their number.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is four pixels taller than the font's line height.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TVirtualListView::~TVirtualListView() {
  // FModel is destroyed before QTableView's own destructor runs, so the view is detached from it
  // first.
  setModel(nullptr);
}

void TVirtualListView::AddColumn(const std::string& Caption, int Width) {
  FModel->AddColumn(Caption);
  // The column just added is the last one.
  const int Column = FModel->columnCount({}) - 1;
  // A width of 0 or less stretches the column over the width the other columns leave.
  if (Width <= 0) {
    horizontalHeader()->setSectionResizeMode(Column, QHeaderView::Stretch);
  } else {
    horizontalHeader()->setSectionResizeMode(Column, QHeaderView::Fixed);
    horizontalHeader()->resizeSection(Column, Width);
  }
}

int TVirtualListView::ItemCount() const {
  return FModel->Count();
}

void TVirtualListView::SetItemCount(int Count) {
  // A selected row that goes leaves no selection behind (Qt would select a neighbour).
  if (ItemIndex() >= Count) selectionModel()->clear();
  FModel->SetCount(Count);
}

int TVirtualListView::ItemIndex() const {
  const QModelIndexList Rows = selectionModel()->selectedRows();
  return Rows.isEmpty() ? -1 : Rows.first().row();
}

void TVirtualListView::SetItemIndex(int Index) {
  if (Index < 0 || Index >= ItemCount()) {
    // Any index outside the rows, -1 included, leaves no row selected.
    selectionModel()->clearSelection();
    return;
  }
  selectRow(Index);
}

void TVirtualListView::paintEvent(QPaintEvent* Event) {
  // The flag is set only around the base paint, and Row checks it before reusing FLast.
  FPainting = true;
  QTableView::paintEvent(Event);
  FPainting = false;
}

void TVirtualListView::Refresh() {
  FModel->RefreshAll();
  // Repaints the visible rows even when RefreshAll announced nothing.
  viewport()->update();
}

}  // namespace marlovent::qt
