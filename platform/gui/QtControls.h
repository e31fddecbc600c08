// The Qt widgets behind the controls, as the form descriptions name them
// (promoted widgets in the Qt Designer files), and the form window.
//
// Platform-internal: only platform/gui and the compiled form descriptions
// include this header. Each widget builds its control when the form is
// loaded, turns what the user does into the control's events, and emits
// the Qt signal an event is bound to in the form description
// (OnClick(), OnChange(), OnTyping()). Every entry from Qt into the
// program's code goes through GuardedEntry.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLCDNumber>
#include <QLineEdit>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/DvControls.h"
#include "platform/gui/Forms.h"

namespace velmora::qtw {

QString ToQString(const std::string& AText);
std::string FromQString(const QString& AText);
QColor ToQColor(TAlphaColor AColor);
TAlphaColor FromQColor(const QColor& AColor);
// The bevel a form description names ("bvRaised", "bvLowered"); anything
// else is none.
TDvBevel BevelOf(const QString& AName);

// Runs AProc where Qt enters the program's code (a signal of a widget, an
// event, a queued call): an exception it raises is shown by the
// application and goes no further.
void GuardedEntry(const std::function<void()>& AProc);

// Emits a signal that the form description binds to a handler slot, and
// raises, after the emission, what the handler raised: the exception is
// carried past Qt's signal machinery to the code that fired the event.
void RelayEmit(const std::function<void()>& AEmit);
// Called by the form's slot dispatch with what a handler raised.
void RelayException(std::exception_ptr AError);

// Commits, as Enter does, what the user typed into the spin boxes of
// AWidget's window and left there without Enter.
void CommitPendingEdits(QWidget* AWidget);

// Gives a widget class a public view of whether one of its signals is
// connected (Qt keeps that protected).
#define VELMORA_HAS_RECEIVERS \
 public:                      \
  bool HasReceivers(const QMetaMethod& ASignal) const { return isSignalConnected(ASignal); }

// The event a widget's signal stands for when the form description connects
// it: emitting the signal through RelayEmit. Empty when nothing is
// connected to the signal.
template <typename W>
TNotifyEvent BoundEvent(W* AWidget, void (W::*ASignal)()) {
  if (!AWidget->HasReceivers(QMetaMethod::fromSignal(ASignal))) return {};
  QPointer<W> widget(AWidget);
  return [widget, ASignal](TLockComponent*) {
    if (widget) RelayEmit([&] { (widget.data()->*ASignal)(); });
  };
}

// What every widget of ours is besides its Qt class.
class TControlHost {
 public:
  virtual ~TControlHost() = default;
  // Builds the widget's control, owned by AOwner (the form).
  virtual TControl* CreateControl(TLockComponent* AOwner) = 0;
  // Sets the control's events that the form description connected.
  virtual void BindEvents() {}
  TControl* Control() const { return FControl; }
  void Attach(TControl* AControl) { FControl = AControl; }
  void Detach() { FControl = nullptr; }

 protected:
  template <typename C>
  C* ControlAs() const {
    return static_cast<C*>(FControl);
  }
  // Hands what the user did to the control's ADo, guarded, while a control
  // is attached.
  template <typename C>
  void Forward(void (C::*ADo)()) const {
    GuardedEntry([this, ADo] {
      if (auto* c = ControlAs<C>()) (c->*ADo)();
    });
  }
  // The same for a control that acts without taking the focus from a box
  // being typed in (a button, an image, a pick in a list): the boxes'
  // pending edits are committed first, so the action and everything after
  // it see the values the boxes show.
  template <typename C>
  void ForwardAction(void (C::*ADo)()) const {
    GuardedEntry([this] {
      if (auto* c = ControlAs<C>()) CommitPendingEdits(c->Widget());
    });
    Forward(ADo);
  }

 private:
  TControl* FControl = nullptr;
};

class TPanelWidget : public QFrame, public TControlHost {
  Q_OBJECT
 public:
  explicit TPanelWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
};

class TLabelWidget : public QLabel, public TControlHost {
  Q_OBJECT
 public:
  explicit TLabelWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
};

class TComboBoxWidget : public QComboBox, public TControlHost {
  Q_OBJECT
  VELMORA_HAS_RECEIVERS
 public:
  explicit TComboBoxWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
  void BindEvents() override;
 Q_SIGNALS:
  void OnChange();
};

class TSpinBoxWidget : public QDoubleSpinBox, public TControlHost {
  Q_OBJECT
  VELMORA_HAS_RECEIVERS
 public:
  explicit TSpinBoxWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
  void BindEvents() override;
  QLineEdit* Editor() const { return lineEdit(); }
  // Commits a text the user typed and has not committed yet (by Enter or
  // by leaving the box), as Enter does: OnChange fires when the value
  // changes, and a text that is not a number gives way to the value again.
  void CommitEdit();
 Q_SIGNALS:
  void OnChange();
  void OnTyping();

 private:
  bool FEditPending = false;  // typed since the last commit
};

class TCornerButtonWidget : public QPushButton, public TControlHost {
  Q_OBJECT
  VELMORA_HAS_RECEIVERS
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)
 public:
  explicit TCornerButtonWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
  void BindEvents() override;
  int Tag() const { return FTag; }
  void SetTag(int AValue) { FTag = AValue; }
  static constexpr int CornerRadius = 3;
 Q_SIGNALS:
  void OnClick();

