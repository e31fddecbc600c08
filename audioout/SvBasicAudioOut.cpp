#include "audioout/SvBasicAudioOut.h"

namespace velmora {

TSvBasicAudioOut::TSvBasicAudioOut(TLockComponent* AOwner) : TLockComponent(AOwner) {
  FMasterPumping = std::make_unique<TKtMasterPumping>(this, LockIntf(), [this] { Lock()->NotifyChange(); });
  FInputPin = TSvLkAudioSinkPin::CreateLock(
      this, LockIntf(),
      [this](TLkBasicPin* APin, const TGUID& ADataTypeID, const TLkOperationPtr& AOperation, TLkNotifyState AState) {
        return HandleInputOperation(APin, ADataTypeID, AOperation, AState);
      });
  FInputPin->SetName("InputPin");
  FClockOutputPin = TLkClockSourcePin::CreateLock(
      this, LockIntf(), [](TLkBasicPin*, const TGUID&, const TLkOperationPtr&, TLkNotifyState) {
        return TLkNotifyResult();
      });
  FClockOutputPin->SetName("ClockOutputPin");
}

TSvBasicAudioOut::~TSvBasicAudioOut() {
  FreePins();
  auto section = StopLock();
  FreeWaveFormat();
}

void TSvBasicAudioOut::FreePins() {
  FInputPin.reset();
  FClockOutputPin.reset();
}

void TSvBasicAudioOut::SetEnabled(bool AValue) {
  SetLocked(FEnabled, AValue, [this] { EnabledChanged(); });
}

void TSvBasicAudioOut::StoreWaveFormat(const TSvWaveFormatExtensible* AFormat) {
  auto section = WriteLock();
  if (AFormat == FWaveFormat) return;
  FreeWaveFormat();
  // The copy is always a whole record, whatever the record's extension size
  // says, so no read of it goes past the block.
  if (AFormat) FWaveFormat = new TSvWaveFormatExtensible(*AFormat);
}

void TSvBasicAudioOut::FreeWaveFormat() {
  auto section = WriteLock();
  delete std::exchange(FWaveFormat, nullptr);
}

std::optional<TSvWaveFormatExtensible> TSvBasicAudioOut::StoredWaveFormat() const {
  auto section = ReadLock();
  if (!FWaveFormat) return std::nullopt;
  return *FWaveFormat;
}

}  // namespace velmora
