// The main window: device, sample rate, bit depth, waveform, frequency and
// level of the test tone, the level in dBFS, dBu, dBV and Vrms against a
// reference, the ON switch and the level bar.
//
// The handlers only set properties of the generator (SvSignalGen1) and the
// audio output (SvAudioOut1) and keep the four level displays and the
// reference consistent; the meter (SvVUMeter1) feeds the level bar through
// the pin links alone. Everything runs on the GUI thread except
// SvAudioOut1Error, which may be called on the output's threads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/gui/Controls.h"
#include "platform/gui/DvControls.h"
#include "platform/gui/Forms.h"

namespace velmora {

class TSvAudioFormat;
class TSvSignalGen;
class TSvAudioOut;
class TSvVUMeter;

class TfmMain : public TForm {
 public:
  explicit TfmMain(TLockComponent* AOwner);

  // ---- controls ----
  TLabel* lblAudioDevName = nullptr;
  TComboBox* cbLstAudioOutDevices = nullptr;
  TComboBox* ComboBox2 = nullptr;
  TCornerButton* btnSignalGenFreq44k = nullptr;
  TCornerButton* btnSignalGenFreq48k = nullptr;
  TCornerButton* btnSignalGenFreq96k = nullptr;
  TCornerButton* btnSignalGenFreq192k = nullptr;
  TCornerButton* btnSignalGenBits8 = nullptr;
  TCornerButton* btnSignalGenBits16 = nullptr;
  TCornerButton* btnSignalGenBits24 = nullptr;
  TCornerButton* btnSignalGenBits32 = nullptr;
  TLabel* lblRef = nullptr;
  TDvSegmentGauge* edRefLevelDbfs = nullptr;
  TDvSegmentGauge* edRefLevelDbu = nullptr;
  TDvSegmentGauge* edRefLevelDbv = nullptr;
  TDvSegmentGauge* edRefLevelVrms = nullptr;
  TSpinBox* seRefLevelDbfs = nullptr;
  TSpinBox* seRefLevelDbu = nullptr;
  TSpinBox* seRefLevelDbv = nullptr;
  TSpinBox* seRefLevelVrms = nullptr;
  TCornerButton* btnTesselStart = nullptr;
  TDvLed* LedOnOff = nullptr;
  TImage* imgShapeSinus = nullptr;
  TImage* imgShapeTriangle = nullptr;
  TImage* imgShapeSquare = nullptr;
  TDvLed* ledShapeSinus = nullptr;
  TDvLed* ledShapeTriangle = nullptr;
  TDvLed* ledShapeSquare = nullptr;
  TDvSegmentGauge* edSignalGenFreq = nullptr;
  TSpinBox* seSignalGenFreq = nullptr;
  TCornerButton* btnSignalGenFreq100Hz = nullptr;
  TCornerButton* btnSignalGenFreq1kHz = nullptr;
  TCornerButton* btnSignalGenFreq10kHz = nullptr;
  TCornerButton* btnSignalGenLevelm24db = nullptr;
  TCornerButton* btnSignalGenLevelm12db = nullptr;
  TCornerButton* CornerButton2 = nullptr;
  TCornerButton* btnSignalGenLevelm6db = nullptr;
  TCornerButton* CornerButton1 = nullptr;
  TCornerButton* btnSignalGenLevel0db = nullptr;
  TDvSegmentGauge* edSignalGenLevelDbfs = nullptr;
  TDvSegmentGauge* edSignalGenLevelDbu = nullptr;
  TDvSegmentGauge* edSignalGenLevelDbv = nullptr;
  TDvSegmentGauge* edSignalGenLevelVrms = nullptr;
  TSpinBox* seSignalGenLevelDbfs = nullptr;
  TSpinBox* seSignalGenLevelDbu = nullptr;
  TSpinBox* seSignalGenLevelDbv = nullptr;
  TSpinBox* seSignalGenLevelVrms = nullptr;
  TDvProgressBar* vuSignalGenOutLevel = nullptr;

  // ---- components ----
  TSvSignalGen* SvSignalGen1 = nullptr;
  TSvAudioOut* SvAudioOut1 = nullptr;
  TSvVUMeter* SvVUMeter1 = nullptr;

  // ---- handlers ----
  void FormCreate(TLockComponent* Sender);
  void FormCloseQuery(TLockComponent* Sender, bool& CanClose);
  void SvAudioOut1Error(TLockComponent* Sender, const std::string& ErrorText, std::int32_t ErrorCode, bool& Handled);
  void btnTesselStartClick(TLockComponent* Sender);
  void btnSignalGenFreq44kClick(TLockComponent* Sender);
  void btnSignalGenBits8Click(TLockComponent* Sender);
  void btnSignalGenFreq100HzClick(TLockComponent* Sender);
  void btnSignalGenLevel0dbClick(TLockComponent* Sender);
  void imgShapeSinusClick(TLockComponent* Sender);
  void cbLstAudioOutDevicesChange(TLockComponent* Sender);
  void seSignalGenFreqChange(TLockComponent* Sender);
  void seRefLevelDbfsChange(TLockComponent* Sender);
  void seRefLevelDbfsTyping(TLockComponent* Sender);
  void seRefLevelDbuChange(TLockComponent* Sender);
  void seRefLevelDbvChange(TLockComponent* Sender);
  void seRefLevelVrmsChange(TLockComponent* Sender);
  void seSignalGenLevelDbfsChange(TLockComponent* Sender);
  void seSignalGenLevelDbuChange(TLockComponent* Sender);
  void seSignalGenLevelDbvChange(TLockComponent* Sender);
  void seSignalGenLevelVrmsChange(TLockComponent* Sender);

 protected:
  // The non-visual components with their stored properties, then their pin
  // links by stored path.
  void LoadComponents() override;

 private:
  void StartGenerator();
  void StopGenerator();
  void UpdateReference();
  void FillAudioDevices();
  // The generator's amplitude for the dBFS level shown.
  void ApplyGeneratorAmplitude();
  // The bar shows nothing once the generator stops.
  void EmptyLevelBar();
  // Generator stopped, LED off, bar empty.
  void ShowStopped();
  // A box of the reference voltage with its gauge and the conversion from
  // the box that changed.
  struct TLevelView {
    TSpinBox* Box;
    TDvSegmentGauge* Gauge;
    double (*Convert)(double);
  };
  void ReferenceVoltageChanged(TSpinBox* ABox, TDvSegmentGauge* AGauge, const TLevelView& AFirst,
                               const TLevelView& ASecond);
  // The sample-rate and bit-depth buttons: the format value of the clicked
  // button's Tag, set with the generator disabled around it (restarting a
  // running stream), and the button of the value then in force shown bold.
  void FormatButtonClick(std::initializer_list<TCornerButton*> AButtons, TLockComponent* Sender,
                         void (TSvAudioFormat::*ASet)(std::uint32_t), std::uint32_t (TSvAudioFormat::*AGet)() const,
                         bool ASetsSampleBits);
  // AToDbfs: from ABox's unit to dBFS; nil for the dBFS box itself.
  void GeneratorLevelChanged(TSpinBox* ABox, double (*AToDbfs)(double));
};

// The main window, set when the application creates it.
extern TfmMain* fmMain;
// True after ON started the generator, False after ON, a device change or
// closing stopped it.
extern bool GeneratorRunning;

}  // namespace velmora
