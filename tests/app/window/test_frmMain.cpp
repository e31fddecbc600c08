// The shipped main window, driven as a user would, on Qt's offscreen
// platform with virtual audio devices.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/frmMain.h"
#include "app/uConv.h"
#include "audioout/SvAudioOut.h"
#include "generator/SvSignalGen.h"
#include "generator/WvClockGen.h"
#include "meter/SvVUMeter.h"
#include "platform/runtime/MainThreadExecute.h"
#include "platform/waveout/VirtualWaveOut.h"
#include "tests/platform/gui/GuiTestSupport.h"
#include "tests/support/TestWait.h"
#include "tests/support/ToneAnalysis.h"

namespace velmora {
namespace {

using guitest::PumpUntil;

// A main window on its own virtual devices; closed and freed at the end.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }

  void Start(bool AWithDevices = true) {
    FDriver = std::make_shared<TVirtualWaveOutDriver>();
    if (AWithDevices) {
      FDriver->AddDevice("Haut-parleurs", TVirtualPace::RealTime);
      FDriver->AddDevice("Casque", TVirtualPace::RealTime);
    }
    WaveOutSetDriver(FDriver);
    FForm = TForm::CreateForm<TfmMain>(nullptr);
    FForm->Show();
  }
  void Stop() {
    if (FForm) {
      FForm->Close();
      FForm->Free();
      FForm = nullptr;
    }
    WaveOutSetDriver(nullptr);
    FDriver.reset();
  }
  void Click(TControl* AControl) { QTest::mouseClick(AControl->Widget(), Qt::LeftButton); }
  // Types ANumber into a box and presses Enter, as a user.
  void Type(TSpinBox* ABox, const std::string& ANumber) {
    TypeAndLeave(ABox, ANumber);
    QTest::keyClick(ABox->Widget()->findChild<QLineEdit*>(), Qt::Key_Return);
  }
  // Replaces the text of a box with AText and leaves it there, without
  // Enter and with the focus still in the box.
  void TypeAndLeave(TSpinBox* ABox, const std::string& AText) {
    auto* edit = ABox->Widget()->findChild<QLineEdit*>();
    QApplication::setActiveWindow(FForm->Window());
    edit->setFocus();
    PumpUntil([&] { return edit->hasFocus(); });
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(AText));
  }

  // The openings that played a stream, oldest first. The output opens the
  // device once to check it before it claims the pump (11025 Hz mono,
  // nothing written); that opening is left out.
  // ASamples: with the bytes played.
  std::vector<TVirtualPlayback> Streams(bool ASamples = false) const {
    std::vector<TVirtualPlayback> streams;
    for (std::size_t i = 0; i < FDriver->PlaybackCount(); ++i) {
      TVirtualPlayback p = FDriver->Playback(i, ASamples);
      if (IsPumpCheck(p)) continue;
      streams.push_back(std::move(p));
    }
    return streams;
  }
  // The opening that checks the device before the pump is claimed.
  static bool IsPumpCheck(const TVirtualPlayback& p) {
    return p.Format.Rate == 11025 && p.Format.Channels == 1 && p.HeadersWritten == 0;
  }
  std::size_t StreamCount() const { return Streams().size(); }
  TVirtualPlayback Stream(std::size_t AIndex, bool ASamples = false) const {
    auto streams = Streams(ASamples);
    return AIndex < streams.size() ? streams[AIndex] : TVirtualPlayback{};
  }
  // Bytes that stream AIndex has played so far.
  std::uint64_t Played(std::size_t AIndex) const { return Stream(AIndex).PlayedBytes; }
  std::shared_ptr<TVirtualWaveOutDriver> FDriver;
  TfmMain* FForm = nullptr;
};

