// The audio stream: its marker interface, the audio pins and the start-wave
// operation that opens every audio stream with the format of the buffers
// that follow it.
#pragma once

#include "buffers/SvInternalStore.h"
#include "buffers/WvStreamTypes.h"
#include "platform/pins/LkFormatConverter.h"

namespace velmora {

class ILkSvAudioStream : public virtual ILkWvChannelStream {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1D5BD085-492E-4979-8F76-9C97D5C3C5B6}");
};

// Opens an audio stream: a copy of its 40-byte wave-format record, and the
// sample rate as Rate and SampleRate.
class TLkStartWaveOperation : public TLkStartSampleRateOperation {
 public:
  TLkStartWaveOperation(double ARate, const TSvWaveFormatExtensible& AWaveFormat, bool APaused)
      : TLkStartSampleRateOperation(ARate), WaveFormat(AWaveFormat), Paused(APaused) {}

  // From a record (copied whole; the rate is its nSamplesPerSec), or with
  // nil the default format: 2 channels, 16 bits, 11024 Hz.
  static IntfPtr<TLkStartWaveOperation> Create(const TSvWaveFormatExtensible* AWaveFormat, bool APaused);
  // From a plain WAVEFORMATEX (its first 18 bytes; nil: the default format)
  // completed to an extensible PCM record whose mask holds the lowest
  // nChannels bits (all 32 from 32 channels on). The rate is ABufferRate.
  static IntfPtr<TLkStartWaveOperation> CreateWave(float ABufferRate, const tWAVEFORMATEX* AWaveFormat, bool APaused);

  // The record of the default format.
  static TSvWaveFormatExtensible DefaultWaveFormat();

  const TSvWaveFormatExtensible WaveFormat;
  const bool Paused;
};

// The generator's output pin. Besides the start operation it remembers the
// last resume operation since the last stop and replays it, after the start,
// to a sink linked with Connect.
class TSvLkAudioSourcePin : public TWvLkClockableSourcePin, public virtual ILkSvAudioStream {
 public:
  TSvLkAudioSourcePin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock, IntfPtr<IBasicLock> AInputOwnerLock,
                      TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect);
  static TLkPinPtr<TSvLkAudioSourcePin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                   IntfPtr<IBasicLock> AInputOwnerLock,
                                                   TLkBasicPinNotificationEvent AOperationEvent,
                                                   TLkPinEvent AOnConnect = {});

  // Delivers, then remembers a resume operation or forgets it on a stop
  // (also when a sink raised during the delivery).
  TLkNotifyResult Notify(const TLkOperationPtr& AOperation) override;
  std::string NameAttribute() const override { return "Audio"; }
  // The remembered resume operation, nil when none.
  TLkOperationPtr ResumeOperation() const;

 protected:
  void IntConnect(TLkBasicPin* APin) override;

 private:
  void Remember(const TLkOperationPtr& AOperation);
  TLkOperationPtr FResumeOperation;
};

// The input pin of the audio output and of the level meter.
class TSvLkAudioSinkPin : public TWvLkSinkPin, public virtual ILkSvAudioStream {
 public:
  TSvLkAudioSinkPin(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                    TLkBasicPinNotificationEvent AOperationEvent, TLkPinEvent AOnConnect, TLkPinEvent AOnDisconnect);
  static TLkPinPtr<TSvLkAudioSinkPin> CreateLock(TLockComponent* AOwner, IntfPtr<IBasicLock> AOwnerLock,
                                                 TLkBasicPinNotificationEvent AOperationEvent,
                                                 TLkPinEvent AOnConnect = {}, TLkPinEvent AOnDisconnect = {});
  std::string NameAttribute() const override { return "Audio"; }
};

// ---- format converters -------------------------------------------------------------

// Sits between an audio source and a sink of another stream type: every
// supplied audio buffer goes on as the converted data object, every other
// operation (start-wave, stop, pump and clock operations) as the same
// object; operations from downstream go on upstream. The pins take no lock
// of their own: nothing in a converter needs guarding between operations.
class TLkAudioFormatConverter : public TLkFormatConverter {
 protected:
  // Makes the audio input pin, then hands both pins to the framework.
  // AOutputPin: the derived class's output pin, made with this converter as
  // owner, no lock and OutputEvent() as its operation event.
  void Build(TLkPinPtr<TLkBasicPin> AOutputPin);
  TLkBasicPinNotificationEvent OutputEvent();
  // The data object a supplied audio buffer becomes (nil stays nil).
  virtual IntfPtr<IWvData> Convert(const IntfPtr<IWvData>& AValue) = 0;

 private:
  TLkNotifyResult InputOperation(const TLkOperationPtr& AOperation);
};

// Channel 0 as 32-bit integers (8-bit samples minus 127).
class TLkAudioToIntFormatConverter : public TLkAudioFormatConverter {
 public:
  TLkAudioToIntFormatConverter();

 protected:
  IntfPtr<IWvData> Convert(const IntfPtr<IWvData>& AValue) override;
};

// Channel 0 as reals, unscaled.
class TLkAudioToRealFormatConverter : public TLkAudioFormatConverter {
 public:
  TLkAudioToRealFormatConverter();

 protected:
  IntfPtr<IWvData> Convert(const IntfPtr<IWvData>& AValue) override;
};

// The sample bytes (without the wave-format record) as a new byte block.
class TLkAudioToBinaryFormatConverter : public TLkAudioFormatConverter {
 public:
  TLkAudioToBinaryFormatConverter();

 protected:
  IntfPtr<IWvData> Convert(const IntfPtr<IWvData>& AValue) override;
};

// Unit start-up: registers the audio stream with WvStreamNotificationHandler
// as its notification handler (after WvStreamTypes), then the integer, real
// and byte-block converters, in this order. Finalization removes the stream
// and leaves the converters registered.
namespace SvStreamTypes {
void Initialization();
void Finalization();
}  // namespace SvStreamTypes

}  // namespace velmora
