#include "qt/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace marlovent::qt {

TLabel::TLabel(const QString& Text) : QLabel(Text) {
  FitToText();
}

void TLabel::ElideInto(int Width) {
  FBand = true;
  // A file name is shown as it is: "<b>" in it is no markup, "\n" no second line.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setFixedWidth(Width);
  FitToText();
}

QString TLabel::ShownText() const {
  if (!FBand) return text();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TLabel::FitToText() {
  if (!FBand) {
    adjustSize();
    return;
  }
  resize(width(), std::max(sizeHint().height(), fontMetrics().height()));
}

void TLabel::UpdateToolTip(const QString& Shown) {
  const QString Tip = Shown == text() ? QString() : text();
  if (toolTip() != Tip) setToolTip(Tip);
}

bool TLabel::event(QEvent* Event) {
  // Hovering may come before the label was drawn with its latest text.
  if (FBand && Event->type() == QEvent::ToolTip) UpdateToolTip(ShownText());
  return QLabel::event(Event);
}

void TLabel::changeEvent(QEvent* Event) {
  QLabel::changeEvent(Event);
  if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) FitToText();
}

void TLabel::paintEvent(QPaintEvent* Event) {
  if (!FBand) {
    QLabel::paintEvent(Event);
    return;
  }
  const QString Shown = ShownText();
  UpdateToolTip(Shown);
  if (Shown == text()) {
    QLabel::paintEvent(Event);
    return;
  }
  // As QLabel draws its plain text, with the elided text in its place. The palette holds
  // the skin's colours, also those of a disabled label.
  QPainter Painter(this);
  drawFrame(&Painter);
  style()->drawItemText(&Painter, contentsRect(), int(alignment()) | Qt::TextForceLeftToRight,
                        palette(), isEnabled(), Shown, foregroundRole());
}

}  // namespace marlovent::qt
