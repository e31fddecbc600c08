/*
 * Implements the audio stream's start-wave operation, its source and sink pins, and the converters
 * from audio to integer, real and byte streams. A start operation is built either from a whole
 * extensible record or from a plain WAVEFORMATEX completed to PCM. The source pin keeps the latest
 * resume operation under FDataSection, updates it after each delivery, and replays it to each pin
 * as that pin connects. Each converter's input pin routes through InputOperation, which converts
 * supplied buffers and forwards every other operation unchanged to the output pin.
 */
#include "buffers/SvStreamTypes.h"

#include <cstring>

#include "buffers/SvSimpleAudioBuffer.h"

namespace velmora {

// ---- TLkStartWaveOperation ------------------------------------------------------------

TSvWaveFormatExtensible TLkStartWaveOperation::DefaultWaveFormat() {
  // MakeWaveFormat derives the rest: 2 channels of 16-bit containers give a 4-byte block align and
  // 11024 x 4 = 44096 bytes per second.
  return MakeWaveFormat(11024, 16, 2, 3);  // mask: front left, front right
}

IntfPtr<TLkStartWaveOperation> TLkStartWaveOperation::Create(const TSvWaveFormatExtensible* AWaveFormat,
                                                             bool APaused) {
  // With no record the operation's rate is 11024.0, the same as the default record's
  // nSamplesPerSec.
  if (!AWaveFormat) return MakeIntf<TLkStartWaveOperation>(11024.0, DefaultWaveFormat(), APaused);
  TSvWaveFormatExtensible copy;
  // The record is copied into a local, so the operation does not depend on the caller's record
  // after the call.
  std::memcpy(&copy, AWaveFormat, sizeof(copy));
  // The rate comes from the record itself, e.g. nSamplesPerSec 48000 gives Rate 48000.0.
  return MakeIntf<TLkStartWaveOperation>(static_cast<double>(copy.Format.nSamplesPerSec), copy, APaused);
}

IntfPtr<TLkStartWaveOperation> TLkStartWaveOperation::CreateWave(float ABufferRate, const tWAVEFORMATEX* AWaveFormat,
                                                                 bool APaused) {
  // Starting from the default means a nil AWaveFormat keeps the whole default record; otherwise
  // only the first 18 bytes come from the caller and the extension fields are set below.
  TSvWaveFormatExtensible f = DefaultWaveFormat();
  if (AWaveFormat) {
    std::memcpy(&f.Format, AWaveFormat, sizeof(tWAVEFORMATEX));
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.cbSize = kWaveFormatExtensionSize;
    // Valid bits are taken equal to the container bits given, e.g. 16 stays 16.
    f.wValidBitsPerSample = f.Format.wBitsPerSample;
    const unsigned channels = f.Format.nChannels;
    // 6 channels give 0x3F and 0 channels give 0; the 32 test keeps the shift below the width of a
    // 32-bit unsigned, where shifting would be undefined.
    f.dwChannelMask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1u;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  }
  // The rate is ABufferRate, which need not equal the record's nSamplesPerSec.
  return MakeIntf<TLkStartWaveOperation>(static_cast<double>(ABufferRate), f, APaused);
}

// ---- TSvLkAudioSourcePin ------------------------------------------------------------------

TSvLkAudioSourcePin::TSvLkAudioSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                         IntfPtr<IBasicLock> AInputOwnerLock,
                                         TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect)
    : TWvLkClockableSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent),
                              std::move(AOnConnect)) {
  DeclareStream(ILkSvAudioStream::IID, UniversalStreamHandler);
}

TLkPinPtr<TSvLkAudioSourcePin> TSvLkAudioSourcePin::CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                               IntfPtr<IBasicLock> AInputOwnerLock,
                                                               TLkBasicPinNotificationEvent AOperationEvent,
                                                               TLkPinEvent AOnConnect) {
  return TLkPinPtr<TSvLkAudioSourcePin>(new TSvLkAudioSourcePin(
      AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent), std::move(AOnConnect)));
}

void TSvLkAudioSourcePin::Remember(const TLkOperationPtr& AOperation) {
  // Locals are destroyed in reverse order, so the guard leaves the section before the previous
  // operation is released.
  TLkOperationPtr old;  // released after the section
  TCriticalSectionGuard guard(FDataSection);
  // Operations that are neither resume nor stop leave the memory as it was.
  if (AOperation->IsType<TLkWvResumeOperation>())
    old = std::exchange(FResumeOperation, AOperation);
  else if (AOperation->IsType<TLkStopOperation>())
    old = std::exchange(FResumeOperation, nullptr);
}

TLkNotifyResult TSvLkAudioSourcePin::Notify(const TLkOperationPtr& AOperation) {
  // The memory follows the delivery, so the sinks linked now see the
  // operation before it is remembered. It is kept in step with the start
  // memory even when a sink raises: a stop that ended the stream must not
  // leave a resume to replay.
  TLkNotifyResult result;
  try {
    result = TWvLkClockableSourcePin::Notify(AOperation);
  } catch (...) {
    Remember(AOperation);
    throw;
  }
  Remember(AOperation);
  return result;
}

TLkOperationPtr TSvLkAudioSourcePin::ResumeOperation() const {
  // The pointer is copied out under the lock, so the caller keeps its own reference after the
  // section is left.
  TCriticalSectionGuard guard(FDataSection);
  return FResumeOperation;
}

