/*
 * Filters key presses application-wide and clicks a focused, enabled push button that Qt would not
 * press itself on Return or Enter.
 */
#include "qt/ReturnPressesButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace marlovent::qt {

bool TReturnPressesButton::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  const auto* Key = static_cast<const QKeyEvent*>(Event);
  if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter) return false;
  // Keypad Enter carries KeypadModifier, which is masked out so that it counts as unmodified.
  if ((Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* Button = qobject_cast<QPushButton*>(Watched);
  if (!Button || Button->autoDefault() || Button->isDefault() || !Button->isEnabled()) return false;
  // An auto-repeated press is still consumed, so it reaches no other handler.
  if (!Key->isAutoRepeat()) Button->click();
  return true;
}

}  // namespace marlovent::qt