TEST_F(MainWindow, StartsWithTheReferenceLevelsFormatAndFirstDevice) {
  TfmMain& f = *FForm;
  EXPECT_EQ(f.lblRef->Text(), "0 dBFS <=> 3.085 Vrms");  // the test program's locale is C
  struct TRow {
    TSpinBox* Box;
    TDvSegmentGauge* Gauge;
    float Value;
  };
  for (const TRow& r : {TRow{f.seSignalGenLevelDbfs, f.edSignalGenLevelDbfs, -18.0f},
                        TRow{f.seSignalGenLevelDbu, f.edSignalGenLevelDbu, -6.0f},
                        TRow{f.seSignalGenLevelDbv, f.edSignalGenLevelDbv, -8.2f},
                        TRow{f.seSignalGenLevelVrms, f.edSignalGenLevelVrms, 0.388f},
                        TRow{f.seRefLevelDbfs, f.edRefLevelDbfs, -12.0f}, TRow{f.seRefLevelDbu, f.edRefLevelDbu, 0.0f},
                        TRow{f.seRefLevelDbv, f.edRefLevelDbv, -2.2f},
                        TRow{f.seRefLevelVrms, f.edRefLevelVrms, 0.775f}}) {
    SCOPED_TRACE(r.Box->Name());
    EXPECT_EQ(r.Box->Value(), r.Value);
    EXPECT_EQ(static_cast<float>(r.Gauge->Value()), r.Box->Value());
  }
  EXPECT_EQ(f.SvSignalGen1->Amplitude(), 4125);
  EXPECT_EQ(f.SvSignalGen1->AudioFormat()->SampleRate(), 44100u);
  EXPECT_EQ(f.SvSignalGen1->AudioFormat()->Bits(), 16u);
  EXPECT_EQ(uConv::SampleBits, 16);
  for (auto* b : {f.btnSignalGenFreq44k, f.btnSignalGenFreq48k, f.btnSignalGenFreq96k, f.btnSignalGenFreq192k,
                  f.btnSignalGenBits8, f.btnSignalGenBits16, f.btnSignalGenBits24, f.btnSignalGenBits32}) {
    const bool selected = b == f.btnSignalGenFreq44k || b == f.btnSignalGenBits16;
    EXPECT_EQ(b->FontStyle(), selected ? TFontStyle::fsBold : TFontStyle::fsNormal) << b->Name();
  }
  EXPECT_EQ(f.cbLstAudioOutDevices->Count(), 2);
  EXPECT_EQ(f.cbLstAudioOutDevices->ItemIndex(), 0);
  EXPECT_EQ(f.lblAudioDevName->Text(), "Sortie audio : Haut-parleurs");
  EXPECT_EQ(f.SvAudioOut1->Device()->DeviceName(), "Haut-parleurs");
  EXPECT_TRUE(f.SvAudioOut1->Enabled());
  EXPECT_FALSE(f.SvSignalGen1->Enabled());
  EXPECT_FALSE(GeneratorRunning);
  EXPECT_FALSE(f.LedOnOff->Value());
  EXPECT_EQ(FDriver->PlaybackCount(), 0u);

  // The picture of the window after start-up.
  QApplication::processEvents();
  const QString dir = QStringLiteral(VELMORA_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  EXPECT_TRUE(FForm->Window()->grab().save(dir + "/fmMain-started.png"));
}

TEST_F(MainWindow, TheReferenceReadsInTheUsersLocale) {
  Stop();
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  Start();
  EXPECT_EQ(FForm->lblRef->Text(), "0 dBFS <=> 3,085 Vrms");
  EXPECT_EQ(FForm->seSignalGenLevelVrms->Text(), "0,388");
  QLocale::setDefault(QLocale::c());
}

TEST_F(MainWindow, OnPlaysAndMetersOffStopsAndEmptiesTheBar) {
  TfmMain& f = *FForm;
  Click(f.btnTesselStart);
  EXPECT_TRUE(f.LedOnOff->Value());
  EXPECT_TRUE(GeneratorRunning);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 1 && Played(0) > 0; }));
  // The device paces the stream: the output pulls each buffer, and no clock
  // of the generator (nor the timer behind the clocks) runs.
  EXPECT_TRUE(f.SvAudioOut1->IsPump());
  EXPECT_EQ(WvClockGen::LiveClockCount(), 0);
  const auto p = Stream(0);
  EXPECT_EQ(p.Format.Rate, 44100u);
  EXPECT_EQ(p.Format.ContainerBits, 16);
  EXPECT_EQ(p.Device, 0u);
  // The meter's values reach the bar: a sine of -18 dBFS peak reads
  // -18 + 3.01 dB on the meter's scale.
  ASSERT_TRUE(PumpUntil([&] { return f.vuSignalGenOutLevel->Value() > -30.0; }));
  EXPECT_NEAR(f.vuSignalGenOutLevel->Value(), -18.0 + 20 * std::log10(std::sqrt(2.0)), 0.5);
  EXPECT_LT(f.vuSignalGenOutLevel->Min(), -90.0);

  Click(f.btnTesselStart);
  EXPECT_FALSE(f.LedOnOff->Value());
  EXPECT_FALSE(f.SvSignalGen1->Enabled());
  EXPECT_EQ(f.vuSignalGenOutLevel->Position(), 0.0);
  // ON again resumes with the same settings.
  Click(f.btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() >= 1 && f.SvSignalGen1->Enabled(); }));
  Click(f.btnTesselStart);
}

TEST_F(MainWindow, FormatAndWaveformClicksRestartARunningStreamWithTheNewFormat) {
  TfmMain& f = *FForm;
  Click(f.btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 1 && Played(0) > 0; }));
  struct TStep {
    TControl* Control;
    std::uint32_t Rate;
    std::uint16_t Bits;
  };
  std::size_t openings = 1;
  for (const TStep& s : {TStep{f.btnSignalGenFreq96k, 96000, 16}, TStep{f.btnSignalGenBits24, 96000, 24},
                         TStep{f.imgShapeTriangle, 96000, 24}, TStep{f.btnSignalGenFreq48k, 48000, 24}}) {
    SCOPED_TRACE(s.Control->Name());
    Click(s.Control);
    ++openings;
    ASSERT_TRUE(PumpUntil([&] { return StreamCount() == openings && Played(openings - 1) > 0; }));
    const auto p = Stream(openings - 1);
    EXPECT_TRUE(f.SvAudioOut1->IsPump());
    EXPECT_EQ(WvClockGen::LiveClockCount(), 0) << "the restarted stream is pulled too";
    EXPECT_EQ(p.Format.Rate, s.Rate);
    EXPECT_EQ(p.Format.ContainerBits, s.Bits);
    EXPECT_TRUE(f.LedOnOff->Value());
  }
  EXPECT_EQ(f.btnSignalGenFreq48k->FontStyle(), TFontStyle::fsBold);
  EXPECT_EQ(f.btnSignalGenFreq96k->FontStyle(), TFontStyle::fsNormal);
  EXPECT_EQ(f.SvSignalGen1->SignalType(), TSvSignalType::atTriangle);
  EXPECT_TRUE(f.ledShapeTriangle->Value());
  EXPECT_FALSE(f.ledShapeSinus->Value());
  Click(f.btnTesselStart);
}

