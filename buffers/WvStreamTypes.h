// The signal streams: their marker interfaces, the generic stream pins that
// carry data objects between components, and the operations of a stream.
//
// A stream on these pins is a start operation, one supplied-buffer operation
// per buffer and a stop. Buffers travel by reference: every sink receives
// the very data object the source submitted.
#pragma once

#include <cstdint>
#include <string>

#include "buffers/KorvelBasicDataTypes.h"
#include "platform/pins/LkPins.h"

namespace velmora {

// ---- stream-type markers ---------------------------------------------------------

// Implemented by every signal pin: the kind the handlers forward to.
class ILkWvGenericStream : public virtual ILkDataStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{20ACBC6D-DA0D-4359-8C78-CE0067D009A0}");
};
// The stream every generic pin declares.
class ILkWvUniversalStream : public virtual ILkWvGenericStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{949B7FD0-421F-4F1B-B8D2-87969D3E66E0}");
};
// Parent of the sample streams (and of the audio stream).
class ILkWvChannelStream : public virtual ILkWvGenericStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DB6DD866-611D-4DC4-B46F-459CF8F02ECD}");
};
class ILkWvBinaryStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BD807B57-05AE-44E0-A99F-3D9BAD83395E}");
};
// 8-byte real samples.
class ILkWvRealStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{58041272-EF20-4696-87E6-9EE46ABFBD89}");
};
class ILkWvRealRangedStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{028C4122-5C0A-466D-AB78-3CCC06118B16}");
};
class ILkWvRealMatrixStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3A3BA3E1-0184-41DA-AA08-5412DD5F2B83}");
};
// 4-byte integer samples.
class ILkWvIntegerStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{473B965F-AB43-4493-B9E3-BEE9CF0803D4}");
};
class ILkWvComplexStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BD797143-D7C6-4033-B686-9ABA658346CF}");
};
class ILkWvPairedStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{F4D70F89-B478-4D08-990F-AD03759D0E31}");
};
class ILkWvUserControlStream : public virtual ILkDataStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9E7972F6-919B-491D-A094-18722B974429}");
};

// ---- operations -------------------------------------------------------------------

// Carries one buffer downstream. Samples is the buffer's length in elements
// (frames for audio) when it is a data buffer, otherwise 1.
class TLkSuppliedBufferOperation : public TLkTypedSuppliedOperation<IWvData> {
 public:
  explicit TLkSuppliedBufferOperation(const IntfPtr<IWvData>& ABuffer);
  static IntfPtr<TLkSuppliedBufferOperation> Create(const IntfPtr<IWvData>& ABuffer) {
    return MakeIntf<TLkSuppliedBufferOperation>(ABuffer);
  }
};

// The start of a stream with its sample rate (Rate holds the same value).
class TLkStartSampleRateOperation : public TLkStartRateOperation {
 public:
  explicit TLkStartSampleRateOperation(double ASampleRate)
      : TLkStartRateOperation(ASampleRate), SampleRate(ASampleRate) {}
  static IntfPtr<TLkStartSampleRateOperation> Create(double ASampleRate) {
    return MakeIntf<TLkStartSampleRateOperation>(ASampleRate);
  }
  const double SampleRate;
};

// Asks a sink to pause its stream.
class TLkWvPauseOperation : public TLkNotifyOperation {
 public:
  static IntfPtr<TLkWvPauseOperation> Create() { return MakeIntf<TLkWvPauseOperation>(); }
};

// Asks a sink to resume its stream.
class TLkWvResumeOperation : public TLkNotifyOperation {
 public:
  static IntfPtr<TLkWvResumeOperation> Create() { return MakeIntf<TLkWvResumeOperation>(); }
};

// ---- pins -------------------------------------------------------------------------

