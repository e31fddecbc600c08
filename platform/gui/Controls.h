// The window controls the program's forms are made of: panel, label, combo
// box, spin box, corner button and image.
//
// A control is a component owned by its form and named after its widget in
// the form description. It is the handlers' view of a Qt widget: this header
// shows no Qt type. Events are plain members; an event bound in the form
// description holds a handler when the form is loaded, and can be set to
// none and back like any other member. Everything here runs on the GUI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/LockComponent.h"

class QWidget;

namespace velmora {

namespace qtw {
class TControlHost;
}

// 0xAARRGGBB.
using TAlphaColor = std::uint32_t;

namespace TAlphaColors {
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor Blue = 0xFF0000FF;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Orange = 0xFFFFA500;
constexpr TAlphaColor Lime = 0xFF00FF00;
constexpr TAlphaColor Aqua = 0xFF00FFFF;
constexpr TAlphaColor Aquamarine = 0xFF7FFFD4;
}  // namespace TAlphaColors

enum class TFontStyle { fsNormal, fsBold };

class TControl : public TLockComponent {
 public:
  // The widget behind the control (for the platform and for tests that
  // drive the window as a user would); nil once the control is freed.
  QWidget* Widget() const { return FWidget; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  bool Visible() const;
  bool Enabled() const;
  void SetEnabled(bool AValue);

 protected:
  TControl(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
  void BeforeDestruction() override;

 private:
  QWidget* FWidget;
  qtw::TControlHost* FHost;
};

class TPanel : public TControl {
 public:
  TPanel(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
};

class TLabel : public TControl {
 public:
  TLabel(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
  std::string Text() const;
  void SetText(const std::string& AValue);
  bool Bold() const;
  TAlphaColor FontColor() const;
};

class TComboBox : public TControl {
 public:
  TComboBox(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);

  // The items. Adding items leaves ItemIndex as it was (-1 on an empty box).
  int Count() const;
  // Raises ERangeError for an index outside the items.
  std::string Item(int AIndex) const;
  void AddItem(const std::string& AText);
  void ClearItems();

  // -1: none. Writing another index (the user picking one, or code) fires
  // OnChange before the write returns; an index outside the items selects
  // none.
  int ItemIndex() const;
  void SetItemIndex(int AValue);

  TNotifyEvent OnChange;

  void DoChange();
};

// A number box of single-precision value within Min..Max, shown and typed
// with a fixed number of decimals in the user's locale.
class TSpinBox : public TControl {
 public:
  TSpinBox(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);

  float Value() const;
  // Rounds AValue to single precision and then to the box's decimals,
  // clamps it to Min..Max and, when the result differs from the current
  // value, takes it and fires OnChange before returning. A NaN is ignored.
  void SetValue(double AValue);
  float Min() const;
  float Max() const;
  void SetMin(float AValue);
  void SetMax(float AValue);
  int Decimals() const;
  void SetDecimals(int AValue);
  // The text in the box's editor, as the user typed it.
  std::string Text() const;

  // A committed change of the value (a write, an arrow, Enter or leaving
  // the box after typing; a click on a button or an image, or a pick in a
  // list, commits what was typed before it acts).
  TNotifyEvent OnChange;
  // Each edit the user makes to the text while typing.
  TNotifyEvent OnTyping;

  void DoChange();
  void DoTyping();

 private:
  bool FTyping = false;  // inside OnTyping
};

class TCornerButton : public TControl {
 public:
  TCornerButton(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
  std::string Text() const;
  void SetText(const std::string& AValue);
  int Tag() const;
  void SetTag(int AValue);
  // The weight of the button's own text; family, size and colour stay the
  // window's.
  TFontStyle FontStyle() const;
  void SetFontStyle(TFontStyle AValue);
  int CornerRadius() const;

  TNotifyEvent OnClick;

  void DoClick();
};

// A picture drawn by the program: one of the waveform icons.
class TImage : public TControl {
 public:
  TImage(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
  // "sine", "triangle" or "square".
  std::string Picture() const;

  TNotifyEvent OnClick;

  void DoClick();
};

// Fires AEvent with ASender when it is set.
void FireEvent(const TNotifyEvent& AEvent, TLockComponent* ASender);

}  // namespace velmora
