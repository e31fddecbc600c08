// Format converters: reference-counted components that sit on a link
// between two stream types, with an input sink pin for the one and an output
// source pin for the other.
//
// Operations that come back from downstream to the output pin go on upstream
// through the input pin unchanged; what the input pin receives is the
// derived class's business. The converter is freed when its last reference
// goes: the input pin is disconnected under the converter's lock, then both
// pins are freed.
#pragma once

#include "platform/pins/LkPins.h"
#include "platform/runtime/Interfaced.h"
#include "platform/runtime/LockComponent.h"

namespace velmora {

class ILkFormatConverter : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{7CB25AC6-FD32-49AD-B8F4-48EE4647456A}");
  virtual TLkBasicPin* InputPin() = 0;
  virtual TLkBasicPin* OutputPin() = 0;
};

class TLkFormatConverter : public TLockComponent, public TInterfacedObject, public virtual ILkFormatConverter {
 public:
  TLkBasicPin* InputPin() override { return FInputPin.get(); }
  TLkBasicPin* OutputPin() override { return FOutputPin.get(); }

 protected:
  TLkFormatConverter() : TLockComponent(nullptr) {}
  // Takes both pins (made by the derived constructor with this converter as
  // owner) and records the input pin as the output pin's source.
  void SetPins(TLkPinPtr<TLkBasicPin> AInputPin, TLkPinPtr<TLkBasicPin> AOutputPin);
  // The output pin's operation event: sends the operation upstream through
  // the input pin and returns its result.
  TLkNotifyResult OutputOperation(TLkBasicPin* APin, const TGUID& ADataTypeID, const TLkOperationPtr& AOperation,
                                  TLkNotifyState AState);

  void LastReleased() override { Free(); }
  void BeforeDestruction() override;

  TLkPinPtr<TLkBasicPin> FInputPin;
  TLkPinPtr<TLkBasicPin> FOutputPin;
};

// Registry entry for converter class T (made with TLockComponent::Create).
template <typename T>
TLkTypeConverterClass LkConverterClass(const std::string& AName, const TGUID& AFrom, const TGUID& ATo) {
  return {AName, AFrom, ATo,
          [] { return IntfPtr<IInterface>(static_cast<ILkFormatConverter*>(TLockComponent::Create<T>())); }};
}

}  // namespace velmora