// A source of a signal stream. It declares the clock stream (when it can
// clock) and the universal stream; the audio pins add the audio stream.
class TWvLkSourcePin : public TLkDispatchSourcePin, public virtual ILkWvGenericStream {
 public:
  // AOwnerLock: the owner's lock, held for writing around every operation
  // that reaches the owner through AOperationEvent from a sink;
  // AInputOwnerLock may be nil; AMaxConnections above 0 limits the sinks;
  // AOnConnect runs after a sink has been linked (may be unassigned).
  TWvLkSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, IntfPtr<IBasicLock> AInputOwnerLock,
                 bool ACanClock, TLkBasicPinNotificationEvent AOperationEvent, std::int32_t AMaxConnections,
                 TLkPinEvent AOnConnect);
  static TLkPinPtr<TWvLkSourcePin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                              IntfPtr<IBasicLock> AInputOwnerLock, bool ACanClock,
                                              TLkBasicPinNotificationEvent AOperationEvent,
                                              std::int32_t AMaxConnections, TLkPinEvent AOnConnect = {});

  // Sends one buffer to every linked sink. Never raises: an exception of a
  // sink (or of anything it calls) ends the delivery (sinks after it do not
  // get the buffer) and the result is then empty.
  TLkNotifyResult SubmitBuffer(const IntfPtr<IWvData>& ABuffer);
  // A stop, an end stop or a file end to every linked sink; exceptions pass.
  virtual TLkNotifyResult Stop();
  TLkNotifyResult EndStop();
  TLkNotifyResult FileEndNoStop();

  // "OutputPin" shows as the class's name tag, "RawOutputPin" as "Raw" and
  // the tag; everything else (and a class without a tag) as the framework
  // shows it.
  std::string TranslatePinName(const std::string& AName) const override;

  // The submit function of the clock stream: forwards to a clock peer, new
  // links included; the result is always empty.
  virtual TLkNotifyResult ClockStreamNotification(ILkStream* AHandler, const TGUID& ADataTypeID,
                                                  const TLkOperationPtr& AOperation, TLkNotifyState AState);
  // What UniversalStreamHandler does with a peer that is no data stream:
  // nothing here.
  virtual TLkNotifyResult OtherStreamNotification(ILkStream* AHandler, const TGUID& ADataTypeID,
                                                  const TLkOperationPtr& AOperation, TLkNotifyState AState);

 protected:
  // Closes the link, sends the leaving sink a stop of its own (after every
  // buffer already on its way to it), then unlinks it.
  void IntDisconnectFrom(TLkBasicPin* APin) override;
  // Replay the remembered start, then run the connect event.
  void IntConnect(TLkBasicPin* APin) override;
  void IntConnectAfter(TLkBasicPin* APin, TLkBasicPin* AAfterPin) override;

 private:
  void RunOnConnect();
  TLkPinEvent FOnConnect;
};

// A source pin that can clock, without a connection limit.
class TWvLkClockableSourcePin : public TWvLkSourcePin {
 public:
  TWvLkClockableSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                          IntfPtr<IBasicLock> AInputOwnerLock, TLkBasicPinNotificationEvent AOperationEvent,
                          TLkPinEvent AOnConnect)
      : TWvLkSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), true, std::move(AOperationEvent),
                       -1, std::move(AOnConnect)) {}
  static TLkPinPtr<TWvLkClockableSourcePin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                       IntfPtr<IBasicLock> AInputOwnerLock,
                                                       TLkBasicPinNotificationEvent AOperationEvent,
                                                       TLkPinEvent AOnConnect = {});
};

