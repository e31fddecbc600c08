/*
 * Implements the Qt widgets behind the form's controls. Each widget's CreateControl builds its
 * control through TLockComponent::Create, and BindEvents, where present, points the control's
 * events at the widget's own signals through BoundEvent, which leaves an event empty when the
 * description connected nothing to that signal. What the user does reaches the controls through
 * Forward or ForwardAction; ForwardAction first commits text typed into the window's spin boxes
 * and not yet confirmed. The drawn widgets (image, LED) keep their settings in fields and repaint
 * through update(). The segment gauge and level bar push their state into their QLCDNumber and
 * QProgressBar bases.
 */
#include "platform/gui/QtControls.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>
#include <numbers>

namespace velmora::qtw {

// Text passes between std::string and QString as UTF-8 in both directions.
QString ToQString(const std::string& AText) { return QString::fromStdString(AText); }
std::string FromQString(const QString& AText) { return AText.toStdString(); }
// The colour travels as a 32-bit ARGB QRgb both ways, so the alpha channel is kept.
QColor ToQColor(TAlphaColor AColor) { return QColor::fromRgba(AColor); }
TAlphaColor FromQColor(const QColor& AColor) { return AColor.rgba(); }

// ---- panel, label -----------------------------------------------------------------

TPanelWidget::TPanelWidget(QWidget* AParent) : QFrame(AParent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Raised);
}

TControl* TPanelWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TPanel>(AOwner, this, this);
}

TLabelWidget::TLabelWidget(QWidget* AParent) : QLabel(AParent) {}
TControl* TLabelWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TLabel>(AOwner, this, this);
}

// ---- combo box --------------------------------------------------------------------

TComboBoxWidget::TComboBoxWidget(QWidget* AParent) : QComboBox(AParent) {
  // Only the user's picks arrive here: code writes ItemIndex with the
  // signals blocked and fires OnChange itself.
  connect(this, &QComboBox::currentIndexChanged, this, [this] { ForwardAction(&TComboBox::DoChange); });
}
TControl* TComboBoxWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TComboBox>(AOwner, this, this);
}
// BoundEvent leaves OnChange empty when no handler slot is connected to the widget's OnChange
// signal, so an unconnected combo box fires no handler.
void TComboBoxWidget::BindEvents() { ControlAs<TComboBox>()->OnChange = BoundEvent(this, &TComboBoxWidget::OnChange); }

// ---- spin box ---------------------------------------------------------------------

TSpinBoxWidget::TSpinBoxWidget(QWidget* AParent) : QDoubleSpinBox(AParent) {
  // A typed value counts once committed (Enter, leaving the box); each
  // keystroke is a typing event.
  setKeyboardTracking(false);
  // Holding an arrow makes the stepping speed up the longer it is held.
  setAccelerated(true);
  lineEdit()->setCursor(Qt::IBeamCursor);
  // With keyboard tracking off, valueChanged comes from arrow steps and from commits of typed
  // text, not from single keystrokes.
  connect(this, &QDoubleSpinBox::valueChanged, this, [this] { Forward(&TSpinBox::DoChange); });
  // textEdited fires only for the user's edits, not for text set by code, so FEditPending marks
  // just the text that CommitEdit still has to interpret.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
    FEditPending = true;
    Forward(&TSpinBox::DoTyping);
  });
  // Enter and leaving the box commit.
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] { FEditPending = false; });
}
TControl* TSpinBoxWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TSpinBox>(AOwner, this, this);
}
void TSpinBoxWidget::BindEvents() {
  ControlAs<TSpinBox>()->OnChange = BoundEvent(this, &TSpinBoxWidget::OnChange);
  ControlAs<TSpinBox>()->OnTyping = BoundEvent(this, &TSpinBoxWidget::OnTyping);
}

void TSpinBoxWidget::CommitEdit() {
  // Boxes with nothing typed since the last commit return here, so CommitPendingEdits can ask
  // every box. The flag is cleared before interpretText because a handler run by the commit may
  // commit the window's boxes again; this box then returns at once instead of committing twice.
  if (!FEditPending) return;
  FEditPending = false;
  // What Enter does, without the selection; the value changed signal
  // reaches OnChange. Once committed, leaving the box commits nothing more.
  interpretText();
}

void CommitPendingEdits(QWidget* AWidget) {
  // The box being typed in is normally the one with the focus, but keys
  // can reach an editor without it: every box of the window is asked.
  for (auto* box : AWidget->window()->findChildren<TSpinBoxWidget*>()) box->CommitEdit();
}