TEST_F(MainWindow, ADeviceChangeWhileRunningGoesOnOnTheNewDevice) {
  TfmMain& f = *FForm;
  Click(f.btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 1 && Played(0) > 0; }));
  static_cast<QComboBox*>(f.cbLstAudioOutDevices->Widget())->setCurrentIndex(1);
  EXPECT_EQ(f.lblAudioDevName->Text(), "Sortie audio : Casque");
  EXPECT_TRUE(GeneratorRunning);
  EXPECT_TRUE(f.LedOnOff->Value());
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 2 && Played(1) > 0; }));
  EXPECT_EQ(Stream(1).Device, 1u);
  EXPECT_TRUE(Stream(0).Closed);
  Click(f.btnTesselStart);
  // Stopped: a change only renames; the next ON opens the chosen device.
  f.cbLstAudioOutDevices->SetItemIndex(0);
  EXPECT_EQ(StreamCount(), 2u);
  Click(f.btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 3 && Played(2) > 0; }));
  EXPECT_EQ(Stream(2).Device, 0u);
  Click(f.btnTesselStart);
}

TEST_F(MainWindow, LevelBoxesFollowEachOther) {
  TfmMain& f = *FForm;
  struct TCase {
    TSpinBox* Box;
    const char* Typed;
    float Dbfs, Dbu, Dbv, Vrms;
    std::int32_t Amplitude;
  };
  const TCase cases[] = {
      {f.seSignalGenLevelDbfs, "-6", -6.0f, 6.0f, 3.8f, 1.546f, 16422},
      {f.seSignalGenLevelDbu, "4", -8.0f, 4.0f, 1.8f, 1.228f, 13044},
      {f.seSignalGenLevelDbv, "-10", -19.8f, -7.8f, -10.0f, 0.316f, 3353},
      {f.seSignalGenLevelVrms, "0.775", -12.0f, 0.0f, -2.2f, 0.775f, 8230},
      // Vrms 0: dBFS -inf, clamped to -144.
      {f.seSignalGenLevelVrms, "0", -144.0f, -132.0f, -134.2f, 0.0f, 0},
      // More than 0 dBFS: dBFS clamps, dBV and Vrms follow 0 dBFS, dBu keeps what was typed.
      {f.seSignalGenLevelDbu, "20", 0.0f, 20.0f, 9.8f, 3.085f, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Box->Name()) + " <- " + c.Typed);
    Type(c.Box, c.Typed);
    EXPECT_EQ(f.seSignalGenLevelDbfs->Value(), c.Dbfs);
    EXPECT_EQ(f.seSignalGenLevelDbu->Value(), c.Dbu);
    EXPECT_EQ(f.seSignalGenLevelDbv->Value(), c.Dbv);
    EXPECT_EQ(f.seSignalGenLevelVrms->Value(), c.Vrms);
    EXPECT_EQ(f.edSignalGenLevelDbfs->Value(), f.seSignalGenLevelDbfs->Value());
    EXPECT_EQ(f.SvSignalGen1->Amplitude(), c.Amplitude);
  }
  // A preset equal to the current value changes nothing.
  Type(f.seSignalGenLevelDbfs, "-18");
  const auto amplitude = f.SvSignalGen1->Amplitude();
  Click(f.CornerButton1);
  EXPECT_EQ(f.SvSignalGen1->Amplitude(), amplitude);
  Click(f.btnSignalGenLevelm6db);
  EXPECT_EQ(f.seSignalGenLevelDbfs->Value(), -6.0f);
  // Frequency presets and the box.
  Click(f.btnSignalGenFreq10kHz);
  EXPECT_EQ(f.SvSignalGen1->Frequency(), 10000.0);
  EXPECT_EQ(f.edSignalGenFreq->Value(), 10000.0);
  Type(f.seSignalGenFreq, "440");
  EXPECT_EQ(f.SvSignalGen1->Frequency(), 440.0);
  EXPECT_EQ(f.edSignalGenFreq->Value(), 440.0);
}

