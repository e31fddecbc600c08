/*
 * Carries buffers and control operations between pins of the lock framework and routes each stream
 * notification to the handlers that can take it. A source pin wraps each submitted buffer in a
 * supplied-buffer operation, sends stop variants through Notify, and gives a leaving sink its stop
 * before the link goes. A sink pin declares the universal stream, sends master-pump requests and
 * calls its connect and disconnect events after the framework's own work. The free handlers filter
 * by the interfaces the target stream supports and skip new-link notifications. Initialization
 * registers the stream types and then sets the notification handler on most of them.
 */
#include "buffers/WvStreamTypes.h"

#include "buffers/WvSimpleDataBuffer.h"

namespace velmora {

namespace {

// The operation's sample count is the buffer's element count: bytes for byte buffers, frames for
// audio buffers. Any data that is no data buffer counts as 1.
std::int32_t SamplesOf(const IntfPtr<IWvData>& ABuffer) {
  IntfPtr<IWvDataBuffer> buffer;
  if (Supports<IWvDataBuffer>(ABuffer, buffer)) return static_cast<std::int32_t>(buffer->GetSize());
  return 1;
}

bool NewLink(TLkNotifyState AState) { return AState.Contains(TLkNotifyStateFlag::nsNewLink); }

// Short names of the declared pin names: for a class with name tag T,
// AShown gives T and ARaw gives "Raw" + T.
std::string TaggedPinName(const TLkBasicPin& APin, const std::string& AName, const char* AShown, const char* ARaw,
                          const std::string& AFrameworkName) {
  // Example: with name tag "Left", "OutputPin" becomes "Left" and "RawOutputPin" becomes
  // "RawLeft". Any other name, or an empty tag, keeps the framework's name, which the caller
  // computes before the call whether it is used or not.
  if (AName != AShown && AName != ARaw) return AFrameworkName;
  const std::string tag = APin.NameAttribute();
  if (tag.empty()) return AFrameworkName;
  return AName == AShown ? tag : "Raw" + tag;
}

}  // namespace

// ---- operations ----------------------------------------------------------------------

TLkSuppliedBufferOperation::TLkSuppliedBufferOperation(const IntfPtr<IWvData>& ABuffer)
    : TLkTypedSuppliedOperation<IWvData>(ABuffer, SamplesOf(ABuffer)) {}

// ---- TWvLkSourcePin ----------------------------------------------------------------------

TWvLkSourcePin::TWvLkSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                               IntfPtr<IBasicLock> AInputOwnerLock, bool ACanClock,
                               TLkBasicPinNotificationEvent AOperationEvent, std::int32_t AMaxConnections,
                               TLkPinEvent AOnConnect)
    : TLkDispatchSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), AMaxConnections,
                           std::move(AOperationEvent)),
      FOnConnect(std::move(AOnConnect)) {
  // The clock stream is declared only for pins that can clock. The lambda captures this, so it
  // stays valid only as long as the pin does.
  if (ACanClock)
    DeclareStream(ILkClockStream::IID, [this](TLkBasicPin*, ILkStream* handler, const TGUID& type,
                                              const TLkOperationPtr& op, TLkNotifyState state) {
      return ClockStreamNotification(handler, type, op, state);
    });
  // Every source pin declares the universal stream, whether or not it can clock.
  DeclareStream(ILkWvUniversalStream::IID, UniversalStreamHandler);
}

TLkPinPtr<TWvLkSourcePin> TWvLkSourcePin::CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                     IntfPtr<IBasicLock> AInputOwnerLock, bool ACanClock,
                                                     TLkBasicPinNotificationEvent AOperationEvent,
                                                     std::int32_t AMaxConnections, TLkPinEvent AOnConnect) {
  // The returned pointer holds the new pin's first reference.
  return TLkPinPtr<TWvLkSourcePin>(new TWvLkSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock),
                                                      ACanClock, std::move(AOperationEvent), AMaxConnections,
                                                      std::move(AOnConnect)));
}

// The operation's count comes from SamplesOf. Any exception becomes a default, empty result.
TLkNotifyResult TWvLkSourcePin::SubmitBuffer(const IntfPtr<IWvData>& ABuffer) {
  try {
    return Notify(TLkSuppliedBufferOperation::Create(ABuffer));
  } catch (...) {
    // A sink that fails on one buffer must not end the stream: the sink has
    // reported its error itself, the source goes on with the next buffer.
    return {};
  }
}

// Each of the three stop variants builds a fresh operation per call and passes it to Notify.
TLkNotifyResult TWvLkSourcePin::Stop() { return Notify(TLkStopOperation::Create()); }

TLkNotifyResult TWvLkSourcePin::EndStop() { return Notify(TLkEndStopOperation::Create()); }

TLkNotifyResult TWvLkSourcePin::FileEndNoStop() { return Notify(TLkFileEndNoStopOperation::Create()); }