// ---- corner button ----------------------------------------------------------------

TCornerButtonWidget::TCornerButtonWidget(QWidget* AParent) : QPushButton(AParent) {
  // Rounded corners; the font (and so its weight) stays the button's own.
  setStyleSheet(QString("QPushButton { border: 1px solid #8c8c8c; border-radius: %1px; padding: 0px;"
                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfbfb, stop:1 #e3e3e3); }"
                        "QPushButton:hover { border-color: #3c7fb1;"
                        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eaf6fd, stop:1 #bee6fd); }"
                        "QPushButton:pressed { background: #c4e5f6; }")
                    .arg(CornerRadius));
  // A click leaves the focus where it was; a box being typed in is
  // committed before the click acts (ForwardAction).
  setFocusPolicy(Qt::TabFocus);
  // clicked comes after a release over the button; ForwardAction commits the spin boxes before
  // DoClick runs.
  connect(this, &QPushButton::clicked, this, [this] { ForwardAction(&TCornerButton::DoClick); });
}
TControl* TCornerButtonWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TCornerButton>(AOwner, this, this);
}
void TCornerButtonWidget::BindEvents() {
  ControlAs<TCornerButton>()->OnClick = BoundEvent(this, &TCornerButtonWidget::OnClick);
}

// ---- image ------------------------------------------------------------------------

TImageWidget::TImageWidget(QWidget* AParent) : QWidget(AParent) {}
TControl* TImageWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TImage>(AOwner, this, this);
}
void TImageWidget::BindEvents() { ControlAs<TImage>()->OnClick = BoundEvent(this, &TImageWidget::OnClick); }
void TImageWidget::SetPicture(const QString& AValue) {
  FPicture = AValue;
  update();
}

void TImageWidget::paintEvent(QPaintEvent*) {
  // One and a half periods of the wave in blue, on a light tile.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Shrinking by half a pixel puts the 1-pixel border on pixel centres, so antialiasing draws it
  // sharp.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(QColor(0x9c, 0xb4, 0xd8), 1));
  p.setBrush(QColor(0xf4, 0xf8, 0xff));
  p.drawRoundedRect(r, 3, 3);
  // Curves keep 3 pixels from the tile's sides, and amp makes them span 60% of the height around
  // the middle: an r.height() of 40 gives amp 12.
  const double left = r.left() + 3, right = r.right() - 3;
  const double mid = r.center().y(), amp = r.height() * 0.30;
  const double w = right - left;
  QPainterPath path;
  // Any other Picture leaves the path empty, so only the tile is drawn.
  if (FPicture == "sine") {
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
      const double x = left + w * i / n;
      // The phase runs from 0 to 3π over 64 segments, so the wave ends on the middle. y is
      // subtracted because screen y grows downward: i = 32 gives sin(1.5π) = -1, a point amp below
      // the middle.
      const double y = mid - amp * std::sin(2 * std::numbers::pi * 1.5 * i / n);
      if (i == 0)
        path.moveTo(x, y);
      else
        path.lineTo(x, y);
    }
  } else if (FPicture == "triangle") {
    // Rises from the middle, three half periods.
    path.moveTo(left, mid);
    // Corners sit at 1/6, 3/6 and 5/6 of the width, where the sine has its extremes: with w = 60,
    // q is 10 and the corners fall at left+10 (up), left+30 (down) and left+50 (up).
    const double q = w / 6;
    path.lineTo(left + q, mid - amp);
    path.lineTo(left + 3 * q, mid + amp);
    path.lineTo(left + 5 * q, mid - amp);
    path.lineTo(right, mid);
  } else if (FPicture == "square") {
    // Each third of the width is one half period (high, low, high), with vertical edges at left,
    // left+h, left+2h and right; the path starts and ends low, so the first and last edges are
    // drawn.
    const double h = w / 3;
    path.moveTo(left, mid + amp);
    path.lineTo(left, mid - amp);
    path.lineTo(left + h, mid - amp);
    path.lineTo(left + h, mid + amp);
    path.lineTo(left + 2 * h, mid + amp);
    path.lineTo(left + 2 * h, mid - amp);
    path.lineTo(right, mid - amp);
    path.lineTo(right, mid + amp);
  }
  // The wave is drawn 2 pixels wide with round caps and joins, so the square's corners and ends
  // are rounded.
  p.setPen(QPen(QColor(0x00, 0x3c, 0xdc), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void TImageWidget::mousePressEvent(QMouseEvent* AEvent) {
  // Only a left-button press arms the click; a press with any other button disarms it.
  FPressed = AEvent->button() == Qt::LeftButton;
  // Accepting keeps the press from reaching the parent widget.
  AEvent->accept();
}

void TImageWidget::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A click needs an armed left press and a left release inside the widget's rect: pressing,
  // dragging out and releasing gives no click. Every release disarms.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click) ForwardAction(&TImage::DoClick);
}

// ---- segment gauge ----------------------------------------------------------------

TSegmentGaugeWidget::TSegmentGaugeWidget(QWidget* AParent) : QLCDNumber(AParent) {
  setSegmentStyle(QLCDNumber::Filled);
  setSmallDecimalPoint(true);
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  // The colours are set before Recolor, which reads them; Redisplay then shows 0 in the default
  // five positions (four digits plus the sign).
  FSegmentColor = QColor(0xff, 0xd2, 0x00);
  FSegmentCenterColor = QColor(0xff, 0xf0, 0x80);
  Recolor();
  Redisplay();
}
TControl* TSegmentGaugeWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TDvSegmentGauge>(AOwner, this, this);
}