// Buttons, images and the device list leave the focus in the box being
// typed in, so what was typed there, without Enter, has to count before
// they act: the tone plays what the boxes show. Each row starts from a new
// window (1000 Hz, -18 dBFS, reference -12 dBFS for 0.775 Vrms).
TEST_F(MainWindow, AValueTypedWithoutEnterIsAppliedBeforeAnotherControlActs) {
  struct TCase {
    const char* Box;
    const char* Typed;
    const char* Control;  // clicked; the device list: the user picks the second device
    const char* Shown;    // the box's text afterwards
    double Frequency;
    float Dbfs;
    std::int32_t Amplitude;
    std::function<void(TfmMain&)> Acted;  // the control's own effect, with the typed value in place
  };
  const TCase cases[] = {
      {"seSignalGenFreq", "500", "btnTesselStart", "500.0", 500.0, -18.0f, 4125,
       [](TfmMain&) { EXPECT_TRUE(GeneratorRunning); }},
      {"seSignalGenFreq", "500", "btnSignalGenLevelm6db", "500.0", 500.0, -6.0f, 16422, {}},
      {"seSignalGenLevelDbfs", "-30", "btnSignalGenFreq10kHz", "-30.0", 10000.0, -30.0f, 1036,
       [](TfmMain& f) { EXPECT_EQ(f.seSignalGenLevelDbu->Value(), -18.0f); }},
      {"seSignalGenLevelDbu", "4", "btnSignalGenFreq48k", "4.0", 1000.0, -8.0f, 13044,
       [](TfmMain& f) { EXPECT_EQ(f.SvSignalGen1->AudioFormat()->SampleRate(), 48000u); }},
      {"seSignalGenLevelDbv", "-10", "imgShapeSquare", "-10.0", 1000.0, -19.8f, 3353,
       [](TfmMain& f) { EXPECT_EQ(f.SvSignalGen1->SignalType(), TSvSignalType::atSquare); }},
      {"seSignalGenLevelVrms", "0.775", "cbLstAudioOutDevices", "0.775", 1000.0, -12.0f, 8230,
       [](TfmMain& f) { EXPECT_EQ(f.lblAudioDevName->Text(), "Sortie audio : Casque"); }},
      // The preset's level in volts follows the new reference.
      {"seRefLevelVrms", "1", "btnSignalGenLevelm12db", "1.000", 1000.0, -12.0f, 8230,
       [](TfmMain& f) {
         EXPECT_EQ(f.lblRef->Text(), "0 dBFS <=> 3.981 Vrms");
         EXPECT_EQ(f.seRefLevelDbu->Value(), 2.2f);
         EXPECT_EQ(f.seSignalGenLevelVrms->Value(), 1.0f);
       }},
      // The reference dBFS box already follows the typing; the click only
      // settles its text.
      {"seRefLevelDbfs", "-6", "btnSignalGenBits24", "-6.0", 1000.0, -18.0f, 4125,
       [](TfmMain& f) {
         EXPECT_EQ(f.lblRef->Text(), "0 dBFS <=> 1.546 Vrms");
         EXPECT_EQ(f.SvSignalGen1->AudioFormat()->Bits(), 24u);
       }},
      // Not a number: nothing changes and the box shows its value again.
      {"seSignalGenFreq", "", "btnTesselStart", "1000.0", 1000.0, -18.0f, 4125,
       [](TfmMain&) { EXPECT_TRUE(GeneratorRunning); }},
      {"seSignalGenLevelDbfs", "-", "imgShapeTriangle", "-18.0", 1000.0, -18.0f, 4125,
       [](TfmMain& f) { EXPECT_EQ(f.SvSignalGen1->SignalType(), TSvSignalType::atTriangle); }},
      {"seRefLevelDbu", "-", "btnSignalGenFreq100Hz", "0.0", 100.0, -18.0f, 4125,
       [](TfmMain& f) { EXPECT_EQ(f.lblRef->Text(), "0 dBFS <=> 3.085 Vrms"); }},
  };
  bool fresh = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " <- \"" + c.Typed + "\", then " + c.Control);
    if (!fresh) {
      Stop();
      Start();
    }
    fresh = false;
    TfmMain& f = *FForm;
    auto* box = f.FindControl<TSpinBox>(c.Box);
    auto* control = f.FindControl<TControl>(c.Control);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(control, nullptr);
    TypeAndLeave(box, c.Typed);
    if (control == f.cbLstAudioOutDevices)
      static_cast<QComboBox*>(control->Widget())->setCurrentIndex(1);
    else
      Click(control);

    EXPECT_EQ(box->Text(), c.Shown);
    // Every box shows on its gauge what it holds.
    auto* gauge = f.FindControl<TDvSegmentGauge>("ed" + std::string(c.Box).substr(2));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(static_cast<float>(gauge->Value()), box->Value());
    EXPECT_EQ(f.seSignalGenFreq->Value(), c.Frequency);
    EXPECT_EQ(f.edSignalGenFreq->Value(), c.Frequency);
    EXPECT_EQ(f.SvSignalGen1->Frequency(), c.Frequency);
    EXPECT_EQ(f.seSignalGenLevelDbfs->Value(), c.Dbfs);
    EXPECT_EQ(static_cast<float>(f.edSignalGenLevelDbfs->Value()), c.Dbfs);
    EXPECT_EQ(f.SvSignalGen1->Amplitude(), c.Amplitude);
    if (c.Acted) c.Acted(f);

    if (control == f.btnTesselStart) {
      // The stream plays the box's frequency from its first buffer.
      const std::size_t frames = 44100 / 5;
      ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 1 && Played(0) >= frames * 4; }));
      const auto p = Stream(0, true);
      ASSERT_EQ(p.Format.Channels, 2);
      ASSERT_EQ(p.Format.ContainerBits, 16);
      std::vector<std::int16_t> left;
      for (std::size_t i = 0; i + 1 < p.Played.size() && left.size() < frames; i += 4)
        left.push_back(static_cast<std::int16_t>(p.Played[i] | (p.Played[i + 1] << 8)));
      const auto fit = testsupport::FitTone(left, 44100, c.Frequency);
      ASSERT_TRUE(fit.Found);
      EXPECT_NEAR(fit.LevelDb, c.Dbfs, 0.1);
      EXPECT_LT(fit.NoiseDb, -40.0);
      Click(f.btnTesselStart);
    }
  }
}