std::string TWvLkSourcePin::TranslatePinName(const std::string& AName) const {
  return TaggedPinName(*this, AName, "OutputPin", "RawOutputPin", TLkDispatchSourcePin::TranslatePinName(AName));
}

// The handler's own result is dropped; this always returns an empty result. Handlers without
// ILkClockStream get nothing.
TLkNotifyResult TWvLkSourcePin::ClockStreamNotification(ILkStream* AHandler, const TGUID& ADataTypeID,
                                                        const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  if (Supports<ILkClockStream>(AHandler)) AHandler->StreamNotify(ADataTypeID, AOperation, AState);
  return {};
}

// Handlers that are neither generic nor data streams end here, with no effect and an empty result.
TLkNotifyResult TWvLkSourcePin::OtherStreamNotification(ILkStream*, const TGUID&, const TLkOperationPtr&,
                                                        TLkNotifyState) {
  return {};
}

void TWvLkSourcePin::IntDisconnectFrom(TLkBasicPin* APin) {
  // The leaving sink always sees the end of its stream, and sees it last:
  // the link takes no further buffer, and those already on their way on
  // other threads arrive first. The framework removes the link even when
  // the sink raises on the stop.
  CloseLink(APin);
  // NotifyPin addresses only the leaving pin, so other sinks on this source get no stop. The base
  // disconnect runs afterwards, so the link still exists while the stop is sent.
  NotifyPin(APin, TLkStopOperation::Create());
  TLkDispatchSourcePin::IntDisconnectFrom(APin);
}

// The event is copied under FDataSection and then called with the section released. A concurrent
// change of FOnConnect cannot alter the callable while it runs, and the event itself runs without
// the section held.
void TWvLkSourcePin::RunOnConnect() {
  TLkPinEvent onConnect;
  {
    TCriticalSectionGuard guard(FDataSection);
    onConnect = FOnConnect;
  }
  if (onConnect) onConnect(this);
}

void TWvLkSourcePin::IntConnect(TLkBasicPin* APin) {
  // The base connects first, so the event already sees the new link.
  TLkDispatchSourcePin::IntConnect(APin);
  RunOnConnect();
}

void TWvLkSourcePin::IntConnectAfter(TLkBasicPin* APin, TLkBasicPin* AAfterPin) {
  // Same order as IntConnect: the link goes in at its place after AAfterPin, then the event runs.
  TLkDispatchSourcePin::IntConnectAfter(APin, AAfterPin);
  RunOnConnect();
}

TLkPinPtr<TWvLkClockableSourcePin> TWvLkClockableSourcePin::CreateLock(TLockComponent* AOwner,
                                                                       IntfPtr<IBasicLock> AOwnerLock,
                                                                       IntfPtr<IBasicLock> AInputOwnerLock,
                                                                       TLkBasicPinNotificationEvent AOperationEvent,
                                                                       TLkPinEvent AOnConnect) {
  // Same pattern as the source pin's CreateLock: the caller holds the first reference.
  return TLkPinPtr<TWvLkClockableSourcePin>(new TWvLkClockableSourcePin(
      AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent), std::move(AOnConnect)));
}

// ---- TWvLkSinkPin ---------------------------------------------------------------------------

TWvLkSinkPin::TWvLkSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                           TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect,
                           TLkPinEvent AOnDisconnect)
    : TLkDispatchSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent)),
      FOnConnect(std::move(AOnConnect)),
      FOnDisconnect(std::move(AOnDisconnect)) {
  // The sink passes on only generic-stream handlers; see WvSinkStreamHandler.
  DeclareStream(ILkWvUniversalStream::IID, WvSinkStreamHandler);
}

TLkPinPtr<TWvLkSinkPin> TWvLkSinkPin::CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                 TLkBasicPinNotificationEvent AOperationEvent,
                                                 TLkPinEvent AOnConnect, TLkPinEvent AOnDisconnect) {
  return TLkPinPtr<TWvLkSinkPin>(new TWvLkSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent),
                                                  std::move(AOnConnect), std::move(AOnDisconnect)));
}

TLkNotifyResult TWvLkSinkPin::MasterPump(const void* ASender) {
  // ASender travels inside the operation unchanged; this code never dereferences it.
  return Notify(TLkMasterPumpOperation::Create(ASender));
}

std::string TWvLkSinkPin::TranslatePinName(const std::string& AName) const {
  // Same tagging as the source pin, with "InputPin" and "RawInputPin" as the names that get
  // replaced.
  return TaggedPinName(*this, AName, "InputPin", "RawInputPin", TLkDispatchSinkPin::TranslatePinName(AName));
}

void TWvLkSinkPin::IntConnect(TLkBasicPin* APin) {
  TLkDispatchSinkPin::IntConnect(APin);
  // Each event runs only after the framework's connect or disconnect has finished.
  if (FOnConnect) FOnConnect(this);
}