 private:
  int FTag = 0;
};

class TImageWidget : public QWidget, public TControlHost {
  Q_OBJECT
  VELMORA_HAS_RECEIVERS
  Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)
 public:
  explicit TImageWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
  void BindEvents() override;
  QString Picture() const { return FPicture; }
  void SetPicture(const QString& AValue);
 Q_SIGNALS:
  void OnClick();

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  QString FPicture;
  bool FPressed = false;
};

class TSegmentGaugeWidget : public QLCDNumber, public TControlHost {
  Q_OBJECT
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(double Min READ Min WRITE SetMin)
  Q_PROPERTY(double Max READ Max WRITE SetMax)
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
  Q_PROPERTY(int Digits READ Digits WRITE SetDigits)
  Q_PROPERTY(bool NoSign READ NoSign WRITE SetNoSign)
  Q_PROPERTY(QColor SegmentColor READ SegmentColor WRITE SetSegmentColor)
  Q_PROPERTY(QColor SegmentCenterColor READ SegmentCenterColor WRITE SetSegmentCenterColor)
 public:
  explicit TSegmentGaugeWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;

  double Value() const { return FValue; }
  void SetValue(double AValue);
  double Min() const { return FMin; }
  void SetMin(double AValue);
  double Max() const { return FMax; }
  void SetMax(double AValue);
  int Decimals() const { return FDecimals; }
  void SetDecimals(int AValue);
  int Digits() const { return FDigits; }
  void SetDigits(int AValue);
  bool NoSign() const { return FNoSign; }
  void SetNoSign(bool AValue);
  QColor SegmentColor() const { return FSegmentColor; }
  void SetSegmentColor(const QColor& AValue);
  QColor SegmentCenterColor() const { return FSegmentCenterColor; }
  void SetSegmentCenterColor(const QColor& AValue);
  QString Text() const { return FText; }

 private:
  void Redisplay();
  void Recolor();

  double FValue = 0;
  double FMin = 0;
  double FMax = 100;
  int FDecimals = 0;
  int FDigits = 4;
  bool FNoSign = false;
  QColor FSegmentColor;
  QColor FSegmentCenterColor;
  QString FText;
};

class TLedWidget : public QWidget, public TControlHost {
  Q_OBJECT
  Q_PROPERTY(bool Value READ Value WRITE SetValue)
  Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)
  Q_PROPERTY(QColor InactiveColor READ InactiveColor WRITE SetInactiveColor)
  Q_PROPERTY(QString OuterBevel READ OuterBevel WRITE SetOuterBevel)
  Q_PROPERTY(QString InnerBevel READ InnerBevel WRITE SetInnerBevel)
  Q_PROPERTY(double CornerRatio READ CornerRatio WRITE SetCornerRatio)
  Q_PROPERTY(bool Reflection READ Reflection WRITE SetReflection)
  Q_PROPERTY(bool Glow READ Glow WRITE SetGlow)
 public:
  explicit TLedWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;

  bool Value() const { return FValue; }
  void SetValue(bool AValue);
  QColor ActiveColor() const { return FActiveColor; }
  void SetActiveColor(const QColor& AValue);
  // Without an inactive colour of its own, a dark shade of the active one.
  QColor InactiveColor() const;
  void SetInactiveColor(const QColor& AValue);
  QString OuterBevel() const { return FOuterBevel; }
  void SetOuterBevel(const QString& AValue);
  QString InnerBevel() const { return FInnerBevel; }
  void SetInnerBevel(const QString& AValue);
  double CornerRatio() const { return FCornerRatio; }
  void SetCornerRatio(double AValue);
  bool Reflection() const { return FReflection; }
  void SetReflection(bool AValue);
  bool Glow() const { return FGlow; }
  void SetGlow(bool AValue);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  bool FValue = false;
  QColor FActiveColor{0, 255, 0};
  QColor FInactiveColor;
  QString FOuterBevel = "bvRaised";
  QString FInnerBevel = "bvLowered";
  double FCornerRatio = 0.5;
  bool FReflection = true;
  bool FGlow = true;
};

class TProgressBarWidget : public QProgressBar, public TControlHost {
  Q_OBJECT
 public:
  static constexpr int Steps = 1000;
  explicit TProgressBarWidget(QWidget* AParent = nullptr);
  TControl* CreateControl(TLockComponent* AOwner) override;
  // Shows the control's current value; GUI thread only.
  void Sync();
};

// The window of a form. The compiled form description derives from it and
// adds one slot per handler name its connections use.
class TFormWidget : public QWidget {
  Q_OBJECT
  VELMORA_HAS_RECEIVERS
 public:
  explicit TFormWidget(TForm* AForm);
  TForm* Form() const { return FForm; }
  void DetachForm() { FForm = nullptr; }
  // The names of the handler slots the description added.
  QStringList HandlerSlots() const;
  // The control (or the form) behind a sender of a signal; nil for others.
  TLockComponent* SenderComponent(QObject* ASender) const;
 Q_SIGNALS:
  void OnCreate();
  void OnCloseQuery();

 protected:
  // Calls the form's published method AName with the signal's sender.
  void Dispatch(const char* AName);
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  TForm* FForm;
};

}  // namespace velmora::qtw