TEST_F(MainWindow, TheReferenceMovesTheOtherUnitsButKeepsTheDbfsLevel) {
  TfmMain& f = *FForm;
  Type(f.seRefLevelDbfs, "-18");
  EXPECT_EQ(f.lblRef->Text(), "0 dBFS <=> 6.156 Vrms");
  EXPECT_EQ(f.seSignalGenLevelDbfs->Value(), -18.0f);
  EXPECT_EQ(f.seSignalGenLevelVrms->Value(), 0.775f);
  // The Vrms reference at 0: dBu and dBV show the conversions' fallback.
  Type(f.seRefLevelVrms, "0");
  EXPECT_EQ(f.seRefLevelDbu->Value(), 0.0f);
  EXPECT_EQ(f.seRefLevelDbv->Value(), 0.0f);
  EXPECT_NEAR(uConv::ZeroDbfsVrms, 0.7746 * std::pow(10.0, 18 / 20.0), 1e-3);
  // Typing in the reference dBFS box recomputes as the user goes; what is
  // not a number yet changes nothing.
  auto* edit = f.seRefLevelDbfs->Widget()->findChild<QLineEdit*>();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "-");
  EXPECT_EQ(f.seRefLevelDbfs->Value(), -18.0f);
  QTest::keyClicks(edit, "6");
  EXPECT_EQ(f.seRefLevelDbfs->Value(), -6.0f);
  EXPECT_EQ(f.edRefLevelDbfs->Value(), -6.0f);
  EXPECT_EQ(f.seRefLevelDbfs->Text(), "-6");
}

// Whatever start fails to open the device, the window ends up OFF with the
// failure shown, and every later ON tries again.
TEST_F(MainWindow, AFailedStartShowsOffAndEveryLaterOnTriesAgain) {
  guitest::TMessageBoxWatch boxes;
  TfmMain& f = *FForm;
  const std::string shown = "2 : Can't open audio device.";
  // The output's own error, shown at the edge, where no handler catches it.
  const std::string raised = "Can't open audio device. - 2 - 2";
  auto* devices = static_cast<QComboBox*>(f.cbLstAudioOutDevices->Widget());
  struct TCase {
    const char* What;
    bool Running;  // playing before the failing action
    std::function<void()> Action;
    std::vector<std::string> Boxes;
  };
  const TCase cases[] = {
      {"ON", false, [&] { Click(f.btnTesselStart); }, {shown, raised}},
      {"a rate button", true, [&] { Click(f.btnSignalGenFreq48k); }, {shown}},
      {"a bit-depth button", true, [&] { Click(f.btnSignalGenBits24); }, {shown}},
      {"a waveform", true, [&] { Click(f.imgShapeSquare); }, {shown, raised}},
      {"a device change", true, [&] { devices->setCurrentIndex(1 - devices->currentIndex()); }, {shown}},
  };
  auto expectOff = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    EXPECT_FALSE(f.LedOnOff->Value());
    EXPECT_FALSE(f.SvSignalGen1->Enabled());
    EXPECT_FALSE(GeneratorRunning);
    EXPECT_EQ(f.vuSignalGenOutLevel->Position(), 0.0);
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FDriver->FailOpen(0);
    if (c.Running) {
      Click(f.btnTesselStart);
      const std::size_t stream = StreamCount() - 1;
      ASSERT_TRUE(PumpUntil([&] { return Played(stream) > 0; }));
    }
    std::size_t seen = boxes.Texts().size();
    FDriver->FailOpen(2);
    c.Action();
    ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() >= seen + c.Boxes.size(); }));
    // After a device change the new stream may meet the wave thread, which
    // leaves the opening to a call queued for the main thread: the failure
    // is then also raised there, as after ON. The same failure, shown once
    // more, and nothing else.
    auto sinceSeen = [&] {
      std::vector<std::string> texts(boxes.Texts().begin() + seen, boxes.Texts().end());
      if (texts.size() > c.Boxes.size() && std::vector<std::string>(texts.begin(), texts.begin() + c.Boxes.size()) ==
                                               c.Boxes && texts.back() == raised && c.Boxes.back() != raised)
        texts.pop_back();
      return texts;
    };
    EXPECT_EQ(sinceSeen(), c.Boxes);
    expectOff("after the failure");
    // A later ON tries again and shows its failure again (a raise of the
    // failure before it that came late is not counted).
    seen = boxes.Texts().size();
    Click(f.btnTesselStart);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() >= seen + 2; }));
    std::vector<std::string> again(boxes.Texts().begin() + seen, boxes.Texts().end());
    if (again.size() > 2 && again.front() == raised) again.erase(again.begin());
    EXPECT_EQ(again, (std::vector<std::string>{shown, raised}));
    expectOff("after ON failed again");
    // Once the device opens, one ON plays.
    FDriver->FailOpen(0);
    const std::size_t streams = StreamCount();
    Click(f.btnTesselStart);
    EXPECT_TRUE(f.LedOnOff->Value());
    EXPECT_TRUE(GeneratorRunning);
    ASSERT_TRUE(PumpUntil([&] { return StreamCount() == streams + 1 && Played(streams) > 0; }));
    Click(f.btnTesselStart);
    expectOff("after OFF");
  }
}

