#include "platform/pins/LkFormatConverter.h"

namespace velmora {

void TLkFormatConverter::SetPins(TLkPinPtr<TLkBasicPin> AInputPin, TLkPinPtr<TLkBasicPin> AOutputPin) {
  FInputPin = std::move(AInputPin);
  FOutputPin = std::move(AOutputPin);
  FOutputPin->FunctionSources().Add(FInputPin.get());
}

TLkNotifyResult TLkFormatConverter::OutputOperation(TLkBasicPin*, const TGUID&, const TLkOperationPtr& AOperation,
                                                    TLkNotifyState) {
  return FInputPin->Notify(AOperation);
}

void TLkFormatConverter::BeforeDestruction() {
  if (FInputPin) {
    auto section = WriteLock();
    FInputPin->Disconnect();
  }
  FOutputPin.reset();
  FInputPin.reset();
}

}  // namespace velmora