void TSegmentGaugeWidget::SetValue(double AValue) {
  // A NaN is dropped, and the gauge keeps showing its last value.
  if (std::isnan(AValue)) return;
  FValue = ClampToRange(AValue, FMin, FMax);
  Redisplay();
}
void TSegmentGaugeWidget::SetMin(double AValue) {
  FMin = AValue;
  // Passing the current value through SetValue again checks it against the new bound and
  // redisplays it.
  SetValue(FValue);
}
void TSegmentGaugeWidget::SetMax(double AValue) {
  FMax = AValue;
  SetValue(FValue);
}
void TSegmentGaugeWidget::SetDecimals(int AValue) {
  // Decimals are kept within 0..10 (SetDecimals(12) stores 10); SetDigits keeps 1..20 the same
  // way.
  FDecimals = std::clamp(AValue, 0, 10);
  Redisplay();
}
void TSegmentGaugeWidget::SetDigits(int AValue) {
  FDigits = std::clamp(AValue, 1, 20);
  Redisplay();
}
void TSegmentGaugeWidget::SetNoSign(bool AValue) {
  FNoSign = AValue;
  Redisplay();
}
void TSegmentGaugeWidget::SetSegmentColor(const QColor& AValue) {
  FSegmentColor = AValue;
  Recolor();
}
void TSegmentGaugeWidget::SetSegmentCenterColor(const QColor& AValue) {
  FSegmentCenterColor = AValue;
  Recolor();
}

void TSegmentGaugeWidget::Redisplay() {
  // The digit positions, plus one for the sign unless there is none; the
  // decimal point takes no position.
  setDigitCount(FDigits + (FNoSign ? 0 : 1));
  double v = FValue;
  // unit is half the last shown decimal place, 0.05 for one decimal. -0.04 would round to "-0.0",
  // so any value smaller in size than unit is shown as 0.0.
  const double unit = std::pow(10.0, -FDecimals) / 2;
  if (std::fabs(v) < unit) v = 0;  // no "-0.0"
  // With NoSign the magnitude is shown (-3.2 appears as 3.2). QString::number uses a dot whatever
  // the user's locale.
  QString text = QString::number(FNoSign ? std::fabs(v) : v, 'f', FDecimals);
  FText = text;
  display(text);
}

void TSegmentGaugeWidget::Recolor() {
  // Filled segments: the centre in the window-text colour, the edges in the
  // light and dark shades.
  QPalette pal = palette();
  // The black Window colour fills the background because the constructor turned on
  // autoFillBackground. Light and Dark both take the segment colour, so every edge has the same
  // shade.
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, FSegmentCenterColor);
  pal.setColor(QPalette::Light, FSegmentColor);
  pal.setColor(QPalette::Dark, FSegmentColor);
  setPalette(pal);
}

// ---- LED --------------------------------------------------------------------------

TDvBevel BevelOf(const QString& AName) {
  if (AName == "bvRaised") return TDvBevel::bvRaised;
  if (AName == "bvLowered") return TDvBevel::bvLowered;
  return TDvBevel::bvNone;
}