void TWvLkSinkPin::IntDisconnect(TLkBasicPin* APin) {
  TLkDispatchSinkPin::IntDisconnect(APin);
  if (FOnDisconnect) FOnDisconnect(this);
}

// ---- handlers -------------------------------------------------------------------------------

TLkNotifyResult UniversalStreamHandler(TLkBasicPin* APin, ILkStream* AHandler, const TGUID& ADataTypeID,
                                       const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  // New-link notifications never reach a handler. Generic or data stream handlers get the
  // operation as is. Any other handler goes to the source pin's OtherStreamNotification when APin
  // is a source pin, and nowhere otherwise.
  if (NewLink(AState)) return {};
  if (Supports<ILkWvGenericStream>(AHandler) || Supports<ILkDataStream>(AHandler))
    return AHandler->StreamNotify(ADataTypeID, AOperation, AState);
  if (auto* source = dynamic_cast<TWvLkSourcePin*>(APin))
    return source->OtherStreamNotification(AHandler, ADataTypeID, AOperation, AState);
  return {};
}

TLkNotifyResult WvSinkStreamHandler(TLkBasicPin*, ILkStream* AHandler, const TGUID& ADataTypeID,
                                    const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  // Unlike the universal handler, data streams that are not generic get nothing here.
  if (NewLink(AState) || !Supports<ILkWvGenericStream>(AHandler)) return {};
  return AHandler->StreamNotify(ADataTypeID, AOperation, AState);
}

TLkNotifyResult WvStreamNotificationHandler(TLkBasicPin*, ILkStream* AHandler, const TGUID& ADataTypeID,
                                            const TLkOperationPtr& AOperation, TLkNotifyState AState) {
  if (NewLink(AState)) return {};
  // Example: a start rate of 48000 reaches a real stream as 6000 and an integer stream as 12000.
  // This replacement operation is sent in place of the original one.
  if (const auto* start = AOperation->AsType<TLkStartSampleRateOperation>()) {
    // The per-sample size of the target's stream: 8 bytes for reals, 4 for
    // integers.
    double divisor = 0;
    if (Supports<ILkWvRealStream>(AHandler))
      divisor = 8.0;
    else if (Supports<ILkWvIntegerStream>(AHandler))
      divisor = 4.0;
    // A start operation for a handler that is neither real nor integer falls through unchanged, as
    // does every other operation. These then reach generic stream handlers only.
    if (divisor != 0)
      return AHandler->StreamNotify(ADataTypeID, TLkStartSampleRateOperation::Create(start->SampleRate / divisor),
                                    AState);
  }
  if (Supports<ILkWvGenericStream>(AHandler)) return AHandler->StreamNotify(ADataTypeID, AOperation, AState);
  return {};
}

// ---- unit ----------------------------------------------------------------------------------------

namespace {

// Pairs an interface ID with the name it is registered under.
struct TStreamName {
  TGUID ID;
  const char* Name;
};

// In registration order.
const TStreamName kStreams[] = {
    {ILkWvBinaryStream::IID, "ILkWvBinaryStream"},     {ILkWvRealStream::IID, "ILkWvRealStream"},
    {ILkWvRealRangedStream::IID, "ILkWvRealRangedStream"}, {ILkWvIntegerStream::IID, "ILkWvIntegerStream"},
    {ILkWvComplexStream::IID, "ILkWvComplexStream"},   {ILkWvUniversalStream::IID, "ILkWvUniversalStream"},
    {ILkWvChannelStream::IID, "ILkWvChannelStream"},   {ILkWvPairedStream::IID, "ILkWvPairedStream"},
    {ILkWvRealMatrixStream::IID, "ILkWvRealMatrixStream"}, {ILkWvUserControlStream::IID, "ILkWvUserControlStream"},
};

// The stream types whose links use WvStreamNotificationHandler.
const TGUID kHandled[] = {ILkWvBinaryStream::IID,  ILkWvRealStream::IID,    ILkWvRealRangedStream::IID,
                          ILkWvIntegerStream::IID, ILkWvComplexStream::IID, ILkWvChannelStream::IID,
                          ILkWvPairedStream::IID,  ILkWvRealMatrixStream::IID};

}  // namespace

namespace WvStreamTypes {

// All ten stream types are registered before any handler is set. Universal and user-control
// streams are not in kHandled, so they get no handler from here.
void Initialization() {
  for (const auto& s : kStreams) LkRegisterStream(s.ID, s.Name);
  for (const auto& id : kHandled) LkSetStreamNotificationHandler(id, WvStreamNotificationHandler);
}

void Finalization() {
  // Unregisters the same ten IDs. Nothing here resets the notification handlers that
  // Initialization set.
  for (const auto& s : kStreams) LkUnregisterStream(s.ID);
}

}  // namespace WvStreamTypes

}  // namespace velmora
