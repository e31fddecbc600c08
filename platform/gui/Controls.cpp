/*
 * Wraps Qt widgets as the program's controls. Each constructor takes the widget and its host, and
 * the host is attached to the control; accessors then read or write the widget directly, cast
 * without a check to its concrete Qt class. Events fire through FireEvent, which skips unset
 * handlers. The combo box and spin box block the widget's signals during their writes, so OnChange
 * comes only from their own DoChange, once, after the write and only when the value changed.
 * BeforeDestruction detaches the host and clears the widget pointer, after which the accessors
 * must not be called.
 */
#include "platform/gui/Controls.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "platform/gui/QtControls.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {

// An unset handler is skipped, so callers need no check of their own.
void FireEvent(const TNotifyEvent& AEvent, TLockComponent* ASender) {
  if (AEvent) AEvent(ASender);
}

// ---- TControl ---------------------------------------------------------------------

TControl::TControl(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TLockComponent(AOwner), FWidget(AWidget), FHost(AHost) {
  // The host is dereferenced without a check, so AHost must not be null; BeforeDestruction undoes
  // this attachment.
  FHost->Attach(this);
}

// Both pointers are cleared, so a second call leaves the host alone; every accessor dereferences
// FWidget unchecked and must not run after this.
void TControl::BeforeDestruction() {
  if (FHost) FHost->Detach();
  FHost = nullptr;
  FWidget = nullptr;
}

int TControl::Left() const { return FWidget->x(); }
int TControl::Top() const { return FWidget->y(); }
int TControl::Width() const { return FWidget->width(); }
int TControl::Height() const { return FWidget->height(); }
// This is Qt's isVisible, so it is false while any ancestor window is hidden, even when the
// control itself is not.
bool TControl::Visible() const { return FWidget->isVisible(); }
bool TControl::Enabled() const { return FWidget->isEnabled(); }
void TControl::SetEnabled(bool AValue) { FWidget->setEnabled(AValue); }

TPanel::TPanel(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost) : TControl(AOwner, AWidget, AHost) {}

// ---- TLabel -----------------------------------------------------------------------

namespace {
// These casts are unchecked: each control works only over a widget of the matching class.
QLabel* LabelOf(QWidget* w) { return static_cast<QLabel*>(w); }
QComboBox* ComboOf(QWidget* w) { return static_cast<QComboBox*>(w); }
QDoubleSpinBox* SpinOf(QWidget* w) { return static_cast<QDoubleSpinBox*>(w); }
qtw::TCornerButtonWidget* ButtonOf(QWidget* w) { return static_cast<qtw::TCornerButtonWidget*>(w); }
}  // namespace

TLabel::TLabel(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost) : TControl(AOwner, AWidget, AHost) {}
std::string TLabel::Text() const { return qtw::FromQString(LabelOf(Widget())->text()); }
void TLabel::SetText(const std::string& AValue) { LabelOf(Widget())->setText(qtw::ToQString(AValue)); }
bool TLabel::Bold() const { return Widget()->font().bold(); }
TAlphaColor TLabel::FontColor() const { return qtw::FromQColor(Widget()->palette().color(QPalette::WindowText)); }

// ---- TComboBox --------------------------------------------------------------------

TComboBox::TComboBox(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TControl(AOwner, AWidget, AHost) {}

int TComboBox::Count() const { return ComboOf(Widget())->count(); }
std::string TComboBox::Item(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw ERangeError(Format("List index out of bounds (%d)", AIndex));
  return qtw::FromQString(ComboOf(Widget())->itemText(AIndex));
}

void TComboBox::AddItem(const std::string& AText) {
  // Qt selects the first item added to an empty box; the selection stays as
  // it was instead, and nothing fires.
  QComboBox* box = ComboOf(Widget());
  // Blocking the signals keeps the widget's own index-change signal from reaching any handler
  // while the item goes in.
  QSignalBlocker block(box);
  const int index = box->currentIndex();
  box->addItem(qtw::ToQString(AText));
  // For example, on an empty box the index is -1, Qt moves it to 0 on the first add, and this puts
  // it back to -1.
  box->setCurrentIndex(index);
}

void TComboBox::ClearItems() {
  QComboBox* box = ComboOf(Widget());
  QSignalBlocker block(box);
  // Clearing drops the selection to -1, and with the signals blocked no OnChange fires for it.
  box->clear();
}

int TComboBox::ItemIndex() const { return ComboOf(Widget())->currentIndex(); }

void TComboBox::SetItemIndex(int AValue) {
  QComboBox* box = ComboOf(Widget());
  // Any index outside the items selects none; SetItemIndex(5) on a box of 3 items writes -1.
  if (AValue < 0 || AValue >= box->count()) AValue = -1;
  // Writing the current index again does nothing and fires nothing.
  if (AValue == box->currentIndex()) return;
  {
    QSignalBlocker block(box);
    box->setCurrentIndex(AValue);
  }
  // The blocker ends before this, so OnChange fires once, from here, with the new index already in
  // place.
  DoChange();
}

void TComboBox::DoChange() { FireEvent(OnChange, this); }

// ---- TSpinBox ---------------------------------------------------------------------

TSpinBox::TSpinBox(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TControl(AOwner, AWidget, AHost) {}

float TSpinBox::Value() const { return static_cast<float>(SpinOf(Widget())->value()); }

void TSpinBox::SetValue(double AValue) {
  if (std::isnan(AValue)) return;
  QDoubleSpinBox* box = SpinOf(Widget());
  // Single precision first; the box then rounds to its decimals.
  double v = static_cast<float>(AValue);
  // Clamping uses the box's double limits. For example, 0.1 becomes 0.100000001490116 as a float,
  // and a box with 2 decimals then holds 0.10.
  v = std::clamp(v, box->minimum(), box->maximum());
  const float before = Value();
  {
    QSignalBlocker block(box);
    // A write made while the user types (from the typing event) keeps what
    // was typed and where the cursor is; Enter or leaving the box commits
    // the text as usual.
    QLineEdit* edit = static_cast<qtw::TSpinBoxWidget*>(box)->Editor();
    // setValue rewrites the editor's text, so what was typed and the cursor are saved first.
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    box->setValue(v);
    if (FTyping) {
      edit->setText(typed);
      edit->setCursorPosition(cursor);
    }
  }
  // Both sides are compared as floats; on a box at 1.00 with 2 decimals, SetValue(1.004) rounds
  // back to 1.00 and fires nothing.
  if (Value() != before) DoChange();
}

float TSpinBox::Min() const { return static_cast<float>(SpinOf(Widget())->minimum()); }
float TSpinBox::Max() const { return static_cast<float>(SpinOf(Widget())->maximum()); }
void TSpinBox::SetMin(float AValue) {
  QSignalBlocker block(Widget());
  // Qt moves the value into the new range if needed; with signals blocked and no DoChange, that
  // move fires no OnChange.
  SpinOf(Widget())->setMinimum(AValue);
}
void TSpinBox::SetMax(float AValue) {
  QSignalBlocker block(Widget());
  SpinOf(Widget())->setMaximum(AValue);
}
int TSpinBox::Decimals() const { return SpinOf(Widget())->decimals(); }
void TSpinBox::SetDecimals(int AValue) {
  QSignalBlocker block(Widget());
  // Qt rounds the value to the new decimals, again without OnChange.
  SpinOf(Widget())->setDecimals(AValue);
}
// This is the editor's raw text, which may differ from Value until the typing is committed.
std::string TSpinBox::Text() const { return qtw::FromQString(static_cast<qtw::TSpinBoxWidget*>(Widget())->Editor()->text()); }

void TSpinBox::DoChange() { FireEvent(OnChange, this); }
void TSpinBox::DoTyping() {
  // The outer flag is kept so that a nested typing event restores it, and it is restored before an
  // exception propagates.
  const bool outer = FTyping;
  FTyping = true;
  try {
    FireEvent(OnTyping, this);
  } catch (...) {
    FTyping = outer;
    throw;
  }
  FTyping = outer;
}

// ---- TCornerButton ----------------------------------------------------------------

TCornerButton::TCornerButton(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TControl(AOwner, AWidget, AHost) {}
std::string TCornerButton::Text() const { return qtw::FromQString(ButtonOf(Widget())->text()); }
void TCornerButton::SetText(const std::string& AValue) { ButtonOf(Widget())->setText(qtw::ToQString(AValue)); }
int TCornerButton::Tag() const { return ButtonOf(Widget())->Tag(); }
void TCornerButton::SetTag(int AValue) { ButtonOf(Widget())->SetTag(AValue); }
TFontStyle TCornerButton::FontStyle() const {
  return Widget()->font().bold() ? TFontStyle::fsBold : TFontStyle::fsNormal;
}
void TCornerButton::SetFontStyle(TFontStyle AValue) {
  // The widget's font is copied and only its weight changed, so family and size stay as they were.
  QFont f = Widget()->font();
  f.setBold(AValue == TFontStyle::fsBold);
  Widget()->setFont(f);
}
// This is a constant of the widget class, the same for every button.
int TCornerButton::CornerRadius() const { return qtw::TCornerButtonWidget::CornerRadius; }
void TCornerButton::DoClick() { FireEvent(OnClick, this); }

// ---- TImage -----------------------------------------------------------------------

TImage::TImage(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost) : TControl(AOwner, AWidget, AHost) {}
std::string TImage::Picture() const {
  return qtw::FromQString(static_cast<qtw::TImageWidget*>(Widget())->Picture());
}
void TImage::DoClick() { FireEvent(OnClick, this); }

}  // namespace velmora