// A sink of a signal stream; takes one source.
class TWvLkSinkPin : public TLkDispatchSinkPin, public virtual ILkWvGenericStream {
 public:
  // AOperationEvent receives everything the source sends, without a lock;
  // AOnConnect / AOnDisconnect run after the pin has been linked / unlinked
  // (either may be unassigned).
  TWvLkSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, TLkBasicPinNotificationEvent AOperationEvent,
               TLkPinEvent AOnConnect, TLkPinEvent AOnDisconnect);
  static TLkPinPtr<TWvLkSinkPin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                            TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect = {},
                                            TLkPinEvent AOnDisconnect = {});

  // Asks the source for its next buffer: a TLkMasterPumpOperation whose
  // Pump is ASender goes upstream; exceptions pass.
  TLkNotifyResult MasterPump(const void* ASender);

  // As the source pin's, with "InputPin" and "RawInputPin".
  std::string TranslatePinName(const std::string& AName) const override;

 protected:
  void IntConnect(TLkBasicPin* APin) override;
  void IntDisconnect(TLkBasicPin* APin) override;

 private:
  TLkPinEvent FOnConnect;
  TLkPinEvent FOnDisconnect;
};

// ---- handlers ---------------------------------------------------------------------

// Submit function of a source pin's data streams: forwards to a generic or
// data-stream peer, otherwise to the pin's OtherStreamNotification; new-link
// notices go nowhere.
TLkNotifyResult UniversalStreamHandler(TLkBasicPin* APin, ILkStream* AHandler, const TGUID& ADataTypeID,
                                       const TLkOperationPtr& AOperation, TLkNotifyState AState);
// Submit function of a sink pin: forwards to a generic-stream source; new-link
// notices go nowhere.
TLkNotifyResult WvSinkStreamHandler(TLkBasicPin* APin, ILkStream* AHandler, const TGUID& ADataTypeID,
                                    const TLkOperationPtr& AOperation, TLkNotifyState AState);
// Notification handler of the signal stream types: a start-sample-rate
// operation reaches a real-stream peer with its rate divided by 8 and an
// integer-stream peer with its rate divided by 4 (as a new, plain
// TLkStartSampleRateOperation); everything else reaches a generic peer
// unchanged.
TLkNotifyResult WvStreamNotificationHandler(TLkBasicPin* APin, ILkStream* AHandler, const TGUID& ADataTypeID,
                                            const TLkOperationPtr& AOperation, TLkNotifyState AState);

// ---- typed source pins ---------------------------------------------------------------

// A clockable source pin that also carries the stream S, with the universal
// stream's submit function (operations reach its sinks unchanged). TPin is
// the derived pin class that CreateLock makes.
template <typename S, typename TPin>
class TWvLkStreamSourcePin : public TWvLkClockableSourcePin, public virtual S {
 public:
  TWvLkStreamSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, IntfPtr<IBasicLock> AInputOwnerLock,
                       TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect)
      : TWvLkClockableSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent),
                                std::move(AOnConnect)) {
    DeclareStream(S::IID, UniversalStreamHandler);
  }

  static TLkPinPtr<TPin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                    IntfPtr<IBasicLock> AInputOwnerLock, TLkBasicPinNotificationEvent AOperationEvent,
                                    TLkPinEvent AOnConnect = {}) {
    return TLkPinPtr<TPin>(new TPin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock),
                                    std::move(AOperationEvent), std::move(AOnConnect)));
  }
};

// Source of the integer stream (32-bit integer buffers).
class TWvLkIntegerSourcePin : public TWvLkStreamSourcePin<ILkWvIntegerStream, TWvLkIntegerSourcePin> {
 public:
  using TWvLkStreamSourcePin::TWvLkStreamSourcePin;
};

// Source of the real stream (buffers of 64-bit reals).
class TWvLkRealSourcePin : public TWvLkStreamSourcePin<ILkWvRealStream, TWvLkRealSourcePin> {
 public:
  using TWvLkStreamSourcePin::TWvLkStreamSourcePin;
};

// Source of the byte-block stream.
class TWvLkBinarySourcePin : public TWvLkStreamSourcePin<ILkWvBinaryStream, TWvLkBinarySourcePin> {
 public:
  using TWvLkStreamSourcePin::TWvLkStreamSourcePin;
};

// Unit start-up: registers the signal stream types and their notification
// handler. Finalization removes them again.
namespace WvStreamTypes {
void Initialization();
void Finalization();
}  // namespace WvStreamTypes

}  // namespace velmora
