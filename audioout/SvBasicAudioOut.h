// The base of an audio output component: the input pin on which the audio
// stream arrives, a clock output pin, the Enabled switch, the master-pumping
// settings and a private copy of the current stream's wave format.
//
// Every operation that reaches the input pin goes to HandleInputOperation,
// on the delivering thread and without a lock of the output's own; a
// concrete output decides there what to do with it.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "audioout/KtComponent.h"
#include "buffers/SvStreamTypes.h"
#include "platform/pins/LkClockPins.h"
#include "platform/runtime/LockComponent.h"

namespace velmora {

class TSvBasicAudioOut : public TLockComponent {
 public:
  explicit TSvBasicAudioOut(TLockComponent* AOwner);

  // ---- published properties ----
  // Nil once destruction has freed them.
  TSvLkAudioSinkPin* InputPin() const { return FInputPin.get(); }
  TLkClockSourcePin* ClockOutputPin() const { return FClockOutputPin.get(); }
  // Default true.
  bool Enabled() const { return FEnabled.load(std::memory_order_acquire); }
  // Under the write lock: on a change, assigns, runs EnabledChanged, then
  // notifies.
  void SetEnabled(bool AValue);
  TKtMasterPumping* MasterPumping() const { return FMasterPumping.get(); }
  // Copies the given settings into the existing object.
  void SetMasterPumping(const TKtMasterPumping& AValue) { FMasterPumping->Assign(AValue); }

  // ---- the stream's wave format ----
  // Keeps a private copy of AFormat (the 40-byte record); nil frees the
  // copy. The stored copy itself changes nothing.
  void StoreWaveFormat(const TSvWaveFormatExtensible* AFormat);
  void FreeWaveFormat();
  // A copy of the stored record, read under the lock; none when nothing is
  // stored.
  std::optional<TSvWaveFormatExtensible> StoredWaveFormat() const;

 protected:
  ~TSvBasicAudioOut() override;

  // After Enabled has changed, inside its setter; nothing here.
  virtual void EnabledChanged() {}
  // Every operation that arrives on the input pin.
  virtual TLkNotifyResult HandleInputOperation(TLkBasicPin* APin, const TGUID& ADataTypeID,
                                               const TLkOperationPtr& AOperation, TLkNotifyState AState) = 0;
  // Frees both pins, waiting for deliveries still running through them. A
  // derived class calls it at the end of its destruction step, while it is
  // still whole.
  void FreePins();

  // The stored copy, nil when none; only under the component lock.
  TSvWaveFormatExtensible* FWaveFormat = nullptr;

 private:
  TLkPinPtr<TSvLkAudioSinkPin> FInputPin;
  TLkPinPtr<TLkClockSourcePin> FClockOutputPin;
  std::atomic<bool> FEnabled{true};
  std::unique_ptr<TKtMasterPumping> FMasterPumping;
};

}  // namespace velmora
