// TReturnPressesButton: Return and Enter press the push button that has the focus, as they
// do on Windows, and not only Space.
//
// Qt presses a focused button with Return only where the button is a dialog's ("auto
// default"); the window's buttons are not. Installed on the application as an event filter,
// it clicks any other enabled push button that receives Return or Enter (also the keypad's)
// without other modifiers; a held key presses once. Buttons that Qt handles itself are left
// to Qt, so no button is pressed twice. The application object owns it. Interface thread
// only.
#pragma once

#include <QObject>

class QEvent;

namespace marlovent::qt {

class TReturnPressesButton final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace marlovent::qt