// The device held open refuses its reset when the user picks another one,
// while playing or stopped: the window ends up OFF with the failure shown
// once, names the chosen device, and the next ON plays on it.
TEST_F(MainWindow, ADeviceChangeWhoseOldDeviceCannotBeResetShowsOffOnceAndOnPlaysTheChosenDevice) {
  guitest::TMessageBoxWatch boxes;
  TfmMain& f = *FForm;
  auto* devices = static_cast<QComboBox*>(f.cbLstAudioOutDevices->Widget());
  struct TCase {
    const char* What;
    bool Running;  // playing when the user picks the other device
  };
  for (const TCase& c : {TCase{"while playing", true}, TCase{"while stopped", false}}) {
    SCOPED_TRACE(c.What);
    // A stream plays; stopped, the output still holds the device open.
    const std::size_t streams = StreamCount();
    Click(f.btnTesselStart);
    ASSERT_TRUE(PumpUntil([&] { return StreamCount() == streams + 1 && Played(streams) > 0; }));
    if (!c.Running) Click(f.btnTesselStart);
    ASSERT_TRUE(f.SvAudioOut1->IsOpen());

    const std::size_t seen = boxes.Texts().size();
    const std::size_t before = StreamCount();
    const int chosen = 1 - devices->currentIndex();
    const std::string name = chosen == 0 ? "Haut-parleurs" : "Casque";
    FDriver->FailReset(MMSYSERR_ERROR);
    devices->setCurrentIndex(chosen);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Texts().size() > seen; }));
    FDriver->FailReset(0);
    EXPECT_EQ(std::vector<std::string>(boxes.Texts().begin() + seen, boxes.Texts().end()),
              std::vector<std::string>{"1 : Can't restart audio device."});
    EXPECT_FALSE(f.LedOnOff->Value());
    EXPECT_FALSE(f.SvSignalGen1->Enabled());
    EXPECT_FALSE(GeneratorRunning);
    EXPECT_EQ(f.vuSignalGenOutLevel->Position(), 0.0);
    EXPECT_EQ(f.lblAudioDevName->Text(), "Sortie audio : " + name);
    EXPECT_EQ(f.SvAudioOut1->Device()->DeviceName(), name);
    for (std::size_t i = before; i < StreamCount(); ++i)
      EXPECT_EQ(Played(i), 0u) << "OFF, yet opening " << i << " plays";

    // One ON plays on the chosen device, and says nothing more.
    Click(f.btnTesselStart);
    EXPECT_TRUE(f.LedOnOff->Value());
    EXPECT_TRUE(GeneratorRunning);
    ASSERT_TRUE(PumpUntil([&] {
      const auto streams = Streams();
      return streams.size() > before && !streams.back().Closed && streams.back().PlayedBytes > 0;
    })) << "ON after the failed change plays nothing";
    EXPECT_EQ(Streams().back().Device, static_cast<std::uint32_t>(chosen));
    EXPECT_EQ(boxes.Texts().size(), seen + 1);
    Click(f.btnTesselStart);
  }
}

// A device that refuses its reset when the window is freed: the failure,
// reported while the output is being destroyed, runs nothing on the freed
// window afterwards.
TEST_F(MainWindow, FreedWhileItsDeviceCannotBeResetRunsNothingAfterwards) {
  guitest::TMessageBoxWatch boxes;
  Click(FForm->btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return StreamCount() == 1 && Played(0) > 0; }));
  FDriver->FailReset(MMSYSERR_ERROR);
  FForm->Close();
  FForm->Free();
  FForm = nullptr;
  FDriver->FailReset(0);
  EXPECT_EQ(FDriver->OpenCount(), 0u);
  EXPECT_EQ(MainThreadExecutor().PendingCount(), 0u) << "calls of the freed window wait to run";
  ProcessMainThreadQueue();
  QApplication::processEvents();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

