#include "app/frmMain.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/uConv.h"
#include "audioout/SvAudioOut.h"
#include "buffers/WvTypes.h"
#include "frmMain_form.h"
#include "generator/SvSignalGen.h"
#include "meter/SvVUMeter.h"
#include "platform/gui/LocaleNumbers.h"
#include "platform/pins/LkLinkPath.h"
#include "platform/runtime/MainThreadExecute.h"
#include "platform/runtime/SysUtils.h"

namespace velmora {

TfmMain* fmMain = nullptr;
bool GeneratorRunning = false;

namespace {

// The level bar's floor: below every range the meter sends.
constexpr double kEmptyLevel = -144.0;

// A checked cast of a handler's sender.
template <typename T>
T* As(TLockComponent* ASender) {
  auto* t = dynamic_cast<T*>(ASender);
  if (!t) throw EInvalidCast("Invalid class typecast");
  return t;
}

// Detaches the OnChange of some boxes for a scope: writing them then runs
// no handler.
class TDetachedOnChange {
 public:
  explicit TDetachedOnChange(const std::vector<TSpinBox*>& ABoxes) {
    for (auto* b : ABoxes) {
      FSaved.push_back({b, b->OnChange});
      b->OnChange = nullptr;
    }
  }
  ~TDetachedOnChange() {
    for (auto& s : FSaved) s.Box->OnChange = s.Handler;
  }
  TDetachedOnChange(const TDetachedOnChange&) = delete;
  TDetachedOnChange& operator=(const TDetachedOnChange&) = delete;