void TSvLkAudioSourcePin::IntConnect(TLkBasicPin* APin) {
  TWvLkClockableSourcePin::IntConnect(APin);
  // ResumeOperation releases the section before NotifyPin runs, so the replay is not delivered
  // while FDataSection is held; with no remembered resume nothing is sent.
  TLkOperationPtr resume = ResumeOperation();
  if (resume) NotifyPin(APin, resume);
}

// ---- TSvLkAudioSinkPin --------------------------------------------------------------------

TSvLkAudioSinkPin::TSvLkAudioSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                     TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect,
                                     TLkPinEvent AOnDisconnect)
    : TWvLkSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), std::move(AOnConnect),
                   std::move(AOnDisconnect)) {
  DeclareStream(ILkSvAudioStream::IID, WvSinkStreamHandler);
}

TLkPinPtr<TSvLkAudioSinkPin> TSvLkAudioSinkPin::CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                           TLkBasicPinNotificationEvent AOperationEvent,
                                                           TLkPinEvent AOnConnect, TLkPinEvent AOnDisconnect) {
  return TLkPinPtr<TSvLkAudioSinkPin>(new TSvLkAudioSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent),
                                                            std::move(AOnConnect), std::move(AOnDisconnect)));
}

// ---- format converters ---------------------------------------------------------------------

void TLkAudioFormatConverter::Build(TLkPinPtr<TLkBasicPin> AOutputPin) {
  // The input pin takes this converter as owner and no lock, and its event ignores the pin, type
  // and state, passing only the operation on.
  TLkPinPtr<TLkBasicPin> input = TSvLkAudioSinkPin::CreateLock(
      this, nullptr, [this](TLkBasicPin*, const TGUID&, const TLkOperationPtr& op, TLkNotifyState) {
        return InputOperation(op);
      });
  SetPins(std::move(input), std::move(AOutputPin));
}

TLkBasicPinNotificationEvent TLkAudioFormatConverter::OutputEvent() {
  return [this](TLkBasicPin* pin, const TGUID& type, const TLkOperationPtr& op, TLkNotifyState state) {
    return OutputOperation(pin, type, op, state);
  };
}

TLkNotifyResult TLkAudioFormatConverter::InputOperation(const TLkOperationPtr& AOperation) {
  // A supplied buffer goes on as a new supplied operation carrying the converted object, even when
  // Convert returns nil.
  if (const auto* supplied = AOperation->AsType<TLkSuppliedBufferOperation>())
    return FOutputPin->Notify(TLkSuppliedBufferOperation::Create(Convert(supplied->Value)));
  // Start-wave, stop and every other operation reach the output pin as the same object.
  return FOutputPin->Notify(AOperation);
}

TLkAudioToIntFormatConverter::TLkAudioToIntFormatConverter() {
  Build(TWvLkIntegerSourcePin::CreateLock(this, nullptr, nullptr, OutputEvent()));
}

IntfPtr<IWvData> TLkAudioToIntFormatConverter::Convert(const IntfPtr<IWvData>& AValue) {
  IntfPtr<ISvAudioBuffer> audio = AValue.As<ISvAudioBuffer>();
  // Only channel 0 is passed on; data that is not an audio buffer becomes nil.
  return audio ? IntfPtr<IWvData>(audio->GetChannelIntegerBuffer(0)) : nullptr;
}

TLkAudioToRealFormatConverter::TLkAudioToRealFormatConverter() {
  Build(TWvLkRealSourcePin::CreateLock(this, nullptr, nullptr, OutputEvent()));
}

IntfPtr<IWvData> TLkAudioToRealFormatConverter::Convert(const IntfPtr<IWvData>& AValue) {
  IntfPtr<ISvAudioBuffer> audio = AValue.As<ISvAudioBuffer>();
  return audio ? IntfPtr<IWvData>(audio->GetChannelRealBuffer(0)) : nullptr;
}

TLkAudioToBinaryFormatConverter::TLkAudioToBinaryFormatConverter() {
  Build(TWvLkBinarySourcePin::CreateLock(this, nullptr, nullptr, OutputEvent()));
}

IntfPtr<IWvData> TLkAudioToBinaryFormatConverter::Convert(const IntfPtr<IWvData>& AValue) {
  // No audio check here: any non-nil data object is wrapped.
  return AValue ? IntfPtr<IWvData>(TWvBlockBuffer::CreateUniversal(AValue)) : nullptr;
}

// ---- unit ------------------------------------------------------------------------------------

namespace SvStreamTypes {

void Initialization() {
  // The stream and its handler are registered before the converters that name its IID.
  LkRegisterStream(ILkSvAudioStream::IID, "ILkSvAudioStream");
  LkSetStreamNotificationHandler(ILkSvAudioStream::IID, WvStreamNotificationHandler);
  LkRegisterTypeConverter(LkConverterClass<TLkAudioToIntFormatConverter>(
      "TLkAudioToIntFormatConverter", ILkSvAudioStream::IID, ILkWvIntegerStream::IID));
  LkRegisterTypeConverter(LkConverterClass<TLkAudioToRealFormatConverter>(
      "TLkAudioToRealFormatConverter", ILkSvAudioStream::IID, ILkWvRealStream::IID));
  LkRegisterTypeConverter(LkConverterClass<TLkAudioToBinaryFormatConverter>(
      "TLkAudioToBinaryFormatConverter", ILkSvAudioStream::IID, ILkWvBinaryStream::IID));
}

// Only the stream is removed; the three converters stay registered.
void Finalization() { LkUnregisterStream(ILkSvAudioStream::IID); }

}  // namespace SvStreamTypes

}  // namespace velmora