// Threads of this process.
std::size_t ThreadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Resident memory of this process, in kB.
long ResidentKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

TEST_F(MainWindow, ManyOnOffClicksAndDeviceChangesLeaveNoThreadOrMemoryBehind) {
  TfmMain& f = *FForm;
  // Every ON opens the device within the click; a device change while
  // running opens the other one.
  auto cycle = [&](int i) {
    Click(f.btnTesselStart);  // ON
    Click(f.btnTesselStart);  // OFF
    if (i % 4 == 0) {
      Click(f.btnTesselStart);  // ON
      f.cbLstAudioOutDevices->SetItemIndex(1 - f.cbLstAudioOutDevices->ItemIndex());
      Click(f.btnTesselStart);  // OFF
    }
  };
  for (int i = 0; i < 20; ++i) cycle(i);  // warm-up: caches, pools, Qt's own threads
  // Stopped, the output keeps its device open (and its wave thread) until
  // the next stream: the state is the same before and after.
  const std::size_t threads = ThreadCount();
  const long memory = ResidentKb();
  for (int i = 0; i < 200; ++i) cycle(i);  // 200 ON/OFF pairs, 50 of them around a device change
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() == threads; }))
      << ThreadCount() << " threads, " << threads << " before";
  EXPECT_LE(FDriver->OpenCount(), 1u);
  EXPECT_EQ(StreamCount(), 165u + 55u * 3);
  EXPECT_FALSE(GeneratorRunning);
  // No growth beyond the allocator's own slack. Under the sanitizers freed
  // memory is held back on purpose (leaks are their checker's job there).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  EXPECT_LT(ResidentKb() - memory, 4096) << memory << " kB before";
#else
  (void)memory;
#endif
}

// A seeded random mix of ON/OFF, rate, bit-depth and waveform clicks and
// device changes, with the window's events processed between clicks for a
// random while or not at all, so that calls the output hands to the main
// thread run before, between or after the next handlers, as they do in the
// program. Between clicks nothing of the output is in progress on the main
// thread, so the output's openings can be counted there: it holds at most
// one, every other one is closed, and after a device change while stopped
// none is open until the next ON. A running stream plays the selected
// format on the selected device.
TEST_F(MainWindow, RandomClicksLeaveNoOpeningBehind) {
  TfmMain& f = *FForm;
  TSvAudioOut& out = *f.SvAudioOut1;
  auto* devices = static_cast<QComboBox*>(f.cbLstAudioOutDevices->Widget());
  struct TFormatButton {
    TControl* Button;
    std::uint32_t Rate;  // 0 for a bit-depth button
    std::uint16_t Bits;  // 0 for a rate button
  };
  const TFormatButton formats[] = {
      {f.btnSignalGenFreq44k, 44100, 0}, {f.btnSignalGenFreq48k, 48000, 0}, {f.btnSignalGenFreq96k, 96000, 0},
      {f.btnSignalGenFreq192k, 192000, 0}, {f.btnSignalGenBits8, 0, 8},     {f.btnSignalGenBits16, 0, 16},
      {f.btnSignalGenBits24, 0, 24},     {f.btnSignalGenBits32, 0, 32}};
  TControl* const shapes[] = {f.imgShapeSinus, f.imgShapeTriangle, f.imgShapeSquare};
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;

  // An output error would open a message box: answered, and counted.
  guitest::TMessageBoxWatch boxes;
  auto checkOpenings = [&](const std::string& AWhen) {
    SCOPED_TRACE(AWhen);
    const std::size_t open = FDriver->OpenCount();
    EXPECT_LE(open, out.IsOpen() ? 1u : 0u) << "openings the output does not hold";
    // An opening still open has no newer stream opening after it (the
    // openings that check the device for the pump request are closed within
    // their click).
    const std::size_t n = FDriver->PlaybackCount();
    std::size_t newest = n;
    for (std::size_t i = n; i-- > 0;)
      if (!IsPumpCheck(FDriver->Playback(i, false))) {
        newest = i;
        break;
      }
    for (std::size_t i = 0; i < n; ++i) {
      const auto p = FDriver->Playback(i, false);
      if (!p.Closed && i != newest)
        ADD_FAILURE() << "opening " << i << " of " << n << " (" << p.Format.Rate << " Hz, " << p.HeadersWritten
                      << " headers written) is still open";
    }
  };
  // Once the newest stream plays, it is the selected format on the selected
  // device.
  auto checkPlaying = [&](const std::string& AWhen) {
    SCOPED_TRACE(AWhen);
    ASSERT_TRUE(PumpUntil([&] {
      const auto streams = Streams();
      return !streams.empty() && !streams.back().Closed && streams.back().PlayedBytes > 0;
    })) << "the stream does not play";
    const auto p = Streams().back();
    EXPECT_EQ(p.Format.Rate, rate);
    EXPECT_EQ(p.Format.ContainerBits, bits);
    EXPECT_EQ(p.Device, static_cast<std::uint32_t>(devices->currentIndex()));
    checkOpenings("playing");
  };

  std::mt19937 random(20250611);  // a fixed seed: a failure replays
  const int kClicks = 400;
  for (int click = 0; click < kClicks; ++click) {
    const std::string step = "click " + std::to_string(click);
    bool stoppedDeviceChange = false;
    const int what = std::uniform_int_distribution<int>(0, 9)(random);
    if (what < 3) {
      Click(f.btnTesselStart);
    } else if (what < 6) {
      const auto& b = formats[std::uniform_int_distribution<int>(0, 7)(random)];
      Click(b.Button);
      if (b.Rate) rate = b.Rate;
      if (b.Bits) bits = b.Bits;
    } else if (what < 8) {
      Click(shapes[std::uniform_int_distribution<int>(0, 2)(random)]);
    } else {
      stoppedDeviceChange = !GeneratorRunning;
      devices->setCurrentIndex(1 - devices->currentIndex());
    }
    // Often the next click comes before the calls queued for the main thread
    // have run; otherwise the window runs its events for a while.
    const int pause = std::uniform_int_distribution<int>(-4, 12)(random);
    if (pause > 0) {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < pause) QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    checkOpenings(step);
    if (stoppedDeviceChange) {
      // Closed by the change, and opened again by nothing but the next ON.
      QApplication::processEvents();
      EXPECT_EQ(FDriver->OpenCount(), 0u) << step << ": the device change while stopped";
    }
    if (click % 50 == 49 && GeneratorRunning) checkPlaying(step);
    if (HasFailure()) break;
  }
  if (!GeneratorRunning) Click(f.btnTesselStart);
  checkPlaying("at the end");
  // Stopped and closed, nothing is open.
  Click(f.btnTesselStart);
  devices->setCurrentIndex(1 - devices->currentIndex());
  QApplication::processEvents();
  EXPECT_EQ(FDriver->OpenCount(), 0u);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
}

