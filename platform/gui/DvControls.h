// Instrument displays: seven-segment gauge, LED lamp and level bar.
#pragma once

#include <algorithm>
#include <mutex>

#include "platform/gui/Controls.h"
#include "platform/pins/LkPins.h"
#include "platform/pins/LkRangedPins.h"

namespace velmora {

// AValue held within AMin..AMax; a range whose maximum lies below its
// minimum holds only the minimum.
inline double ClampToRange(double AValue, double AMin, double AMax) {
  return std::clamp(AValue, AMin, std::max(AMin, AMax));
}

// A seven-segment display of a number. Writing Value clamps it to Min..Max
// and fires nothing.
class TDvSegmentGauge : public TControl {
 public:
  TDvSegmentGauge(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);

  double Value() const;
  void SetValue(double AValue);
  double Min() const;
  double Max() const;
  void SetMin(double AValue);
  void SetMax(double AValue);
  int Decimals() const;
  void SetDecimals(int AValue);
  int DigitCount() const;
  // No position is kept for a sign.
  bool NoSign() const;
  // The digits as displayed ("-18.0").
  std::string Text() const;
  TAlphaColor SegmentColor() const;
  TAlphaColor SegmentCenterColor() const;
};

enum class TDvBevel { bvNone, bvRaised, bvLowered };

// A lamp that is on or off.
class TDvLed : public TControl {
 public:
  TDvLed(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);
  bool Value() const;
  void SetValue(bool AValue);
  TAlphaColor ActiveColor() const;
  TAlphaColor InactiveColor() const;
  TDvBevel OuterBevel() const;
  TDvBevel InnerBevel() const;
};

// A level bar. Its input pin ("InputPin") takes a value with its range from
// a ranged source pin, on any thread; the bar keeps the range and shows the
// value clamped to it. Writing Value clamps to the range last received
// (0..100 before the first).
class TDvProgressBar : public TControl {
 public:
  TDvProgressBar(TLockComponent* AOwner, QWidget* AWidget, qtw::TControlHost* AHost);

  double Value() const;
  void SetValue(double AValue);
  double Min() const;
  double Max() const;
  // Where the value lies in the range, 0..1.
  double Position() const;
  TLkRealRangedSinkPin* InputPin() const { return FInputPin.get(); }

 protected:
  void BeforeDestruction() override;

 private:
  TLkNotifyResult InputOperation(const TLkOperationPtr& AOperation);
  void Repaint();

  mutable std::mutex FMutex;
  TLkRealRange FRange{0, 0, 100};  // under FMutex
  TLkPinPtr<TLkRealRangedSinkPin> FInputPin;
};

}  // namespace velmora
