/*
 * Keeps the bar's value inside its range and draws an empty range through the style as an empty
 * bar.
 */
#include "qt/ProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <algorithm>

namespace marlovent::qt {

void TProgressBar::SetPosition(int Position) {
  // std::max keeps the upper bound no lower than the lower one, as std::clamp needs: with minimum
  // 5 and maximum 3, every position becomes 5.
  setValue(std::clamp(Position, minimum(), std::max(minimum(), maximum())));
}

void TProgressBar::paintEvent(QPaintEvent* Event) {
  if (minimum() != maximum()) {
    QProgressBar::paintEvent(Event);
    return;
  }
  QStylePainter Painter(this);
  QStyleOptionProgressBar Option;
  initStyleOption(&Option);
  Option.minimum = 0;
  Option.maximum = 1;
  Option.progress = 0;
  Painter.drawControl(QStyle::CE_ProgressBar, Option);
}

}  // namespace marlovent::qt