TLedWidget::TLedWidget(QWidget* AParent) : QWidget(AParent) {}
TControl* TLedWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TDvLed>(AOwner, this, this);
}
void TLedWidget::SetValue(bool AValue) {
  // An unchanged value returns early and causes no repaint.
  if (FValue == AValue) return;
  FValue = AValue;
  update();
}
void TLedWidget::SetActiveColor(const QColor& AValue) {
  FActiveColor = AValue;
  update();
}
QColor TLedWidget::InactiveColor() const {
  if (FInactiveColor.isValid()) return FInactiveColor;
  // darker(500) divides the brightness by five, so the default green 0,255,0 gives 0,51,0. Only an
  // unset (invalid) inactive colour selects this shade.
  return FActiveColor.darker(500);
}
void TLedWidget::SetInactiveColor(const QColor& AValue) {
  FInactiveColor = AValue;
  update();
}
void TLedWidget::SetOuterBevel(const QString& AValue) {
  FOuterBevel = AValue;
  update();
}
void TLedWidget::SetInnerBevel(const QString& AValue) {
  FInnerBevel = AValue;
  update();
}
void TLedWidget::SetCornerRatio(double AValue) {
  // The ratio is kept within 0..0.5. At 0.5 the radius is half the shorter side, so a 20 by 20 LED
  // is a circle and a wider one has round ends.
  FCornerRatio = std::clamp(AValue, 0.0, 0.5);
  update();
}
void TLedWidget::SetReflection(bool AValue) {
  FReflection = AValue;
  update();
}
void TLedWidget::SetGlow(bool AValue) {
  FGlow = AValue;
  update();
}

void TLedWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  auto shape = [&](const QRectF& box) {
    const double radius = std::min(box.width(), box.height()) * FCornerRatio;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
  };
  auto bevel = [&](TDvBevel kind, const QRectF& box) {
    // A raised bevel runs light at the top left to dark at the bottom right, and a lowered one the
    // other way, drawn as a 1-pixel outline over the shape.
    if (kind == TDvBevel::bvNone) return;
    const bool raised = kind == TDvBevel::bvRaised;
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, raised ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 160));
    g.setColorAt(1, raised ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200));
    p.setPen(QPen(QBrush(g), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape(box));
  };
  const TDvBevel outer = BevelOf(FOuterBevel);
  // With an outer bevel, a grey ring is drawn and the lamp area shrinks by 1.5 pixels on each
  // side; without one, the lamp fills the whole rect.
  if (outer != TDvBevel::bvNone) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    p.drawPath(shape(r));
    bevel(outer, r);
    r.adjust(1.5, 1.5, -1.5, -1.5);
  }
  const QColor lamp = FValue ? FActiveColor : InactiveColor();
  // The glow shows only while the LED is on: a radial gradient from a lighter centre out to the
  // lamp colour at half the width.
  if (FValue && FGlow) {
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, lamp.lighter(160));
    g.setColorAt(1, lamp);
    p.setBrush(g);
  } else {
    p.setBrush(lamp);
  }
  p.setPen(Qt::NoPen);
  p.drawPath(shape(r));
  if (FReflection) {
    // The highlight is an ellipse in the upper left, 45% wide and 35% high, set 20% and 12% in; it
    // fades from half-opaque white at its top to clear at its bottom.
    QRectF spot(r.left() + r.width() * 0.2, r.top() + r.height() * 0.12, r.width() * 0.45, r.height() * 0.35);
    QLinearGradient g(spot.topLeft(), spot.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(g);
    p.drawEllipse(spot);
  }
  // The inner bevel is drawn last, on top of the lamp and the highlight.
  bevel(BevelOf(FInnerBevel), r);
}

// ---- level bar --------------------------------------------------------------------

TProgressBarWidget::TProgressBarWidget(QWidget* AParent) : QProgressBar(AParent) {
  // The range 0..Steps gives the bar a resolution of one thousandth.
  setRange(0, Steps);
  setValue(0);
  setTextVisible(false);
  // Flat blocks one unit apart inside a one-unit border, no bevels.
  setStyleSheet(
      "QProgressBar { border: 1px solid #214849; border-radius: 0px; background: #214849; padding: 0px; }"
      "QProgressBar::chunk { background: #00ff00; width: 3px; margin: 1px 1px 1px 0px; }");
}
TControl* TProgressBarWidget::CreateControl(TLockComponent* AOwner) {
  return TLockComponent::Create<TDvProgressBar>(AOwner, this, this);
}
void TProgressBarWidget::Sync() {
  // Position is scaled by Steps and rounded, so 0.4567 gives 457; without an attached control the
  // bar is left as it is.
  if (auto* c = ControlAs<TDvProgressBar>()) setValue(static_cast<int>(std::lround(c->Position() * Steps)));
}

}  // namespace velmora::qtw
