/*
 * Wraps the instrument widgets. The gauge and LED forward each property to their widget. The
 * progress bar keeps its own range and value under a mutex, because its input pin may deliver on
 * any thread: each delivery stores the range, clamps the value and queues a redraw on the main
 * thread, while SetValue on the GUI thread syncs the widget at once. BeforeDestruction drops the
 * pin first, then any queued redraws, and only then lets the base control detach the widget.
 */
#include "platform/gui/DvControls.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/QtControls.h"
#include "platform/runtime/MainThreadExecute.h"

namespace velmora {

namespace {
// Unchecked casts: each control works only over a widget of the matching class.
qtw::TSegmentGaugeWidget* GaugeOf(QWidget* w) { return static_cast<qtw::TSegmentGaugeWidget*>(w); }
qtw::TLedWidget* LedOf(QWidget* w) { return static_cast<qtw::TLedWidget*>(w); }
}  // namespace

// ---- TDvSegmentGauge ----------------------------------------------------------------

TDvSegmentGauge::TDvSegmentGauge(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TControl(AOwner, AWidget, AHost) {}
double TDvSegmentGauge::Value() const { return GaugeOf(Widget())->Value(); }
void TDvSegmentGauge::SetValue(double AValue) { GaugeOf(Widget())->SetValue(AValue); }
double TDvSegmentGauge::Min() const { return GaugeOf(Widget())->Min(); }
double TDvSegmentGauge::Max() const { return GaugeOf(Widget())->Max(); }
void TDvSegmentGauge::SetMin(double AValue) { GaugeOf(Widget())->SetMin(AValue); }
void TDvSegmentGauge::SetMax(double AValue) { GaugeOf(Widget())->SetMax(AValue); }
int TDvSegmentGauge::Decimals() const { return GaugeOf(Widget())->Decimals(); }
void TDvSegmentGauge::SetDecimals(int AValue) { GaugeOf(Widget())->SetDecimals(AValue); }
// The widget's Digits is reported under the name DigitCount.
int TDvSegmentGauge::DigitCount() const { return GaugeOf(Widget())->Digits(); }
bool TDvSegmentGauge::NoSign() const { return GaugeOf(Widget())->NoSign(); }
std::string TDvSegmentGauge::Text() const { return qtw::FromQString(GaugeOf(Widget())->Text()); }
TAlphaColor TDvSegmentGauge::SegmentColor() const { return qtw::FromQColor(GaugeOf(Widget())->SegmentColor()); }
TAlphaColor TDvSegmentGauge::SegmentCenterColor() const {
  return qtw::FromQColor(GaugeOf(Widget())->SegmentCenterColor());
}

// ---- TDvLed -------------------------------------------------------------------------

TDvLed::TDvLed(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost) : TControl(AOwner, AWidget, AHost) {}
bool TDvLed::Value() const { return LedOf(Widget())->Value(); }
void TDvLed::SetValue(bool AValue) { LedOf(Widget())->SetValue(AValue); }
TAlphaColor TDvLed::ActiveColor() const { return qtw::FromQColor(LedOf(Widget())->ActiveColor()); }
TAlphaColor TDvLed::InactiveColor() const { return qtw::FromQColor(LedOf(Widget())->InactiveColor()); }
// BevelOf maps the widget's bevel setting onto TDvBevel.
TDvBevel TDvLed::OuterBevel() const { return qtw::BevelOf(LedOf(Widget())->OuterBevel()); }
TDvBevel TDvLed::InnerBevel() const { return qtw::BevelOf(LedOf(Widget())->InnerBevel()); }

// ---- TDvProgressBar -----------------------------------------------------------------

TDvProgressBar::TDvProgressBar(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost)
    : TControl(AOwner, AWidget, AHost) {
  // The handler hands every operation to InputOperation; the pin, the interface id and the notify
  // state are not used.
  FInputPin = TLkRealRangedSinkPin::CreateLock(
      this, LockIntf(), [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation, TLkNotifyState) {
        return InputOperation(AOperation);
      });
  FInputPin->SetName("InputPin");
}

void TDvProgressBar::BeforeDestruction() {
  // No delivery runs into the bar once its pin is gone.
  FInputPin.reset();
  // Redraws already queued under this bar's key are discarded before the base control clears the
  // widget.
  DropMainThreadCallsOf(this);
  TControl::BeforeDestruction();
}

TLkNotifyResult TDvProgressBar::InputOperation(const TLkOperationPtr& AOperation) {
  // A null operation or one of another type is ignored, and an empty result is returned either
  // way.
  if (auto* op = AOperation ? AOperation->AsType<TLkRealRangedValueOperation>() : nullptr) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FRange.Minimum = op->Minimum;
      FRange.Maximum = op->Maximum;
      // A NaN value keeps the previous value. Otherwise, with a range 0..10, a value of 12 becomes
      // 10; with a reversed range 5..2, a value of 3 becomes 5, as ClampToRange holds only the
      // minimum.
      FRange.Value = std::isnan(op->Value) ? FRange.Value : ClampToRange(op->Value, op->Minimum, op->Maximum);
    }
    // The redraw is queued after the lock is released, so the mutex is never held while queuing.
    Repaint();
  }
  return {};
}

void TDvProgressBar::Repaint() {
  // Values arrive on the meter's thread; the bar is redrawn on the GUI
  // thread, at most one redraw waiting at a time.
  MainThreadExecutor().Execute(
      this, true,
      [this] {
        // Widget() is read when the call runs, so a redraw that runs after the widget is cleared
        // does nothing.
        if (auto* w = static_cast<qtw::TProgressBarWidget*>(Widget())) w->Sync();
      },
      true);
}

double TDvProgressBar::Value() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRange.Value;
}

void TDvProgressBar::SetValue(double AValue) {
  if (std::isnan(AValue)) return;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // The value is clamped to the range last stored, 0..100 before any delivery.
    FRange.Value = ClampToRange(AValue, FRange.Minimum, FRange.Maximum);
  }
  // This runs on the GUI thread, so the widget is synced directly instead of through the queue.
  if (auto* w = static_cast<qtw::TProgressBarWidget*>(Widget())) w->Sync();
}

double TDvProgressBar::Min() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRange.Minimum;
}

double TDvProgressBar::Max() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRange.Maximum;
}

double TDvProgressBar::Position() const {
  std::lock_guard<std::mutex> lock(FMutex);
  const double span = FRange.Maximum - FRange.Minimum;
  // A span that is zero, negative or NaN gives 0, since the test is written so that NaN fails it
  // too.
  if (!(span > 0)) return 0;
  // For example, in 0..100 a value of 25 gives 0.25; a value outside the range is pinned to 0 or
  // 1.
  return std::clamp((FRange.Value - FRange.Minimum) / span, 0.0, 1.0);
}

}  // namespace velmora