// A card whose clock runs fast or slow against the system's: the stream
// follows the card, so it never runs dry and nothing piles up at it. (A
// stream paced by the system's clock would lose or gain 2.6 buffers in these
// 30 s.)
class MainWindowOnADriftingCard : public MainWindow, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {}
};

TEST_P(MainWindowOnADriftingCard, NeverRunsDryAndPilesNothingUp) {
  FDriver = std::make_shared<TVirtualWaveOutDriver>();
  FDriver->AddDevice("Carte", TVirtualPace::RealTime, false, GetParam());
  WaveOutSetDriver(FDriver);
  FForm = TForm::CreateForm<TfmMain>(nullptr);
  FForm->Show();
  TfmMain& f = *FForm;
  Click(f.btnTesselStart);
  ASSERT_TRUE(PumpUntil([&] { return Played(0) > 0 && f.SvAudioOut1->IsStartResumed(); }));
  auto depth = [&] {
    return static_cast<int>(f.SvAudioOut1->BuffersAtDevice()) + f.SvAudioOut1->QueuedOperations();
  };
  // A completion on its way to the wave thread lowers the depth for a moment,
  // so each end is measured as the fullest queue seen over two seconds.
  const auto begin = std::chrono::steady_clock::now();
  int start = 0, end = 0;
  PumpUntil(
      [&] {
        const auto now = std::chrono::steady_clock::now() - begin;
        if (now < std::chrono::seconds(2)) start = std::max(start, depth());
        if (now >= std::chrono::seconds(28)) end = std::max(end, depth());
        return now >= std::chrono::seconds(30);
      },
      std::chrono::seconds(40));
  const auto p = Stream(0);
  EXPECT_EQ(p.Underruns, 0u);
  EXPECT_LE(std::abs(end - start), 1) << "buffers at the device: " << start << " at the start, " << end << " at the end";
  // The card played all that time, at its own speed.
  EXPECT_GE(p.PlayedBytes, static_cast<std::uint64_t>(29.0 * GetParam() * 44100) * 4u);
  Click(f.btnTesselStart);
}

INSTANTIATE_TEST_SUITE_P(FastAndSlow, MainWindowOnADriftingCard, ::testing::Values(1.002, 0.998),
                         [](const ::testing::TestParamInfo<double>& AInfo) {
                           return AInfo.param > 1 ? std::string("Fast") : std::string("Slow");
                         });

TEST(MainWindowWithoutDevices, KeepsAnEmptyListAndTheBareLabel) {
  auto driver = std::make_shared<TVirtualWaveOutDriver>();
  WaveOutSetDriver(driver);
  TfmMain* form = TForm::CreateForm<TfmMain>(nullptr);
  EXPECT_EQ(form->cbLstAudioOutDevices->Count(), 0);
  EXPECT_EQ(form->lblAudioDevName->Text(), "Sortie audio :");
  EXPECT_EQ(form->SvAudioOut1->Device()->DeviceName(), "Default");
  form->Free();
  WaveOutSetDriver(nullptr);
}

}  // namespace
}  // namespace velmora
