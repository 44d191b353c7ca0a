// TLabel: the window's label, in one of two kinds.
//
// A caption (the default) sizes itself to its text when it is made and whenever its font or
// its style changes; its top-left corner stays where it is. A caption's text is set once.
//
// A band (ElideInto) keeps the width the window's layout gives it, whatever its text. A text
// wider than the band is drawn with its middle elided ("…"), so that both its start and its
// end (a path's file name) stay visible; the whole text is then its tooltip, and it is always
// what text() and the accessible name give (screen readers read it whole). Everything a band
// shows is worked out from text() when it is drawn or hovered, so a text set through a QLabel
// pointer (QLabel::setText is not virtual and tells the label nothing) shows exactly as one
// set through a TLabel pointer.
//
// Owned by its Qt parent. Interface thread only.
#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QPaintEvent;

namespace marlovent::qt {

class TLabel final : public QLabel {
 public:
  explicit TLabel(const QString& Text);

  // Makes the label a band Width pixels wide, with plain text on one line.
  void ElideInto(int Width);
  bool Elides() const { return FBand; }

  // The text as the label draws it: text(), or for a band too narrow for it, text() with
  // its middle elided.
  QString ShownText() const;

 protected:
  bool event(QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  // Sizes a caption to its text, a band to its line's height.
  void FitToText();
  // A band's tooltip: the whole text where the band cuts it, none where it does not.
  void UpdateToolTip(const QString& Shown);

  bool FBand = false;
};

}  // namespace marlovent::qt