 private:
  struct TSaved {
    TSpinBox* Box;
    TNotifyEvent Handler;
  };
  std::vector<TSaved> FSaved;
};

// Writes ABox and shows on AGauge what the box kept after its rounding and
// clamp.
void SetBoxAndGauge(TSpinBox* ABox, TDvSegmentGauge* AGauge, double AValue) {
  ABox->SetValue(AValue);
  AGauge->SetValue(ABox->Value());
}

}  // namespace

TfmMain::TfmMain(TLockComponent* AOwner) : TForm(AOwner, FormDescription_frmMain()) {
  Publish("FormCreate", &TfmMain::FormCreate);
  Publish("FormCloseQuery", &TfmMain::FormCloseQuery);
  PublishEvent("SvAudioOut1Error",
               TWvErrorEvent([this](TLockComponent* s, const std::string& t, std::int32_t c, bool& h) {
                 SvAudioOut1Error(s, t, c, h);
               }));
  Publish("btnTesselStartClick", &TfmMain::btnTesselStartClick);
  Publish("btnSignalGenFreq44kClick", &TfmMain::btnSignalGenFreq44kClick);
  Publish("btnSignalGenBits8Click", &TfmMain::btnSignalGenBits8Click);
  Publish("btnSignalGenFreq100HzClick", &TfmMain::btnSignalGenFreq100HzClick);
  Publish("btnSignalGenLevel0dbClick", &TfmMain::btnSignalGenLevel0dbClick);
  Publish("imgShapeSinusClick", &TfmMain::imgShapeSinusClick);
  Publish("cbLstAudioOutDevicesChange", &TfmMain::cbLstAudioOutDevicesChange);
  Publish("seSignalGenFreqChange", &TfmMain::seSignalGenFreqChange);
  Publish("seRefLevelDbfsChange", &TfmMain::seRefLevelDbfsChange);
  Publish("seRefLevelDbfsTyping", &TfmMain::seRefLevelDbfsTyping);
  Publish("seRefLevelDbuChange", &TfmMain::seRefLevelDbuChange);
  Publish("seRefLevelDbvChange", &TfmMain::seRefLevelDbvChange);
  Publish("seRefLevelVrmsChange", &TfmMain::seRefLevelVrmsChange);
  Publish("seSignalGenLevelDbfsChange", &TfmMain::seSignalGenLevelDbfsChange);
  Publish("seSignalGenLevelDbuChange", &TfmMain::seSignalGenLevelDbuChange);
  Publish("seSignalGenLevelDbvChange", &TfmMain::seSignalGenLevelDbvChange);
  Publish("seSignalGenLevelVrmsChange", &TfmMain::seSignalGenLevelVrmsChange);

  PublishField(lblAudioDevName, "lblAudioDevName");
  PublishField(cbLstAudioOutDevices, "cbLstAudioOutDevices");
  PublishField(ComboBox2, "ComboBox2");
  PublishField(btnSignalGenFreq44k, "btnSignalGenFreq44k");
  PublishField(btnSignalGenFreq48k, "btnSignalGenFreq48k");
  PublishField(btnSignalGenFreq96k, "btnSignalGenFreq96k");
  PublishField(btnSignalGenFreq192k, "btnSignalGenFreq192k");
  PublishField(btnSignalGenBits8, "btnSignalGenBits8");
  PublishField(btnSignalGenBits16, "btnSignalGenBits16");
  PublishField(btnSignalGenBits24, "btnSignalGenBits24");
  PublishField(btnSignalGenBits32, "btnSignalGenBits32");
  PublishField(lblRef, "lblRef");
  PublishField(edRefLevelDbfs, "edRefLevelDbfs");
  PublishField(edRefLevelDbu, "edRefLevelDbu");
  PublishField(edRefLevelDbv, "edRefLevelDbv");
  PublishField(edRefLevelVrms, "edRefLevelVrms");
  PublishField(seRefLevelDbfs, "seRefLevelDbfs");
  PublishField(seRefLevelDbu, "seRefLevelDbu");
  PublishField(seRefLevelDbv, "seRefLevelDbv");
  PublishField(seRefLevelVrms, "seRefLevelVrms");
  PublishField(btnTesselStart, "btnTesselStart");
  PublishField(LedOnOff, "LedOnOff");
  PublishField(imgShapeSinus, "imgShapeSinus");
  PublishField(imgShapeTriangle, "imgShapeTriangle");
  PublishField(imgShapeSquare, "imgShapeSquare");
  PublishField(ledShapeSinus, "ledShapeSinus");
  PublishField(ledShapeTriangle, "ledShapeTriangle");
  PublishField(ledShapeSquare, "ledShapeSquare");
  PublishField(edSignalGenFreq, "edSignalGenFreq");
  PublishField(seSignalGenFreq, "seSignalGenFreq");
  PublishField(btnSignalGenFreq100Hz, "btnSignalGenFreq100Hz");
  PublishField(btnSignalGenFreq1kHz, "btnSignalGenFreq1kHz");
  PublishField(btnSignalGenFreq10kHz, "btnSignalGenFreq10kHz");
  PublishField(btnSignalGenLevelm24db, "btnSignalGenLevelm24db");
  PublishField(btnSignalGenLevelm12db, "btnSignalGenLevelm12db");
  PublishField(CornerButton2, "CornerButton2");
  PublishField(btnSignalGenLevelm6db, "btnSignalGenLevelm6db");
  PublishField(CornerButton1, "CornerButton1");
  PublishField(btnSignalGenLevel0db, "btnSignalGenLevel0db");
  PublishField(edSignalGenLevelDbfs, "edSignalGenLevelDbfs");
  PublishField(edSignalGenLevelDbu, "edSignalGenLevelDbu");
  PublishField(edSignalGenLevelDbv, "edSignalGenLevelDbv");
  PublishField(edSignalGenLevelVrms, "edSignalGenLevelVrms");
  PublishField(seSignalGenLevelDbfs, "seSignalGenLevelDbfs");
  PublishField(seSignalGenLevelDbu, "seSignalGenLevelDbu");
  PublishField(seSignalGenLevelDbv, "seSignalGenLevelDbv");
  PublishField(seSignalGenLevelVrms, "seSignalGenLevelVrms");
  PublishField(vuSignalGenOutLevel, "vuSignalGenOutLevel");
}

void TfmMain::LoadComponents() {
  SvSignalGen1 = TLockComponent::Create<TSvSignalGen>(this);
  SvSignalGen1->SetName("SvSignalGen1");
  SvSignalGen1->SetEnabled(false);
  SvSignalGen1->AudioFormat()->SetSampleRate(44100);
  SvSignalGen1->SetAmplitude(10000);
  SvSignalGen1->SetFrequency(1000.0);

  SvAudioOut1 = TLockComponent::Create<TSvAudioOut>(this);
  SvAudioOut1->SetName("SvAudioOut1");
  SvAudioOut1->SetEnabled(false);
  SvAudioOut1->SetOnError(MethodAddress<TWvErrorEvent>("SvAudioOut1Error"));
  // The device paces the stream: the output pulls each buffer as the device
  // finishes one, so the tone follows the card's own clock and a stall of
  // the program leaves no latency behind.
  SvAudioOut1->MasterPumping()->SetEnabled(true);

  SvVUMeter1 = TLockComponent::Create<TSvVUMeter>(this);
  SvVUMeter1->SetName("SvVUMeter1");
  SvVUMeter1->SetMode(TSvValueMode::vmDecibel);
  SvVUMeter1->SetCountChannels(1);

  // The generator's sinks in delivery order: the output, then the meter.
  struct TLink {
    const char* Source;
    const char* Sink;
  };
  const std::string root = Name();
  for (const TLink& l : {TLink{".SvSignalGen1.OutputPin", ".SvAudioOut1.InputPin"},
                         TLink{".SvSignalGen1.OutputPin", ".SvVUMeter1.InputPin"},
                         TLink{".SvVUMeter1.OutputPins.Pin [0]", ".vuSignalGenOutLevel.InputPin"}})
    if (!LkLinkByPath(this, root + l.Source, root + l.Sink))
      throw Exception(Format("Cannot link %s to %s", root + l.Source, root + l.Sink));
}

// ---- start and end -----------------------------------------------------------------

void TfmMain::FormCreate(TLockComponent*) {
  FillAudioDevices();
  seRefLevelDbfsChange(nullptr);
  btnSignalGenFreq44kClick(btnSignalGenFreq44k);
  btnSignalGenBits8Click(btnSignalGenBits16);
  ApplyGeneratorAmplitude();
  SvAudioOut1->SetEnabled(true);
  GeneratorRunning = false;
}

void TfmMain::FormCloseQuery(TLockComponent*, bool&) {
  StopGenerator();
  SvAudioOut1->SetEnabled(false);
}

void TfmMain::SvAudioOut1Error(TLockComponent*, const std::string& ErrorText, std::int32_t ErrorCode, bool&) {
  // The box opens on the GUI thread once the output's call has returned:
  // the output may report from its own threads, and even on the GUI thread
  // it reports while holding its locks. Handled stays as it came, so the
  // output raises its own error next. An output error ends playback (the
  // device did not open, or went away): the window says OFF before the box
  // tells why, and the next ON tries again.
  const std::string text = Format("%d : %s", ErrorCode, ErrorText);
  MainThreadExecutor().Execute(
      this, true,
      [this, text] {
        ShowStopped();
        ShowMessage(text);
      },
      false);
}

void TfmMain::FillAudioDevices() {
  std::vector<std::string> names;
  SvAudioOut1->Device()->GetDeviceList(names);
  for (const auto& n : names) cbLstAudioOutDevices->AddItem(n);
  if (cbLstAudioOutDevices->Count() > 0) cbLstAudioOutDevices->SetItemIndex(0);
}

// ---- the generator switch ------------------------------------------------------------

void TfmMain::StartGenerator() {
  if (!SvSignalGen1->Enabled()) SvSignalGen1->SetEnabled(true);
  GeneratorRunning = true;
}

void TfmMain::StopGenerator() {
  if (SvSignalGen1->Enabled()) SvSignalGen1->SetEnabled(false);
  GeneratorRunning = false;
}

void TfmMain::EmptyLevelBar() { vuSignalGenOutLevel->SetValue(kEmptyLevel); }

void TfmMain::ShowStopped() {
  StopGenerator();
  LedOnOff->SetValue(false);
  EmptyLevelBar();
}

void TfmMain::btnTesselStartClick(TLockComponent*) {
  if (GeneratorRunning) {
    ShowStopped();
  } else {
    LedOnOff->SetValue(true);
    StartGenerator();
  }
}

// ---- format ---------------------------------------------------------------------------

void TfmMain::btnSignalGenFreq44kClick(TLockComponent* Sender) {
  FormatButtonClick({btnSignalGenFreq44k, btnSignalGenFreq48k, btnSignalGenFreq96k, btnSignalGenFreq192k}, Sender,
                    &TSvAudioFormat::SetSampleRate, &TSvAudioFormat::SampleRate, false);
}

void TfmMain::btnSignalGenBits8Click(TLockComponent* Sender) {
  FormatButtonClick({btnSignalGenBits8, btnSignalGenBits16, btnSignalGenBits24, btnSignalGenBits32}, Sender,
                    &TSvAudioFormat::SetBits, &TSvAudioFormat::Bits, true);
}

void TfmMain::FormatButtonClick(std::initializer_list<TCornerButton*> AButtons, TLockComponent* Sender,
                                void (TSvAudioFormat::*ASet)(std::uint32_t),
                                std::uint32_t (TSvAudioFormat::*AGet)() const, bool ASetsSampleBits) {
  for (auto* b : AButtons) b->SetFontStyle(TFontStyle::fsNormal);
  const int tag = As<TCornerButton>(Sender)->Tag();
  if (ASetsSampleBits) uConv::SampleBits = tag;
  const bool wasOn = SvSignalGen1->Enabled();
  SvSignalGen1->SetEnabled(false);
  try {
    (SvSignalGen1->AudioFormat()->*ASet)(static_cast<std::uint32_t>(tag));
    if (wasOn) SvSignalGen1->SetEnabled(true);
    const auto value = static_cast<std::int64_t>((SvSignalGen1->AudioFormat()->*AGet)());
    for (auto* b : AButtons)
      if (value == b->Tag()) b->SetFontStyle(TFontStyle::fsBold);
  } catch (...) {
    // The generator stays disabled; the switch and the LED still say
    // running, and the next ON click stops.
  }
}

void TfmMain::imgShapeSinusClick(TLockComponent* Sender) {
  const bool wasOn = SvSignalGen1->Enabled();
  const std::string name = As<TImage>(Sender)->Name();
  struct TShape {
    const char* Image;
    TSvSignalType Type;
    TDvLed* Led;
  };
  for (const TShape& s : {TShape{"imgShapeSinus", TSvSignalType::atTone, ledShapeSinus},
                          TShape{"imgShapeTriangle", TSvSignalType::atTriangle, ledShapeTriangle},
                          TShape{"imgShapeSquare", TSvSignalType::atSquare, ledShapeSquare}}) {
    if (name != s.Image) continue;
    SvSignalGen1->SetEnabled(false);
    SvSignalGen1->SetSignalType(s.Type);
    for (auto* led : {ledShapeSinus, ledShapeTriangle, ledShapeSquare}) led->SetValue(led == s.Led);
  }
  if (wasOn) SvSignalGen1->SetEnabled(true);
}

// ---- device -------------------------------------------------------------------------

void TfmMain::cbLstAudioOutDevicesChange(TLockComponent*) {
  if (cbLstAudioOutDevices->Count() < 1) return;
  const bool wasOn = SvSignalGen1->Enabled();
  if (wasOn) ShowStopped();
  SvSignalGen1->SetEnabled(false);
  const std::string name = cbLstAudioOutDevices->Item(cbLstAudioOutDevices->ItemIndex());
  try {
    if (wasOn) SvAudioOut1->SetEnabled(false);
    // A device that refuses its reset is closed all the same, and the output
    // has reported the failure through SvAudioOut1Error, which says OFF and
    // shows it. The chosen device is still set and the output enabled again,
    // but nothing restarts: the window stays OFF and the next ON plays on the
    // chosen device.
    bool closed = true;
    try {
      SvAudioOut1->Close();
    } catch (const EWvException&) {
      closed = false;
    }
    SvAudioOut1->Device()->SetDeviceName(name);
    if (wasOn) {
      SvAudioOut1->SetEnabled(true);
      if (closed) {
        SvSignalGen1->SetEnabled(true);
        btnTesselStartClick(nullptr);
      }
    }
    lblAudioDevName->SetText("Sortie audio : " + name);
  } catch (...) {
    lblAudioDevName->SetText("Sortie audio : ???");
  }
}

// ---- frequency ----------------------------------------------------------------------

void TfmMain::btnSignalGenFreq100HzClick(TLockComponent* Sender) {
  seSignalGenFreq->SetValue(As<TCornerButton>(Sender)->Tag());
}

void TfmMain::seSignalGenFreqChange(TLockComponent*) {
  SvSignalGen1->SetFrequency(seSignalGenFreq->Value());
  edSignalGenFreq->SetValue(seSignalGenFreq->Value());
}

// ---- reference ----------------------------------------------------------------------

void TfmMain::UpdateReference() {
  uConv::ZeroDbfsVrms = uConv::ScaleVrmsByDb(edRefLevelVrms->Value(), std::fabs(edRefLevelDbfs->Value()));
  lblRef->SetText("0 dBFS <=> " + FormatFixed(uConv::ZeroDbfsVrms, 3) + " Vrms");
}

void TfmMain::seRefLevelDbfsChange(TLockComponent*) {
  edRefLevelDbfs->SetValue(seRefLevelDbfs->Value());
  UpdateReference();
  seSignalGenLevelDbfsChange(nullptr);
}

void TfmMain::seRefLevelDbfsTyping(TLockComponent*) {
  try {
    seRefLevelDbfs->SetValue(StrToFloat(seRefLevelDbfs->Text()));
    edRefLevelDbfs->SetValue(seRefLevelDbfs->Value());
  } catch (const EConvertError&) {
    // Not a number (yet): the displays are recomputed from what is there.
  }
  UpdateReference();
  seSignalGenLevelDbfsChange(nullptr);
}

void TfmMain::seRefLevelDbuChange(TLockComponent*) {
  ReferenceVoltageChanged(seRefLevelDbu, edRefLevelDbu, {seRefLevelDbv, edRefLevelDbv, &uConv::DbuToDbv},
                          {seRefLevelVrms, edRefLevelVrms, &uConv::DbuToVrms});
}

void TfmMain::seRefLevelDbvChange(TLockComponent*) {
  ReferenceVoltageChanged(seRefLevelDbv, edRefLevelDbv, {seRefLevelDbu, edRefLevelDbu, &uConv::DbvToDbu},
                          {seRefLevelVrms, edRefLevelVrms, &uConv::DbvToVrms});
}

void TfmMain::seRefLevelVrmsChange(TLockComponent*) {
  ReferenceVoltageChanged(seRefLevelVrms, edRefLevelVrms, {seRefLevelDbu, edRefLevelDbu, &uConv::VrmsToDbu},
                          {seRefLevelDbv, edRefLevelDbv, &uConv::VrmsToDbv});
}

void TfmMain::ReferenceVoltageChanged(TSpinBox* ABox, TDvSegmentGauge* AGauge, const TLevelView& AFirst,
                                      const TLevelView& ASecond) {
  // The dBu, dBV and Vrms boxes are three views of the reference voltage;
  // the reference dBFS box is never written here.
  {
    TDetachedOnChange detached({AFirst.Box, ASecond.Box});
    const double value = ABox->Value();
    AGauge->SetValue(value);
    SetBoxAndGauge(AFirst.Box, AFirst.Gauge, AFirst.Convert(value));
    SetBoxAndGauge(ASecond.Box, ASecond.Gauge, ASecond.Convert(value));
  }
  UpdateReference();
  seSignalGenLevelDbfsChange(nullptr);
}

// ---- generator level ------------------------------------------------------------------
// Each handler shows its box on its gauge, sets the dBFS box (unless it is
// that box), then the other boxes from the dBFS value the dBFS box kept,
// all with their handlers detached, and sets the generator's amplitude.

void TfmMain::seSignalGenLevelDbfsChange(TLockComponent*) { GeneratorLevelChanged(seSignalGenLevelDbfs, nullptr); }

void TfmMain::seSignalGenLevelDbuChange(TLockComponent*) {
  GeneratorLevelChanged(seSignalGenLevelDbu,
                        [](double dbu) { return dbu - uConv::VrmsToDbu(uConv::ZeroDbfsVrms); });
}

void TfmMain::seSignalGenLevelDbvChange(TLockComponent*) {
  GeneratorLevelChanged(seSignalGenLevelDbv,
                        [](double dbv) { return dbv - uConv::VrmsToDbv(uConv::ZeroDbfsVrms); });
}

void TfmMain::seSignalGenLevelVrmsChange(TLockComponent*) {
  GeneratorLevelChanged(seSignalGenLevelVrms, [](double vrms) { return uConv::VrmsToDbfs(vrms); });
}

void TfmMain::GeneratorLevelChanged(TSpinBox* ABox, double (*AToDbfs)(double)) {
  struct TView {
    TSpinBox* Box;
    TDvSegmentGauge* Gauge;
  };
  const TView views[] = {{seSignalGenLevelDbfs, edSignalGenLevelDbfs},
                         {seSignalGenLevelDbu, edSignalGenLevelDbu},
                         {seSignalGenLevelDbv, edSignalGenLevelDbv},
                         {seSignalGenLevelVrms, edSignalGenLevelVrms}};
  std::vector<TSpinBox*> others;
  for (const auto& v : views)
    if (v.Box != ABox) others.push_back(v.Box);
  TDetachedOnChange detached(others);
  for (const auto& v : views)
    if (v.Box == ABox) v.Gauge->SetValue(ABox->Value());
  if (AToDbfs) SetBoxAndGauge(seSignalGenLevelDbfs, edSignalGenLevelDbfs, AToDbfs(ABox->Value()));
  const double z = uConv::ZeroDbfsVrms;
  const double dbfs = seSignalGenLevelDbfs->Value();
  if (ABox != seSignalGenLevelDbu) SetBoxAndGauge(seSignalGenLevelDbu, edSignalGenLevelDbu, dbfs + uConv::VrmsToDbu(z));
  if (ABox != seSignalGenLevelDbv) SetBoxAndGauge(seSignalGenLevelDbv, edSignalGenLevelDbv, dbfs + uConv::VrmsToDbv(z));
  if (ABox != seSignalGenLevelVrms)
    SetBoxAndGauge(seSignalGenLevelVrms, edSignalGenLevelVrms, uConv::ScaleVrmsByDb(z, dbfs));
  ApplyGeneratorAmplitude();
}

void TfmMain::btnSignalGenLevel0dbClick(TLockComponent* Sender) {
  seSignalGenLevelDbfs->SetValue(As<TCornerButton>(Sender)->Tag());
}

void TfmMain::ApplyGeneratorAmplitude() {
  // The generator takes its amplitude in 16-bit units and scales to the
  // output width itself, so the level shown is the level played at every
  // bit depth. Truncated toward zero, the low 32 bits as a signed value.
  const double a = std::trunc(uConv::DbfsToAmplitude(16, edSignalGenLevelDbfs->Value()));
  const auto wide = std::fabs(a) < 9.2e18 ? static_cast<std::int64_t>(a) : std::int64_t{0};
  SvSignalGen1->SetAmplitude(static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)));
}

}  // namespace velmora
